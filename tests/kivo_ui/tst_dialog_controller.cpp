/*
 * Builds message windows through DialogController on a real QML engine and checks what the user
 * gets: texts, icon, size, enabled state, visibility and the signals sent. A test creates its
 * dialog as a local, looks items up by name inside the window, and activates the window before
 * sending it clicks or keys. Choices to hide a message go through one settings file in a temporary
 * directory, which is removed after each test so that the next starts without stored choices. The
 * same cleanup requires that no window is left showing, so a dialog has to be gone when its test
 * function returns.
 */
#include "dialog_controller.h"

#include "app_settings.h"
#include "dialog_test_support.h"
#include "qml_engine_setup.h"

#include <QColor>
#include <QDesktopServices>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlComponent>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Refers to the statically linked QML plugin so that the linker keeps it. Without a reference its
// types would not be registered, and the windows' QML could not be loaded.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)

using kivo::AppSettings;
using kivo::qt::DialogController;
using kivo::test::Click;
using kivo::test::FindItem;
using kivo::test::ShowAndActivate;
using kivo::test::VisibleTopLevelWindows;

namespace {

// Records which link schemes reached the system's URL handler.
class LinkSink : public QObject
{
    Q_OBJECT

public:
    // Stays empty when a link was refused, so its size tells whether the link was passed on.
    QList<QUrl> opened;

public slots:
    // Found by QDesktopServices through its name, "open", so it has to stay a slot with a single
    // QUrl parameter.
    void open(const QUrl& url) { opened.append(url); }
};

// The order in which a message window reports its results, and whether it
// was still shown at each.
class SignalRecorder : public QObject
{
    Q_OBJECT

public:
    // Runs parallel to visibleAtSignal: entry i of both lists belongs to the same signal.
    QStringList order;
    QList<bool> visibleAtSignal;

    // Connects by signature text because the signals are declared in QML and have no C++ member to
    // point to; a misspelt name shows up at run time, not when compiling. Call it before the input
    // under test, as earlier signals are not recorded.
    void Watch(QObject* window)
    {
        window_ = window;
        connect(window, SIGNAL(checkboxConfirmed()), this, SLOT(onConfirmed()));
        connect(window, SIGNAL(accepted()), this, SLOT(onAccepted()));
    }

private slots:
    void onConfirmed() { Record(QStringLiteral("checkboxConfirmed")); }
    void onAccepted() { Record(QStringLiteral("accepted")); }

private:
    // Runs inside the signal's emission, since both objects live in one thread and the connection
    // is direct. The visibility read here is therefore the one at that moment, not the one after
    // the window has finished closing.
    void Record(const QString& name)
    {
        order << name;
        visibleAtSignal << window_->property("visible").toBool();
    }

    // Not owned. The window has to outlive the recorder's last signal, which holds when the
    // recorder is a local declared after the dialog.
    QObject* window_ = nullptr;
};

} // namespace

// QTest runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name without that ending, which then runs once per row, with cleanup after each
// row.
class TestDialogController : public QObject
{
    Q_OBJECT

private:
    // Shared by the dialogs of every test. They are given its address, so it has to outlive them;
    // as locals of the test functions they are gone before this member is.
    QQmlEngine engine_;
    QTemporaryDir dir_;

    QString SettingsPath() const { return dir_.filePath(QStringLiteral("general_settings.kivo")); }

    // Makes a new settings object over the same file on each call. A test can thus drop one
    // object, open another and see whether a choice was really stored.
    std::shared_ptr<AppSettings> OpenSettings() const
    {
        return std::make_shared<AppSettings>(AppSettings::OpenStore(SettingsPath()));
    }

    // Builds an info message (type 2) with fixed texts and leaves open just the arguments that
    // concern the check boxes. An empty id means that a choice has no name to be stored under, and
    // null settings mean that there is nowhere to store it.
    std::unique_ptr<DialogController> Notice(std::shared_ptr<AppSettings> settings, const std::string& id,
                                             bool showCheckbox = true, bool makeNeverShowSecret = false,
                                             bool acknowledgeCheckbox = false)
    {
        return std::make_unique<DialogController>("Rehearse well.", "Welcome", 2, nullptr, &engine_,
                                                  std::move(settings), showCheckbox, id, makeNeverShowSecret,
                                                  false, acknowledgeCheckbox, "I have read this.");
    }

