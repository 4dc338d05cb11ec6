#pragma once

#include "stems/song_stems.h"

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kivo::player {

// The reader thread: opens the stems of the songs it is given and keeps
// decoding the chunks their renderers want next. It never holds the
// engine's lock; a song it is no longer given is let go.
class StemStreamer
{
public:
    StemStreamer();
    ~StemStreamer();
    StemStreamer(const StemStreamer&) = delete;
    StemStreamer& operator=(const StemStreamer&) = delete;

    void Start();
    void Stop();
    // The songs to stream, the most urgent first.
    void SetSongs(std::vector<std::shared_ptr<SongStems>> songs);
    // Lets go of something that may hold the last reference to a song's
    // decoded stems: freed on the reader thread, never under a caller's lock.
    void Retire(std::shared_ptr<const void> item);
    const std::shared_ptr<ReaderSignal>& Signal() const { return signal_; }

private:
    void Run();

    std::shared_ptr<ReaderSignal> signal_ = std::make_shared<ReaderSignal>();
    std::mutex mutex_;
    std::vector<std::shared_ptr<SongStems>> songs_;
    std::vector<std::shared_ptr<const void>> retired_;
    bool quit_ = false;
    std::thread thread_;
};

} // namespace kivo::player
