/*
 * Drives the main window's player-event dispatcher with event kinds, numbers and texts, and checks
 * what the view and its status banner hold afterwards. Most tests call DispatchPlayerEvent
 * directly and compare property snapshots, or the text and colour of QML items found by object
 * name. The last two tests send events from a second thread through the static PlayerEventCallback
 * and check the order in which they arrive. Each test row gets a fresh window without a show,
 * built in init() and destroyed in cleanup(), while one player factory serves them all. Functions
 * ending in _data supply the rows for the test of the same name.
 */
#include "main_window_under_test.h"

#include "musical_main_controller.h"

#include <QColor>
#include <QElapsedTimer>
#include <QMetaProperty>
#include <QThread>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <thread>

// In a static build a QML plugin is linked in only if something refers to its class, which this
// macro does. It has to stand outside any namespace.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::MusicalMainController;
using Kind = notify::PlayerEventKind;

// Test columns carry the kind through Qt's meta-type system, so addColumn and QFETCH need the enum
// known there.
Q_DECLARE_METATYPE(notify::PlayerEventKind)

namespace {

// The banner properties a player event may write.
const char* const kBannerProperties[] = {
    "songTitle", "measure", "beat", "key", "transpose", "tempo", "tempoScale", "meter",
    "flowControlLabel", "flowControlValue", "flowControlBackgroundColor", "volumeLevelPercent",
};

// Copies the watched properties by name, so that the state before and after an event can be
// compared as a whole. A name the view does not have reads as an invalid QVariant, so the list
// must follow the names used in the QML.
QVariantMap Snapshot(const QObject* view)
{
    QVariantMap values;
    for (const char* name : kBannerProperties)
        values.insert(QLatin1String(name), view->property(name));
    // Kept apart from the banner list, but part of the snapshot, so an event that touches the
    // button by mistake is noticed too.
    values.insert(QStringLiteral("highlightContinueButton"), view->property("highlightContinueButton"));
    return values;
}

// A missing item comes back as "<missing name>" instead of crashing on null, so the failed
// comparison prints which object name was not found.
QString Shown(const QObject* banner, const char* objectName)
{
    const auto* item = banner->findChild<QObject*>(QLatin1String(objectName));
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(objectName);
}

// A missing lamp gives an invalid QColor, which equals none of the named colours the tests expect.
QColor LampColor(const QObject* banner, const char* objectName)
{
    const auto* lamp = banner->findChild<QObject*>(QLatin1String(objectName));
    return lamp ? lamp->property("color").value<QColor>() : QColor();
}

// Notes each transposition the banner shows, and on which thread.
class TransposeRecorder : public QObject
{
    Q_OBJECT

public:
    // The banner is borrowed, not owned, and must outlive the recorder's use of it.
    explicit TransposeRecorder(QObject* banner) : banner_(banner) {}

    QList<int> values;
    bool allOnGuiThread = true;

public slots:
    // Must stay a slot without parameters: the test finds it by the string "Record()" in the
    // meta-object.
    void Record()
    {
        allOnGuiThread = allOnGuiThread && QThread::currentThread() == qApp->thread();
        values.append(banner_->property("transpose").toInt());
    }

private:
    QObject* banner_;
};

// Notes, at each transposition the banner shows, the level the view holds.
class LevelAtTransposition : public QObject
{
    Q_OBJECT

public:
    // Both objects are borrowed. The transposition is read from the banner, the level from the
    // view.
    LevelAtTransposition(QObject* view, QObject* banner) : view_(view), banner_(banner) {}

    // Pairs of transposition and level, in the order the banner signalled them.
    QList<QPair<int, double>> seen;

public slots:
    void Record()
    {
        // Reads the level inside the change signal itself, before a later event can overwrite it.
        seen.append({banner_->property("transpose").toInt(), view_->property("volumeLevelPercent").toDouble()});
    }

private:
    QObject* view_;
    QObject* banner_;
};

} // namespace

// QtTest calls init() before and cleanup() after every data row, so no banner state carries over
// from one row to the next.
class TestPlayerEventDispatch : public QObject
{
    Q_OBJECT

private:
    // Usable only between init() and cleanup(), because controller_ is null outside them.
    QObject* View() const { return controller_->GetQmlObject(); }
    QObject* Banner() const { return View()->property("statusBannerControl").value<QObject*>(); }

