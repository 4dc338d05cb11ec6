/*
 * Runs one background thread that opens songs and decodes their chunks, and that also frees
 * objects other threads hand over. Callers change the song list and the retired list under the
 * mutex, then notify the signal. The thread copies that state out and works without the lock.
 */
#include "stem_streamer.h"

#include <pthread.h>

#include <chrono>

namespace kivo::player {

StemStreamer::StemStreamer() = default;

StemStreamer::~StemStreamer()
{
    Stop();
}

// Does nothing when the thread already exists, and nothing after Stop, because quit_ is not reset.
void StemStreamer::Start()
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (thread_.joinable() || quit_)
        return;
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "kivo-reader");
        Run();
    });
}

void StemStreamer::Stop()
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        quit_ = true;
        songs_.clear();
    }
    // Notified after quit_ is set and the mutex released, so the woken thread can see the flag at
    // once.
    signal_->Notify();
    // A thread cannot join itself, so the join is left out when the reader thread is the caller.
    if (thread_.joinable() && std::this_thread::get_id() != thread_.get_id())
        thread_.join();
}

void StemStreamer::SetSongs(std::vector<std::shared_ptr<SongStems>> songs)
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (quit_)
            return;
        // The old songs go to the retired list, so the caller does not pay for freeing their slots
        // and files.
        for (auto& song : songs_)
            retired_.push_back(std::move(song));
        songs_ = std::move(songs);
    }
    signal_->Notify();
}

// shared_ptr<const void> takes an object of any type and still runs its own deleter.
void StemStreamer::Retire(std::shared_ptr<const void> item)
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        retired_.push_back(std::move(item));
    }
    signal_->Notify();
}

void StemStreamer::Run()
{
    for (;;) {
        std::vector<std::shared_ptr<SongStems>> songs;
        std::vector<std::shared_ptr<const void>> retired;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (quit_)
                return;
            songs = songs_;
            retired.swap(retired_);
        }
        // Destructors may be slow, so they run here, outside the mutex.
        retired.clear();
        bool worked = false;
        for (const auto& song : songs) {
            if (!song->Opened()) {
                // A song not ready yet is passed over, so that it does not hold up the ones after
                // it.
                if (!song->ReadyToOpen())
                    continue;
                song->Open();
                worked = true;
                break;
            }
            // One chunk at a time, then the most urgent song again.
            if (song->ReadNext()) {
                worked = true;
                break;
            }
        }
        songs.clear(); // a song let go meanwhile is freed here, not held
        if (worked)
            continue;
        std::unique_lock<std::mutex> lock(signal_->mutex);
        signal_->cv.wait_for(lock, std::chrono::milliseconds(50), [this] { return signal_->pending; });
        signal_->pending = false;
    }
}

} // namespace kivo::player
