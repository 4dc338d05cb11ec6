/*
 * Opens the question window of InputDialogController and checks which answer it sends, accepted,
 * cancelled or negated, for a button, a key or a close from the title bar. Open builds the window
 * and connects a callback that keeps the accepted text in received_; a test then sets properties,
 * attaches a recorder and sends its input, in that order, since a recorder misses earlier signals.
 * Before each test the received text is cleared, and afterwards window and controller are
 * destroyed and no window may be left showing. Other tests cover the conditions for OK and the fit
 * of buttons and height to their contents.
 */
#include "input_dialog_controller.h"

#include "dialog_test_support.h"
#include "qml_engine_setup.h"

#include <QColor>
#include <QPointer>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <memory>
#include <optional>
#include <utility>
#include <string>

// Keeps the static QML plugin in the executable; its types would otherwise be unknown to the
// engine at run time.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)

using kivo::qt::InputDialogController;
using kivo::test::Click;
using kivo::test::FindItem;
using kivo::test::ShowAndActivate;
using kivo::test::VisibleTopLevelWindows;

namespace {

// The answers of an input window in the order they came, with the window's
// visibility at each.
class AnswerRecorder : public QObject
{
    Q_OBJECT

public:
    // Entry i belongs with entry i of visibleAtSignal. One input should give at most one answer,
    // so tests compare the whole list and would notice a second one.
    QStringList order;
    QList<bool> visibleAtSignal;

    // The signals come from QML, so they are connected by signature text. Use one recorder per
    // window: a second call would change which window's visibility is read, while the earlier
    // connections stay in place.
    void Watch(QObject* window)
    {
        window_ = window;
        connect(window, SIGNAL(accepted()), this, SLOT(onAccepted()));
        connect(window, SIGNAL(cancelled()), this, SLOT(onCancelled()));
        connect(window, SIGNAL(negated()), this, SLOT(onNegated()));
    }

private slots:
    void onAccepted() { Record(QStringLiteral("accepted")); }
    void onCancelled() { Record(QStringLiteral("cancelled")); }
    void onNegated() { Record(QStringLiteral("negated")); }

private:
    // Reads the visibility while the signal is being sent. This window hides before it answers, so
    // false is expected here, the opposite of the message window.
    void Record(const QString& name)
    {
        order << name;
        visibleAtSignal << window_->property("visible").toBool();
    }

    QObject* window_ = nullptr;
};

} // namespace

// init and cleanup surround every row of every test. Tests share the members below, so whatever
// one test leaves in them has to be reset there.
class TestInputDialogController : public QObject
{
    Q_OBJECT

private:
    // Declared before controller_ so that it is destroyed after it; the controller is given this
    // engine's address.
    QQmlEngine engine_;
    // A member and not a local, so that cleanup can still reach the window when a failed check has
    // ended a test early.
    std::unique_ptr<InputDialogController> controller_;
    // Empty means that the callback has not run. That differs from an empty string, which is what
    // arrives when the window is accepted without an input field.
    std::optional<std::string> received_;

    // Replaces the current controller and returns its window, which the constructor has already
    // shown. Without withCallback the controller gets a default-constructed callback. The lambda
    // holds this, which is sound because the controller is a member and does not outlive the test
    // object.
    QObject* Open(bool showConfirmation = false, int type = 1, bool withCallback = true)
    {
        InputDialogController::AcceptedCallback callback;
        if (withCallback)
            callback = [this](std::string text) { received_ = std::move(text); };
        controller_ = std::make_unique<InputDialogController>("Save your edits?", "Unsaved Changes", type, nullptr,
                                                              &engine_, callback, showConfirmation);
        return controller_->GetQmlObject();
    }

    // Requires that a controller exists, so call it after Open.
    QWindow* Window() const { return qobject_cast<QWindow*>(controller_->GetQmlObject()); }

private slots:
    void initTestCase() { kivo::qt::AddModuleImportPath(engine_); }

