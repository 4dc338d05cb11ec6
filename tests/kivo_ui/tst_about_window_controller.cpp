/*
 * Tests the About popup and the acknowledgements window with their controllers, using the real QML
 * module. Each test gets a fresh main window built from inline QML that holds the About item, and
 * the controllers are attached to that item. Input is sent as real mouse and key events, so the
 * main window has to be active first. Links are caught by a URL handler instead of reaching a
 * browser. After each test the window is destroyed and pending deletes are run, so that no window
 * leaks into the next test.
 */
#include "about_window_controller.h"
#include "acknowledgements_window_controller.h"

#include "dialog_test_support.h"
#include "qml_engine_setup.h"

#include <QDesktopServices>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// References the module's plugin so that a static build links and registers it; otherwise the
// import in the QML below could fail.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)

using kivo::qt::AboutWindowController;
using kivo::qt::AcknowledgementsWindowController;
using kivo::test::Click;
using kivo::test::FindItem;
using kivo::test::ShowAndActivate;

namespace {

// Takes the place of the browser. QDesktopServices calls the handler by its slot name, so open()
// has to be a slot of a QObject.
class LinkSink : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// The acknowledgements windows that exist, shown or not.
QList<QWindow*> AcknowledgementsWindows()
{
    QList<QWindow*> found;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        // Windows are recognised by this property, which is valid even while its text is empty;
        // the main window does not declare it.
        if (window->property("acknowledgementText").isValid())
            found << window;
    }
    return found;
}

} // namespace

class TestAboutWindowController : public QObject
{
    Q_OBJECT

private:
    // Declared before the main window, so the engine is destroyed after the objects it created.
    QQmlEngine engine_;
    QTemporaryDir dir_;
    std::unique_ptr<QObject> main_;
    // Not owned: it belongs to the main window's object tree and is valid only between init() and
    // cleanup().
    QObject* about_ = nullptr;

