// The status banner over the demo show with its real player: what it reads
// at rest, and how it follows an edit made at the playhead while stopped; and
// over the varied show, the bar, beat, key, tempo and meter after a seek in
// each meter and while it plays on from there.
#include "main_window_under_test.h"

#include "musical_main_controller.h"

#include "kivo_core/editor.h"
#include "kivo_core/event_kinds.h"
#include "kivo_player_core/audio_output.h"
#include "kivo_player_core/interface.h"
#include "kivo_player_core/pellora2_interface.h"
#include "kivo_player_core/player_options.h"
#include "pellora_player_factory.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>
#include <memory>

// Names the static QML plugins so that the linker keeps them and the main window's imports
// resolve.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::MusicalMainController;

namespace {

// An upper limit for waits, not a delay: each wait ends as soon as its condition holds.
constexpr int kWaitMs = 10000;

using MakeEdit = std::function<cmn::KivoEvent(std::uint32_t start, std::uint32_t end, std::uint32_t id)>;

// Finds the pair by object name, then the text called "value" inside it. The second search starts
// at the pair because the pairs share that child name. A pair that is not found reads as, for
// instance, "<missing tempoPair>", so a failed comparison tells what was absent.
QString Shown(const QObject* banner, const char* pairName)
{
    const auto* pair = banner->findChild<QObject*>(QLatin1String(pairName));
    const auto* value = pair ? pair->findChild<QObject*>(QStringLiteral("value")) : nullptr;
    return value ? value->property("text").toString() : QStringLiteral("<missing %1>").arg(pairName);
}

// Walks the visual tree depth first and appends the lit segments to the caller's list. It follows
// childItems() because items made by a QML Repeater are visual children but need not be found
// through findChild().
void CollectLit(QQuickItem* item, QList<QQuickItem*>& lit)
{
    for (QQuickItem* child : item->childItems()) {
        // A segment that is hidden, or shown with no width, does not count as lit.
        if (child->objectName() == QLatin1String("lit") && child->isVisible() && child->width() > 0)
            lit << child;
        CollectLit(child, lit);
    }
}

// Players whose silent output pulls in real time, so the song plays on.
class PlayingPlayerFactory : public kivo::qt::PelloraPlayerFactory
{
public:
    std::unique_ptr<Interface> CreatePlayer(const QString& showFolder,
                                            std::shared_ptr<kivo::PlayerOscCallback> oscCallback) override
    {
        // The options own the audio output and the MIDI input, and are moved into the player
        // together with them.
        kivo::player::PlayerOptions options;
        options.audio = std::make_unique<kivo::player::NullAudioOutput>(true);
        options.midi = std::make_unique<fixture::NoMidiInput>();
        return std::make_unique<kivo::Pellora2Interface>(showFolder.toStdString(), dataDirectory().toStdString(),
                                                         std::move(oscCallback), std::move(options));
    }
};

// The text of one of the banner's own texts, as "measureText".
QString TextOf(const QObject* banner, const char* name)
{
    const auto* text = banner->findChild<QObject*>(QLatin1String(name));
    return text ? text->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
}

// Pads with a zero to two places, as the banner's beat text does: 5 gives "05" and 12 stays "12".
QString TwoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

// Lets a std::function be stored in a QVariant, which addColumn and QFETCH need for the "make"
// column.
Q_DECLARE_METATYPE(MakeEdit)

class TestStatusBannerValues : public QObject
{
    Q_OBJECT

private:
    // Both factories stand before window_, which is given a pointer to one of them, so they are
    // destroyed after it.
    fixture::QuietPlayerFactory factory_;
    PlayingPlayerFactory playing_;
    std::unique_ptr<fixture::MainWindowUnderTest> window_;
    // Records which kind of window is standing: init() uses it to decide on reuse, cleanup() to
    // decide what to tear down.
    bool onVaried_ = false;

    MusicalMainController* Main() const { return window_->Controller(); }
    // Looked up on every call, because init() may have replaced the window and its banner.
    QObject* Banner() const { return Main()->GetQmlObject()->property("statusBannerControl").value<QObject*>(); }

    // The banner has the loaded song's values once the player reported them.
    bool Settled() const
    {
        // "TBD" is what the banner reads until a value has been reported. Both pairs must have
        // changed, and events are processed while waiting.
        return QTest::qWaitFor([this] { return Shown(Banner(), "transposePair") != QLatin1String("TBD")
                                                && Shown(Banner(), "tempoScalePair") != QLatin1String("TBD"); },
                               kWaitMs);
    }

private slots:
    // The rows over the varied show share one window, whose player plays.
    void init()
    {
        // Chosen by the name of the running test function, so renaming that test means changing
        // this prefix too.
        const bool varied = QByteArray(QTest::currentTestFunction()).startsWith("follows_each_meter");
        if (varied && window_ && onVaried_)
            return;
        // The old window is gone before its successor is built; assigning directly would keep both
        // alive for a while.
        window_.reset();
        onVaried_ = varied;
        window_ = varied ? std::make_unique<fixture::MainWindowUnderTest>(
                               &playing_, fixture::MainWindowUnderTest::Show::Varied)
                         : std::make_unique<fixture::MainWindowUnderTest>(&factory_);
        QVERIFY(Main()->GetPlayer());
        QVERIFY(Banner());
        QVERIFY(Settled());
    }

