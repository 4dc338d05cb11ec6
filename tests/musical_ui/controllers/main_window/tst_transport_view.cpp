/*
 * Drives the main window with synthetic clicks and keys and compares what it shows with what the
 * player core reports. Before each test init builds a new window on a temporary folder holding the
 * demo show and waits until it is exposed, focused and laid out; cleanup takes it down again. The
 * tests reach QML objects by name through Find and act through Click, TypeText or key clicks. The
 * window may follow the player only once events are processed, so checks after an action often
 * poll with a timeout instead of reading once.
 */
#include "main_window_under_test.h"

#include "dialog_controller.h"
#include "musical_main_controller.h"

#include "kivo_player_core/interface.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstring>
#include <memory>

// With statically linked QML modules nothing else refers to the plugin classes, so without these
// lines the linker could drop them and the engine would not find the modules.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::MusicalMainController;

// The main window on the demo show with the real player core, offscreen.
class TestTransportView : public QObject
{
    Q_OBJECT

private:
    QQuickWindow* Window() const { return qobject_cast<QQuickWindow*>(controller_->GetQmlObject()); }
    Interface& Player() const { return *controller_->GetPlayer(); }

    // Searches the window's object tree first and its content item's second; null when the name is
    // in neither. PopupOpen, FieldText and State read the result unchecked, so they need the
    // object to exist.
    QObject* Find(const char* name) const
    {
        QObject* object = Window()->findChild<QObject*>(QLatin1String(name));
        if (!object)
            object = Window()->contentItem()->findChild<QObject*>(QLatin1String(name));
        return object;
    }
    QQuickItem* Item(const char* name) const { return qobject_cast<QQuickItem*>(Find(name)); }
    // A button of the jump-to-bar popup: other views have their own OK.
    QQuickItem* PopupButton(const char* name) const
    {
        auto* content = Find("jumpToBarPopup")->property("contentItem").value<QQuickItem*>();
        // A null result is fine for the callers here, since Click turns it into false.
        return content ? content->findChild<QQuickItem*>(QLatin1String(name)) : nullptr;
    }
    bool PopupOpen() const { return Find("jumpToBarPopup")->property("opened").toBool(); }
    QString FieldText() const { return Find("barField")->property("text").toString(); }
    QObject* PlayControl() const { return Find("playControl"); }
    // A property the control does not have also reads as false.
    bool State(const char* name) const { return PlayControl()->property(name).toBool(); }
    // Bar and beat as the banner shows them, as one number.
    int BarBeat() const
    {
        QObject* view = Window();
        // Bar 3 beat 2 gives 302, so a later position compares greater as long as a bar has fewer
        // than 100 beats. Text that is not a number counts as 0.
        return view->property("measure").toString().toInt() * 100 + view->property("beat").toString().toInt();
    }

    bool Click(const char* name) { return Click(Item(name)); }
    bool Click(QQuickItem* item)
    {
        // A mouse event at a hidden or disabled item would land on whatever lies there, so the
        // caller gets false and its QVERIFY stops the test at the real cause.
        if (!item || !item->isVisible() || !item->isEnabled())
            return false;
        // The event takes window coordinates, so the centre is mapped out of the item's own
        // system.
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier, centre);
        return true;
    }

    void TypeText(const QString& text)
    {
        // Keys go to the window, not to an item, so whichever item has the focus receives them.
        // Only Latin-1 characters survive the conversion.
        for (const QChar c : text)
            QTest::keyClick(Window(), c.toLatin1());
    }

    void OpenPopupAndType(const QString& text)
    {
        QMetaObject::invokeMethod(Window(), "startJumpToBar");
        QTRY_VERIFY_WITH_TIMEOUT(PopupOpen(), 2000);
        // An opened popup may not have the keyboard yet; keys sent before the field has active
        // focus would miss it.
        QTRY_VERIFY_WITH_TIMEOUT(Find("barField")->property("activeFocus").toBool(), 2000);
        TypeText(text);
        QCOMPARE(FieldText(), text);
    }

    // Declared before window_, which keeps a pointer to it, so that the factory is destroyed after
    // the window.
    fixture::QuietPlayerFactory factory_;
    std::unique_ptr<fixture::MainWindowUnderTest> window_;
    // Borrowed from window_, which owns it; valid only between init and cleanup.
    MusicalMainController* controller_ = nullptr;