    // Gives null when the QML object is missing or is not a window, so a test should check it once
    // before calling through it.
    static QWindow* WindowOf(const DialogController& dialog)
    {
        return qobject_cast<QWindow*>(dialog.GetQmlObject());
    }

    // Confirms that the constructor has already shown the window, then activates it. Tests that
    // send keys or clicks call this first, because key input needs an active window. The null
    // check comes before the visibility check, which goes through the same pointer.
    static void ExpectShown(const DialogController& dialog)
    {
        QVERIFY(WindowOf(dialog));
        QVERIFY(WindowOf(dialog)->isVisible());
        QVERIFY(ShowAndActivate(dialog.GetQmlObject()));
    }

private slots:
    // Runs once, ahead of the tests. The import path has to be known before the first window is
    // loaded, and if a check fails here QTest runs none of the tests.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        kivo::qt::AddModuleImportPath(engine_);
    }

    // Deleting the file keeps a choice stored by one test from hiding the window of another.
    // Objects released with deleteLater live until their DeferredDelete event is delivered, so
    // those events are sent before counting; otherwise a window already given up could still be
    // counted.
    void cleanup()
    {
        QFile::remove(SettingsPath());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(VisibleTopLevelWindows(), 0);
    }

    // Numbers 0 and 1 have their own kinds. The rows for 7 and -1 show that a number outside the
    // range, on either side, is taken as info and not refused.
    void typeNumbers_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("tint");

        QTest::newRow("0 error") << 0 << "error" << "qrc:/images/error_icon.svg" << QColor("#FF5757");
        QTest::newRow("1 warning") << 1 << "warning" << "qrc:/images/warning_icon.svg" << QColor("#FFC400");
        QTest::newRow("2 info") << 2 << "info" << "qrc:/images/info_icon.svg" << QColor("#00AEEF");
        QTest::newRow("7 info") << 7 << "info" << "qrc:/images/info_icon.svg" << QColor("#00AEEF");
        QTest::newRow("-1 info") << -1 << "info" << "qrc:/images/info_icon.svg" << QColor("#00AEEF");
    }

    void typeNumbers()
    {
        QFETCH(int, type);
        QFETCH(QString, typeName);
        QFETCH(QString, icon);
        QFETCH(QColor, tint);

        DialogController dialog("Something happened.", "Note", type, nullptr, &engine_);
        QObject* window = dialog.GetQmlObject();
        QVERIFY(window);
        QCOMPARE(window->property("type").toString(), typeName);
        QCOMPARE(window->property("title").toString(), QStringLiteral("Note"));
        QCOMPARE(window->property("text").toString(), QStringLiteral("Something happened."));
        // The title property holds the heading, while the window's own title, the one given to the
        // system, stays empty. The two share a name, so each has to be read in its own way.
        QCOMPARE(qobject_cast<QWindow*>(window)->title(), QString());
        QCOMPARE(FindItem(window, "iconImage")->property("source").toUrl(), QUrl(icon));
        QCOMPARE(FindItem(window, "iconOverlay")->property("color").value<QColor>(), tint);
        QVERIFY(qobject_cast<QWindow*>(window)->isVisible());
    }

    // A message quotes names from files and the web service: their control
    // and direction characters do not reach the window; the message's own
    // lines do.
    void quotedNamesLoseTheirControls()
    {
        // These bytes are U+202E, the right-to-left override, in UTF-8. Text after it is displayed
        // backwards: "a", the override and "txt.exe" would look like "aexe.txt", which hides the
        // real ending of the name.
        const std::string rlo = "\xe2\x80\xae";
        DialogController dialog("The file \"a" + rlo + "txt.exe\x1b[0m\" cannot be read.\n\nNothing was changed.",
                                "Show " + rlo + "Name\r", 0, nullptr, &engine_);
        QObject* window = dialog.GetQmlObject();
        QVERIFY(window);
        // Each control is replaced by one U+FFFD and not dropped, so the reader sees that
        // something stood there. Of the escape sequence just the escape character is replaced; the
        // printable "[0m" after it stays. The line feeds in the text survive, but the carriage
        // return in the title does not.
        const QString replaced(QChar(0xFFFD));
        QCOMPARE(window->property("text").toString(),
                 "The file \"a" + replaced + "txt.exe" + replaced + "[0m\" cannot be read.\n\nNothing was changed.");
        QCOMPARE(window->property("title").toString(), "Show " + replaced + "Name" + replaced);
    }

    // Names are matched without regard to case. A name that is not known, or an empty one, gives
    // no icon and a silver tint, unlike an unknown number, which becomes info.
    void typeNames_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("tint");

        QTest::newRow("error") << "error" << "qrc:/images/error_icon.svg" << QColor("#FF5757");
        QTest::newRow("Error") << "Error" << "qrc:/images/error_icon.svg" << QColor("#FF5757");
        QTest::newRow("ERROR") << "ERROR" << "qrc:/images/error_icon.svg" << QColor("#FF5757");
        QTest::newRow("Warning") << "Warning" << "qrc:/images/warning_icon.svg" << QColor("#FFC400");
        QTest::newRow("info") << "info" << "qrc:/images/info_icon.svg" << QColor("#00AEEF");
        QTest::newRow("unknown") << "question" << "" << QColor("silver");
        QTest::newRow("empty") << "" << "" << QColor("silver");
    }

    void typeNames()
    {
        QFETCH(QString, type);
        QFETCH(QString, icon);
        QFETCH(QColor, tint);

        DialogController dialog("Text", "Title", 2, nullptr, &engine_);
        QObject* window = dialog.GetQmlObject();
        // The dialog was created as info, so this also checks that icon and tint follow a later
        // change of the property and are not fixed at creation.
        window->setProperty("type", type);
        QQuickItem* image = FindItem(window, "iconImage");
        QCOMPARE(image->property("source").toUrl(), QUrl(icon));
        QCOMPARE(FindItem(window, "iconOverlay")->property("color").value<QColor>(), tint);
        // Without an icon the layout has no room for one.
        QCOMPARE(image->parentItem()->isVisible(), !icon.isEmpty());
    }

    // Follows one choice all the way: tick and OK store it, a new settings object reads it back,
    // and a new dialog with the same id stays hidden.
    void neverShowRoundTrip()
    {
        auto settings = OpenSettings();
        auto notice = Notice(settings, "ShowRehearsalNotice");
        ExpectShown(*notice);
        QObject* window = notice->GetQmlObject();

        QQuickItem* box = FindItem(window, "neverShowBox");
        QVERIFY(box->isVisible());
        Click(box);
        QVERIFY(box->property("checked").toBool());
        Click(FindItem(window, "okButton"));
        QVERIFY(!WindowOf(*notice)->isVisible());

        // The dialog was handed a share in the settings object, so it is released first. With both
        // gone, the choice has to have outlived the object that stored it.
        notice.reset();
        settings.reset();
        {
            QSettings file(SettingsPath(), QSettings::IniFormat);
            // A plain string read as a list gives a list of one entry, so this compares the stored
            // text "false" itself, without turning it into a bool.
            QCOMPARE(file.value(QStringLiteral("Dialogs/ShowRehearsalNotice")).toStringList(),
                     QStringList{QStringLiteral("false")});
        }

        settings = OpenSettings();
        auto again = Notice(settings, "ShowRehearsalNotice");
        // A suppressed dialog still creates its window object; it is merely not shown. Callers can
        // use the object in both cases.
        QVERIFY(again->GetQmlObject());
        QVERIFY(!WindowOf(*again)->isVisible());
        // A suppressed window is left unconnected.
        QVERIFY(!QObject::disconnect(again->GetQmlObject(), SIGNAL(checkboxConfirmed()), again.get(),
                                     SLOT(onCheckboxConfirmed())));
        // The stored choice belongs to its id, so a message with another id still appears.
        auto other = Notice(settings, "ClickToolNotification");
        QVERIFY(WindowOf(*other)->isVisible());
    }

    // Ticking the box stores a choice only when there is somewhere to store
    // it under a name.
    void neverShowNeedsSettingsAndId_data()
    {
        QTest::addColumn<bool>("withSettings");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("stored");

        QTest::newRow("settings and id") << true << "ClickToolNotification" << true;
        QTest::newRow("no id") << true << "" << false;
        QTest::newRow("no settings") << false << "ClickToolNotification" << false;
    }

    void neverShowNeedsSettingsAndId()
    {
        QFETCH(bool, withSettings);
        QFETCH(QString, id);
        QFETCH(bool, stored);

        // Opened in every row, even where the dialog gets null instead, because the last check
        // reads the choice from here.
        auto settings = OpenSettings();
        auto notice = Notice(withSettings ? settings : nullptr, id.toStdString());
        ExpectShown(*notice);
        Click(FindItem(notice->GetQmlObject(), "neverShowBox"));
        Click(FindItem(notice->GetQmlObject(), "okButton"));
        QVERIFY(!WindowOf(*notice)->isVisible());
        // With both settings and id the choice is stored, so the message is no longer to be shown:
        // stored is true and false is expected. In the other rows there is no entry for the id,
        // and a message without an entry is shown.
        QCOMPARE(settings->ShouldShowDialog(QStringLiteral("ClickToolNotification")), !stored);
    }

    void signalOrder_data()
    {
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("ticked") << true << QStringList{"checkboxConfirmed", "accepted"};
        QTest::newRow("not ticked") << false << QStringList{"accepted"};
    }

    // A ticked box is reported before the acceptance, so a handler of accepted can rely on the
    // choice having been announced. An unticked box is not reported at all.
    void signalOrder()
    {
        QFETCH(bool, tick);
        QFETCH(QStringList, expected);

        auto notice = Notice(nullptr, "");
        ExpectShown(*notice);
        QObject* window = notice->GetQmlObject();
        SignalRecorder recorder;
        recorder.Watch(window);

        if (tick)
            Click(FindItem(window, "neverShowBox"));
        QTest::keyClick(WindowOf(*notice), Qt::Key_Return);
        QCOMPARE(recorder.order, expected);
        // Both signals come while the window is still up; it closes after.
        QCOMPARE(recorder.visibleAtSignal, QList<bool>(expected.size(), true));
        QVERIFY(!WindowOf(*notice)->isVisible());
    }

    // Escape counts as OK in a message window. Qt reports the main key as Key_Return and the one
    // on the keypad as Key_Enter, so each needs its own row.
    void keysPressOk_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }

    void keysPressOk()
    {
        QFETCH(int, key);

        DialogController dialog("Text", "Title", 0, nullptr, &engine_);
        ExpectShown(dialog);
        QSignalSpy accepted(dialog.GetQmlObject(), SIGNAL(accepted()));
        QTest::keyClick(WindowOf(dialog), Qt::Key(key));
        // Exactly one: a key handled by both the window and a focused button would give two.
        QCOMPARE(accepted.count(), 1);
        QVERIFY(!WindowOf(dialog)->isVisible());
    }

    // While the acknowledgement is missing, the keys have to be blocked as well as the button, or
    // the keyboard would be a way around the box.
    void okWaitsForAcknowledge()
    {
        auto notice = Notice(nullptr, "", false, false, true);
        ExpectShown(*notice);
        QObject* window = notice->GetQmlObject();
        QSignalSpy accepted(window, SIGNAL(accepted()));

        QQuickItem* ok = FindItem(window, "okButton");
        QQuickItem* acknowledge = FindItem(window, "acknowledgeBox");
        QVERIFY(acknowledge->isVisible());
        QVERIFY(acknowledge->property("text").toString().contains(QStringLiteral("I have read this.")));
        QVERIFY(!ok->isEnabled());
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(WindowOf(*notice), key);
        Click(ok);
        // Covers four attempts at once, the three keys and the click, none of which may have been
        // accepted.
        QCOMPARE(accepted.count(), 0);
        QVERIFY(WindowOf(*notice)->isVisible());

        Click(acknowledge);
        QVERIFY(ok->isEnabled());
        QTest::keyClick(WindowOf(*notice), Qt::Key_Return);
        QCOMPARE(accepted.count(), 1);
        QVERIFY(!WindowOf(*notice)->isVisible());
    }

    // The box is ticked first, so that a close mistaken for OK would have a choice to report too.
    // Closing from the title bar confirms nothing and stores nothing.
    void titleBarCloseSendsNothing()
    {
        auto notice = Notice(nullptr, "", true, false, true);
        ExpectShown(*notice);
        SignalRecorder recorder;
        recorder.Watch(notice->GetQmlObject());
        Click(FindItem(notice->GetQmlObject(), "neverShowBox"));
        WindowOf(*notice)->close();
        QVERIFY(!WindowOf(*notice)->isVisible());
        QVERIFY(recorder.order.isEmpty());
    }

    // With showCheckbox off and makeNeverShowSecret on, the box appears just while Control is
    // held. A tick made in that time outlasts the release and is stored on OK, although the box is
    // hidden again by then.
    void secretNeverShowFollowsHeldKey()
    {
        auto settings = OpenSettings();
        auto notice = Notice(settings, "ShowRehearsalNotice", false, true);
        ExpectShown(*notice);
        QWindow* window = WindowOf(*notice);
        QQuickItem* box = FindItem(window, "neverShowBox");
        QVERIFY(!box->isVisible());

        QTest::keyPress(window, Qt::Key_Control);
        QVERIFY(window->property("toggleNeverShowHeld").toBool());
        QVERIFY(box->isVisible());
        // Simulated events carry their own modifiers, so the click has to name Control to match
        // the key still held down.
        Click(box, Qt::ControlModifier);
        QVERIFY(box->property("checked").toBool());
        QTest::keyRelease(window, Qt::Key_Control);
        QVERIFY(!window->property("toggleNeverShowHeld").toBool());
        QVERIFY(!box->isVisible());

        // An auto-repeated press leaves the held state alone.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, QString(), true);
        // QTest::keyPress has no argument for auto-repeat, so the event is built by hand; the
        // final true in its constructor marks it as a repeat. sendEvent delivers it before
        // returning, so the state can be checked at once.
        QGuiApplication::sendEvent(window, &repeat);
        QVERIFY(!window->property("toggleNeverShowHeld").toBool());
        QVERIFY(!box->isVisible());

        // The hidden box still counts.
        Click(FindItem(window, "okButton"));
        QVERIFY(!settings->ShouldShowDialog(QStringLiteral("ShowRehearsalNotice")));
    }

    // With both options on, the box starts out visible without a key. After the first press and
    // release its visibility follows the key, so letting go of Control hides it.
    void secretAndShownBoxFollowsKeyAfterFirstUse()
    {
        auto notice = Notice(nullptr, "", true, true);
        ExpectShown(*notice);
        QWindow* window = WindowOf(*notice);
        QQuickItem* box = FindItem(window, "neverShowBox");
        QVERIFY(box->isVisible());
        QTest::keyPress(window, Qt::Key_Control);
        QVERIFY(box->isVisible());
        QTest::keyRelease(window, Qt::Key_Control);
        QVERIFY(!box->isVisible());
    }

    void linksOpenOnlyWebAndMail_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");

        QTest::newRow("https") << "https://example.org/steps/" << true;
        QTest::newRow("http") << "http://example.org/" << true;
        QTest::newRow("upper case") << "HTTPS://example.org/" << true;
        QTest::newRow("mailto") << "mailto:help@example.org" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("ftp") << "ftp://example.org/x" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("no scheme") << "example.org/x" << false;
        QTest::newRow("scheme later") << "file:///tmp/http://x" << false;
    }

    void linksOpenOnlyWebAndMail()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);

        LinkSink sink;
        // The schemes that must stay closed are redirected as well. If such a link got through it
        // would land in the sink and fail the test, and would not open on the desktop.
        const QStringList schemes{"http", "https", "mailto", "file", "ftp", "javascript"};
        for (const QString& scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, &sink, "open");

        const std::string text = "See <a href=\"" + link.toStdString() + "\">this</a>.";
        DialogController dialog(text, "Links", 2, nullptr, &engine_);
        QQuickItem* message = FindItem(dialog.GetQmlObject(), "messageText");
        QVERIFY(message);
        // Emits the text item's signal as a click on the link would, which spares the test from
        // finding where the link is drawn.
        QMetaObject::invokeMethod(message, "linkActivated", Q_ARG(QString, link));

        // Done before the checks, because a failing check returns from the function at once and
        // would leave handlers pointing to a local object.
        for (const QString& scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
        QCOMPARE(sink.opened.size(), opened ? 1 : 0);
        // QUrl puts the scheme in lower case, so the "HTTPS" row reaches the handler for https and
        // compares equal.
        if (opened)
            QCOMPARE(sink.opened.first(), QUrl(link));
        QVERIFY(WindowOf(dialog)->isVisible());
    }

    void windowSize()
    {
        DialogController small("Short.", "Title", 2, nullptr, &engine_);
        ExpectShown(small);
        QWindow* window = WindowOf(small);
        QCOMPARE(window->width(), 325);
        QCOMPARE(window->minimumWidth(), 325);
        // Minimum, current and maximum width agree, which keeps the user from resizing the window.
        // The heights below follow the same rule.
        QCOMPARE(window->maximumWidth(), 325);
        const int shortHeight = window->height();
        QCOMPARE(window->minimumHeight(), shortHeight);
        QCOMPARE(window->maximumHeight(), shortHeight);

        // Thirty times 23 characters make 690, far more than one line. The height follows in a
        // later layout pass, so the next check waits for it; the limits have to move along with
        // it.
        window->setProperty("text", QString(QStringLiteral("A much longer message. ")).repeated(30));
        QTRY_VERIFY(window->height() > shortHeight + 100);
        QCOMPARE(window->maximumHeight(), window->height());
        QCOMPARE(window->minimumHeight(), window->height());

        // The tenth argument, true here and false in Notice, selects the width of 500 in place of
        // 325.
        auto large = std::make_unique<DialogController>("Text", "Title", 2, nullptr, &engine_, nullptr, false,
                                                        "", false, true, false, "Acknowledge");
        QCOMPARE(WindowOf(*large)->width(), 500);
        QCOMPARE(WindowOf(*large)->maximumWidth(), 500);
    }

    void parentWindowBecomesTransientParent()
    {
        QQmlComponent component(&engine_);
        component.setData("import QtQuick\nWindow { width: 800; height: 600; visible: true }\n", QUrl());
        // Owned by the test, so this visible window is destroyed before cleanup counts what is
        // left.
        std::unique_ptr<QObject> main(component.create());
        auto* mainWindow = qobject_cast<QQuickWindow*>(main.get());
        QVERIFY(mainWindow);

        // Declared outside the block so that it outlives the dialog. A QPointer turns null when
        // its object is destroyed, which shows whether the window went with its controller.
        QPointer<QObject> window;
        {
            DialogController dialog("Text", "Title", 0, mainWindow, &engine_);
            window = dialog.GetQmlObject();
            QCOMPARE(WindowOf(dialog)->transientParent(), mainWindow);
        }
        // Waits with the event loop running, so the check holds whether the window is deleted at
        // once or through deleteLater.
        QTRY_VERIFY(window.isNull());
    }

    // The holder of the main window keeps one dialog: a new one replaces the
    // one before, and its window goes with it.
    void suppressedNoticeShowsNothing()
    {
        auto settings = OpenSettings();
        // Has to come before the dialog is built: by the time the constructor returns, the window
        // has been shown or held back.
        settings->SetShowDialog(QStringLiteral("ShowRehearsalNotice"), false);

        auto notice = Notice(settings, "ShowRehearsalNotice");
        QVERIFY(notice->GetQmlObject());
        QVERIFY(!WindowOf(*notice)->isVisible());
        QCOMPARE(VisibleTopLevelWindows(), 0);
    }
};

// Supplies main with the application object the windows need. The moc output is included below
// because the classes with Q_OBJECT are defined in this source and not in a header.
QTEST_MAIN(TestDialogController)
#include "tst_dialog_controller.moc"