    void cleanup()
    {
        // The varied window is kept for the next row, so only its player is stopped. The other
        // window is dropped, which makes init() load a new one for the next test.
        if (onVaried_)
            Main()->GetPlayer()->Stop();
        else
            window_.reset();
    }

    // cleanup() leaves the varied window standing after its last row, so it is released here.
    void cleanupTestCase() { window_.reset(); }

    void level_meter_is_silent_before_anything_played()
    {
        auto* meter = Banner()->findChild<QQuickItem*>(QStringLiteral("levelMeter"));
        QVERIFY(meter);
        QVERIFY(Main()->GetPlayer()->IsStopped());
        // The same silence is checked in three places: the value is 0, the reading is minus
        // infinity, as the decibels of zero are, and no segment is lit.
        QCOMPARE(meter->property("value").toDouble(), 0.0);
        auto* reading = meter->findChild<QObject*>(QStringLiteral("reading"));
        QVERIFY(reading);
        QCOMPARE(reading->property("text").toString(), QStringLiteral("-\u221e dB"));
        QList<QQuickItem*> lit;
        CollectLit(meter, lit);
        QVERIFY2(lit.isEmpty(), qPrintable(QStringLiteral("%1 segments lit at rest").arg(lit.size())));
    }

    void edit_at_the_playhead_shows_at_once_data()
    {
        // The column holds a function and not a finished event, because the song's length and the
        // event id are known only once the show is loaded.
        QTest::addColumn<MakeEdit>("make");
        QTest::addColumn<QString>("pair");
        QTest::addColumn<QString>("expected");
        QTest::newRow("transpose")
            << MakeEdit([](std::uint32_t s, std::uint32_t e, std::uint32_t id) { return CL::Transpose(s, e, id, 3); })
            << "transposePair" << "3";
        QTest::newRow("tempo scale")
            << MakeEdit([](std::uint32_t s, std::uint32_t e, std::uint32_t id) { return CL::TempoScale(s, e, id, 0.8); })
            << "tempoScalePair" << "80%";
    }
    void edit_at_the_playhead_shows_at_once()
    {
        QFETCH(MakeEdit, make);
        QFETCH(QString, pair);
        QFETCH(QString, expected);

        const std::shared_ptr<Interface> player = Main()->GetPlayer();
        QVERIFY(player->IsStopped());
        const std::string song = player->GetCurrentSongNumber();
        const QString before = Shown(Banner(), qPrintable(pair));
        // If the song already showed the expected value, the wait below would succeed without the
        // edit having done anything.
        QVERIFY(before != expected);
        const QString tempoBefore = Shown(Banner(), "tempoPair");

        // A range over the whole song covers the playhead, wherever it rests.
        CL::Editor& editor = *player->GetChangeLogEditor();
        // The editor is pointed at the song's log before an id is asked for and the event is
        // added, so both concern this song.
        editor.SelectSongLogForEditing(song);
        const std::uint32_t length = player->GetSongLength(song);
        // A throwaway event, made only to read its type code, which the id suggestion needs.
        const std::uint32_t code = make(0, 0, 0).code();
        editor.AddEvent(make(0, length, editor.GetSuggestedEventIdAtTick(0, code)));
        // The event went straight into the editor, so the controller has to be told about it here,
        // and again after the undo.
        Main()->onEditValueUpdated();

        QTRY_COMPARE_WITH_TIMEOUT(Shown(Banner(), qPrintable(pair)), expected, kWaitMs);
        // Scaling must also move the tempo shown. The check is for a difference only, so it does
        // not depend on the demo song's own tempo.
        if (pair == QLatin1String("tempoScalePair"))
            QTRY_VERIFY_WITH_TIMEOUT(Shown(Banner(), "tempoPair") != tempoBefore, kWaitMs);
        // Still stopped, so the banner changed because of the edit and not because playback moved
        // on.
        QVERIFY(player->IsStopped());

        // Undone, the banner goes back the same way.
        editor.Undo();
        Main()->onEditValueUpdated();
        QTRY_COMPARE_WITH_TIMEOUT(Shown(Banner(), qPrintable(pair)), before, kWaitMs);
    }

