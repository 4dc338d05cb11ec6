// The player's rendered audio, analysed: pitch by zero crossings, continuity
// at buffer edges, click onsets against the bar/beat events, and a device
// callback and a render thread that never allocate.
#include "allocation_counter.h"
#include "audio_rig.h"
#include "render/render_thread.h"
#include "stretch/stretch_lanes.h"
#include "stretch/stretcher_pool.h"
#include "varied_show_writer.h"

#include "kivo_player_core/engine.h"
#include "kivo_player_core/wav_file.h"

#include "kivo_core/change_log_file.h"
#include "kivo_core/event_kinds.h"

#include <QTest>

#include <sndfile.h>

#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

using namespace kivo::player;
using namespace audio_rig;

namespace {

// A 440 Hz tone in any format libsndfile writes.
void WriteToneAs(const QString& path, int format, int fileRate, double seconds)
{
    SF_INFO info{};
    info.samplerate = fileRate;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    QVERIFY2(file, sf_strerror(nullptr));
    std::vector<float> samples(static_cast<size_t>(seconds * fileRate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(0.5 * std::sin(6.283185307179586 * 440.0 * i / fileRate));
    QCOMPARE(sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size())),
             static_cast<sf_count_t>(samples.size()));
    sf_close(file);
}

} // namespace

class PlayerAudio : public QObject
{
    Q_OBJECT

private slots:
    void stemAdvancesBySamples_data();
    void stemAdvancesBySamples();
    void clickSoundsEveryBeatOnce_data();
    void clickSoundsEveryBeatOnce();
    void clickOnEachMetersBeats_data();
    void clickOnEachMetersBeats();
    void eventsFollowTheDevice_data();
    void eventsFollowTheDevice();
    void callbackNeverAllocates();
    void renderThreadNeverAllocates_data();
    void renderThreadNeverAllocates();
    void laneWithoutStretcherWaitsSilent();
    void stemFormats_data();
    void stemFormats();
    void tempoAndTransposition_data();
    void tempoAndTransposition();
};

void PlayerAudio::stemAdvancesBySamples_data()
{
    QTest::addColumn<unsigned>("frames");
    QTest::newRow("480-frame buffers") << 480u;
    QTest::newRow("512-frame buffers") << 512u;
}

void PlayerAudio::stemAdvancesBySamples()
{
    QFETCH(unsigned, frames);
    AudioRig rig({Song("1", 120.0, 20, "tone.wav")});
    rig.player->SetClickVolume(0);
    QVERIFY(rig.Prime(frames));
    rig.player->Play();
    std::vector<float> out;
    QVERIFY(rig.out->Stream(*rig.clock, 4.0, frames, out));

    const size_t from = rate / 4; // past the start's fade-in
    const std::vector<float> left = Left(out, from);
    const double hz = ZeroCrossingHz(left);
    QVERIFY2(std::fabs(hz - 440.0) < 440.0 * 0.005, qPrintable(QString::number(hz)));

    float peak = 0;
    for (float v : left)
        peak = std::max(peak, std::fabs(v));
    QVERIFY(peak > 0.3f);
    // No step at a buffer edge beyond the steepest of a clean sine.
    const double clean = 2.0 * peak * std::sin(3.141592653589793 * 440.0 / rate);
    double worst = 0;
    for (size_t edge = frames * (from / frames + 1); edge + 1 < out.size() / 2; edge += frames)
        worst = std::max(worst, std::fabs(static_cast<double>(out[2 * edge]) - out[2 * (edge - 1)]));
    QVERIFY2(worst <= clean * 1.01, qPrintable(QString("%1 > %2").arg(worst).arg(clean)));
}

void PlayerAudio::clickSoundsEveryBeatOnce_data()
{
    QTest::addColumn<unsigned>("frames");
    QTest::addColumn<double>("bpm");
    QTest::newRow("480 frames, 120 BPM") << 480u << 120.0;
    QTest::newRow("512 frames, 97 BPM") << 512u << 97.0;
    QTest::newRow("1024 frames, 140 BPM") << 1024u << 140.0;
}

