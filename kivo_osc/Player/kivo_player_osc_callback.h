#pragma once

#include "kivo_core/event_kinds.h"
#include "kivo_player_core/player_osc_callback.h"

#include <QHostAddress>
#include <QObject>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

class Interface;
class QThreadPool;

namespace kivo {

// The player core's OSC cue callback: hands the cues the player reaches on
// to the GUI thread (enqueueOscCommand) and sends a cue, after its delay, on
// a pool of its own high-priority threads, each with a client of its own.
// The threads start with it and take the cues from a queue of its own, so a
// cue waits for no thread to start. Deleting it drops the cues still waiting
// for their delay and waits only for the sends under way.
class KivoPlayerOscCallback : public QObject, public kivo::PlayerOscCallback
{
    Q_OBJECT

public:
    static constexpr int kMaxThreads = 8;

    explicit KivoPlayerOscCallback(int port);
    ~KivoPlayerOscCallback() override;

    // Resolves the cue's destination (127.0.0.1 and the default port when
    // the show has none for it) and, while the player plays, schedules its
    // send. Without a player the cue goes to the default destination. A cue
    // whose destination is one of our own OSC servers is dropped, said once.
    void ExecuteEvent(const CL::Osc& cue, unsigned int delay) override;
    // Any thread; only emits enqueueOscCommand.
    void EnqueueEvent(const CL::Osc& cue, unsigned int delay) override;
    void SetDefaultPort(std::uint16_t port) override;

    virtual void SetPlayer(std::shared_ptr<Interface> player);
    virtual void ClearPlayer();

    std::uint16_t GetDefaultPort() const { return defaultPort_; }
    const QThreadPool& GetThreadPool() const { return *pool_; }

signals:
    void enqueueOscCommand(CL::Osc osc, uint32_t delay);
    void OutgoingNotification();

private:
    struct Send
    {
        QString message;
        QHostAddress address;
        std::uint16_t port;
        unsigned int delay;
        // Set when a thread was free for the cue as it came: its delay runs
        // from then, however late that thread gets to run on a busy machine.
        std::optional<std::chrono::steady_clock::time_point> due;
    };
    // What wakes one thread from a cue's delay. One each: eight delays that
    // end together would otherwise wait for one lock in turn.
    struct Wake
    {
        std::mutex mutex;
        std::condition_variable cancel;
        bool cancelled = false;
    };
    // The cues not yet taken, shared with the threads.
    struct Queue
    {
        std::mutex mutex;
        std::condition_variable added;
        std::deque<Send> sends;
        // Threads waiting for a cue; each takes the next one.
        std::size_t idle = 0;
        bool cancelled = false;
        std::array<Wake, kMaxThreads> wakes;
    };

    void StartThreads();
    // One pool thread's work: each cue it takes, after its delay, until cancelled.
    void SendQueued(Wake& wake);
    void Schedule(const QString& message, const QHostAddress& address, std::uint16_t port, unsigned int delay);
    bool IsOwnServer(const QHostAddress& address, std::uint16_t port);

    std::shared_ptr<Interface> player_;
    std::unique_ptr<Queue> queue_;
    std::unique_ptr<QThreadPool> pool_;
    QHostAddress localHost_;
    std::uint16_t defaultPort_;
    std::atomic<bool> toldOwnServer_{false};
};

} // namespace kivo
