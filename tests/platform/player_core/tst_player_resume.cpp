// The click against the clock's grid where the device or the render thread
// is held up, and where a device's buffers vary in size: after a hold-up
// every beat is there and on the grid, and a range boundary is no jump.
#include "audio_rig.h"

#include "kivo_player_core/engine.h"
#include "kivo_player_core/pellora2_interface.h"
#include "kivo_player_core/wav_file.h"

#include "render/render_thread.h"

#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

using namespace kivo::player;
using namespace audio_rig;

namespace {

constexpr uint32_t bar = 1920;
constexpr int64_t toleranceNs = 1'000'000;

// What the device played, each frame with the clock time it left at.
struct Take
{
    std::vector<float> left;
    std::vector<int64_t> leftNs;

    void Add(const std::vector<float>& block, unsigned count, int64_t firstNs)
    {
        for (unsigned i = 0; i < count; ++i) {
            left.push_back(block[2 * i]);
            leftNs.push_back(firstNs + static_cast<int64_t>(i) * 1'000'000'000LL / rate);
        }
    }
    std::vector<int64_t> OnsetNs() const
    {
        std::vector<int64_t> times;
        for (size_t i : Onsets(left))
            times.push_back(leftNs[i]);
        return times;
    }
};

// A device on time: each callback's frames leave as it is called, and the
// clock moves on by what it took.
bool PullOnTime(AudioRig& rig, double seconds, Take& take)
{
    std::vector<float> block(2 * 512);
    for (long b = 0; b < std::lround(seconds * rate / 512); ++b) {
        const int64_t now = rig.clock->NowNs();
        if (!rig.out->Pull(block.data(), 512))
            return false;
        take.Add(block, 512, now);
        if (!rig.clock->Advance(512 * 1'000'000'000LL / rate))
            return false;
    }
    return true;
}


// The distance of t from the nearest beat of a grid of this period from t0.
int64_t OffGrid(int64_t t, int64_t t0, double periodNs)
{
    const double k = std::round((t - t0) / periodNs);
    return std::llabs(t - t0 - std::llround(k * periodNs));
}

// Every onset from `from` on is on the grid, and every beat of the grid
// from `from` to `to` has its onset.
QString GridFault(const std::vector<int64_t>& onsets, int64_t t0, double periodNs, int64_t from, int64_t to)
{
    // What sounds in the first frames after the resume may be a beat begun
    // before it, faded in.
    const int64_t fadeNs = 2'000'000;
    for (int64_t t : onsets)
        if (t >= from + fadeNs && OffGrid(t, t0, periodNs) > toleranceNs)
            return QString("an onset %1 ms off the grid, %2 ms after the resume")
                .arg(OffGrid(t, t0, periodNs) / 1e6)
                .arg((t - from) / 1e6);
    const double first = std::ceil((from - t0) / periodNs);
    for (double k = first; t0 + k * periodNs < to; ++k) {
        const auto beat = static_cast<int64_t>(t0 + k * periodNs);
        const bool heard = std::any_of(onsets.begin(), onsets.end(),
                                       [&](int64_t t) { return std::llabs(t - beat) <= toleranceNs; });
        if (!heard)
            return QString("the beat %1 ms after the resume is lost").arg((beat - from) / 1e6);
    }
    return {};
}

} // namespace

class PlayerResume : public QObject
{
    Q_OBJECT

private slots:
    void holdUpResumesOnTheGrid_data();
    void holdUpResumesOnTheGrid();
    void holdUpIsToldOnceWithItsLength();
};

enum class HoldUp { DeviceCatchesUp, DevicePlaysOn, RenderThread };
Q_DECLARE_METATYPE(HoldUp)

void PlayerResume::holdUpResumesOnTheGrid_data()
{
    QTest::addColumn<HoldUp>("holdUp");
    QTest::addColumn<int>("heldMs");
    QTest::newRow("device held up 100 ms, catches up") << HoldUp::DeviceCatchesUp << 100;
    QTest::newRow("device held up 150 ms, catches up") << HoldUp::DeviceCatchesUp << 150;
    QTest::newRow("device held up 120 ms, plays on") << HoldUp::DevicePlaysOn << 120;
    QTest::newRow("device held up 200 ms, plays on") << HoldUp::DevicePlaysOn << 200;
    QTest::newRow("device held up 300 ms, plays on") << HoldUp::DevicePlaysOn << 300;
    QTest::newRow("device held up 500 ms, plays on") << HoldUp::DevicePlaysOn << 500;
    QTest::newRow("render thread held up 400 ms") << HoldUp::RenderThread << 400;
}

// The device's thread loses its core for a while, then takes the buffers it
// missed one after another (its converter kept time), or plays on from
// where it came back (it ran dry meanwhile); or the render thread loses its
// core while the device plays on. The click goes on where the clock says:
// each beat after the hold-up is heard on the grid of those before it, none
// lost. A device that plays on is told apart from one catching up by its
// next callbacks: the grid holds from the fourth buffer on.
void PlayerResume::holdUpResumesOnTheGrid()
{
    QFETCH(HoldUp, holdUp);
    QFETCH(int, heldMs);
    AudioRig rig({Song("1", 96.0, 32, "")});
    QVERIFY(rig.Prime(512));
    rig.player->Play();
    Take before;
    QVERIFY(PullOnTime(rig, 1.3, before));
    const std::vector<int64_t> ticks = before.OnsetNs();
    QVERIFY2(ticks.size() >= 2, qPrintable(QString("%1 onsets").arg(ticks.size())));
    const double period = 0.625e9; // 96 BPM: no hold-up here is a whole number of beats
    QVERIFY2(GridFault(ticks, ticks.front(), period, ticks.front(), before.leftNs.back()).isEmpty(),
             "the click is off the grid before the hold-up");

    QVERIFY(rig.out->WaitFilled());
    int64_t from = 0;
    Take after;
    if (holdUp == HoldUp::RenderThread) {
        rig.clock->HoldRenderThread(heldMs * 1'000'000LL);
        from = rig.clock->NowNs();
        rig.out->waitsForEngine = false; // the device plays on
        QVERIFY(PullOnTime(rig, (heldMs + 1000) / 1000.0, after));
    } else {
        // Whole buffers, so that the ones it missed are its hold-up.
        const long missed = std::lround(heldMs * 1e-3 * rate / 512);
        QVERIFY(rig.clock->Advance(missed * 512 * 1'000'000'000LL / rate));
        // The render thread's passes meanwhile, as a device held up finds them.
        const uint64_t passes = RenderThread::passes.load();
        for (int i = 0; i < 200 && RenderThread::passes.load() < passes + 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (holdUp == HoldUp::DeviceCatchesUp) {
            rig.out->waitsForEngine = false;
            std::vector<float> block(2 * 512);
            for (long b = 0; b < missed; ++b)
                QVERIFY(rig.out->Pull(block.data(), 512));
            rig.out->waitsForEngine = true;
            from = rig.clock->NowNs();
        } else {
            from = rig.clock->NowNs() + 3 * 512 * 1'000'000'000LL / rate;
        }
        QVERIFY(PullOnTime(rig, 1.5, after));
    }
    const QString fault = GridFault(after.OnsetNs(), ticks.front(), period, from, after.leftNs.back() - 100'000'000);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// The device's thread held up twice, as a sound server's starving client
// thread is: the log says so once, with how long.
void PlayerResume::holdUpIsToldOnceWithItsLength()
{
    std::ostringstream said;
    std::streambuf* const was = std::cerr.rdbuf(said.rdbuf());
    const auto restore = qScopeGuard([was] { std::cerr.rdbuf(was); });
    {
        AudioRig rig({Song("1", 96.0, 32, "")});
        QVERIFY(rig.Prime(512));
        rig.player->Play();
        Take take;
        QVERIFY(PullOnTime(rig, 0.5, take));
        for (int held = 0; held < 2; ++held) {
            QVERIFY(rig.out->WaitFilled());
            QVERIFY(rig.clock->AdvanceMs(300));
            QVERIFY(PullOnTime(rig, 0.5, take));
        }
    } // the render thread has ended
    const std::string log = said.str();
    const auto lines = std::count(log.begin(), log.end(), '\n');
    const std::string told = "the output's thread was held up ";
    const size_t at = log.find(told);
    QVERIFY2(at != std::string::npos, log.c_str());
    QCOMPARE(log.find(told, at + told.size()), std::string::npos);
    const int ms = std::atoi(log.c_str() + at + told.size());
    QVERIFY2(ms >= 300 && ms <= 320, log.c_str());
    QVERIFY2(lines == 2, log.c_str()); // with the render thread's own at its start
}

QTEST_GUILESS_MAIN(PlayerResume)
#include "tst_player_resume.moc"