    void follows_each_meter_after_a_seek_and_while_playing_data()
    {
        using Varied = kivo::demo::VariedShowWriter;
        QTest::addColumn<QString>("song");
        QTest::addColumn<uint>("tick");
        QTest::addColumn<int>("bar");
        QTest::addColumn<int>("beat");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("tempo");
        QTest::addColumn<QString>("meter");
        // The beats of the bar after the one sought, played through (0: not
        // played); each seek lands on a bar's last beat, so the next comes soon.
        QTest::addColumn<int>("beatsNext");
        // Tick 240 is one eighth into the song. The pick-up counts as bar 0 and holds the end of a
        // bar, so its second eighth is beat 6.
        QTest::newRow("6/8: the pick-up's second eighth")
            << Varied::sixEight << 240u << 0 << 6 << "G" << "120" << "6/8" << 6;
        // With 480 ticks to a quarter, a 5/4 bar has 2400. Three bars plus four beats make 7200 +
        // 1920 = 9120, which is bar 4, beat 5.
        QTest::newRow("5/4: bar 4, beat 5")
            << Varied::fiveFour << 3u * 2400 + 4 * 480 << 4 << 5 << "Bb" << "150" << "5/4" << 5;
        // An eighth is 240 ticks and a 7/8 bar 1680, so 8400 + 1440 = 9840 falls on bar 6, beat 7.
        QTest::newRow("7/8: bar 6, beat 7")
            << Varied::sevenEight << 5u * 1680 + 6 * 240 << 6 << 7 << "C#m" << "132" << "7/8" << 7;
        // This row and the next seek to both sides of the change in one song: tick 3360 in bar 2
        // and tick 14880 in bar 8.
        QTest::newRow("before the tempo and key change")
            << Varied::changes << 1920u + 3 * 480 << 2 << 4 << "C" << "120" << "4/4" << 0;
        QTest::newRow("after the tempo and key change")
            << Varied::changes << 7u * 1920 + 3 * 480 << 8 << 4 << "Eb" << "90" << "4/4" << 0;
        QTest::newRow("bar 250 of ten minutes")
            << Varied::tenMinutes << 249u * 1920 + 3 * 480 << 250 << 4 << "C" << "120" << "4/4" << 0;
    }
    void follows_each_meter_after_a_seek_and_while_playing()
    {
        QFETCH(QString, song);
        QFETCH(uint, tick);
        QFETCH(int, bar);
        QFETCH(int, beat);
        QFETCH(QString, key);
        QFETCH(QString, tempo);
        QFETCH(QString, meter);
        QFETCH(int, beatsNext);
        const std::shared_ptr<Interface> player = Main()->GetPlayer();

        // at() throws for an unknown song number, so a wrong row cannot go on with an empty title,
        // which every banner text would contain.
        const QString title = QString::fromStdString(player->GetSongNamesBySongNumber().at(song.toStdString()));
        player->LoadSong(song.toStdString());
        // The seek waits until the banner names the new song, so that it is not applied while the
        // previous one is still showing.
        QTRY_VERIFY_WITH_TIMEOUT(Banner()->property("songTitle").toString().contains(title), kWaitMs);
        player->Seek(tick);
        // Bar and beat are compared as one string, such as "0004 05", so that both have to be
        // right at the same moment.
        QTRY_COMPARE_WITH_TIMEOUT(TextOf(Banner(), "measureText") + ' ' + TextOf(Banner(), "beatText"),
                                  QStringLiteral("%1 %2").arg(bar, 4, 10, QLatin1Char('0')).arg(TwoDigits(beat)),
                                  kWaitMs);
        // Read without waiting: once bar and beat are right, key, tempo and meter have to be right
        // as well.
        QCOMPARE(Shown(Banner(), "keyPair"), key);
        QCOMPARE(Shown(Banner(), "tempoPair"), tempo);
        QCOMPARE(Shown(Banner(), "meterPair"), meter);
        if (beatsNext == 0)
            return;

        // Played on: the next bar counts its meter's beats, no more.
        const QString next = QStringLiteral("%1").arg(bar + 1, 4, 10, QLatin1Char('0'));
        player->Play();
        QTRY_COMPARE_WITH_TIMEOUT(TextOf(Banner(), "measureText"), next, kWaitMs);
        QStringList beats;
        QElapsedTimer bounded;
        bounded.start();
        // Polls about every 10 ms while the bar's number stays, keeping each distinct beat text in
        // the order seen. The clock ends the loop if playback never leaves the bar.
        while (TextOf(Banner(), "measureText") == next && bounded.elapsed() < kWaitMs) {
            const QString shown = TextOf(Banner(), "beatText");
            if (!beats.contains(shown))
                beats << shown;
            QTest::qWait(10);
        }
        // Only the last beat is demanded, since an earlier one could slip by between two polls.
        QVERIFY2(!beats.isEmpty() && beats.last() == TwoDigits(beatsNext),
                 qPrintable(QStringLiteral("bar %1 showed beats %2").arg(next, beats.join(' '))));
        // Catches a bar that counts too far: after the 5/4 seek, "06" must never have appeared.
        QVERIFY2(!beats.contains(TwoDigits(beatsNext + 1)), qPrintable(beats.join(' ')));
        QCOMPARE(Shown(Banner(), "meterPair"), meter);
    }
};

// Supplies main(); the include after it brings in the moc output for the class declared above.
QTEST_MAIN(TestStatusBannerValues)
#include "tst_status_banner_values.moc"
