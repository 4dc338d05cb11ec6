#pragma once

// The click counts the player can offer for a range, over every meter a show
// file may hold (numerators 1 to 32), and a show with a 5/4 passage.
#include "kivo_player_core/show_data.h"
#include "kivo_player_core/show_file.h"
#include "kivo_player_core/song_timing.h"

#include <QDir>

#include <set>

namespace fixture {

inline std::set<int> OfferedClickCounts()
{
    std::set<int> counts;
    for (std::uint32_t numerator = 1; numerator <= 32; ++numerator)
        for (std::uint32_t denominator : {2u, 4u, 8u, 16u}) {
            kivo::player::SongData song;
            song.length = 8 * 1920 * 8;
            song.audioEndTick = song.length;
            song.tempoMap = {{0, 120.0}};
            song.meterMap = {{0, numerator, denominator}};
            const kivo::player::SongTiming timing(song, 1.0, {}, {});
            for (int count : timing.ClickValues(0, 1920 * 8))
                counts.insert(count);
        }
    return counts;
}

inline void WriteShowOf(const QString& folder, const kivo::player::SongData& song, const char* name)
{
    kivo::player::ShowData show;
    show.name = name;
    show.songs = {song};
    QDir().mkpath(folder);
    kivo::player::ShowFile::Write(
        QDir(folder).filePath(QLatin1String(kivo::player::ShowFile::fileName)).toStdString(), show);
}

// Song 1 of a show written into `folder`: four bars of 4/4, then four of 5/4
// (bars 5 to 8).
inline void WriteFiveFourShow(const QString& folder)
{
    kivo::player::SongData song;
    song.number = "1";
    song.name = "Five";
    song.length = 4 * 1920 + 4 * 2400;
    song.audioEndTick = song.length;
    song.tempoMap = {{0, 120.0}};
    song.meterMap = {{0, 4, 4}, {4 * 1920, 5, 4}};
    WriteShowOf(folder, song, "Five Four");
}

// Song 1 of a show written into `folder`: eight bars of one meter.
inline void WriteOneMeterShow(const QString& folder, std::uint32_t numerator, std::uint32_t denominator)
{
    kivo::player::SongData song;
    song.number = "1";
    song.name = "One Meter";
    song.length = 8 * numerator * (1920 / denominator);
    song.audioEndTick = song.length;
    song.tempoMap = {{0, 120.0}};
    song.meterMap = {{0, numerator, denominator}};
    WriteShowOf(folder, song, "One Meter");
}

} // namespace fixture