void PlayerAudio::clickSoundsEveryBeatOnce()
{
    QFETCH(unsigned, frames);
    QFETCH(double, bpm);
    // Bar 2 twice, bar 4 cut, bar 6 vamped twice, bar 8 a skip that holds at its end.
    AudioRig rig({Song("1", bpm, 12, "")},
                 {std::make_shared<CL::Repeat>(1920u, 3840u, 1u, 2), std::make_shared<CL::Cut>(5760u, 7680u, 2u, 0),
                  std::make_shared<CL::Vamp>(9600u, 11520u, 3u, 2),
                  std::make_shared<CL::Fermata>(13440u, 15360u, 4u, 0)});
    rig.player->SetClickVolume(127);
    BeatTimes beats(rig.clock);
    QVERIFY(rig.Prime(frames));
    const double bar = 4 * 60.0 / bpm;
    const int64_t step = 500'000; // events come within half a millisecond of their time

    std::vector<int64_t> onsets;
    auto stream = [&](double seconds) {
        std::vector<float> out;
        const int64_t start = rig.clock->NowNs();
        QVERIFY(rig.out->Stream(*rig.clock, seconds, frames, out, step));
        for (size_t i : Onsets(Left(out, 0)))
            onsets.push_back(start + static_cast<int64_t>(std::llround(i * 1e9 / rate)));
    };
    beats.Clear();
    rig.player->Play();
    stream(9 * bar + 0.4); // bars 1, 2, 2, 3, 5, 6, 6, 7, 8, then the hold
    QVERIFY(rig.player->GetIsPlaying());
    rig.player->FlowControlExit();
    stream(4 * bar - 0.25); // bars 9 to 12, short of the end

    const std::vector<int64_t> events = beats.Times();
    QCOMPARE(events.size(), size_t(13 * 4));
    QCOMPARE(onsets.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i)
        QVERIFY2(std::llabs(onsets[i] - events[i]) <= 1'000'000,
                 qPrintable(QString("beat %1: onset %2 ns from its event").arg(i).arg(onsets[i] - events[i])));
}

void PlayerAudio::clickOnEachMetersBeats_data()
{
    using Varied = kivo::demo::VariedShowWriter;
    QTest::addColumn<QString>("song");
    // Runs of beats: how many, and the seconds from one to the next.
    QTest::addColumn<QList<QPointF>>("runs");
    // A click range: first tick, end tick, clicks per bar; none when empty.
    QTest::addColumn<QList<uint>>("clicked");
    // The bar/beat events: one on each of the meter's beats, whatever clicks.
    QTest::addColumn<int>("meterBeats");
    QTest::newRow("6/8 after a two-eighth pick-up") << Varied::sixEight << QList<QPointF>{{62, 0.25}} << QList<uint>{}
                                                    << 62;
    QTest::newRow("5/4, bars 7 and 8 clicked in eighths")
        << Varied::fiveFour << QList<QPointF>{{30, 0.4}, {20, 0.2}} << QList<uint>{6 * 2400, 8 * 2400, 10} << 40;
    QTest::newRow("7/8") << Varied::sevenEight << QList<QPointF>{{56, 60.0 / 264}} << QList<uint>{} << 56;
    QTest::newRow("slower from bar 5") << Varied::changes << QList<QPointF>{{16, 0.5}, {24, 60.0 / 90}}
                                       << QList<uint>{} << 40;
}

