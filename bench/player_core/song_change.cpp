/*
 * Measures how long LoadSong takes during playback and how long it holds up queries from another
 * thread. A show of three generated songs is loaded in turn on the calling thread, while a poller
 * times three getters and keeps the longest call of each. The poller runs from before the first
 * change until after the last, so its maxima cover the changes as well as the play between them.
 */
#include "song_change.h"

#include "bench_common.h"
#include "listening_output.h"
#include "machine_load.h"

#include "kivo_player_core/pellora2_interface.h"
#include "kivo_player_core/show_file.h"

#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>

namespace bench {

using namespace kivo::player;
using kivo::Pellora2Interface;

namespace {

// The longest single call of each query, in ms.
struct QueryWaits
{
    double isPlaying = 0, tick = 0, songNumber = 0;
    long calls = 0;
};

template<typename F>
double TimedMs(F&& call)
{
    const auto t0 = Wall::now();
    call();
    return std::chrono::duration<double, std::milli>(Wall::now() - t0).count();
}

// Only this thread writes waits, without a lock, so the figures may be read only after it has been
// joined.
void Poll(const Pellora2Interface& player, const std::atomic<bool>& running, QueryWaits& waits)
{
    while (running) {
        waits.isPlaying = std::max(waits.isPlaying, TimedMs([&] { (void)player.GetIsPlaying(); }));
        waits.tick = std::max(waits.tick, TimedMs([&] { (void)player.GetTickIndex(); }));
        waits.songNumber = std::max(waits.songNumber, TimedMs([&] { (void)player.GetCurrentSongNumber(); }));
        ++waits.calls;
        // Keeps the poller from taking a core for itself and from pressing on the player without a
        // break.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

} // namespace

void BenchSongChanges(int changes, int stems, int load)
{
    QTemporaryDir dir;
    ShowData show;
    show.name = "Bench";
    for (int s = 1; s <= 3; ++s) {
        QDir(dir.path()).mkpath(QString::number(s));
        SongData song = LongSong(stems, dir.filePath(QString::number(s)).toStdString(), 30);
        song.number = std::to_string(s);
        song.name = "Song " + song.number;
        // Each song's audio lies in its own numbered folder, so the names are made relative to the
        // show's folder.
        for (auto& track : song.tracks)
            track.audioFile = song.number + "/" + track.audioFile;
        show.songs.push_back(song);
    }
    ShowFile::Write(dir.filePath("show.json").toStdString(), show);
    PlayerOptions options;
    options.audio = std::make_unique<ListeningOutput>();
    Pellora2Interface player(dir.path().toStdString(), dir.path().toStdString(), nullptr, std::move(options));
    // Started after the show is written and the player built, so the load does not slow the setup.
    MachineLoad busy(load);

    std::atomic<bool> running{true};
    QueryWaits waits;
    std::thread poller([&] { Poll(player, running, waits); });
    std::vector<double> loads;
    for (int i = 0; i < changes; ++i) {
        player.Play();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // Goes 1, 2, 3, 1 and so on, so from the second round each load asks for a different song
        // than the one before.
        const std::string next = std::to_string(i % 3 + 1);
        loads.push_back(TimedMs([&] { player.LoadSong(next); }));
    }
    running = false;
    poller.join();
    player.Stop();
    std::printf("song changes: %d while playing, %d stems a song, %d busy processes: LoadSong p50 %.1f ms, "
                "max %.1f ms\n",
                changes, stems, busy.Count(), Percentile(loads, 0.5), Percentile(loads, 1.0));
    std::printf("  longest query meanwhile over %ld polls: GetIsPlaying %.2f ms, GetTickIndex %.2f ms, "
                "GetCurrentSongNumber %.2f ms\n",
                waits.calls, waits.isPlaying, waits.tick, waits.songNumber);
}

} // namespace bench
