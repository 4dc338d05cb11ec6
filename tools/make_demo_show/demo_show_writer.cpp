/*
 * Builds a small three-song show in code and writes everything derived from it. Show() is the
 * source for the show file, the stems and the papers, while the change log is written by hand and
 * must agree with it in song numbers, ticks, effect names and output ids. Install() writes first
 * and registers afterwards, so a failed write throws before the show table is changed.
 */
#include "demo_show_writer.h"

#include "effect_sounds.h"
#include "show_papers.h"
#include "show_registration.h"
#include "synth_stems.h"

#include "kivo_player_core/show_file.h"
#include "kivo_player_core/wav_file.h"

#include "kivo_core/change_log_file.h"
#include "kivo_core/current_show.h"
#include "kivo_core/event_kinds.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <stdexcept>

namespace kivo::demo {

using namespace kivo::player;

namespace {

// A quarter note is 480 ticks, so a 4/4 bar has 4 * 480 = 1920. The 1440 used below is a bar of
// 3/4 or 6/8.
constexpr uint32_t bar44 = 1920;
constexpr unsigned stemRate = 16000;

// Fills what the songs have in common; the caller still has to set the maps, the pages and the
// length. The stem paths contain the song number, so numbers must be unique within the show.
SongData Song(const std::string& number, const std::string& name, uint32_t pickup, uint8_t attacca)
{
    SongData s;
    s.number = number;
    s.name = name;
    s.startTick = pickup;
    s.audioStartTick = 0;
    s.attacca = attacca;
    s.tracks = {{1, "Piano", false, 0, 100, 50, "stems/" + number + "/piano.wav"},
                {2, "Melody", true, 73, 96, 78, "stems/" + number + "/melody.wav"}};
    return s;
}

// Pairs an effect's entry in the show with the function that synthesizes it. Holding a function
// pointer lets Show() list the effects without computing any sound.
struct DemoEffect
{
    SoundEffectData data;
    AudioClip (*sound)();
};

// Named as the change log's effect events name them; under the music.
std::vector<DemoEffect> Effects()
{
    return {{{"Thunder", "effects/thunder.wav", 0.5, 0.0, 0.0, 0.3, false, "main"}, effect_sounds::Thunder},
            {{"Rain", "effects/rain.wav", 0.3, 0.0, 0.5, 0.5, true, "main"}, effect_sounds::Rain}};
}

} // namespace

ShowData DemoShowWriter::Show()
{
    ShowData show;
    show.name = showName;

    // Overture: tempo change and key change at bar 9, 3/4 from bar 13.
    SongData one = Song("1", "Overture", 0, 0);
    one.tempoMap = {{0, 132.0}, {8 * bar44, 100.0}};
    one.meterMap = {{0, 4, 4}, {12 * bar44, 3, 4}};
    one.keyMap = {{0, 0, 0}, {8 * bar44, 1, 0}};
    // 12 * 1920 + 4 * 1440 = 28800 ticks: twelve bars of 4/4 and four of 3/4. It has to follow the
    // meter map.
    one.length = 12 * bar44 + 4 * 1440;
    one.pages = {{1, 0}, {2, 8 * bar44}};

    // Opening Number: a one-beat pick-up, runs on into the finale.
    SongData two = Song("2", "Opening Number", 480, 1);
    two.tempoMap = {{0, 120.0}};
    two.meterMap = {{0, 4, 4}};
    // Ticks count from the pick-up, so full bars start at 480. The change falls after six of them,
    // at 480 + 6 * 1920 = 12000, where the second page also starts.
    two.keyMap = {{0, -3, 0}, {480 + 6 * bar44, -4, 0}};
    two.length = 480 + 12 * bar44;
    two.pages = {{3, 0}, {4, 480 + 6 * bar44}};

    // Finale: 6/8, minor, slower at the end.
    SongData three = Song("3", "Finale", 0, 0);
    three.tempoMap = {{0, 96.0}, {8 * 1440, 72.0}};
    three.meterMap = {{0, 6, 8}};
    three.keyMap = {{0, 2, 1}, {4 * 1440, 3, 1}};
    three.length = 10 * 1440;
    three.pages = {{5, 0}};

    // Runs once the lengths are known and before the songs are copied into the show; a later
    // change to these locals would not reach it.
    for (SongData* s : {&one, &two, &three})
        s->audioEndTick = s->length;
    show.songs = {one, two, three};
    show.outputPaths = {{"main", "Main", "", ""}};
    for (const DemoEffect& effect : Effects())
        show.soundEffects.push_back(effect.data);
    return show;
}

void DemoShowWriter::WriteEffects(const std::string& folder)
{
    const QDir dir(QString::fromStdString(folder));
    for (const DemoEffect& effect : Effects()) {
        // The same relative path stands in the show's data, so the file lands where the show says
        // it is.
        const QString path = dir.filePath(QString::fromStdString(effect.data.audioFile));
        if (!QDir().mkpath(QFileInfo(path).path()))
            throw std::runtime_error("Cannot make the folder of " + path.toStdString());
        WavFile::Write(path.toStdString(), effect.sound());
    }
}

void DemoShowWriter::WriteChangeLog(const std::string& folder)
{
    CL::ChangeLogData data;
    data.version = cmn::KIVOVersion(1, 0);
    // A constant rather than the clock, so that the time stored does not differ between runs.
    data.modificationTime = 1'700'000'000;
    data.networks = {CL::NetworkPath("Lighting desk", "net-1", "127.0.0.1", 53000)};
    // The id "main" is the one Show() gives its output and the effects refer to.
    data.outputPaths = {CL::OutputPath("main", "Main")};

    CL::SongLog one("1");
    // The running number among the arguments starts at 1 in each song and differs for each of its
    // events.
    one.Add(CL::Marker(0, "Intro", 1));
    one.Add(CL::Vamp(4 * bar44, 5 * bar44, 2, 2));
    one.Add(CL::Cut(6 * bar44, 7 * bar44, 3, 0));
    one.Add(CL::Marker(8 * bar44, "Theme", 4));
    one.Add(CL::Transpose(8 * bar44, 10 * bar44, 5, 2));
    one.Add(CL::TempoScale(10 * bar44, 12 * bar44, 6, 0.9));
    one.Add(CL::Click(12 * bar44, 12 * bar44 + 2 * 1440, 7, 1));
    data.songs["1"] = one;

    CL::SongLog two("2");
    two.Add(CL::Marker(480, "Verse", 1));
    // "net-1" must match the network declared above.
    two.Add(CL::Osc(480, 2, CL::OscProperties("/lights/cue 1", "net-1")));
    two.Add(CL::Repeat(480 + 2 * bar44, 480 + 4 * bar44, 3, 2));
    two.Add(CL::Fermata(480 + 7 * bar44, 480 + 8 * bar44, 4, 0));
    two.Add(CL::Caesura(480 + 10 * bar44, 5, 0));
    // "Thunder", like "Rain" below, must be spelled as in Effects().
    two.Add(CL::Sfx(480 + 4 * bar44, 6, CL::SfxProperties("Thunder")));
    two.Add(CL::AmbientSfx(480 + 8 * bar44, 480 + 10 * bar44, 7, CL::SfxProperties("Rain")));
    // Matches the attacca value that Show() gives this song.
    two.SetAttacca(1);
    data.songs["2"] = two;

    CL::SongLog three("3");
    three.Add(CL::Marker(4 * 1440, "Coda", 1));
    data.songs["3"] = three;

    CL::ChangeLogFile::Write(std::filesystem::u8path(folder) / changeLogName, data);
}

void DemoShowWriter::Write(const std::string& folder)
{
    const QDir dir(QString::fromStdString(folder));
    // The folder has to exist before the show file, the first one written, goes into it.
    if (!dir.mkpath(QStringLiteral(".")))
        throw std::runtime_error("Cannot make the show folder " + folder);
    const ShowData show = Show();
    ShowFile::Write(dir.filePath(QLatin1String(ShowFile::fileName)).toStdString(), show);
    WriteSynthStems(folder, show, stemRate);
    WriteEffects(folder);
    WriteChangeLog(folder);
    WriteShowPapers(folder, show, scoreName);
}

std::string DemoShowWriter::Install(const std::string& userDataFolder, const std::string& credential)
{
    Write((std::filesystem::u8path(userDataFolder) / folderName).u8string());
    return Register(userDataFolder, credential);
}

std::string DemoShowWriter::Register(const std::string& userDataFolder, const std::string& credential)
{
    kivo::ShowInfo info;
    info.id = "demo";
    info.showName = showName;
    info.customerName = customerName;
    // The folder is stored relative to the user-data folder, the same path that Install() writes
    // to.
    info.folder = folderName;
    info.credential = credential;
    return RegisterCurrentShow(userDataFolder, info);
}

} // namespace kivo::demo
