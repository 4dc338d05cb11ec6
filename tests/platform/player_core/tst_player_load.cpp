// The player on a loaded machine: a render thread that wakes late, and a
// slow disk.
#include "audio_rig.h"

#include "kivo_player_core/engine.h"
#include "kivo_player_core/pellora2_interface.h"
#include "kivo_player_core/wav_file.h"

#include "render/render_thread.h"
#include "stems/song_stems.h"

#include <QScopeGuard>
#include <QTest>

#include <linux/capability.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

using namespace kivo::player;
using namespace audio_rig;

namespace {

// The longest run of silent samples (a ring that ran dry plays zeros).
size_t LongestSilence(const std::vector<float>& x)
{
    size_t run = 0, longest = 0;
    for (float v : x) {
        run = std::fabs(v) < 1e-6f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// The first sample above half the tone's level, from frame `from` on.
size_t FirstSound(const std::vector<float>& x, size_t from = 0)
{
    for (size_t i = from; i < x.size(); ++i)
        if (std::fabs(x[i]) > 0.25f)
            return i;
    return x.size();
}

// The calling thread, and the threads it starts meanwhile, may not ask for
// real-time scheduling, as a normal user's on most desktops.
class NormalUser
{
public:
    NormalUser()
    {
        syscall(SYS_capget, &header_, saved_);
        std::copy(std::begin(saved_), std::end(saved_), std::begin(reduced_));
        reduced_[0].effective &= ~(1u << CAP_SYS_NICE);
        syscall(SYS_capset, &header_, reduced_);
    }
    ~NormalUser() { syscall(SYS_capset, &header_, saved_); }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    __user_cap_data_struct reduced_[2]{};
};

// A disk that stops while closed: the reader waits before each chunk (five
// seconds at most).
struct SlowDisk
{
    SlowDisk()
    {
        SongStems::beforeDecode = [this] {
            std::unique_lock<std::mutex> lock(mutex);
            cv.wait_for(lock, std::chrono::seconds(5), [this] { return open; });
        };
    }
    ~SlowDisk() { SongStems::beforeDecode = nullptr; }
    void Set(bool isOpen)
    {
        {
            std::lock_guard<std::mutex> guard(mutex);
            open = isOpen;
        }
        cv.notify_all();
    }
    std::mutex mutex;
    std::condition_variable cv;
    bool open = true;
};

// Songs of 16 stems each, on one file, of these many bars.
std::vector<SongData> SixteenStemSongs(const std::vector<uint32_t>& bars)
{
    std::vector<SongData> songs;
    for (size_t n = 0; n < bars.size(); ++n) {
        SongData s = Song(std::to_string(n + 1), 120.0, bars[n], "");
        s.tracks.clear();
        for (uint16_t id = 1; id <= 16; ++id)
            s.tracks.push_back({id, "Stem " + std::to_string(id), false, 0, 100, 64, "tone.wav"});
        songs.push_back(s);
    }
    return songs;
}

// The longest a query may wait: sanitized builds run the engine's own work
// several times slower, ThreadSanitizer's most of all.
#if defined(__SANITIZE_THREAD__)
constexpr int64_t longestWaitNs = 25'000'000;
#elif defined(__SANITIZE_ADDRESS__)
constexpr int64_t longestWaitNs = 10'000'000;
#else
constexpr int64_t longestWaitNs = 2'000'000;
#endif

// A 440 Hz tone at the given tempo scale and transposition, heard playing.
bool PlayTone(AudioRig& rig, double scale, int semitones)
{
    rig.player->SetClickVolume(0);
    if (!rig.Prime(512))
        return false;
    rig.player->SetTempoScale(scale);
    rig.player->SetTransposition(semitones);
    rig.player->UpdateOnce();
    std::vector<float> heard;
    return rig.PlayHeard(0.5, heard) && Peak(heard) > 0.4f;
}

// Both threads above the machine's other work where permitted, so that what
// is timed is the wait, not the scheduler.
void AboveTheRest(int priority)
{
    sched_param param{};
    param.sched_priority = priority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

// Another thread asking what the player does, every 100 us, as the views
// and the remote control do while it plays; the longest single query over
// what runs in During().
class QueryPoller
{
public:
    explicit QueryPoller(const kivo::Pellora2Interface& player)
        : thread_([this, &player] {
            AboveTheRest(11);
            while (polling_.load()) {
                Timed([&] { return player.GetIsPlaying(); });
                Timed([&] { return player.GetIsPaused(); });
                Timed([&] { return player.GetCurrentSongNumber(); });
                Timed([&] { return player.GetTickIndex(); });
                Timed([&] { return player.GetBarString(player.GetCurrentStartTickIndex()); });
                Timed([&] { return player.GetVolume(); });
                Timed([&] { return player.GetAttacca(""); });
                Timed([&] { return player.GetTrackVolume(1); });
                ++rounds_;
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        })
    {
    }
    ~QueryPoller() { Stop(); }
    void During(const std::function<void()>& work)
    {
        sched_param was{};
        int policy = SCHED_OTHER;
        pthread_getschedparam(pthread_self(), &policy, &was);
        AboveTheRest(10);
        // The poller asks already when the work begins (a second at most).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (rounds_.load() == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++changes_;
        work();
        ++changes_;
        pthread_setschedparam(pthread_self(), policy, &was);
    }
    int64_t Stop()
    {
        polling_ = false;
        if (thread_.joinable())
            thread_.join();
        return longestNs_.load();
    }

private:
    template <class Query>
    void Timed(const Query& query)
    {
        const int before = changes_.load();
        const auto t0 = std::chrono::steady_clock::now();
        query();
        const int64_t ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
        if (before == changes_.load() && !(before & 1))
            return; // nothing ran meanwhile
        int64_t seen = longestNs_.load();
        while (ns > seen && !longestNs_.compare_exchange_weak(seen, ns)) {
        }
    }

    std::atomic<int> changes_{0}; // odd while the work runs
    std::atomic<int> rounds_{0};
    std::atomic<bool> polling_{true};
    std::atomic<int64_t> longestNs_{0};
    std::thread thread_;
};

} // namespace

class PlayerLoad : public QObject
{
    Q_OBJECT

private slots:
    void lateRenderThreadLeavesNoGap_data();
    void lateRenderThreadLeavesNoGap();
    void heldUpDeviceCatchesUpWithoutAGap_data();
    void heldUpDeviceCatchesUpWithoutAGap();
    void deviceTakingBuffersInBurstsLeavesNoGap();
    void newPathHeardAfterTheLead_data();
    void newPathHeardAfterTheLead();
    void slowReaderNeverHoldsTheRenderThread();
    void songChangeKeepsQueriesQuick();
    void stateQueriesNeverWaitOnTheLock();
    void restingPlayerSleeps();
    void restingPlayerWakesSeldom();
    void steadyPlayWakesTheRenderThreadPerCallback_data();
    void steadyPlayWakesTheRenderThreadPerCallback();
};

void PlayerLoad::lateRenderThreadLeavesNoGap_data()
{
    QTest::addColumn<int>("lateMs");
    QTest::addColumn<bool>("realTime");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("semitones");
    // What the ring holds carries the device through; past it (and past
    // what a held-up device may owe), the callback renders for itself.
    QTest::addColumn<bool>("byCallback");
    QTest::newRow("80 ms at normal priority") << 80 << false << 1.0 << 0 << false;
    QTest::newRow("100 ms at normal priority") << 100 << false << 1.0 << 0 << false;
    QTest::newRow("15 ms at real-time priority") << 15 << true << 1.0 << 0 << false;
    QTest::newRow("400 ms at real-time priority") << 400 << true << 1.0 << 0 << true;
    QTest::newRow("400 ms at normal priority") << 400 << false << 1.0 << 0 << true;
    QTest::newRow("400 ms, 80 % and a tone up") << 400 << true << 0.8 << 2 << true;
}

// The render thread wakes late by as much as on a loaded desktop while the
// device plays on: what it queued ahead carries the device through, and
// where it is later still, the device callback renders what it lacks.
void PlayerLoad::lateRenderThreadLeavesNoGap()
{
    QFETCH(int, lateMs);
    QFETCH(bool, realTime);
    QFETCH(double, scale);
    QFETCH(int, semitones);
    QFETCH(bool, byCallback);
    std::optional<NormalUser> user;
    if (!realTime)
        user.emplace();
    AudioRig rig({Song("1", 120.0, 16, "tone.wav")});
    QVERIFY(PlayTone(rig, scale, semitones));
    const double hz = 440.0 * std::pow(2.0, semitones / 12.0);
    for (int late = 0; late < 3; ++late) {
        QVERIFY(rig.out->WaitFilled());
        const uint64_t rendered = RenderThread::lateRenders.load();
        rig.clock->HoldRenderThread(lateMs * 1'000'000LL);
        std::vector<float> stereo;
        QVERIFY(rig.out->Stream(*rig.clock, (lateMs + 150) / 1000.0, 512, stereo));
        const std::vector<float> left = Left(stereo, 0);
        QVERIFY2(LongestSilence(left) < 16, qPrintable(QString("%1 silent frames").arg(LongestSilence(left))));
        QVERIFY2(std::fabs(ZeroCrossingHz(left) / hz - 1.0) < 0.002, qPrintable(QString::number(ZeroCrossingHz(left))));
        QCOMPARE(RenderThread::lateRenders.load() > rendered, byCallback);
    }
}

void PlayerLoad::heldUpDeviceCatchesUpWithoutAGap_data()
{
    QTest::addColumn<int>("heldMs");
    QTest::newRow("60 ms") << 60;
    QTest::newRow("100 ms") << 100;
}

// The device thread's core is taken for a while (the render thread runs on
// elsewhere), then the device takes the buffers it missed one after another,
// faster than the render thread renders: they were queued meanwhile.
void PlayerLoad::heldUpDeviceCatchesUpWithoutAGap()
{
    QFETCH(int, heldMs);
    // What was rendered ahead, alone: no callback renders for itself here.
    RenderThread::callbacksRender = false;
    const auto restore = qScopeGuard([] { RenderThread::callbacksRender = true; });
    AudioRig rig({Song("1", 120.0, 16, "tone.wav")});
    rig.player->SetClickVolume(0);
    QVERIFY(rig.Prime(512));
    // A gap from a reader that fell behind is told apart from one in the queue.
    const uint64_t underruns = Engine::StemUnderruns();
    std::vector<float> stereo;
    QVERIFY(rig.PlayHeard(0.5, stereo));
    QVERIFY(Peak(stereo) > 0.4f);
    QVERIFY(rig.out->WaitFilled());
    rig.out->waitsForEngine = false; // a device keeps time
    QVERIFY(rig.clock->AdvanceMs(heldMs));
    // A pass of the render thread's own, wholly after the clock moved on.
    const uint64_t before = RenderThread::passes.load();
    for (int i = 0; i < 200 && RenderThread::passes.load() < before + 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    QVERIFY(RenderThread::passes.load() >= before + 2);
    rig.clock->HoldRenderThread(1); // until the clock moves on
    stereo.clear();
    std::vector<float> block(2 * 512);
    const long missed = std::lround(heldMs * 1e-3 * rate / 512);
    for (long b = 0; b < missed; ++b) {
        QVERIFY(rig.out->Pull(block.data(), 512));
        stereo.insert(stereo.end(), block.begin(), block.end());
    }
    rig.out->waitsForEngine = true; // on time again, at the test's pace
    QVERIFY(rig.out->Stream(*rig.clock, 0.3, 512, stereo));
    const std::vector<float> left = Left(stereo, 0);
    QVERIFY2(LongestSilence(left) < 16, qPrintable(QString("%1 silent frames, %2 stem chunks missed")
                                                       .arg(LongestSilence(left))
                                                       .arg(Engine::StemUnderruns() - underruns)));
    QVERIFY(std::fabs(ZeroCrossingHz(left) - 440.0) < 1.0);
}

// A device that takes fourteen buffers one after another, then nothing for
// as long as they play (a sound server's client asks for that much at once),
// while the render thread gets no turn between the bursts: after the first
// burst ran the ring short, the ring holds a whole burst. The callbacks
// render nothing themselves here: what is checked is what is queued ahead.
// The meter shows the tone all along, not 0 between the bursts.
void PlayerLoad::deviceTakingBuffersInBurstsLeavesNoGap()
{
    RenderThread::callbacksRender = false;
    const auto restore = qScopeGuard([] { RenderThread::callbacksRender = true; });
    AudioRig rig({Song("1", 120.0, 16, "tone.wav")});
    rig.player->SetClickVolume(0);
    QVERIFY(rig.Prime(512));
    std::vector<float> stereo;
    QVERIFY(rig.PlayHeard(0.5, stereo));
    QVERIFY(Peak(stereo) > 0.4f);
    rig.out->waitsForEngine = false; // a device keeps time
    constexpr int buffers = 14;
    const int64_t burstNs = buffers * 512 * 1'000'000'000LL / rate;
    std::vector<float> block(2 * 512);
    std::vector<float> afterFirst;
    const EventLog log;
    for (int burst = 0; burst < 12; ++burst) {
        QVERIFY(rig.out->WaitFilled());
        rig.clock->HoldRenderThread(burstNs + 5'000'000);
        QVERIFY(rig.clock->Advance(burstNs));
        for (int b = 0; b < buffers; ++b) {
            QVERIFY(rig.out->Pull(block.data(), 512));
            if (burst >= 2) // the first burst shows the device, the next fills to it
                afterFirst.insert(afterFirst.end(), block.begin(), block.end());
        }
        QVERIFY(rig.clock->AdvanceMs(6)); // the render thread's turn again
    }
    const std::vector<float> left = Left(afterFirst, 0);
    QVERIFY2(LongestSilence(left) < 16, qPrintable(QString("%1 silent frames").arg(LongestSilence(left))));
    QVERIFY(std::fabs(ZeroCrossingHz(left) - 440.0) < 5.0);
    std::vector<int> levels;
    for (const EventLog::Entry& e : log.Entries())
        if (e.id == Engine::Level)
            levels.push_back(e.value);
    QVERIFY2(levels.size() >= 12, qPrintable(QString("%1 levels").arg(levels.size())));
    QCOMPARE(std::count(levels.begin(), levels.end(), 0), 0);
}

void PlayerLoad::newPathHeardAfterTheLead_data()
{
    QTest::addColumn<bool>("seek");
    QTest::newRow("continue after pause") << false;
    QTest::newRow("seek in play") << true;
}

// However deep the queue, what plays next after a transport change is
// heard after the short lead (two buffers queued and the one in play), not
// after all that was queued.
void PlayerLoad::newPathHeardAfterTheLead()
{
    QFETCH(bool, seek);
    const NormalUser user; // the deep queue
    // Two bars (4 s) of silence, then the tone.
    AudioRig rig({Song("1", 120.0, 16, "late.wav")}, {}, [](const QTemporaryDir& dir) {
        AudioClip clip;
        clip.sampleRate = rate;
        clip.samples.assign(4 * rate, 0.0f);
        for (size_t i = 0; i < 10 * rate; ++i)
            clip.samples.push_back(static_cast<float>(0.5 * std::sin(6.283185307179586 * 440.0 * i / rate)));
        WavFile::Write(dir.filePath("late.wav").toStdString(), clip);
    });
    rig.player->SetClickVolume(0);
    QVERIFY(rig.Prime(512));
    std::vector<float> stereo;
    if (seek) {
        rig.player->Play();
        QVERIFY(rig.out->Stream(*rig.clock, 0.5, 512, stereo));
        QCOMPARE(FirstSound(Left(stereo, 0)), stereo.size() / 2);
        stereo.clear();
        rig.player->Seek(2 * 1920);
    } else {
        rig.player->Seek(2 * 1920);
        rig.player->Play();
        QVERIFY(rig.out->Stream(*rig.clock, 0.5, 512, stereo));
        QVERIFY(FirstSound(Left(stereo, 0)) < stereo.size() / 2);
        rig.player->Pause(false);
        stereo.clear();
        QVERIFY(rig.out->Stream(*rig.clock, 0.3, 512, stereo));
        QCOMPARE(FirstSound(Left(stereo, 512)), stereo.size() / 2 - 512); // paused within a buffer
        stereo.clear();
        rig.player->Continue();
    }
    QVERIFY(rig.out->Stream(*rig.clock, 0.3, 512, stereo));
    const size_t heard = FirstSound(Left(stereo, 0));
    QVERIFY2(heard >= 2 * 512 && heard <= 3 * 512 + 480, qPrintable(QString::number(heard)));
}

// The reader stops in the middle of a seek: the render thread does not wait
// for it beyond what is queued. The path goes on with the click, the
// missing stems are silent and counted, and they sound again once read.
void PlayerLoad::slowReaderNeverHoldsTheRenderThread()
{
    SlowDisk disk;
    AudioRig rig({Song("1", 120.0, 16, "tone.wav")});
    rig.out->waitsForEngine = false; // a device keeps time
    rig.out->speedLimit = 1.0;
    QVERIFY(rig.Prime(512));
    std::vector<float> stereo;
    rig.player->SetClickVolume(0);
    rig.player->Play();
    QVERIFY(rig.out->Stream(*rig.clock, 1.0, 512, stereo));
    rig.player->SetClickVolume(100);
    const uint64_t underruns = Engine::StemUnderruns();
    disk.Set(false);
    rig.player->Seek(8 * 1920); // 16 s in: far past what is decoded
    stereo.clear();
    QVERIFY(rig.out->Stream(*rig.clock, 0.8, 512, stereo));
    disk.Set(true);
    const std::vector<float> stuck = Left(stereo, 0);
    // A beat of the new place, half a second after its first: the path
    // went on, and between the two the missing stems are silent.
    const std::vector<size_t> clicks = Onsets(stuck);
    const auto beat = std::find_if(clicks.begin(), clicks.end(), [](size_t at) { return at > rate * 45 / 100; });
    QVERIFY2(beat != clicks.end(), qPrintable(QString("%1 onsets").arg(clicks.size())));
    QVERIFY(Peak(std::vector<float>(stuck.begin() + *beat - rate * 4 / 10, stuck.begin() + *beat - rate / 20)) < 0.01f);
    QVERIFY(Engine::StemUnderruns() > underruns);
    rig.player->SetClickVolume(0);
    stereo.clear();
    QVERIFY(rig.out->Stream(*rig.clock, 1.0, 512, stereo));
    QVERIFY(Peak(Left(stereo, rate / 2)) > 0.4f);
}

// Changing between songs of 16 stems, one of them hours long, while another
// thread asks what the player does: no query waits on a song change.
void PlayerLoad::songChangeKeepsQueriesQuick()
{
    AudioRig rig(SixteenStemSongs({16, 4000}));
    rig.player->SetClickVolume(0);
    QVERIFY(rig.Prime(512));
    QueryPoller poller(*rig.player);
    for (int change = 0; change < 6; ++change) {
        rig.player->Play();
        std::vector<float> stereo;
        QVERIFY(rig.out->Stream(*rig.clock, 0.5, 512, stereo));
        poller.During([&] {
            rig.player->LoadSong(change % 2 ? "1" : "2");
            // Until the old song's stems are let go: the render thread takes
            // the new one, the engine collects what it gave back.
            rig.player->Play();
            QVERIFY(rig.out->Stream(*rig.clock, 0.1, 512, stereo));
        });
    }
    const int64_t longest = poller.Stop();
    qInfo("longest query wait over the song changes: %.2f ms", longest / 1e6);
    QVERIFY2(longest < longestWaitNs, qPrintable(QString("%1 ms").arg(longest / 1e6)));
}

// A new tempo scale rebuilds the timing of every song under the engine's
// lock, the hours-long ones too; what the player does, and where it is, is
// known meanwhile.
void PlayerLoad::stateQueriesNeverWaitOnTheLock()
{
    AudioRig rig({Song("1", 120.0, 16, "tone.wav"), Song("2", 120.0, 8000, "tone.wav"),
                  Song("3", 120.0, 8000, "tone.wav"), Song("4", 120.0, 8000, "tone.wav")});
    rig.player->SetClickVolume(0);
    QVERIFY(rig.Prime(512));
    rig.player->Play();
    std::vector<float> stereo;
    QVERIFY(rig.out->Stream(*rig.clock, 0.2, 512, stereo));
    QueryPoller poller(*rig.player);
    for (int change = 0; change < 4; ++change)
        poller.During([&] {
            rig.player->SetTempoScale(change % 2 ? 1.0 : 0.8);
            rig.player->UpdateOnce();
        });
    const int64_t longest = poller.Stop();
    qInfo("longest query wait over the tempo changes: %.2f ms", longest / 1e6);
    QVERIFY2(longest < longestWaitNs, qPrintable(QString("%1 ms").arg(longest / 1e6)));
}

// Stopped, with nothing sounding, the render thread sleeps: the device's
// callbacks wake it only once the silence it queued runs low. Play is heard
// after the short lead all the same, however deep the queue.
void PlayerLoad::restingPlayerSleeps()
{
    const NormalUser user; // the deep queue
    AudioRig rig({Song("1", 120.0, 16, "tone.wav")});
    QVERIFY(rig.Prime(512));
    std::vector<float> stereo;
    QVERIFY(rig.out->Stream(*rig.clock, 0.2, 512, stereo));

    uint64_t before = RenderThread::passes.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const uint64_t unpulled = RenderThread::passes.load() - before;
    QVERIFY2(unpulled < 5, qPrintable(QString("%1 passes in 300 ms without a callback").arg(unpulled)));

    before = RenderThread::passes.load();
    stereo.clear();
    const unsigned callbacks = rate / 512;
    QVERIFY(rig.out->Stream(*rig.clock, 1.0, 512, stereo));
    const uint64_t pulled = RenderThread::passes.load() - before;
    QVERIFY2(pulled < callbacks / 4, qPrintable(QString("%1 passes over %2 callbacks").arg(pulled).arg(callbacks)));
    QCOMPARE(Peak(stereo), 0.0f);

    rig.player->Play();
    stereo.clear();
    QVERIFY(rig.out->Stream(*rig.clock, 0.3, 512, stereo));
    const size_t heard = FirstSound(Left(stereo, 0));
    QVERIFY2(heard >= 2 * 512 && heard <= 3 * 512 + 480, qPrintable(QString::number(heard)));
}

// Stopped, the render thread is woken only to top up the silence it
// queued, as much at a time as the deepest queue leaves room for: less than
// 11 times a second of audio (once per 4096 frames was 11.7).
void PlayerLoad::restingPlayerWakesSeldom()
{
    const NormalUser user; // the deep queue, which leaves the least room
    AudioRig rig({Song("1", 120.0, 16, "tone.wav")});
    QVERIFY(rig.Prime(512));
    std::vector<float> stereo;
    QVERIFY(rig.out->Stream(*rig.clock, 0.5, 512, stereo));
    const uint64_t before = RenderThread::wakes.load();
    constexpr double seconds = 8.0;
    QVERIFY(rig.out->Stream(*rig.clock, seconds, 512, stereo));
    const uint64_t wakes = RenderThread::wakes.load() - before;
    qInfo("%llu wakes in %.0f s at rest", static_cast<unsigned long long>(wakes), seconds);
    QVERIFY2(wakes < seconds * 11, qPrintable(QString("%1 wakes").arg(wakes)));
    QCOMPARE(Peak(stereo), 0.0f);
}

void PlayerLoad::steadyPlayWakesTheRenderThreadPerCallback_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("semitones");
    QTest::newRow("1.0/0") << 1.0 << 0;
    QTest::newRow("0.8/+2") << 0.8 << 2;
}

// Playing on with nothing changed, the render thread is woken once for each
// callback: the engine's own wakes (the playhead, the meter) hand it nothing
// new, and so do not wake it.
void PlayerLoad::steadyPlayWakesTheRenderThreadPerCallback()
{
    QFETCH(double, scale);
    QFETCH(int, semitones);
    AudioRig rig({Song("1", 120.0, 16, "tone.wav")});
    QVERIFY(PlayTone(rig, scale, semitones));
    const EventLog log;
    const uint64_t before = RenderThread::wakes.load();
    std::vector<float> stereo;
    const double seconds = 2.0;
    QVERIFY(rig.out->Stream(*rig.clock, seconds, 512, stereo));
    const uint64_t wakes = RenderThread::wakes.load() - before;
    const auto callbacks = static_cast<uint64_t>(seconds * rate / 512);
    qInfo("%llu wakes over %llu callbacks", static_cast<unsigned long long>(wakes),
          static_cast<unsigned long long>(callbacks));
    // The engine went on as it does while playing.
    const int levels = log.Count(Engine::Level);
    QVERIFY2(levels >= 30, qPrintable(QString("%1 levels").arg(levels)));
    QVERIFY2(wakes <= callbacks + callbacks / 10,
             qPrintable(QString("%1 wakes over %2 callbacks").arg(wakes).arg(callbacks)));
    QVERIFY(LongestSilence(Left(stereo, 0)) < 16);
}

QTEST_GUILESS_MAIN(PlayerLoad)
#include "tst_player_load.moc"