private slots:
    void init()
    {
        window_ = std::make_unique<fixture::MainWindowUnderTest>(&factory_);
        controller_ = window_->Controller();
        QVERIFY(controller_->GetPlayer());
        QVERIFY(Window());
        // The notices opened at start would take the clicks.
        if (auto* dialog = controller_->GetMessageDialogs().Current())
            if (QObject* window = dialog->GetQmlObject())
                window->setProperty("visible", false);
        QVERIFY(QTest::qWaitForWindowExposed(Window(), 5000));
        // the hidden notice may still hold the keyboard
        Window()->requestActivate();
        // An item can have active focus only in the active window, so the keyboard tests depend on
        // this wait.
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), static_cast<QWindow*>(Window()), 5000);
        // Until the layout has run the buttons have no size, and a click at their centre would
        // miss them.
        QTRY_VERIFY_WITH_TIMEOUT(Item("playButton") && Item("playButton")->width() > 0, 5000);
    }

    void cleanup()
    {
        controller_ = nullptr;
        window_.reset();
    }

    void transport_bar_at_start()
    {
        QVERIFY(!State("pauseEnabled"));
        QVERIFY(!State("fadeEnabled"));
        QVERIFY(!State("stopToggled"));
        QVERIFY(!State("pauseToggled"));
        // this product hides the fade button
        QVERIFY(!Item("fadeBar")->isVisible());
        // That is 317; the 5.0 makes the sum a double like width(), since QCOMPARE wants the same
        // type on both sides.
        QCOMPARE(Item("transportBar")->width(), 6 * 52 + 5.0);
        QCOMPARE(Item("playButton")->property("toolTip").value<QObject*>()->property("text").toString(),
                 QStringLiteral("Play selected song from playlist / resume playback in timeline"));
    }

    void demo_show_plays_pauses_and_stops()
    {
        // Lets pending updates reach the banner, so that atStart is not read from a view still
        // being filled.
        QCoreApplication::processEvents();
        const int atStart = BarBeat();

        QVERIFY(Click("playButton"));
        QTRY_VERIFY_WITH_TIMEOUT(State("stopToggled") && State("pauseEnabled") && State("fadeEnabled"), 5000);
        QVERIFY(!State("pauseToggled"));
        QTest::qWait(1000);
        // One beat is enough: from 101 to 102 already counts as progress.
        QTRY_VERIFY_WITH_TIMEOUT(BarBeat() > atStart, 5000);

        QVERIFY(Click("pauseButton"));
        QTRY_VERIFY_WITH_TIMEOUT(State("pauseToggled"), 5000);
        // Fading is offered while playing but not while paused; it comes back with the resume
        // below.
        QVERIFY(!State("fadeEnabled"));
        QVERIFY(Player().GetIsPaused());
        const int pausedAt = BarBeat();

        QVERIFY(Click("playButton")); // resumes where it paused
        QTRY_VERIFY_WITH_TIMEOUT(!State("pauseToggled") && State("fadeEnabled"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(BarBeat() > pausedAt, 5000);

        QVERIFY(Click("stopButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!State("stopToggled") && !State("pauseEnabled"), 5000);
        QVERIFY(!State("pauseToggled"));
        QVERIFY(Player().IsStopped());

        // Needs a show with at least two songs. The number is compared straight after each click,
        // so the player must change songs while the click is handled; the title may follow later.
        const std::string first = Player().GetCurrentSongNumber();
        QVERIFY(Click("nextButton"));
        QVERIFY(Player().GetCurrentSongNumber() != first);
        QTRY_COMPARE_WITH_TIMEOUT(Window()->property("songTitle").toString().isEmpty(), false, 5000);
        QVERIFY(Click("prevButton"));
        QCOMPARE(Player().GetCurrentSongNumber(), first);
    }

    // Stopped, nothing on screen changes, so nothing is drawn: an animation
    // left running (a hidden glow, a playhead still gliding) would draw the
    // window at full rate with nothing new to see. What follows the stop
    // itself (the last glide, the meter falling) may take its time on a
    // loaded machine; then the window must stay still.
    void no_frames_at_rest_after_playing()
    {
        int frames = 0;
        QObject counter;
        // The counter object is the connection's context: the lambda runs in this thread even if
        // the signal comes from a render thread, and the connection ends before frames goes out of
        // scope.
        connect(Window(), &QQuickWindow::frameSwapped, &counter, [&frames] { ++frames; });
        QVERIFY(Click("playButton"));
        QTRY_VERIFY_WITH_TIMEOUT(Player().GetIsPlaying(), 5000);
        // Proves that frames are being counted at all; otherwise the silence checked below would
        // mean nothing.
        QTRY_VERIFY_WITH_TIMEOUT(frames > 5, 10000);
        QVERIFY(Click("stopButton"));
        QTRY_VERIFY_WITH_TIMEOUT(Player().IsStopped(), 5000);

        constexpr int kQuietMs = 1000;
        QDeadlineTimer settle(20000);
        // No frame count is negative, so the loop runs at least once.
        int before = -1;
        // Ends when one whole quiet period adds no frame. With 40 frames at first and 43 a second
        // later it goes round again, and stops if the count is still 43 after the next second.
        while (before != frames && !settle.hasExpired()) {
            before = frames;
            QTest::qWait(kQuietMs);
        }
        QVERIFY2(before == frames, qPrintable(QStringLiteral("still drawing 20 s after the stop")));
        QTest::qWait(2 * kQuietMs);
        QCOMPARE(frames - before, 0);
    }

    void keyboard_drives_the_transport()
    {
        // Space both starts and pauses, so each state is awaited before the next key is sent.
        QTest::keyClick(Window(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(Player().GetIsPlaying(), 2000);
        QTest::keyClick(Window(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(Player().GetIsPaused(), 2000);
        QTest::keyClick(Window(), Qt::Key_Space, Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(Player().IsStopped(), 2000);

        const std::uint32_t start = Player().GetTickIndex();
        QTest::keyClick(Window(), Qt::Key_Period, Qt::ShiftModifier); // next bar
        QTRY_VERIFY_WITH_TIMEOUT(Player().GetTickIndex() > start, 2000);

        QTest::keyClick(Window(), Qt::Key_B, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(PopupOpen(), 2000);
    }

    void keyboard_zooms_and_selects_the_song()
    {
        QObject* timeline = Window()->property("timelineControl").value<QObject*>();
        QVERIFY(timeline);
        const double start = timeline->property("viewScale").toDouble();
        QTest::keyClick(Window(), Qt::Key_Equal);
        QTRY_VERIFY_WITH_TIMEOUT(timeline->property("viewScale").toDouble() > start, 2000);
        const double zoomed = timeline->property("viewScale").toDouble();
        QTest::keyClick(Window(), Qt::Key_Plus); // the keypad's plus
        QTRY_VERIFY_WITH_TIMEOUT(timeline->property("viewScale").toDouble() > zoomed, 2000);
        // down to the smallest scale, one animated step after the other
        for (int i = 0; i < 6; ++i) {
            const double before = timeline->property("viewScale").toDouble();
            QTest::keyClick(Window(), Qt::Key_Minus);
            // Each key must take off at least 0.6 or reach the floor: 2.0 has to fall to 1.4, and
            // 0.5 to 0.15. Waiting for that before the next key gives the next round a fresh
            // starting value. Six rounds bring any scale up to 3.75 down to the floor.
            QTRY_VERIFY_WITH_TIMEOUT(timeline->property("viewScale").toDouble() <= std::max(0.15, before - 0.6) + 1e-6,
                                     10000);
        }
        QCOMPARE(timeline->property("viewScale").toDouble(), 0.15);

        // the whole audio of the current song, in timeline units
        QTest::keyClick(Window(), Qt::Key_A, Qt::ControlModifier);
        const std::string song = Player().GetCurrentSongNumber();
        QTRY_VERIFY_WITH_TIMEOUT(timeline->property("selectionActive").toBool(), 2000);
        // One timeline unit is 25 ticks and the fraction is dropped, so tick 1010 becomes unit 40.
        QCOMPARE(timeline->property("selectionStart").toInt(), int(Player().GetSongAudioStartTick(song) / 25));
        QCOMPARE(timeline->property("selectionEnd").toInt(), int(Player().GetSongAudioEndTick(song) / 25));
    }

    void jump_to_bar_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byOkButton");
        QTest::addColumn<bool>("found");

        // Both ways to confirm are tried with both outcomes. The rows rely on the demo show having
        // bars 2 and 3 but no bar 999.
        QTest::newRow("bar found, Enter") << "3" << false << true;
        QTest::newRow("bar and beat found, OK") << "2.2" << true << true;
        QTest::newRow("bar not found, Enter") << "999" << false << false;
        QTest::newRow("bar not found, OK") << "999" << true << false;
    }

    void jump_to_bar()
    {
        QFETCH(QString, typed);
        QFETCH(bool, byOkButton);
        QFETCH(bool, found);

        const std::uint32_t before = Player().GetTickIndex();
        OpenPopupAndType(typed);
        if (byOkButton)
            QVERIFY(Click(PopupButton("okButton")));
        else
            QTest::keyClick(Window(), Qt::Key_Return);

        // Checked before the outcomes part, because the typed text is kept whether or not the bar
        // exists.
        QCOMPARE(Find("jumpToBar")->property("barNum").toString(), typed);
        if (found) {
            QTRY_VERIFY_WITH_TIMEOUT(!PopupOpen(), 2000);
            QCOMPARE(FieldText(), QString());
            // Holds only if the typed position is not where the player already stands.
            QVERIFY(Player().GetTickIndex() != before);
            const TL::BarsBeats bar = Player().GetBarBeatByTick(Player().GetTickIndex());
            // strnlen stops at the end of the array, so the label may fill it without a
            // terminator. Only the bar is compared: "2.2" is cut to "2".
            QCOMPARE(QString::fromLatin1(bar.label, int(strnlen(bar.label, sizeof bar.label))).trimmed(), typed.section('.', 0, 0));
            return;
        }
        QVERIFY(PopupOpen());
        QCOMPARE(FieldText(), QStringLiteral("Bar not found!"));
        // The message must be selected as a whole, which is why the next key replaces it instead
        // of being appended.
        QCOMPARE(Find("barField")->property("selectedText").toString(), QStringLiteral("Bar not found!"));
        QCOMPARE(Player().GetTickIndex(), before);
        // typing replaces the message
        TypeText(QStringLiteral("2"));
        QCOMPARE(FieldText(), QStringLiteral("2"));
    }

    void cancel_closes_and_clears()
    {
        OpenPopupAndType("12");
        QVERIFY(Click(PopupButton("cancelButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!PopupOpen(), 2000);
        // OpenPopupAndType expects the field to hold exactly what it typed, so text left over from
        // a cancelled entry would break the next use.
        QCOMPARE(FieldText(), QString());
        QCOMPARE(Find("placeholder")->property("text").toString(), QStringLiteral("Enter Bar Number"));
    }

    void click_on_the_banner_bar_opens_the_popup()
    {
        QVERIFY(Click("measureText"));
        QTRY_VERIFY_WITH_TIMEOUT(PopupOpen(), 2000);
    }
};

// Supplies main with the application object. The .moc file has to be included below because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestTransportView)
#include "tst_transport_view.moc"