// The varied show's songs, clicked alone: an onset on each beat of the meter,
// or of a click range over it, spaced by the tempo; each of the meter's beats
// has its bar/beat event at its click.
void PlayerAudio::clickOnEachMetersBeats()
{
    QFETCH(QString, song);
    QFETCH(QList<QPointF>, runs);
    QFETCH(QList<uint>, clicked);
    QFETCH(int, meterBeats);
    SongData played;
    for (const SongData& s : kivo::demo::VariedShowWriter::Show().songs)
        if (s.number == song.toStdString())
            played = s;
    // As the rig's first song, which its change log's events are for.
    played.number = "1";
    played.tracks = {{1, "Piano", false, 0, 127, 64, ""}};
    played.attacca = 0;
    std::vector<EventPtr> events;
    if (!clicked.isEmpty())
        events.push_back(std::make_shared<CL::Click>(clicked[0], clicked[1], 1u, int(clicked[2])));
    AudioRig rig({played}, events);
    rig.player->SetClickVolume(127);
    BeatTimes beats(rig.clock);
    constexpr unsigned frames = 512;
    QVERIFY(rig.Prime(frames));

    std::vector<double> expected; // seconds after the first beat
    double at = 0;
    for (const QPointF& run : runs)
        for (int b = 0; b < run.x(); ++b, at += run.y())
            expected.push_back(at);
    beats.Clear();
    rig.player->Play();
    std::vector<float> out;
    const int64_t start = rig.clock->NowNs();
    // To half a beat after the last, where its click has sounded and the song has not ended.
    QVERIFY(rig.out->Stream(*rig.clock, expected.back() + 0.5 * runs.last().y(), frames, out, 500'000));
    std::vector<int64_t> onsets;
    for (size_t i : Onsets(Left(out, 0)))
        onsets.push_back(start + static_cast<int64_t>(std::llround(i * 1e9 / rate)));

    const std::vector<int64_t> times = beats.Times();
    QCOMPARE(onsets.size(), expected.size());
    QCOMPARE(times.size(), size_t(meterBeats));
    for (size_t i = 0; i < onsets.size(); ++i) {
        const double heard = (onsets[i] - onsets[0]) * 1e-9;
        QVERIFY2(std::fabs(heard - expected[i]) <= 0.002,
                 qPrintable(QString("beat %1: heard at %2 s, due at %3 s").arg(i).arg(heard).arg(expected[i])));
    }
    for (size_t i = 0; i < times.size(); ++i) {
        const auto nearest = std::min_element(onsets.begin(), onsets.end(), [&](int64_t a, int64_t b) {
            return std::llabs(a - times[i]) < std::llabs(b - times[i]);
        });
        QVERIFY2(std::llabs(*nearest - times[i]) <= 1'000'000,
                 qPrintable(QString("event %1: %2 ns from the nearest onset").arg(i).arg(*nearest - times[i])));
    }
}

void PlayerAudio::eventsFollowTheDevice_data()
{
    QTest::addColumn<unsigned>("latency");
    QTest::addColumn<double>("clockPerDeviceSecond");
    QTest::newRow("a device with 1024 frames of latency") << 1024u << 1.0;
    QTest::newRow("a device 0.1 % slower than the clock") << 0u << 1.001;
    QTest::newRow("a device 0.1 % faster than the clock") << 0u << 0.999;
}

void PlayerAudio::eventsFollowTheDevice()
{
    QFETCH(unsigned, latency);
    QFETCH(double, clockPerDeviceSecond);
    AudioRig rig({Song("1", 120.0, 12, "")}, {}, {}, [&](PulledOutput& device) {
        device.latencyFrames = latency;
        device.clockPerDeviceSecond = clockPerDeviceSecond;
    });
    rig.player->SetClickVolume(127);
    BeatTimes beats(rig.clock);
    QVERIFY(rig.Prime(512));
    rig.player->Play();
    const int64_t start = rig.clock->NowNs();
    std::vector<float> out;
    const double seconds = 20.0;
    QVERIFY(rig.out->Stream(*rig.clock, seconds, 512, out, 500'000));

    // A frame is heard when the device has played up to it and its latency on.
    auto heard = [&](double frame) {
        return start + static_cast<int64_t>(std::llround((frame + latency) * 1e9 * clockPerDeviceSecond / rate));
    };
    const std::vector<size_t> onsets = Onsets(Left(out, 0));
    const std::vector<int64_t> events = beats.Times();
    QCOMPARE(onsets.size(), size_t(40));
    QCOMPARE(events.size(), onsets.size());
    for (size_t i = 0; i < events.size(); ++i)
        QVERIFY2(std::llabs(heard(onsets[i]) - events[i]) <= 1'000'000,
                 qPrintable(QString("beat %1: event %2 ns from its onset").arg(i).arg(events[i] - heard(onsets[i]))));
    // The position is the frame heard now, from the song's first on.
    const double frames = static_cast<double>(out.size() / 2);
    const double expected = (frames - latency - onsets[0]) / rate * 960.0;
    const double tick = rig.player->GetTickIndex();
    QVERIFY2(std::fabs(tick - expected) <= 2.0, qPrintable(QString("at tick %1, heard %2").arg(tick).arg(expected)));
}

void PlayerAudio::callbackNeverAllocates()
{
    // The counter counts.
    QCOMPARE(ProbeAllocations(), 1L);

    AudioRig rig({Song("1", 120.0, 12, "tone.wav"), Song("2", 100.0, 8, "tone.wav")},
                 {std::make_shared<CL::Vamp>(3840u, 5760u, 1u, 0), std::make_shared<CL::Cut>(7680u, 9600u, 2u, 0)});
    rig.out->aroundCallback = [](bool inside) { t_countAllocations = inside; };
    QVERIFY(rig.Prime(512));
    std::vector<float> out;
    auto stream = [&](double seconds) { QVERIFY(rig.out->Stream(*rig.clock, seconds, 512, out)); };
    kivo::Pellora2Interface& p = *rig.player;
    p.Play();
    stream(2.5); // into the vamp
    p.FlowControlExit();
    stream(2.5); // out of it and over the cut
    p.Seek(1920);
    stream(0.5);
    p.SetTrackVolume(1, 80);
    p.SetClickVolume(60);
    p.SetVolume(0.5, static_cast<kivo_audio::VolumeType>(1));
    stream(0.5);
    p.SetTempoScale(0.8);
    p.UpdateOnce();
    stream(0.5);
    p.SetTransposition(2);
    p.UpdateOnce();
    stream(0.5);
    p.Pause(false);
    stream(0.2);
    p.Continue();
    stream(0.3);
    p.NextSong();
    p.Play();
    stream(0.5);
    p.Stop();
    stream(0.2);
    QCOMPARE(g_allocations.load(), 0L);
    float peak = 0;
    for (float v : out)
        peak = std::max(peak, std::fabs(v));
    QVERIFY(peak > 0.1f); // it did play
}

namespace {
// What follows the first bars in a row of renderThreadNeverAllocates.
enum Then { InTheSong, NextSong, RunsOn, NewRate };
enum Range { NoRange, TempoRange, TransposeRange };
} // namespace

void PlayerAudio::renderThreadNeverAllocates_data()
{
    // The mixer's tempo and pitch, or a tempo range over bar 3 whose lane
    // runs in ahead; each over a vamp (bars 2-3) and a cut (bars 5-6). Or
    // the next song, after Next or run on attacca, or a device that changes
    // its rate (also with a transposition range in the song).
    QTest::addColumn<double>("tempo");
    QTest::addColumn<int>("semitones");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("then");
    QTest::newRow("as recorded") << 1.0 << 0 << int(NoRange) << int(InTheSong);
    QTest::newRow("80 % from the mixer") << 0.8 << 0 << int(NoRange) << int(InTheSong);
    QTest::newRow("a tone up from the mixer") << 1.0 << 2 << int(NoRange) << int(InTheSong);
    QTest::newRow("80 % over bar 3, after the vamp's exit") << 1.0 << 0 << int(TempoRange) << int(InTheSong);
    // Song 1's stems, timing and route, still held by the renderer and its
    // lanes, are let go of there once song 2 plays on to its end.
    QTest::newRow("80 %, on to the next song") << 0.8 << 0 << int(NoRange) << int(NextSong);
    QTest::newRow("as recorded, on to the next song") << 1.0 << 0 << int(NoRange) << int(NextSong);
    // The next song's path from the join on, until the engine's takes over.
    QTest::newRow("80 %, run on attacca") << 0.8 << 0 << int(NoRange) << int(RunsOn);
    QTest::newRow("as recorded, run on attacca") << 1.0 << 0 << int(NoRange) << int(RunsOn);
    // The renderer starts afresh at the new rate.
    QTest::newRow("80 %, the device's rate changes") << 0.8 << 0 << int(NoRange) << int(NewRate);
    QTest::newRow("as recorded, the device's rate changes") << 1.0 << 0 << int(NoRange) << int(NewRate);
    // The new renderer takes the song's transpositions.
    QTest::newRow("a tone up over bar 3, the device's rate changes")
        << 1.0 << 0 << int(TransposeRange) << int(NewRate);
}

void PlayerAudio::renderThreadNeverAllocates()
{
    QFETCH(double, tempo);
    QFETCH(int, semitones);
    QFETCH(int, range);
    QFETCH(int, then);
    g_allocations = 0;
    QCOMPARE(ProbeAllocations(), 1L);
    // Counted on the render thread once the song plays and its stretchers
    // are made: a stretcher made or freed there, a list grown, a song's
    // stems freed there all show.
    static std::atomic<bool> armed{false};
    armed = false;
    RenderThread::aroundPass = [](bool inside) { t_countAllocations = inside && armed.load(); };
    struct Disarm
    {
        ~Disarm() { RenderThread::aroundPass = nullptr; }
    } disarm; // after the rig, whose render thread is gone by then
    std::vector<EventPtr> events{std::make_shared<CL::Vamp>(3840u, 5760u, 1u, 0),
                                 std::make_shared<CL::Cut>(9600u, 11520u, 2u, 0)};
    if (range == TempoRange)
        events.push_back(std::make_shared<CL::TempoScale>(5760u, 7680u, 3u, 0.8));
    if (range == TransposeRange)
        events.push_back(std::make_shared<CL::Transpose>(5760u, 7680u, 3u, 2));
    SongData one = Song("1", 120.0, then == RunsOn ? 2 : 12, "tone.wav");
    one.attacca = then == RunsOn ? 1 : 0;
    {
        AudioRig rig({one, Song("2", 120.0, 4, "tone.wav")}, then == RunsOn ? std::vector<EventPtr>{} : events);
        QVERIFY(rig.Prime(512));
        QTRY_VERIFY_WITH_TIMEOUT(Engine::DecodedSamples() > 0, 5000);
        kivo::Pellora2Interface& p = *rig.player;
        const int alive = Engine::LiveStretchers();
        const uint64_t without = StretchLanes::startsWithout.load();
        p.SetTempoScale(tempo);
        p.SetTransposition(semitones);
        p.UpdateOnce();
        std::vector<float> out;
        auto stream = [&](double seconds) { QVERIFY(rig.out->Stream(*rig.clock, seconds, 512, out)); };
        p.Play();
        stream(1.5 / tempo); // into bar 1, and its buffers sized
        // Playing stretched: the lane's stretcher and a spare; a range to
        // come soon: its spare.
        const bool stretched = tempo != 1.0 || semitones != 0;
        QTRY_VERIFY_WITH_TIMEOUT(Engine::LiveStretchers() >= alive + (stretched ? 2 : 0), 5000);
        armed = true;
        g_allocations = 0;
        g_releases = 0;
        if (then == NextSong) {
            p.NextSong();
            p.Play();
            stream(10.0 / tempo); // song 2 to its end
        } else if (then == RunsOn) {
            stream(5.0 / tempo); // over the join at 4 s, song 2 on the engine's path from then on
        } else if (then == NewRate) {
            rig.out->PreferRate(44100);
            stream(2.0 / tempo);
        } else {
            stream(3.0 / tempo); // into the vamp
            p.FlowControlExit();
            if (range == TempoRange) {
                // Bar 4 follows at 6 s: its spare is asked for from 5.32 s on,
                // its lane runs in from 5.66 s on. The virtual clock runs
                // faster than the pool's thread may answer, and the render
                // thread is up to 170 ms ahead of what is heard: the pool is
                // waited for short of that.
                stream(0.9);
                armed = false;
                QTRY_VERIFY_WITH_TIMEOUT(Engine::LiveStretchers() > alive, 5000);
                armed = true;
            }
            stream(8.0 / tempo); // out of the vamp, through the range, over the cut
        }
        armed = false;
        p.Stop();
        QCOMPARE(g_allocations.load(), 0L);
        QCOMPARE(g_releases.load(), 0L);
        // Every lane found its stretcher made; at a new rate none is made ahead.
        if (then != NewRate)
            QCOMPARE(StretchLanes::startsWithout.load(), without);
        QVERIFY(Peak(out) > 0.1f); // it did play
    }
}

void PlayerAudio::laneWithoutStretcherWaitsSilent()
{
    // A pool whose thread never runs: nothing made ahead, as on a machine
    // too busy for it to answer in time.
    StretcherPool pool;
    double phase = 0;
    size_t fed = 0;
    StretchLanes lanes(
        rate,
        [&](StretchFeed& f, float* frames, size_t count) {
            for (size_t i = 0; i < count; ++i, phase += 6.283185307179586 * 440.0 / rate)
                frames[2 * i] = frames[2 * i + 1] = static_cast<float>(0.5 * std::sin(phase));
            const size_t pre = std::min(count, f.preroll);
            f.preroll -= pre;
            f.tick += static_cast<double>(count - pre);
            fed += count;
        },
        &pool);
    const StretchSettings slower{1.25, 1.0};
    const uint64_t without = StretchLanes::startsWithout.load();
    lanes.Restart(slower, StretchFeed{});
    std::vector<float> block(2 * 512);
    auto play = [&](int blocks) {
        float peak = 0;
        g_allocations = 0;
        for (int b = 0; b < blocks; ++b) {
            std::fill(block.begin(), block.end(), 0.0f);
            t_countAllocations = true;
            lanes.AddTo(block.data(), 512);
            t_countAllocations = false;
            peak = std::max(peak, Peak(block));
        }
        return peak;
    };
    QCOMPARE(play(10), 0.0f);
    QCOMPARE(g_allocations.load(), 0L);
    QCOMPARE(StretchLanes::startsWithout.load(), without + 1);
    // Silent, its feed moved on at the lane's tempo, to come in in place.
    QCOMPARE(fed, size_t(10 * 512 / 1.25));
    pool.Stock(rate, slower.timeRatio, slower.pitchScale);
    QVERIFY(play(20) > 0.3f);
    QCOMPARE(g_allocations.load(), 0L);
}

void PlayerAudio::stemFormats_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("fileRate");
    QTest::newRow("16-bit WAV") << "a.wav" << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 48000;
    QTest::newRow("24-bit WAV") << "a.wav" << (SF_FORMAT_WAV | SF_FORMAT_PCM_24) << 48000;
    QTest::newRow("float WAV") << "a.wav" << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 48000;
    QTest::newRow("FLAC") << "a.flac" << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << 48000;
    QTest::newRow("Ogg") << "a.ogg" << (SF_FORMAT_OGG | SF_FORMAT_VORBIS) << 48000;
    QTest::newRow("16 kHz WAV") << "a.wav" << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 16000;
    QTest::newRow("44.1 kHz FLAC") << "a.flac" << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << 44100;
}

void PlayerAudio::stemFormats()
{
    QFETCH(QString, file);
    QFETCH(int, format);
    QFETCH(int, fileRate);
    AudioRig rig({Song("1", 120.0, 8, file.toStdString())}, {},
                 [&](const QTemporaryDir& dir) { WriteToneAs(dir.filePath(file), format, fileRate, 6.0); });
    rig.player->SetClickVolume(0);
    rig.out->speedLimit = 4.0; // the reader keeps ahead, however busy the machine
    QVERIFY(rig.Prime(480));
    QTRY_VERIFY_WITH_TIMEOUT(Engine::DecodedSamples() > 0, 5000);
    rig.player->Play();
    // From the start, then on from a seek into the file.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            rig.player->Seek(2880); // 3 s
        std::vector<float> out;
        QVERIFY(rig.out->Stream(*rig.clock, 2.0, 480, out));
        const std::vector<float> left = Left(out, rate / 4);
        float peak = 0;
        for (float v : left)
            peak = std::max(peak, std::fabs(v));
        QVERIFY2(peak > 0.3f, qPrintable(QString::number(peak)));
        const double hz = ZeroCrossingHz(left);
        QVERIFY2(std::fabs(hz - 440.0) < 440.0 * 0.005, qPrintable(QString::number(hz)));
        // Read in chunks, it has no step a clean sine does not have.
        const double clean = 2.0 * peak * std::sin(3.141592653589793 * 440.0 / rate);
        double worst = 0;
        for (size_t i = 1; i < left.size(); ++i)
            worst = std::max(worst, std::fabs(static_cast<double>(left[i]) - left[i - 1]));
        QVERIFY2(worst <= clean * 1.05, qPrintable(QString("pass %1: %2 > %3").arg(pass).arg(worst).arg(clean)));
    }
}

void PlayerAudio::tempoAndTransposition_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("semitones");
    QTest::addColumn<double>("hz");
    QTest::addColumn<double>("longer");
    QTest::newRow("as recorded") << 1.0 << 0 << 440.0 << 1.0;
    QTest::newRow("80 %") << 0.8 << 0 << 440.0 << 1.25;
    QTest::newRow("an octave up") << 1.0 << 12 << 880.0 << 1.0;
    QTest::newRow("an octave down") << 1.0 << -12 << 220.0 << 1.0;
    QTest::newRow("80 % and a tone up") << 0.8 << 2 << 493.883 << 1.25;
    QTest::newRow("half speed") << 0.5 << 0 << 440.0 << 2.0;
}

void PlayerAudio::tempoAndTransposition()
{
    QFETCH(double, scale);
    QFETCH(int, semitones);
    QFETCH(double, hz);
    QFETCH(double, longer);
    // Two seconds of tone, then silence.
    AudioRig rig({Song("1", 120.0, 8, "burst.wav")}, {}, [](const QTemporaryDir& dir) {
        AudioClip clip;
        clip.sampleRate = rate;
        clip.samples.assign(6 * rate, 0.0f);
        for (size_t i = 0; i < 2 * rate; ++i)
            clip.samples[i] = static_cast<float>(0.5 * std::sin(6.283185307179586 * 440.0 * i / rate));
        WavFile::Write(dir.filePath("burst.wav").toStdString(), clip);
    });
    rig.player->SetClickVolume(0);
    QVERIFY(rig.Prime(512));
    QTRY_VERIFY_WITH_TIMEOUT(Engine::DecodedSamples() > 0, 5000);
    rig.player->SetTempoScale(scale);
    rig.player->SetTransposition(semitones);
    rig.player->UpdateOnce();
    // From a little ahead of the heard start, so an early tone shows.
    const double before = 0.02;
    std::vector<float> left;
    QVERIFY(rig.PlayHeard(2.0 * longer + 0.5, left, before));
    // The tone's edges where it crosses half its level: the stretcher
    // smears an abrupt edge evenly over its window.
    float peak = 0;
    for (float v : left)
        peak = std::max(peak, std::fabs(v));
    QVERIFY(peak > 0.3f);
    size_t first = left.size(), last = 0;
    for (size_t i = 0; i < left.size(); ++i)
        if (std::fabs(left[i]) > 0.5f * peak) {
            first = std::min(first, i);
            last = i;
        }
    QVERIFY(first < last);
    const double heardStart = static_cast<double>(first) / rate - before;
    QVERIFY2(std::fabs(heardStart) < 0.01, qPrintable(QString::number(heardStart)));
    const double seconds = static_cast<double>(last - first) / rate;
    QVERIFY2(std::fabs(seconds - 2.0 * longer) < 0.01, qPrintable(QString::number(seconds)));
    const size_t margin = rate / 5;
    const double measured = ZeroCrossingHz(std::vector<float>(left.begin() + first + margin, left.begin() + last - margin));
    QVERIFY2(std::fabs(measured - hz) < hz * 0.005, qPrintable(QString::number(measured)));
}

QTEST_GUILESS_MAIN(PlayerAudio)
#include "tst_player_audio.moc"