    QString WriteNotices(const QByteArray& text)
    {
        // The name is the same on each call, so a later call overwrites the earlier notices.
        const QString path = dir_.filePath(QStringLiteral("acknowledgements.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(text);
        return path;
    }

    QQuickItem* Popup() const
    {
        // The popup's items live in the window's overlay while it is open.
        return FindItem(about_, "aboutPopup");
    }

    bool PopupOpen() const
    {
        // A QML Popup is a QObject but not an item, so it has to be looked up as a plain object.
        // Its "opened" property turns true only once the opening transition is over.
        QObject* popup = about_->findChild<QObject*>(QStringLiteral("aboutPopup"));
        return popup && popup->property("opened").toBool();
    }

    QQuickItem* PopupItem(const char* name) const
    {
        QObject* popup = about_->findChild<QObject*>(QStringLiteral("aboutPopup"));
        return popup ? popup->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
    }

    void OpenPopup()
    {
        // The function is called by name through the meta-object, and the popup may need a moment
        // to open, hence the wait.
        QMetaObject::invokeMethod(about_, "open");
        QTRY_VERIFY(PopupOpen());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        kivo::qt::AddModuleImportPath(engine_);
    }

    void init()
    {
        QQmlComponent component(&engine_);
        // The alias makes the About item reachable from C++ as a property of the window.
        component.setData("import QtQuick\nimport com.velmoraworks.kivo_ui\n"
                          "Window { width: 1000; height: 800; visible: true\n"
                          "  property alias aboutWindow: about\n"
                          "  AboutWindow { id: about; rootWindow: parent } }\n",
                          QUrl(QStringLiteral("qrc:/test/main.qml")));
        main_.reset(component.create());
        QVERIFY2(main_, qPrintable(component.errorString()));
        about_ = main_->property("aboutWindow").value<QObject*>();
        QVERIFY(about_);
        // Key events and popups depend on an active window, so a test does not start without one.
        QVERIFY(ShowAndActivate(main_.get()));
    }

    void cleanup()
    {
        about_ = nullptr;
        main_.reset();
        // Deletes posted by the controllers run now; otherwise an old acknowledgements window
        // could still be counted by the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void defaultsBeforeTheControllerWrites()
    {
        OpenPopup();
        QCOMPARE(PopupItem("versionText")->property("text").toString(),
                 QStringLiteral("Version See Installation File for Version Info"));
        // Centred in the 1000 by 800 window.
        QObject* popup = about_->findChild<QObject*>(QStringLiteral("aboutPopup"));
        // Half of what the popup leaves free: (1000 - 525) / 2 = 237.5.
        QCOMPARE(popup->property("x").toReal(), 237.5);
        QCOMPARE(popup->property("width").toReal(), 525.0);
    }

    void controllerFillsInTheItem()
    {
        // The constructor alone fills in the item; no other call is made before the checks.
        AboutWindowController controller(about_, &engine_, QStringLiteral("2.4.1"),
                                          QStringLiteral("qrc:/images/pl_app_logo_long.png"),
                                          WriteNotices("notices"), QStringLiteral("build 77"));
        QCOMPARE(about_->property("version").toString(), QStringLiteral("2.4.1"));
        QCOMPARE(about_->property("versionIdentifier").toString(), QStringLiteral("build 77"));
        QCOMPARE(about_->property("logoSource").toUrl(), QUrl(QStringLiteral("qrc:/images/pl_app_logo_long.png")));
        OpenPopup();
        // The controller passes the bare number, and the item puts the word "Version" in front of
        // it.
        QCOMPARE(PopupItem("versionText")->property("text").toString(), QStringLiteral("Version 2.4.1"));
        QCOMPARE(PopupItem("versionIdentifierText")->property("text").toString(), QStringLiteral("build 77"));
        QCOMPARE(PopupItem("logoImage")->property("status").toInt(), 1); // Image.Ready
    }

    void popupButtonsAndKeys()
    {
        OpenPopup();
        // The signal is looked up by its text because the About item is only known as a QObject
        // here, with no C++ class to name.
        QSignalSpy acknowledgements(about_, SIGNAL(acknowledgementsClicked()));
        Click(PopupItem("acknowledgementsButton"));
        QCOMPARE(acknowledgements.count(), 1);
        // Asking for the acknowledgements leaves the popup open.
        QVERIFY(PopupOpen());

        LinkSink sink;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &sink, "open");
        Click(PopupItem("licenseButton"));
        // The handler is global to the process and points to a local object, so it is removed as
        // soon as the click is done.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(sink.opened, QList<QUrl>{QUrl(about_->property("linkUrl").toString())});

        Click(PopupItem("closeButton"));
        QTRY_VERIFY(!PopupOpen());

        OpenPopup();
        QTest::keyClick(qobject_cast<QWindow*>(main_.get()), Qt::Key_Escape);
        QTRY_VERIFY(!PopupOpen());

        OpenPopup();
        // The point is left of the popup, which starts at x 237.5, so this is a click outside it.
        QTest::mouseClick(qobject_cast<QWindow*>(main_.get()), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTRY_VERIFY(!PopupOpen());
    }

    // With no browser to take the address, the controller says so, naming it.
    void licenseLinkWithoutABrowserIsAnError()
    {
        AboutWindowController controller(about_, &engine_, QStringLiteral("1.0.0"), QString(), QString(), QString());
        QSignalSpy errors(&controller, &AboutWindowController::error);
        OpenPopup();
        LinkSink sink;
        // No such slot: opening fails as it does where no browser is set up.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &sink, "noSuchHandler");
        // The warning is expected: the test also fails if it does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("noSuchHandler")));
        Click(PopupItem("licenseButton"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(errors.count(), 1);
        const QString url = about_->property("linkUrl").toString();
        // The signal carries the message first and the title second, both as std::string.
        QVERIFY(QString::fromStdString(errors.at(0).at(0).value<std::string>()).contains(url));
        QCOMPARE(errors.at(0).at(1).value<std::string>(), std::string("Web Page Not Opened"));

        // Opened, it is no error.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &sink, "open");
        // The popup is still open from the first click. A link that opens must leave the error
        // count at one.
        Click(PopupItem("licenseButton"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(sink.opened, QList<QUrl>{QUrl(url)});
        QCOMPARE(errors.count(), 1);
    }

    // Each request opens a fresh window; the one before goes once the next
    // one stands.
    void eachRequestOpensAFreshWindow()
    {
        AboutWindowController controller(about_, &engine_, QStringLiteral("1.0.0"), QString(),
                                         WriteNotices("Library A\nLicence text\n"), QString());
        OpenPopup();
        Click(PopupItem("acknowledgementsButton"));
        // Read without waiting: the window has to exist once the click has been handled.
        QList<QWindow*> windows = AcknowledgementsWindows();
        QCOMPARE(windows.size(), 1);
        QPointer<QWindow> first = windows.first();
        QVERIFY(first->isVisible());
        QCOMPARE(first->property("acknowledgementText").toString(), QStringLiteral("Library A\nLicence text\n"));
        QCOMPARE(first->transientParent(), qobject_cast<QWindow*>(main_.get()));
        // Closing only hides the window; the object stays until another request replaces it, so
        // the pointer may still be used on the next line.
        first->close();
        QVERIFY(!first->isVisible());

        Click(PopupItem("acknowledgementsButton"));
        // The old window goes by a deferred delete, so its end has to be waited for before the
        // windows are counted again.
        QTRY_VERIFY(first.isNull());
        windows = AcknowledgementsWindows();
        QCOMPARE(windows.size(), 1);
        QVERIFY(windows.first()->isVisible());
        QPointer<QWindow> second = windows.first();
        windows.first()->close();
        Q_UNUSED(second);
    }

    void acknowledgementsWindow_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("expected");
        // The umlauts are given as UTF-8 bytes, two for each letter, so notices read in a one-byte
        // encoding would not match.
        QTest::newRow("notices") << true << QString::fromUtf8("Bibliothek \xc3\xa4\xc3\xb6\xc3\xbc, BSD licence\n");
        // A file that cannot be read still opens the window, with this text in place of the
        // notices.
        QTest::newRow("missing") << false << QStringLiteral("Error: Unable to Load Acknowledgements.");
    }

    void acknowledgementsWindow()
    {
        QFETCH(bool, present);
        QFETCH(QString, expected);

        const QString path = present ? WriteNotices(expected.toUtf8()) : dir_.filePath(QStringLiteral("none.txt"));
        QPointer<QObject> window;
        {
            // The block ends the controller's life before the last check, which separates what
            // closing does from what the controller's end does.
            AcknowledgementsWindowController controller(about_, &engine_, path);
            window = controller.GetQmlObject();
            QVERIFY(window);
            auto* quickWindow = qobject_cast<QQuickWindow*>(window.data());
            QVERIFY(quickWindow->isVisible());
            QCOMPARE(quickWindow->size(), QSize(640, 480));
            // While it is shown, the window blocks input to the other windows of the application.
            QCOMPARE(quickWindow->modality(), Qt::ApplicationModal);
            QCOMPARE(window->property("acknowledgementText").toString(), expected);
            QQuickItem* introduction = FindItem(window, "introductionText");
            QVERIFY(introduction);
            QCOMPARE(introduction->property("text").toString(),
                     QStringLiteral("Velmora Works uses a variety of software components in its code. We acknowledge "
                                    "the following software components and licenses used in our code."));
            QQuickItem* text = FindItem(window, "noticesText");
            QVERIFY(text);
            QCOMPARE(text->property("readOnly").toBool(), true);

            FindItem(window, "closeButton");
            Click(FindItem(window, "closeButton"));
            QVERIFY(!quickWindow->isVisible());
            // The close button hides the window but does not delete it. It goes only after the
            // controller does, as the wait below checks.
            QVERIFY(window);
        }
        QTRY_VERIFY(window.isNull());
    }

    void longNoticesScroll()
    {
        // 300 lines are far more than a window 480 high can show, so the text has to scroll.
        QByteArray text;
        for (int i = 0; i < 300; ++i)
            text += "Component " + QByteArray::number(i) + " is used under its licence.\n";
        AcknowledgementsWindowController controller(about_, &engine_, WriteNotices(text));
        QObject* window = controller.GetQmlObject();
        QQuickItem* flickable = FindItem(window, "noticesFlickable");
        QVERIFY(flickable);
        // Dragging the text does not scroll it, which makes the scroll bar checked below matter.
        QVERIFY(!flickable->property("interactive").toBool());
        // The content height follows from laying out the text, which may come after the window is
        // created, hence the wait.
        QTRY_VERIFY(flickable->property("contentHeight").toReal() > flickable->height());
        QQuickItem* bar = FindItem(window, "noticesScrollBar");
        QVERIFY(bar);
        QVERIFY(bar->isVisible());
        // The window is modal, so it is closed here and not left open until the controller is
        // destroyed.
        qobject_cast<QWindow*>(window)->close();
    }
};

QTEST_MAIN(TestAboutWindowController)
#include "tst_about_window_controller.moc"