    // Declared before window_, so it is destroyed after the window that was given its address.
    fixture::QuietPlayerFactory factory_;
    std::unique_ptr<fixture::MainWindowUnderTest> window_;
    // Borrowed from window_, which owns the lifetime.
    MusicalMainController* controller_ = nullptr;

private slots:
    // A failed check here makes QtTest skip the test function, so the tests can use the view and
    // the banner without checking them again. The view comes first because Banner() reads through
    // it.
    void init()
    {
        window_ = std::make_unique<fixture::MainWindowUnderTest>(&factory_, fixture::MainWindowUnderTest::Show::None);
        controller_ = window_->Controller();
        QVERIFY(View());
        QVERIFY(Banner());
    }

    // Drops the borrowed pointer before the window behind it goes away.
    void cleanup()
    {
        controller_ = nullptr;
        window_.reset();
    }

    void banner_starts_empty()
    {
        QCOMPARE(View()->property("key").toString(), QStringLiteral("TBD"));
        QCOMPARE(View()->property("meter").toString(), QStringLiteral("TBD"));
        // An empty bar and beat are still padded, to four and two digits, the same result as the
        // "empty" row further down.
        QCOMPARE(Shown(Banner(), "measureText"), QStringLiteral("0000"));
        QCOMPARE(Shown(Banner(), "beatText"), QStringLiteral("00"));
        QCOMPARE(View()->property("flowControlBackgroundColor").value<QColor>(), QColor(QStringLiteral("#333")));
        auto* pair = Banner()->findChild<QObject*>(QStringLiteral("flowControlPair"));
        QVERIFY(pair);
        auto* background = pair->findChild<QObject*>(QStringLiteral("background"));
        QVERIFY(background);
        // The view already holds #333, yet the pair paints nothing: its background stays fully
        // transparent while there is no text on it.
        QCOMPARE(background->property("color").value<QColor>().alpha(), 0);
    }

    void event_writes_the_banner_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantMap>("expected");

