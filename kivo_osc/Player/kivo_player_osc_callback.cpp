#include "kivo_player_osc_callback.h"

#include "osc_listening_ports.h"
#include "osc_udp_client.h"

#include "kivo_player_core/interface.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <exception>
#include <iostream>

namespace kivo {

namespace {

// Registered once, so the cue can travel by a queued connection.
const int kOscMetaType = qRegisterMetaType<CL::Osc>("CL::Osc");

} // namespace

KivoPlayerOscCallback::KivoPlayerOscCallback(int port)
    : queue_(std::make_unique<Queue>())
    , pool_(std::make_unique<QThreadPool>())
    , localHost_(QHostAddress::LocalHost)
    , defaultPort_(static_cast<std::uint16_t>(port))
{
    (void)kOscMetaType;
    pool_->setThreadPriority(QThread::TimeCriticalPriority);
    pool_->setMaxThreadCount(kMaxThreads);
    StartThreads();
}

KivoPlayerOscCallback::~KivoPlayerOscCallback()
{
    {
        std::lock_guard<std::mutex> guard(queue_->mutex);
        queue_->cancelled = true;
        queue_->sends.clear();
    }
    // Cues not yet taken go unsent; the threads waiting out a delay wake and
    // drop their cue; only a send under way is waited for.
    queue_->added.notify_all();
    for (Wake& wake : queue_->wakes) {
        {
            std::lock_guard<std::mutex> guard(wake.mutex);
            wake.cancelled = true;
        }
        wake.cancel.notify_all();
    }
    pool_->waitForDone();
}

void KivoPlayerOscCallback::StartThreads()
{
    // Starting a thread takes long next to the time between cues (tens of ms
    // each on a loaded machine): the threads start here, once, and take every
    // cue from the queue, handed over under our own mutex.
    for (Wake& wake : queue_->wakes)
        (void)QtConcurrent::run(pool_.get(), [this, &wake] { SendQueued(wake); });
}

void KivoPlayerOscCallback::SendQueued(Wake& wake)
{
    Queue& queue = *queue_;
    // Made once: a socket made per cue took tens of milliseconds under load,
    // a different time on each thread.
    kivo::osc::OscUdpClient client;
    while (true) {
        std::unique_lock<std::mutex> lock(queue.mutex);
        ++queue.idle;
        queue.added.wait(lock, [&] { return queue.cancelled || !queue.sends.empty(); });
        --queue.idle;
        if (queue.cancelled)
            return;
        const Send send = std::move(queue.sends.front());
        queue.sends.pop_front();
        lock.unlock();
        // A cue's delay runs from when a thread is free for it.
        const auto due = send.due.value_or(std::chrono::steady_clock::now() + std::chrono::milliseconds(send.delay));
        std::unique_lock<std::mutex> delay(wake.mutex);
        if (wake.cancel.wait_until(delay, due, [&] { return wake.cancelled; }))
            return;
        delay.unlock();
        if (client.Send(send.message, send.address, send.port))
            emit OutgoingNotification();
    }
}

void KivoPlayerOscCallback::EnqueueEvent(const CL::Osc& cue, unsigned int delay)
{
    emit enqueueOscCommand(cue, delay);
}

void KivoPlayerOscCallback::SetDefaultPort(std::uint16_t port)
{
    defaultPort_ = port;
}

void KivoPlayerOscCallback::SetPlayer(std::shared_ptr<Interface> player)
{
    player_ = std::move(player);
}

void KivoPlayerOscCallback::ClearPlayer()
{
    player_.reset();
}

void KivoPlayerOscCallback::ExecuteEvent(const CL::Osc& cue, unsigned int delay)
{
    QHostAddress address = localHost_;
    std::uint16_t port = defaultPort_;
    if (player_) {
        try {
            const CL::NetworkPath network = player_->GetNetwork(cue.osc_properties().NetworkId());
            // Cues always go out over UDP, whatever the destination's transport.
            address = QHostAddress(QString::fromStdString(network.IpAddress()));
            port = network.Port();
        } catch (const std::exception& failure) {
            address = localHost_;
            port = defaultPort_;
            std::cerr << "Unable to fully configure OSC Send command: " << failure.what()
                      << ". Using default values of localhost:" << defaultPort_ << "\n";
        }
        if (!player_->GetIsPlaying())
            return;
    }
    if (IsOwnServer(address, port))
        return;
    Schedule(QString::fromStdString(cue.osc_properties().Message()), address, port, delay);
}

bool KivoPlayerOscCallback::IsOwnServer(const QHostAddress& address, std::uint16_t port)
{
    if (!kivo::osc::OscListeningPorts::OfThisProcess().Reaches(address, port))
        return false;
    if (!toldOwnServer_.exchange(true))
        std::cerr << "OSC cue to " << address.toString().toStdString() << ":" << port
                  << " not sent: it would reach this application's own OSC server. Such cues are dropped from"
                     " now on without a further word.\n";
    return true;
}

void KivoPlayerOscCallback::Schedule(const QString& message, const QHostAddress& address, std::uint16_t port,
                                     unsigned int delay)
{
    {
        std::lock_guard<std::mutex> guard(queue_->mutex);
        Send send{message, address, port, delay, std::nullopt};
        // The cues ahead of it each take one of the waiting threads.
        if (queue_->sends.size() < queue_->idle)
            send.due = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay);
        queue_->sends.push_back(std::move(send));
    }
    queue_->added.notify_one();
}

} // namespace kivo
