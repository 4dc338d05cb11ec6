// The test clock against a loop that waits on it as the engine thread does:
// whatever is due is handled at the first step that reaches it, however the
// clock gets there.
#include "kivo_player_core/clock.h"

#include <QtTest>

#include <algorithm>
#include <thread>
#include <vector>

using kivo::player::VirtualClock;

Q_DECLARE_METATYPE(std::vector<qint64>)

namespace {

// Handles each of its deadlines once, noting the clock's time when it does.
class DeadlineLoop
{
public:
    DeadlineLoop(VirtualClock& clock, std::vector<int64_t> due)
        : clock_(clock)
        , due_(std::move(due))
    {
        clock_.Attach(&cv_, &mutex_);
        thread_ = std::thread([this] { Run(); });
    }

    ~DeadlineLoop()
    {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            quit_ = true;
            cv_.notify_all();
        }
        thread_.join();
        clock_.Attach(nullptr, nullptr);
    }

    std::vector<int64_t> Handled()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return handled_;
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!quit_) {
            const int64_t now = clock_.NowNs();
            while (next_ < due_.size() && due_[next_] <= now) {
                handled_.push_back(now);
                ++next_;
            }
            const int64_t deadline = next_ < due_.size() ? due_[next_] : now + 1'000'000'000;
            clock_.WaitUntil(lock, cv_, deadline, [this] { return quit_; });
        }
    }

    VirtualClock& clock_;
    const std::vector<int64_t> due_;
    std::mutex mutex_;
    std::condition_variable cv_;
    size_t next_ = 0;
    bool quit_ = false;
    std::vector<int64_t> handled_;
    std::thread thread_;
};

} // namespace

class TestVirtualClock : public QObject
{
    Q_OBJECT

private slots:
    void deadlinesMetAtTheFirstStepPastThem_data()
    {
        QTest::addColumn<std::vector<qint64>>("fromStart"); // ns after the clock's start
        QTest::addColumn<qint64>("step");
        QTest::newRow("between steps, half-millisecond steps")
            << std::vector<qint64>{1'200'000, 1'300'000, 37'000'001, 80'499'999} << qint64(500'000);
        QTest::newRow("on a step, millisecond steps") << std::vector<qint64>{3'333'333, 50'333'333} << qint64(1'000'000);
        QTest::newRow("one long step") << std::vector<qint64>{2'000'000, 60'000'000} << qint64(100'000'000);
    }

    void deadlinesMetAtTheFirstStepPastThem()
    {
        QFETCH(std::vector<qint64>, fromStart);
        QFETCH(qint64, step);
        VirtualClock clock;
        const int64_t start = clock.NowNs();
        std::vector<int64_t> due;
        for (qint64 d : fromStart)
            due.push_back(start + d);
        DeadlineLoop loop(clock, due);

        // Two calls, the second from an odd time, so steps do not start on a round number.
        const int64_t first = 333'333, total = 100'000'000;
        QVERIFY(clock.Advance(first, step));
        QVERIFY(clock.Advance(total - first, step));
        QCOMPARE(clock.NowNs(), start + total);

        // The times the clock stood on.
        std::vector<int64_t> stood{start + first};
        while (stood.back() < start + total)
            stood.push_back(std::min<int64_t>(stood.back() + step, start + total));
        const std::vector<int64_t> handled = loop.Handled();
        QCOMPARE(handled.size(), due.size());
        for (size_t i = 0; i < due.size(); ++i)
            QCOMPARE(handled[i], *std::lower_bound(stood.begin(), stood.end(), due[i]));
    }
};

QTEST_GUILESS_MAIN(TestVirtualClock)
#include "tst_virtual_clock.moc"
