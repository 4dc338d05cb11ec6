/*
 * Builds a fixed show in memory and writes it out as a complete show folder. Show() is the single
 * source of the songs: Write() passes its result to the show file, the stems and the papers, while
 * the change log calls it again and gets the same data, since it is made of constants. Install()
 * writes the folder first and registers it after, so a failed write leaves the table of shows
 * untouched.
 */
#include "varied_show_writer.h"

#include "show_papers.h"
#include "show_registration.h"
#include "synth_stems.h"

#include "kivo_player_core/show_file.h"

#include "kivo_core/change_log_file.h"
#include "kivo_core/current_show.h"
#include "kivo_core/event_kinds.h"

#include <QDir>

#include <filesystem>
#include <stdexcept>

namespace kivo::demo {

using namespace kivo::player;

namespace {

// Lengths in ticks, 480 to the quarter note.
constexpr uint32_t eighth = 240;
constexpr uint32_t quarter = 480;
// The lowest rate a stem may have: the ten-minute song stays small.
constexpr unsigned stemRate = 8000;

// Makes a song of whole bars in one meter, with a single band track. The length is bars times
// beats times ticks per beat: ten bars of 6/8 give 10 * 6 * 240 = 14400. The denominator must
// divide 1920, or the integer division shortens the beat.
SongData Song(const std::string& number, const std::string& name, double bpm, MeterPoint meter, uint32_t bars)
{
    SongData s;
    s.number = number;
    s.name = name;
    s.tempoMap = {{0, bpm}};
    s.meterMap = {meter};
    s.keyMap = {{0, 0, 0}};
    s.length = bars * meter.numerator * (4 * quarter / meter.denominator);
    s.tracks = {{1, "Band", false, 0, 100, 64, "stems/" + number + "/band.wav"}};
    return s;
}

void AddMelody(SongData& song)
{
    song.tracks.push_back({2, "Melody", true, 73, 96, 78, "stems/" + song.number + "/melody.wav"});
}

} // namespace

ShowData VariedShowWriter::Show()
{
    ShowData show;
    show.name = showName;

    // 6/8, counted in eighths, after a pick-up of two of them.
    SongData sixEightSong = Song(sixEight, "Sea Shanty in Six", 120.0, {0, 6, 8}, 10);
    // The pick-up comes before the ten full bars, so it is added to the length as well: 14400 +
    // 480 = 14880 ticks.
    sixEightSong.startTick = 2 * eighth;
    sixEightSong.length += sixEightSong.startTick;
    sixEightSong.keyMap = {{0, 1, 0}};
    AddMelody(sixEightSong);

    SongData fiveFourSong = Song(fiveFour, "Take Five Minutes", 150.0, {0, 5, 4}, 8);
    fiveFourSong.keyMap = {{0, -2, 0}};
    AddMelody(fiveFourSong);

    SongData sevenEightSong = Song(sevenEight, "Seven Steps Down", 132.0, {0, 7, 8}, 8);
    sevenEightSong.keyMap = {{0, 4, 1}};
    sevenEightSong.attacca = 1;
    AddMelody(sevenEightSong);

    // Slower from bar 5, three flats from bar 7.
    SongData changesSong = Song(changes, "Change of Heart", 120.0, {0, 4, 4}, 10);
    // Bar n of 4/4 starts at (n - 1) * 1920 ticks, so bar 5 is tick 7680 and bar 7 tick 11520.
    changesSong.tempoMap = {{0, 120.0}, {4 * 4 * quarter, 90.0}};
    changesSong.keyMap = {{0, 0, 0}, {6 * 4 * quarter, -3, 0}};
    AddMelody(changesSong);

    SongData longTitleSong = Song(longTitle,
                                  "The Day the Understudy Went On and Nobody Noticed Until the Second "
                                  "Act Finale (Reprise)",
                                  120.0, {0, 4, 4}, 4);
    SongData nonLatinSong = Song(nonLatin, "Песня ветра · 風の歌 · Τραγούδι του ανέμου", 108.0, {0, 3, 4}, 4);
    // Ten minutes at 120 in 4/4.
    SongData tenMinutesSong = Song(tenMinutes, "The Whole Second Act", 120.0, {0, 4, 4}, 300);
    // Pages start at bars 1, 101 and 201. The page numbers are left at 0 here and filled in below.
    tenMinutesSong.pages = {{0, 0}, {0, 100 * 4 * quarter}, {0, 200 * 4 * quarter}};

    show.songs = {sixEightSong, fiveFourSong, sevenEightSong, changesSong, longTitleSong, nonLatinSong,
                  tenMinutesSong};
    // This must run before the fillers are added, or each of them would get a page too.
    for (SongData& s : show.songs)
        if (s.pages.empty())
            s.pages = {{0, 0}};
    // Two-bar fillers up to the fortieth song; only the last has a score
    // page, which keeps the score quick to render.
    for (int number = static_cast<int>(show.songs.size()) + 1; number <= songCount; ++number)
        show.songs.push_back(Song(std::to_string(number), "Scene " + std::to_string(number), 120.0, {0, 4, 4}, 2));
    show.songs.back().pages = {{0, 0}};

    // Pages are numbered through the whole show: songs 1 to 6 have pages 1 to 6, song 7 has 7 to 9
    // and song 40 has page 10.
    uint32_t page = 1;
    for (SongData& s : show.songs) {
        // Set once the lengths are final, because the pick-up changes one after Song() returns.
        // WriteSynthStems sizes its buffers from this tick.
        s.audioEndTick = s.length;
        for (PageStart& p : s.pages)
            p.page = page++;
    }
    show.outputPaths = {{"main", "Main", "", ""}};
    return show;
}

void VariedShowWriter::WriteChangeLog(const std::string& folder)
{
    CL::ChangeLogData data;
    data.version = cmn::KIVOVersion(1, 0);
    data.modificationTime = 1'700'000'000;
    // The same id and name as the output path in Show().
    data.outputPaths = {CL::OutputPath("main", "Main")};
    // Every song gets a log, even if it stays empty. The loop may read from the temporary show
    // because binding its songs member keeps the whole object alive; a reference returned by a
    // function would not.
    for (const SongData& song : Show().songs)
        data.songs[song.number] = CL::SongLog(song.number);

    data.songs[sixEight].Add(CL::Marker(0, "Pick-up", 1));
    // Bars 3 and 4 of 5/4 vamped, bars 7 and 8 clicked in eighths.
    data.songs[fiveFour].Add(CL::Vamp(2 * 5 * quarter, 4 * 5 * quarter, 1, 2));
    data.songs[fiveFour].Add(CL::Click(6 * 5 * quarter, 8 * 5 * quarter, 2, 10));
    // The attacca stands both here and in the song data of Show(), so change the two together.
    data.songs[sevenEight].SetAttacca(1);
    data.songs[nonLatin].Add(CL::Marker(0, "Начало", 1));
    // Bar 151 of 300, five minutes in.
    data.songs[tenMinutes].Add(CL::Marker(150 * 4 * quarter, "Half way", 1));

    CL::ChangeLogFile::Write(std::filesystem::u8path(folder) / changeLogName, data);
}

void VariedShowWriter::Write(const std::string& folder)
{
    const QDir dir(QString::fromStdString(folder));
    // Comes first, since the writers below put files straight into this folder.
    if (!dir.mkpath(QStringLiteral(".")))
        throw std::runtime_error("Cannot make the show folder " + folder);
    const ShowData show = Show();
    ShowFile::Write(dir.filePath(QLatin1String(ShowFile::fileName)).toStdString(), show);
    WriteSynthStems(folder, show, stemRate);
    WriteChangeLog(folder);
    WriteShowPapers(folder, show, scoreName);
}

std::string VariedShowWriter::Install(const std::string& userDataFolder, const std::string& credential)
{
    // The same relative folderName goes into the table in Register(), which joins it to the user
    // data folder again, so both steps mean one place.
    Write((std::filesystem::u8path(userDataFolder) / folderName).u8string());
    return Register(userDataFolder, credential);
}

// Only enters the show in the table and writes none of its files; they are expected under
// folderName.
std::string VariedShowWriter::Register(const std::string& userDataFolder, const std::string& credential)
{
    kivo::ShowInfo info;
    info.id = "varied";
    info.showName = showName;
    info.customerName = customerName;
    info.folder = folderName;
    info.credential = credential;
    return RegisterCurrentShow(userDataFolder, info);
}

} // namespace kivo::demo