    // Clears what an earlier row received; otherwise its text could pass for an answer in a test
    // that expects none.
    void init() { received_.reset(); }

    // The window has no QObject parent to delete it. It is deleted here while the controller can
    // still be asked for it, then the controller goes, and after that the count of visible windows
    // has to be zero.
    void cleanup()
    {
        if (controller_)
            delete controller_->GetQmlObject();
        controller_.reset();
        QCOMPARE(VisibleTopLevelWindows(), 0);
    }

    // As with messages, 0 is error and 1 is warning, while 2 and the out-of-range 7 both give
    // info.
    void createdAndShown_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("tint");

        QTest::newRow("0") << 0 << "error" << "qrc:/images/error_icon.svg" << QColor("#FF5757");
        QTest::newRow("1") << 1 << "warning" << "qrc:/images/warning_icon.svg" << QColor("#FFC400");
        QTest::newRow("2") << 2 << "info" << "qrc:/images/info_icon.svg" << QColor("#00AEEF");
        QTest::newRow("7") << 7 << "info" << "qrc:/images/info_icon.svg" << QColor("#00AEEF");
    }

    void createdAndShown()
    {
        QFETCH(int, type);
        QFETCH(QString, typeName);
        QFETCH(QString, icon);
        QFETCH(QColor, tint);

        QObject* window = Open(false, type);
        QVERIFY(window);
        QVERIFY(Window()->isVisible());
        // The heading is in the title property checked next; the title given to the system is
        // empty.
        QCOMPARE(Window()->title(), QString());
        QCOMPARE(window->property("title").toString(), QStringLiteral("Unsaved Changes"));
        QCOMPARE(window->property("text").toString(), QStringLiteral("Save your edits?"));
        QCOMPARE(window->property("type").toString(), typeName);
        QCOMPARE(FindItem(window, "iconImage")->property("source").toUrl(), QUrl(icon));
        QCOMPARE(FindItem(window, "iconOverlay")->property("color").value<QColor>(), tint);
        // The usual width. It grows just for buttons that do not fit, as the button test shows.
        QCOMPARE(Window()->width(), 425);
    }

    // An unknown type name gets no icon but still has a default title, "Information". Known names
    // are matched whatever their case.
    void typeNamesAndDefaultTitles_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("defaultTitle");

        QTest::newRow("warning lower case") << "warning" << "qrc:/images/warning_icon.svg" << "Warning";
        QTest::newRow("Error") << "Error" << "qrc:/images/error_icon.svg" << "Error";
        QTest::newRow("INFO") << "INFO" << "qrc:/images/info_icon.svg" << "Information";
        QTest::newRow("unknown") << "other" << "" << "Information";
    }

    void typeNamesAndDefaultTitles()
    {
        QFETCH(QString, type);
        QFETCH(QString, icon);
        QFETCH(QString, defaultTitle);

        QObject* window = Open();
        window->setProperty("type", type);
        QQuickItem* image = FindItem(window, "iconImage");
        QCOMPARE(image->property("source").toUrl(), QUrl(icon));
        QCOMPARE(image->parentItem()->isVisible(), !icon.isEmpty());
        QVariant title;
        // Functions written in QML take and return untyped values, so both the argument and the
        // result have to be passed as QVariant for the call to find the function.
        QMetaObject::invokeMethod(window, "getDefaultTitleFromType", Q_RETURN_ARG(QVariant, title),
                                  Q_ARG(QVariant, type));
        QCOMPARE(title.toString(), defaultTitle);
        // Changing the type does not replace a title that was given at creation; the default is
        // merely what the function returns.
        QCOMPARE(window->property("title").toString(), QStringLiteral("Unsaved Changes"));
    }

    // OK needs two things: the confirmation is ticked or not asked for, and the field is hidden or
    // holds more than white space. So " \t " leaves OK disabled and " v2 " enables it, while a
    // ticked box with a blank field is still not enough.
    void okEnabled_data()
    {
        QTest::addColumn<bool>("showConfirmation");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<bool>("showInputField");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("enabled");

        QTest::newRow("field, empty") << false << false << true << "" << false;
        QTest::newRow("field, blank") << false << false << true << " \t " << false;
        QTest::newRow("field, text") << false << false << true << " v2 " << true;
        QTest::newRow("no field, empty") << false << false << false << "" << true;
        QTest::newRow("confirm unticked, no field") << true << false << false << "" << false;
        QTest::newRow("confirm ticked, no field") << true << true << false << "" << true;
        QTest::newRow("confirm ticked, blank field") << true << true << true << "  " << false;
        QTest::newRow("confirm unticked, text") << true << false << true << "x" << false;
        QTest::newRow("confirm ticked, text") << true << true << true << "x" << true;
    }

    void okEnabled()
    {
        QFETCH(bool, showConfirmation);
        QFETCH(bool, confirmed);
        QFETCH(bool, showInputField);
        QFETCH(QString, value);
        QFETCH(bool, enabled);

        QObject* window = Open(showConfirmation);
        controller_->SetProperty(QStringLiteral("showInputField"), showInputField);
        controller_->SetProperty(QStringLiteral("value"), value);
        QVERIFY(ShowAndActivate(window));
        // A real click and not a property change, so the box has to be visible. That holds because
        // each row with confirmed set also sets showConfirmation.
        if (confirmed)
            Click(FindItem(window, "confirmationBox"));
        QCOMPARE(FindItem(window, "okButton")->isEnabled(), enabled);

        AnswerRecorder answers;
        answers.Watch(window);
        // Return has to obey the same condition as the button. When OK is disabled the key sends
        // no answer and the window stays open, so the expected visibility is the reverse of
        // enabled.
        QTest::keyClick(Window(), Qt::Key_Return);
        QCOMPARE(answers.order, enabled ? QStringList{"accepted"} : QStringList{});
        QCOMPARE(Window()->isVisible(), !enabled);
    }

    // The last row is there to exceed the usual width; an empty third text stands for a window
    // with two buttons.
    void buttonsFitTheirTexts_data()
    {
        QTest::addColumn<QString>("accept");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("negate");

        QTest::newRow("closing") << "Save and Close" << "Close Without Saving" << "Cancel";
        QTest::newRow("another version") << "Save First" << "Discard Changes" << "Cancel";
        QTest::newRow("two buttons") << "OK" << "Cancel" << "";
        QTest::newRow("longer than the window") << "Save Every Change and Close the Show"
                                                << "Close the Show Without Saving Anything" << "Keep Working";
    }

    // Every button is wide enough for its label at the theme's font, the
    // buttons stand apart inside the window, and the window widens for
    // buttons its usual width cannot hold.
    void buttonsFitTheirTexts()
    {
        QFETCH(QString, accept);
        QFETCH(QString, cancel);
        QFETCH(QString, negate);

        QObject* window = Open();
        controller_->SetProperty(QStringLiteral("acceptButtonText"), accept);
        controller_->SetProperty(QStringLiteral("cancelButtonText"), cancel);
        controller_->SetProperty(QStringLiteral("negateButtonText"), negate);
        controller_->SetProperty(QStringLiteral("showNegateButton"), !negate.isEmpty());
        controller_->SetProperty(QStringLiteral("showInputField"), false);
        // Sizes and positions are settled when the scene is polished, after the window is exposed.
        // Measuring earlier could read the layout made for the previous button texts.
        QVERIFY(QTest::qWaitForWindowExposed(Window()));
        QVERIFY(QQuickTest::qWaitForPolish(qobject_cast<QQuickWindow*>(Window())));

        // At least 425, since long labels may widen the window. Whatever width results, the two
        // limits have to equal it, so the user cannot resize the window.
        QVERIFY(Window()->width() >= 425);
        QCOMPARE(Window()->minimumWidth(), Window()->width());
        QCOMPARE(Window()->maximumWidth(), Window()->width());
        // Centring may put a button half a pixel off.
        const QRectF inside = QRectF(16, 16, Window()->width() - 32, Window()->height() - 32).adjusted(-0.5, -0.5, 0.5, 0.5);
        // Holds the buttons checked so far. Each new one is compared with those before it, so with
        // three buttons the three pairs are each compared once.
        QList<QRectF> placed;
        // The names deduce to const char*, which makes the pairs one type despite their different
        // lengths and lets QVERIFY2 take the name as its message.
        for (const auto& [name, text] : {std::pair{"cancelButton", cancel}, std::pair{"okButton", accept},
                                         std::pair{"negateButton", negate}}) {
            QQuickItem* button = FindItem(window, name);
            QVERIFY2(button, name);
            QCOMPARE(button->isVisible(), !text.isEmpty());
            if (text.isEmpty())
                continue;
            QQuickItem* label = FindItem(button, "buttonLabel");
            QVERIFY2(label, name);
            QCOMPARE(label->property("text").toString(), text);
            QCOMPARE(label->property("font").value<QFont>().pixelSize(), 14);
            // What is left for the label once the padding on both sides is taken off. It is
            // compared with the label's implicit width, the width the text asks for, so a label
            // that had to be cut short would fail.
            const qreal room = button->width() - button->property("leftPadding").toReal()
                - button->property("rightPadding").toReal();
            QVERIFY2(room >= label->implicitWidth(),
                     qPrintable(QStringLiteral("%1: %2 for a label of %3").arg(text).arg(room).arg(label->implicitWidth())));
            // Scene coordinates give the buttons a common origin, whichever items they are nested
            // in, so they can be compared with the window and with each other.
            const QRectF rect = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
            // In a window 425 wide the allowed area runs from 15.5 to 409.5: a margin of 16 on
            // each side, loosened by half a pixel.
            QVERIFY2(inside.contains(rect), qPrintable(QStringLiteral("%1 at %2, %3 in a window %4 wide")
                                                           .arg(text).arg(rect.x()).arg(rect.right()).arg(Window()->width())));
            // The rectangle is narrowed by half a pixel on each side, so rounding does not count
            // as overlap. A button starting at 200 beside one ending at 200.5 is tested from
            // 200.5, and edges that just touch do not intersect.
            for (const QRectF& other : placed)
                QVERIFY2(!rect.adjusted(0.5, 0, -0.5, 0).intersects(other), qPrintable(text + " overlaps its neighbour"));
            placed << rect;
        }
    }

    // The keys go to the window without a click on the field first, so this also checks that the
    // field has the focus when the window opens.
    void typingEnablesOk()
    {
        QObject* window = Open();
        QVERIFY(ShowAndActivate(window));
        QQuickItem* ok = FindItem(window, "okButton");
        QVERIFY(!ok->isEnabled());
        for (char c : std::string("Act 2"))
            QTest::keyClick(Window(), c);
        QCOMPARE(window->property("value").toString(), QStringLiteral("Act 2"));
        QVERIFY(ok->isEnabled());
        QTest::keyClick(Window(), Qt::Key_Enter);
        // The callback has run by the time keyClick returns, and it received the text as typed,
        // inner space included.
        QCOMPARE(received_, std::optional<std::string>("Act 2"));
    }

    // The four rows are all the combinations of the two flags. escToNegate alone decides the
    // answer; whether the third button is visible makes no difference.
    void escape_data()
    {
        QTest::addColumn<bool>("escToNegate");
        QTest::addColumn<bool>("showNegateButton");
        QTest::addColumn<QString>("signal");

        QTest::newRow("cancel") << false << false << "cancelled";
        QTest::newRow("cancel with third button") << false << true << "cancelled";
        QTest::newRow("negate") << true << true << "negated";
        QTest::newRow("negate, button hidden") << true << false << "negated";
    }

    void escape()
    {
        QFETCH(bool, escToNegate);
        QFETCH(bool, showNegateButton);
        QFETCH(QString, signal);

        QObject* window = Open();
        controller_->SetProperty(QStringLiteral("escToNegate"), escToNegate);
        controller_->SetProperty(QStringLiteral("showNegateButton"), showNegateButton);
        QVERIFY(ShowAndActivate(window));
        AnswerRecorder answers;
        answers.Watch(window);
        QTest::keyClick(Window(), Qt::Key_Escape);
        QCOMPARE(answers.order, QStringList{signal});
        QCOMPARE(answers.visibleAtSignal, QList<bool>{false});
        // Neither cancelling nor negating hands over text, so the callback must not have run.
        QVERIFY(!received_);
    }

    // The unsaved-changes prompt: no field, three buttons, keys still work.
    void keysWithoutField_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("signal");
        QTest::newRow("Return") << int(Qt::Key_Return) << "accepted";
        QTest::newRow("Escape") << int(Qt::Key_Escape) << "negated";
    }

    void keysWithoutField()
    {
        QFETCH(int, key);
        QFETCH(QString, signal);

        QObject* window = Open();
        controller_->SetProperty(QStringLiteral("showInputField"), false);
        controller_->SetProperty(QStringLiteral("showNegateButton"), true);
        controller_->SetProperty(QStringLiteral("escToNegate"), true);
        // The constructor has already shown the window with its field. Hiding and showing it again
        // tests the keys on a window that comes up without one, where no field can take the focus.
        controller_->SetProperty(QStringLiteral("visible"), false);
        controller_->SetProperty(QStringLiteral("visible"), true);
        QVERIFY(ShowAndActivate(window));
        AnswerRecorder answers;
        answers.Watch(window);
        QTest::keyClick(Window(), Qt::Key(key));
        QCOMPARE(answers.order, QStringList{signal});
    }

    void buttons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("signal");
        QTest::newRow("OK") << "okButton" << "accepted";
        QTest::newRow("Cancel") << "cancelButton" << "cancelled";
        QTest::newRow("third") << "negateButton" << "negated";
    }

    // The labels are changed on purpose: the answer depends on which button is pressed and not on
    // its text. "Close Without Saving" on the third button still sends negated.
    void buttons()
    {
        QFETCH(QString, button);
        QFETCH(QString, signal);

        QObject* window = Open();
        controller_->SetProperty(QStringLiteral("showInputField"), false);
        controller_->SetProperty(QStringLiteral("showNegateButton"), true);
        controller_->SetProperty(QStringLiteral("negateButtonText"), QStringLiteral("Close Without Saving"));
        controller_->SetProperty(QStringLiteral("acceptButtonText"), QStringLiteral("Save and Close"));
        QVERIFY(ShowAndActivate(window));
        QCOMPARE(FindItem(window, "okButton")->property("text").toString(), QStringLiteral("Save and Close"));
        QCOMPARE(FindItem(window, "negateButton")->property("text").toString(),
                 QStringLiteral("Close Without Saving"));
        AnswerRecorder answers;
        answers.Watch(window);
        Click(FindItem(window, button.toLatin1().constData()));
        QCOMPARE(answers.order, QStringList{signal});
        // The window has closed itself before it answers.
        QCOMPARE(answers.visibleAtSignal, QList<bool>{false});
        // The callback runs for accepted and for neither of the other answers. With the field
        // hidden it still runs and receives an empty string, so has_value is true although there
        // is no text.
        QCOMPARE(received_.has_value(), signal == QStringLiteral("accepted"));
        if (received_)
            QCOMPARE(*received_, std::string());
    }

    // A value is set so that OK would be possible, yet closing sends none of the three signals and
    // does not run the callback. Code that waits for an answer hears nothing after such a close.
    void titleBarCloseSendsNothing()
    {
        QObject* window = Open();
        controller_->SetProperty(QStringLiteral("value"), QStringLiteral("text"));
        QVERIFY(ShowAndActivate(window));
        AnswerRecorder answers;
        answers.Watch(window);
        Window()->close();
        QVERIFY(!Window()->isVisible());
        QVERIFY(answers.order.isEmpty());
        QVERIFY(!received_);
    }

    // Qt calls the slots of a signal in the order they were connected. The controller connects its
    // callback during construction, so a handler that a caller adds later can count on the
    // callback having run.
    void callbackRunsBeforeLaterHandlers()
    {
        QObject* window = Open();
        controller_->SetProperty(QStringLiteral("value"), QStringLiteral("first"));
        connect(window, SIGNAL(accepted()), this, SLOT(noteCallbackState()));
        callbackStateAtCallerHandler_.reset();
        // Calls the QML function directly, so this test depends on neither focus nor an active
        // window.
        QMetaObject::invokeMethod(window, "acceptDialog");
        QCOMPARE(callbackStateAtCallerHandler_, std::optional<std::string>("first"));
    }

    // A missing callback must not stop the answer: the signal still arrives, and nothing is stored
    // in received_.
    void acceptWithoutCallback()
    {
        QObject* window = Open(false, 2, false);
        controller_->SetProperty(QStringLiteral("value"), QStringLiteral("x"));
        AnswerRecorder answers;
        answers.Watch(window);
        QMetaObject::invokeMethod(window, "acceptDialog");
        QCOMPARE(answers.order, QStringList{"accepted"});
        QVERIFY(!received_);
    }

    // The preamble stays hidden until it has text, even while the confirmation box is shown. Three
    // heights are compared: the box alone, the box with the preamble, and neither of them.
    void confirmationBlock()
    {
        QObject* window = Open(true);
        controller_->SetProperty(QStringLiteral("showInputField"), false);
        QVERIFY(ShowAndActivate(window));
        QQuickItem* preamble = FindItem(window, "preambleText");
        QQuickItem* box = FindItem(window, "confirmationBox");
        QVERIFY(box->isVisible());
        QVERIFY(!preamble->isVisible());
        // Taken with the box visible and no preamble. The window has to grow beyond this when the
        // preamble comes, and shrink below it when the box goes too.
        const int withoutPreamble = Window()->height();

        controller_->SetConfirmationPreamble(QStringLiteral("This replaces the <a href=\"https://example.org\">"
                                                            "shared</a> version."));
        QVERIFY(preamble->isVisible());
        QTRY_VERIFY(Window()->height() > withoutPreamble);
        QCOMPARE(Window()->maximumHeight(), Window()->height());

        // Switching the confirmation off hides the preamble as well, although its text is still
        // set.
        window->setProperty("showConfirmation", false);
        QVERIFY(!box->isVisible());
        QVERIFY(!preamble->isVisible());
        QTRY_VERIFY(Window()->height() < withoutPreamble);
        QCOMPARE(Window()->width(), 425);
    }

    // The object passed as parent becomes the parent of the controller and not of its window.
    // Deleting that parent would therefore not delete the window through Qt's object tree, which
    // is why cleanup deletes it itself.
    void windowHasNoParent()
    {
        InputDialogController::AcceptedCallback none;
        controller_ = std::make_unique<InputDialogController>("m", "t", 0, this, &engine_, none, false);
        QCOMPARE(controller_->parent(), this);
        QVERIFY(controller_->GetQmlObject());
        QCOMPARE(controller_->GetQmlObject()->parent(), nullptr);
    }

public slots:
    // Public because QTest would run a private slot as a test of its own. It has to stay a slot,
    // as it is connected by signature text.
    void noteCallbackState() { callbackStateAtCallerHandler_ = received_; }

private:
    // A copy of received_ taken when the later handler ran. It stays empty if that handler did not
    // run, or ran before the callback, so the comparison catches both.
    std::optional<std::string> callbackStateAtCallerHandler_;
};

// Supplies main and the application object. The include below brings in the moc output for the
// Q_OBJECT classes defined in this source.
QTEST_MAIN(TestInputDialogController)
#include "tst_input_dialog_controller.moc"