        // Builds the three properties that one flow-control event writes together. The colour is
        // stored as a QColor so that the test picks the colour comparison for it.
        const auto flow = [](const char* label, const QVariant& value, const char* color) {
            return QVariantMap{{QStringLiteral("flowControlLabel"), QLatin1String(label)},
                               {QStringLiteral("flowControlValue"), value},
                               {QStringLiteral("flowControlBackgroundColor"), QColor(QLatin1String(color))}};
        };
        QTest::newRow("vamp with a count") << Kind::StatusFlowControl << 3 << "Vamp" << flow("Vamp", 3, "#00BFFF");
        // A count of 0 means no count: the value becomes an empty string, not "0".
        QTest::newRow("vamp without a count") << Kind::StatusFlowControl << 0 << "Vamp" << flow("Vamp", "", "#00BFFF");
        // The label only has to contain the word, so "Skip to Coda" gets the skip colour and is
        // still shown in full.
        QTest::newRow("skip by containment")
            << Kind::StatusFlowControl << 0 << "Skip to Coda" << flow("Skip to Coda", "", "#6e3493");
        // Both words occur here. The skip colour wins, so skip has to be tested before vamp, and
        // "SKIP" shows that letter case does not matter for the colour.
        QTest::newRow("skip before vamp")
            << Kind::StatusFlowControl << 2 << "vamp and SKIP" << flow("vamp and SKIP", 2, "#6e3493");
        QTest::newRow("repeat") << Kind::StatusFlowControl << 2 << "Repeat" << flow("Repeat", 2, "#DAA520");
        QTest::newRow("caesura") << Kind::StatusFlowControl << 0 << "Caesura" << flow("Caesura", "", "#DC143C");
        // A label with none of the known words keeps its text and count and falls back to the
        // default colour.
        QTest::newRow("other label") << Kind::StatusFlowControl << 1 << "Pickup" << flow("Pickup", 1, "#333");
        // This exact text is a command, not a label: label and value are emptied even though the
        // event carries a 5.
        QTest::newRow("clear pickup beat") << Kind::StatusFlowControl << 5 << "ClearPickupBeat" << flow("", "", "#333");
        // In lower case the same word is an ordinary label, so both the text and the 5 are shown.
        QTest::newRow("clear is case-sensitive")
            << Kind::StatusFlowControl << 5 << "clearpickupbeat" << flow("clearpickupbeat", 5, "#333");
        QTest::newRow("key") << Kind::Key << 0 << "Bb major" << QVariantMap{{"key", "Bb major"}};
        QTest::newRow("tempo") << Kind::Tempo << 0 << "120" << QVariantMap{{"tempo", "120"}};
        QTest::newRow("meter") << Kind::Meter << 0 << "6/8" << QVariantMap{{"meter", "6/8"}};
        QTest::newRow("transpose down") << Kind::Transposition << -2 << "" << QVariantMap{{"transpose", "-2"}};
        // An upward transposition is shown without a plus sign.
        QTest::newRow("transpose up") << Kind::Transposition << 3 << "" << QVariantMap{{"transpose", "3"}};
        QTest::newRow("tempo scale") << Kind::TempoScale << 0 << "95%" << QVariantMap{{"tempoScale", "95%"}};
        // One text fills two properties: it is split at the space into measure "0012" and beat
        // "03".
        QTest::newRow("bar and beat") << Kind::BarBeat << 0 << "0012 03"
                                      << QVariantMap{{"measure", "0012"}, {"beat", "03"}};
        QTest::newRow("song title") << Kind::SongTitle << 0 << "Overture" << QVariantMap{{"songTitle", "Overture"}};
        // The level arrives in thousandths, so 500 becomes 0.5.
        QTest::newRow("level half") << Kind::StatusVolume << 500 << "" << QVariantMap{{"volumeLevelPercent", 0.5}};
        QTest::newRow("level silent") << Kind::StatusVolume << 0 << "" << QVariantMap{{"volumeLevelPercent", 0.0}};
        QTest::newRow("vamp on") << Kind::VampOn << 0 << "" << QVariantMap{{"highlightContinueButton", true}};
    }
    void event_writes_the_banner()
    {
        QFETCH(Kind, kind);
        QFETCH(int, value);
        QFETCH(QString, text);
        QFETCH(QVariantMap, expected);

        // A coloured state first, so a reset to the default is seen.
        controller_->DispatchPlayerEvent(Kind::StatusFlowControl, 9, QStringLiteral("Repeat"));
        // Taken after the coloured state is set, so the comparison sees only what the event under
        // test did.
        QVariantMap before = Snapshot(View());
        controller_->DispatchPlayerEvent(kind, value, text);
        const QVariantMap after = Snapshot(View());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QVariant actual = after.value(it.key());
            // The type of the expected value picks the comparison. Colours and doubles are
            // compared as such, because their text forms can differ; everything else is compared
            // as text, so a number 3 matches "3".
            if (it.value().typeId() == QMetaType::QColor)
                QCOMPARE(actual.value<QColor>(), it.value().value<QColor>());
            else if (it.value().typeId() == QMetaType::Double)
                QCOMPARE(actual.toDouble(), it.value().toDouble());
            else
                QCOMPARE(actual.toString(), it.value().toString());
            // What stays in the map afterwards are the properties this event must leave alone.
            before.remove(it.key());
        }
        // Nothing else changes.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(after.value(it.key()), it.value());
    }

    void banner_shows_what_it_is_given_data()
    {
        QTest::addColumn<QString>("barBeat");
        QTest::addColumn<QString>("measure");
        QTest::addColumn<QString>("beat");
        QTest::newRow("full") << "0123 04" << "0123" << "04";
        // Without a space the single 7 fills both fields, padded to "0007" and "07".
        QTest::newRow("short measure") << "7" << "0007" << "07";
        QTest::newRow("empty") << "" << "0000" << "00";
    }
    void banner_shows_what_it_is_given()
    {
        QFETCH(QString, barBeat);
        QFETCH(QString, measure);
        QFETCH(QString, beat);
        controller_->DispatchPlayerEvent(Kind::BarBeat, 0, barBeat);
        QCOMPARE(Shown(Banner(), "measureText"), measure);
        QCOMPARE(Shown(Banner(), "beatText"), beat);
    }

    void zero_fill_data()
    {
        QTest::addColumn<QVariant>("number");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("integer") << QVariant(7) << 4 << "0007";
        QTest::newRow("string") << QVariant("12") << 4 << "0012";
        // A decimal point does not count towards the width: "1.5" at width 4 is filled to five
        // characters, "001.5".
        QTest::newRow("decimal point takes a zero more") << QVariant("1.5") << 4 << "001.5";
        // The width is a minimum. A longer number is returned uncut.
        QTest::newRow("wide enough") << QVariant("12345") << 4 << "12345";
    }
    void zero_fill()
    {
        QFETCH(QVariant, number);
        QFETCH(int, width);
        QFETCH(QString, expected);
        QVariant result;
        // Untyped functions declared in QML take and return QVariant, hence the wrapping.
        // invokeMethod returns false if no matching signature is found.
        QVERIFY(QMetaObject::invokeMethod(Banner(), "zeroFill", Q_RETURN_ARG(QVariant, result),
                                          Q_ARG(QVariant, number), Q_ARG(QVariant, width)));
        QCOMPARE(result.toString(), expected);
    }

    void flow_control_pair_is_coloured_while_it_has_text()
    {
        auto* pair = Banner()->findChild<QObject*>(QStringLiteral("flowControlPair"));
        // Searched from the pair and not from the banner, because object names as general as these
        // may occur elsewhere in it.
        auto* background = pair->findChild<QObject*>(QStringLiteral("background"));
        auto* value = pair->findChild<QObject*>(QStringLiteral("value"));
        QVERIFY(background && value);
        controller_->DispatchPlayerEvent(Kind::StatusFlowControl, 3, QStringLiteral("Vamp"));
        QCOMPARE(background->property("color").value<QColor>(), QColor(QStringLiteral("#00BFFF")));
        QCOMPARE(value->property("text").toString(), QStringLiteral("3"));
        QVERIFY(value->property("visible").toBool());
        // Clearing empties the text, and with it the background turns transparent and the value is
        // hidden.
        controller_->DispatchPlayerEvent(Kind::StatusFlowControl, 0, QStringLiteral("ClearPickupBeat"));
        QCOMPARE(background->property("color").value<QColor>().alpha(), 0);
        QVERIFY(!value->property("visible").toBool());
    }

    void level_reaches_the_meter()
    {
        auto* meter = Banner()->findChild<QObject*>(QStringLiteral("levelMeter"));
        QVERIFY(meter);
        QCOMPARE(meter->property("segments").toInt(), 10);
        controller_->DispatchPlayerEvent(Kind::StatusVolume, 500, QString());
        QCOMPARE(meter->property("value").toDouble(), 0.5);
        // Half the full level is 20 * log10(0.5), about -6.02, shown rounded as -6 dB.
        QCOMPARE(meter->property("reading").toString(), QStringLiteral("-6 dB"));
        // Zero has no finite decibel value, so the reading must be the infinity sign and not a
        // number.
        controller_->DispatchPlayerEvent(Kind::StatusVolume, 0, QString());
        QCOMPARE(meter->property("reading").toString(), QStringLiteral("-\u221e dB"));
    }

    void playback_state_signals_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QByteArray>("signal");
        // SIGNAL() turns the signature into the string form that QSignalSpy accepts, which lets
        // the signal be a table column.
        QTest::newRow("started") << Kind::PlaybackStarted << QByteArray(SIGNAL(PlayStarted()));
        QTest::newRow("stopped") << Kind::PlaybackStopped << QByteArray(SIGNAL(Stopped()));
        QTest::newRow("paused") << Kind::PlaybackPaused << QByteArray(SIGNAL(Paused()));
        QTest::newRow("fading") << Kind::PlaybackFading << QByteArray(SIGNAL(Fading()));
    }
    void playback_state_signals()
    {
        QFETCH(Kind, kind);
        QFETCH(QByteArray, signal);
        // A spy counts only what is emitted after it was made, so it has to exist before the
        // dispatch.
        QSignalSpy spy(controller_, signal.constData());
        const QVariantMap before = Snapshot(View());
        controller_->DispatchPlayerEvent(kind, 0, QString());
        QCOMPARE(spy.count(), 1);
        // Playback state is passed on as a signal only; the banner data stays as it was.
        QCOMPARE(Snapshot(View()), before);
    }

    void midi_learned_unpacks_the_value()
    {
        QSignalSpy learned(controller_, &MusicalMainController::MidiLearned);
        // Three fields packed into one integer: 3 above bit 16, the status byte 0x91 in the middle
        // and 60 in the low byte. The status byte is split again into the command 0x90 and the
        // channel 1, so the signal carries four values.
        controller_->DispatchPlayerEvent(Kind::LearnedMIDICommand, (3 << 16) | (0x91 << 8) | 60, QString());
        QCOMPARE(learned.count(), 1);
        QCOMPARE(learned.at(0), QVariantList({3, 0x90, 1, 60}));
    }

    void unknown_identifier_does_nothing_data()
    {
        QTest::addColumn<int>("id");
        QTest::newRow("negative") << -1;
        // The count itself is the first number past the last kind, so this row catches a bound
        // that is off by one.
        QTest::newRow("past the last") << notify::kPlayerEventKindCount;
        QTest::newRow("far out") << 1000;
    }
    void unknown_identifier_does_nothing()
    {
        QFETCH(int, id);
        QSignalSpy started(controller_, &MusicalMainController::PlayStarted);
        QSignalSpy stopped(controller_, &MusicalMainController::Stopped);
        QSignalSpy learned(controller_, &MusicalMainController::MidiLearned);
        QSignalSpy unlearned(controller_, &MusicalMainController::MidiUnlearned);
        const QVariantMap before = Snapshot(View());
        // The value and text would be visible if the identifier were taken for a known kind, for
        // example as level 0.5 or as the label "Vamp".
        controller_->DispatchPlayerEvent(id, 500, QStringLiteral("Vamp"));
        QCOMPARE(Snapshot(View()), before);
        QCOMPARE(LampColor(Banner(), "midiLamp"), QColor(QStringLiteral("dimgray")));
        QCOMPARE(started.count() + stopped.count() + learned.count() + unlearned.count(), 0);
    }

    void events_without_a_show_change_only_the_view()
    {
        // No show: no timeline, edit or score controller to reach.
        for (Kind kind : {Kind::Marker, Kind::PageNum, Kind::Playhead, Kind::SongLoaded}) {
            // Taken anew for each kind, so a failure points at the event that caused it.
            const QVariantMap before = Snapshot(View());
            controller_->DispatchPlayerEvent(kind, 42, QStringLiteral("1"));
            QCOMPARE(Snapshot(View()), before);
        }
    }

    void vamp_lights_and_darkens_the_exit_button()
    {
        controller_->DispatchPlayerEvent(Kind::VampOn, 0, QString());
        QCOMPARE(View()->property("highlightContinueButton").toBool(), true);
        controller_->DispatchPlayerEvent(Kind::VampOff, 0, QString());
        QCOMPARE(View()->property("highlightContinueButton").toBool(), false);
    }

    void midi_lamp_stays_lit_until_the_last_notice_is_old()
    {
        const QColor on(QStringLiteral("lawngreen"));
        const QColor off(QStringLiteral("dimgray"));
        // Started before the first notice, so the time measured at the end is never shorter than
        // the real one.
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 3; ++i) {
            // Notices go out at about 0, 200 and 400 ms. Each one has to restart the lamp's time,
            // or the lamp would go dark counting from the first.
            controller_->DispatchPlayerEvent(Kind::MidiNotification, 0, QString());
            QCOMPARE(LampColor(Banner(), "midiLamp"), on);
            QTest::qWait(200);
        }
        // 600 ms after the first notice, lit by the last one.
        QCOMPARE(LampColor(Banner(), "midiLamp"), on);
        QTRY_COMPARE_WITH_TIMEOUT(LampColor(Banner(), "midiLamp"), off, 2000);
        // The last notice comes no earlier than 400 ms and must keep the lamp lit for at least 500
        // ms more, 900 ms in all.
        QVERIFY(clock.elapsed() >= 400 + 500);
        QCOMPARE(LampColor(Banner(), "oscLamp"), off);
    }

    void osc_lamp_colours_by_direction()
    {
        controller_->HighlightOscOutgoingNotice();
        QCOMPARE(LampColor(Banner(), "oscLamp"), QColor(QStringLiteral("#FFD700")));
        // Comes while the lamp is still lit by the outgoing notice: the new colour replaces the
        // old one at once.
        controller_->HighlightOscNotice();
        QCOMPARE(LampColor(Banner(), "oscLamp"), QColor(QStringLiteral("lawngreen")));
        QTRY_COMPARE_WITH_TIMEOUT(LampColor(Banner(), "oscLamp"), QColor(QStringLiteral("dimgray")), 2000);
        QCOMPARE(LampColor(Banner(), "midiLamp"), QColor(QStringLiteral("dimgray")));
    }

    void click_on_bar_or_beat_asks_for_a_jump_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("measure") << "measureText";
        QTest::newRow("beat") << "beatText";
    }
    void click_on_bar_or_beat_asks_for_a_jump()
    {
        QFETCH(QString, target);
        auto* window = qobject_cast<QQuickWindow*>(View());
        auto* item = Banner()->findChild<QQuickItem*>(target);
        QVERIFY(window && item);
        // The click is delivered by position, so the window must be exposed and the item laid out
        // before its centre means anything.
        QVERIFY(QTest::qWaitForWindowExposed(window, 5000));
        QTRY_VERIFY_WITH_TIMEOUT(item->width() > 0, 5000);
        // The banner is known here only as a QObject, so its signal has to be named by string.
        QSignalSpy clicked(Banner(), SIGNAL(barBeatClicked()));
        // Converts from the item's own coordinates to those of the window, which mouseClick
        // expects.
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
        QTRY_COMPARE_WITH_TIMEOUT(clicked.count(), 1, 2000);
    }

    void song_title_markup_stays_text()
    {
        controller_->DispatchPlayerEvent(Kind::SongTitle, 0, QStringLiteral("Me & <b>You</b>"));
        // shown as plain text, its markup as it stands
        QCOMPARE(Shown(Banner(), "songTitle"), QStringLiteral("Me & <b>You</b>"));
        const auto* title = Banner()->findChild<QObject*>(QStringLiteral("songTitle"));
        QVERIFY(title);
        // The text property returns its source in any format, so the comparison above cannot tell
        // plain from rich text. The format decides whether the tags are drawn as written.
        QCOMPARE(title->property("textFormat").toInt(), int(Qt::PlainText));
    }

    // Level reports reach the window at most once per frame, yet none
    // arrives after a report the player made later: at each transposition
    // the meter shows the level posted just before it.
    void held_reports_go_before_later_ones()
    {
        constexpr int kCount = 200;
        QObject* banner = Banner();
        // The banner's property has no C++ signal to point to, so its notify signal is looked up
        // through the meta-object.
        const QMetaProperty property =
            banner->metaObject()->property(banner->metaObject()->indexOfProperty("transpose"));
        LevelAtTransposition recorder(View(), banner);
        QVERIFY(QObject::connect(banner, property.notifySignal(), &recorder,
                                 recorder.metaObject()->method(recorder.metaObject()->indexOfSlot("Record()"))));
        // Sends pairs: level i, then transposition i, so each transposition names the level that
        // belongs to it.
        std::thread player([this] {
            for (int i = 1; i <= kCount; ++i) {
                MusicalMainController::PlayerEventCallback(notify::PlayerEventId(Kind::StatusVolume), i, "",
                                                           controller_);
                MusicalMainController::PlayerEventCallback(notify::PlayerEventId(Kind::Transposition), i, "",
                                                           controller_);
            }
        });
        // The GUI thread handles no events while it waits here, so all reports pile up first. The
        // callback must therefore never wait for the GUI thread, or both would hang.
        player.join();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.seen.size(), kCount, 10000);
        // Transposition 7 must see level 0.007. A level that came late would show 0.006, one that
        // overtook it 0.008.
        for (const auto& [transpose, level] : recorder.seen)
            QCOMPARE(level, transpose / 1000.0);
    }

    void posted_events_arrive_in_order_on_the_gui_thread()
    {
        constexpr int kCount = 1000;
        QObject* banner = Banner();
        const QMetaProperty property =
            banner->metaObject()->property(banner->metaObject()->indexOfProperty("transpose"));
        // Without a notify signal there would be nothing to connect the recorder to.
        QVERIFY(property.hasNotifySignal());
        TransposeRecorder recorder(banner);
        QVERIFY(QObject::connect(banner, property.notifySignal(), &recorder,
                                 recorder.metaObject()->method(recorder.metaObject()->indexOfSlot("Record()"))));

        std::thread player([this] {
            const int id = notify::PlayerEventId(Kind::Transposition);
            // Consecutive values differ on purpose: a property signals only a change, so a
            // repeated value would leave the recorder short of kCount.
            for (int i = 1; i <= kCount; ++i)
                MusicalMainController::PlayerEventCallback(id, i, "", controller_);
        });
        player.join();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.values.size(), kCount, 10000);
        // The numbers were sent from 1 upwards, so index 0 holds 1 and index 999 holds 1000. A
        // lost, doubled or swapped event breaks the run.
        for (int i = 0; i < kCount; ++i)
            QCOMPARE(recorder.values.at(i), i + 1);
        QVERIFY(recorder.allOnGuiThread);
    }
};

// Classes with Q_OBJECT are defined in this source file, so the moc output has to be included
// after them.
QTEST_MAIN(TestPlayerEventDispatch)
#include "tst_player_event_dispatch.moc"
