// Timestamped messages go from a sender thread to an OscServer on
// 127.0.0.1; the handler takes the time again. Prints p50, p99 and max at a
// steady 1 kHz and for a burst of 1000 written back to back.
#include "osc_message_writer.h"
#include "osc_server.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

// Steady-clock time in nanoseconds. The sender and the handler both run in this process, so their
// readings can be subtracted.
std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Takes the time a message left from its two int32 arguments.
class TimingProcs : public kivo::osc::OscProcInterface
{
public:
    // The vector is only borrowed, so it has to outlive the server that owns this handler.
    TimingProcs(std::vector<double>* latenciesUs, int expected) : latencies_(latenciesUs), expected_(expected) {}

    void MessageReceived(const kivo::osc::OscMessage& message) override
    {
        // Read before anything else, so that checking and unpacking the arguments is not counted
        // as latency.
        const std::int64_t now = NowNs();
        if (message.params.size() != 2)
            return;
        // Each half goes through uint32 before it is widened. A low half of 0x80000000 arrives as
        // a negative int32, and widening that directly would fill the upper 32 bits with ones and
        // spoil the high half.
        const auto high = static_cast<std::uint32_t>(message.params[0]->ToInt32());
        const auto low = static_cast<std::uint32_t>(message.params[1]->ToInt32());
        const auto sent = static_cast<std::int64_t>((std::uint64_t(high) << 32) | low);
        latencies_->push_back((now - sent) / 1000.0);
        if (static_cast<int>(latencies_->size()) == expected_)
            QCoreApplication::quit();
    }

private:
    std::vector<double>* latencies_;
    int expected_;
};

// Returns how many datagrams the socket took.
int Send(int count, std::chrono::microseconds interval, quint16 port)
{
    int taken = 0;
    QUdpSocket socket;
    QByteArray datagram = kivo::osc::EncodeOscMessage(QStringLiteral("/kivo/bench 0 0"));
    // The two int32 arguments are the last eight bytes of the datagram, each four bytes big-endian
    // as OSC has them. Patching them in place keeps the encoding out of the timed path.
    char* stamp = datagram.data() + datagram.size() - 8;
    Clock::time_point next = Clock::now();
    for (int i = 0; i < count; ++i) {
        if (interval.count() > 0) {
            // Each send time is counted from the one before it, not from the moment of waking, so
            // a late wake-up does not push back the sends after it.
            next += interval;
            std::this_thread::sleep_until(next);
        }
        const auto now = static_cast<std::uint64_t>(NowNs());
        qToBigEndian(static_cast<quint32>(now >> 32), stamp);
        qToBigEndian(static_cast<quint32>(now), stamp + 4);
        if (socket.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), port) == datagram.size())
            ++taken;
    }
    return taken;
}

double Percentile(const std::vector<double>& sorted, double fraction)
{
    // Nearest rank: with 1000 values and 0.50 the rank is 500, index 499. The list must be sorted
    // and not empty.
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * sorted.size()));
    return sorted[std::min(sorted.size(), std::max<std::size_t>(rank, 1)) - 1];
}

void Run(const char* name, int count, std::chrono::microseconds interval)
{
    std::vector<double> latencies;
    latencies.reserve(count);
    // Port 0 leaves the choice to the system, so the port is read back for the sender.
    kivo::osc::OscServer server(0, std::make_unique<TimingProcs>(&latencies, count));
    const quint16 port = server.port();
    // a lost datagram would keep the loop running: give up after a while
    const auto patience = std::chrono::duration_cast<std::chrono::milliseconds>(count * interval) + std::chrono::seconds(2);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, qApp, &QCoreApplication::quit);
    giveUp.start(patience);
    int sent = 0;
    std::thread sender([&sent, count, interval, port] { sent = Send(count, interval, port); });
    QCoreApplication::exec();
    // The thread writes to the local sent, which may be read only after the join.
    sender.join();

    std::sort(latencies.begin(), latencies.end());
    if (latencies.empty()) {
        std::printf("%-16s sent %5d of %5d, nothing received\n", name, sent, count);
        return;
    }
    std::printf("%-16s sent %5d of %5d, received %5zu   p50 %8.1f us   p99 %8.1f us   max %8.1f us\n", name, sent,
                count, latencies.size(), Percentile(latencies, 0.50), Percentile(latencies, 0.99), latencies.back());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int steady = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
    Run("steady 1 kHz", steady, std::chrono::microseconds(1000));
    Run("burst of 1000", 1000, std::chrono::microseconds(0));
    return 0;
}
