#include "stems/stem_streamer.h"

#include "devices/thread_priority.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <iostream>

namespace kivo::player {

namespace {
// Below the render thread's, above everything else of the process: on a
// loaded machine a reader at normal priority falls seconds behind, and the
// render thread then plays silence where the stems should be.
constexpr int readerPriority = 40;
} // namespace

StemStreamer::StemStreamer() = default;

StemStreamer::~StemStreamer()
{
    Stop();
}

void StemStreamer::Start()
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (thread_.joinable() || quit_)
        return;
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "kivo-reader");
        std::string refusal;
        if (RaiseThisThread(readerPriority, &refusal) != ThreadPriority::RealTime)
            std::cerr << "Audio: stem reader at normal priority: " << refusal << std::endl;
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
    signal_->Notify();
    if (thread_.joinable() && std::this_thread::get_id() != thread_.get_id())
        thread_.join();
}

void StemStreamer::SetSongs(std::vector<std::shared_ptr<SongStems>> songs)
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (quit_)
            return;
        for (auto& song : songs_)
            retired_.push_back(std::move(song));
        songs_ = std::move(songs);
    }
    signal_->Notify();
}

void StemStreamer::Retire(std::shared_ptr<const void> item)
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        retired_.push_back(std::move(item));
    }
    signal_->Notify();
}

// Idle rounds before the reader waits longer between its looks: a slot kept
// from it is let go within a moment, and a stopped player wants nothing new
// without saying so.
constexpr int busyRounds = 10;

void StemStreamer::Run()
{
    int idleRounds = 0;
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
        retired.clear();
        bool worked = false;
        bool toOpen = false;
        for (const auto& song : songs) {
            if (!song->Opened()) {
                toOpen = true;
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
        if (worked) {
            idleRounds = 0;
            continue;
        }
        const bool busy = toOpen || idleRounds < busyRounds;
        idleRounds = std::min(idleRounds + 1, busyRounds);
        signal_->Wait(busy ? 50 : 1000);
    }
}

} // namespace kivo::player
