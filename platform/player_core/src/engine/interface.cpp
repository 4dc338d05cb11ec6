#include "kivo_player_core/interface.h"

#include "kivo_player_core/engine.h"
#include "kivo_player_core/player_osc_callback.h"
#include "kivo_player_core/show_file.h"

#include "kivo_core/change_log_file.h"
#include "kivo_core/change_log_fixes.h"
#include "kivo_core/event_bus.h"
#include "kivo_core/key_names.h"

#include "kit/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <exception>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace kivo {
PlayerOscCallback::~PlayerOscCallback() = default;
}

using kivo::player::Engine;

namespace {

constexpr const char* directorDataFile = "director.data";
constexpr const char* defaultChangeLogBase = "changelog";
constexpr const char* midiCommandsFile = "midi_commands.json";
constexpr qint64 kMaxMidiCommandsBytes = 1024 * 1024;
// An opaque token of some hundred bytes.
constexpr std::uint64_t kMaxDirectorDataBytes = 64 * 1024;

// Whether a change-log file of that version lies in the folder, whatever its
// base name.
bool HasChangeLogVersion(const std::string& folder, const cmn::FileVersion& version)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(folder), error)) {
        const auto found = cmn::FileVersion::FromFileName(entry.path().filename().u8string());
        if (found && *found == version)
            return true;
    }
    if (error)
        throw std::runtime_error("The show folder cannot be read: " + error.message() + ".");
    return false;
}

std::string BarLabel(int bar)
{
    return std::to_string(bar);
}

TL::BarsBeats ToRecord(const kivo::player::BeatRecord& r)
{
    return TL::BarsBeats(r.tick, BarLabel(r.bar), r.beat);
}

std::string Describe(const std::string& song, const cmn::KivoEvent& e, const std::string& what)
{
    std::ostringstream s;
    s << "Song " << song << ": " << codes::EditName(e.code()) << " " << e.EventId() << " " << what << "\n";
    return s.str();
}

std::unique_ptr<kivo::player::MidiInput> OrSystem(std::unique_ptr<kivo::player::MidiInput> midi)
{
    return midi ? std::move(midi) : kivo::player::MakeSystemMidiInput();
}

std::vector<CL::SongBounds> SongBoundsOf(const kivo::player::ShowData& show)
{
    std::vector<CL::SongBounds> bounds;
    for (const auto& song : show.songs)
        bounds.push_back({song.number, song.length});
    return bounds;
}

// The ids the editor gives anew when it takes the log as read; afterwards
// they can no longer be seen, so they are noted before.
std::vector<CL::ChangeLogFix> IdFixes(const CL::ChangeLogData& data, const kivo::player::ShowData& show)
{
    std::vector<CL::ChangeLogFix> fixes = CL::FixesNeeded(data, SongBoundsOf(show));
    fixes.erase(std::remove_if(fixes.begin(), fixes.end(),
                               [](const CL::ChangeLogFix& fix) {
                                   return fix.kind != CL::ChangeLogFix::Kind::MissingId
                                          && fix.kind != CL::ChangeLogFix::Kind::DuplicateId;
                               }),
                fixes.end());
    return fixes;
}

// One damaged change log must not keep the show from opening: it is skipped
// with a warning naming it and the newest one that reads is loaded. A log too
// new for this build still stops the opening, and so does a folder whose
// every log is damaged (with the newest one's error).
std::optional<std::pair<std::filesystem::path, CL::ChangeLogFile::Loaded>>
ReadNewestReadableLog(const std::filesystem::path& folder, std::string& warnings)
{
    std::exception_ptr newestError;
    for (const std::filesystem::path& log : CL::ChangeLogFile::ListNewestFirst(folder)) {
        try {
            return std::make_pair(log, CL::ChangeLogFile::Read(log));
        } catch (const CL::ChangeLogFileError& error) {
            if (!newestError)
                newestError = std::current_exception();
            const std::string warning = "The change log \"" + log.filename().u8string()
                + "\" was skipped because it cannot be read: " + error.what() + "\n";
            std::cerr << warning;
            warnings += warning;
        }
    }
    if (newestError)
        std::rethrow_exception(newestError);
    return std::nullopt;
}

} // namespace

Interface::Interface(const std::string& showFolder, const std::string& dataFolder,
                     std::shared_ptr<kivo::PlayerOscCallback> oscCallback)
    : Interface(showFolder, dataFolder, std::move(oscCallback), kivo::player::PlayerOptions{})
{
}

Interface::Interface(const std::string& showFolder, const std::string& dataFolder,
                     std::shared_ptr<kivo::PlayerOscCallback> oscCallback, kivo::player::PlayerOptions options)
    : showFolder_(showFolder)
    , dataFolder_(dataFolder)
    , oscCallback_(std::move(oscCallback))
    , show_(kivo::player::ShowFile::ReadFolder(showFolder))
{
    if (auto latest = ReadNewestReadableLog(std::filesystem::u8path(showFolder), changeLogWarnings_)) {
        idFixes_ = IdFixes(latest->second.data, show_);
        editor_ = CL::Editor(std::move(latest->second));
        changeLogFile_ = latest->first.u8string();
    } else {
        CL::ChangeLogData empty;
        empty.version = cmn::KIVOVersion(1, 0);
        for (const auto& p : show_.outputPaths)
            empty.outputPaths.emplace_back(p.id, p.name, p.deviceId, p.deviceName);
        editor_ = CL::Editor(empty);
    }

    Engine::Hooks hooks;
    hooks.publish = [](int kind, int value, const std::string& text) {
        notify::PublishPlayerEvent(static_cast<notify::PlayerEventKind>(kind), value, text);
    };
    hooks.oscCue = [this](size_t song, size_t cue) { OnOscCue(song, cue); };
    hooks.keyName = [](int sharpsFlats, int mode) { return Keys::keyNameFromSig(sharpsFlats, mode); };
    auto audio = options.audio ? std::move(options.audio) : kivo::player::MakeSystemAudioOutput();
    engine_ = std::make_unique<Engine>(show_, showFolder_, std::vector<kivo::player::SongPlan>{}, std::move(hooks),
                                       options.clock, std::move(audio), std::move(options.pathOutputs));
    {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        ApplyChangeLogLocked();
    }
    RouteOutputPaths();
    midi_ = OrSystem(std::move(options.midi));
    LoadMidiCommands();
    engine_->Start();
}

Interface::~Interface()
{
    try {
        Shutdown();
    } catch (const std::exception& e) {
        std::cerr << "Player shutdown failed: " << e.what() << std::endl;
    }
}

void Interface::Shutdown()
{
    std::call_once(shutdown_, [this] {
        {
            std::lock_guard<std::mutex> guard(midiMutex_);
            if (midi_)
                midi_->Close();
        }
        engine_->Shutdown();
    });
}

// ---------------------------------------------------------------- change log

void Interface::SetSongFramesLocked()
{
    for (size_t i = 0; i < show_.songs.size(); ++i) {
        const auto& song = show_.songs[i];
        CL::Editor::SongFrame frame;
        // Edits may use a pick-up: the song begins where its music starts.
        frame.startTick = std::min(song.startTick, song.audioStartTick);
        frame.length = song.length;
        // The report counts the meter's beats, whatever click is in force.
        frame.barsBeats = GetBarsBeats(song.number, false);
        editor_.SetSongFrame(song.number, std::move(frame));
    }
}

void Interface::ApplyChangeLogLocked()
{
    const CL::ChangeLogData& data = editor_.GetChangeLog();
    std::vector<kivo::player::SongPlan> plans(show_.songs.size());
    cues_.assign(show_.songs.size(), {});
    modifiedClickLog_.clear();
    tempoScaleWarnings_.clear();
    invertedLoopCount_ = 0;
    invertedLoopDescription_.clear();
    // The fixes made below, told in the automatically-fixed notice.
    std::vector<CL::ChangeLogFix> fixes = idFixes_;
    for (CL::ChangeLogFix& fix : CL::FixesNeeded(data, SongBoundsOf(show_)))
        fixes.push_back(std::move(fix));
    for (const CL::ChangeLogFix& fix : fixes) {
        ++invertedLoopCount_;
        invertedLoopDescription_ += fix.description + "\n";
    }

    for (const auto& [number, log] : data.songs) {
        const auto it = std::find_if(show_.songs.begin(), show_.songs.end(),
                                     [&](const auto& s) { return s.number == number; });
        if (it == show_.songs.end())
            continue;
        const size_t index = static_cast<size_t>(it - show_.songs.begin());
        kivo::player::SongPlan& plan = plans[index];
        plan.attacca = log.GetAttacca();
        const kivo::player::SongTiming plain(*it, 1.0, {}, {});

        for (const cmn::KivoEvent* e : log.GetAllEvents()) {
            if (e->VersionTarget() == 2)
                continue; // for the sister product only
            uint32_t start = e->start();
            uint32_t end = e->end();
            const bool range = codes::IsPairedCode(e->code());
            if (range && end < start)
                std::swap(start, end);
            if (start > it->length)
                continue;
            end = std::min(end, it->length);
            const kivo::player::PlanRange r{e->EventId(), start, end, e->int_value()};
            switch (e->code()) {
            case codes::kVamp:
                plan.vamps.push_back({r.id, r.start, r.end, std::max(0, r.value)});
                break;
            case codes::kRepeat:
                plan.repeats.push_back({r.id, r.start, r.end, std::max(1, r.value)});
                break;
            case codes::kCut:
                plan.cuts.push_back(r);
                break;
            case codes::kSkip:
                plan.skips.push_back(r);
                break;
            case codes::kTranspose:
                plan.transpositions.push_back(r);
                break;
            case codes::kTempoScale: {
                double f = e->float_value();
                if (!(f > 0)) {
                    tempoScaleWarnings_ += Describe(number, *e, "has a factor that is not above 0 and is not played.");
                    break;
                }
                if (f < 0.25 || f > 4.0) {
                    const double was = f;
                    f = std::clamp(f, 0.25, 4.0);
                    tempoScaleWarnings_ += Describe(number, *e, "scales the tempo by " + std::to_string(was)
                                                                    + "; it is played at " + std::to_string(f) + ".");
                }
                // One warning per scale, however many it overlaps.
                for (const auto& other : plan.tempoScales)
                    if (start < other.end && other.start < end) {
                        tempoScaleWarnings_ += Describe(number, *e, "overlaps another tempo scale; both apply there.");
                        break;
                    }
                plan.tempoScales.push_back({start, end, f});
                break;
            }
            case codes::kClick: {
                const std::vector<int> allowed = plain.ClickValues(start, end);
                int count = e->int_value();
                if (std::find(allowed.begin(), allowed.end(), count) == allowed.end() && !allowed.empty()) {
                    const int was = count;
                    count = *std::min_element(allowed.begin(), allowed.end(), [&](int a, int b) {
                        return std::abs(a - was) < std::abs(b - was);
                    });
                    modifiedClickLog_ += Describe(number, *e, "asks for " + std::to_string(was)
                                                                  + " clicks a bar; it gives " + std::to_string(count) + ".");
                }
                plan.clicks.push_back({start, end, static_cast<uint32_t>(std::max(1, count))});
                break;
            }
            case codes::kMarker:
                plan.markers.push_back({e->EventId(), start, 0});
                break;
            case codes::kCaesura:
                plan.caesuras.push_back({e->EventId(), start, 0});
                break;
            case codes::kOsc:
                plan.oscCues.push_back({e->EventId(), start, cues_[index].size()});
                cues_[index].push_back(CL::Osc(start, e->EventId(), e->osc_properties()));
                break;
            case codes::kSfx:
                plan.pointEffects.push_back({e->EventId(), start, start, e->sfx_properties().name()});
                break;
            case codes::kAmbientSfx:
                plan.rangeEffects.push_back({e->EventId(), start, end, e->sfx_properties().name()});
                break;
            default:
                break;
            }
        }
    }
    engine_->SetPlans(std::move(plans));
    SetSongFramesLocked();
}

CL::Editor* Interface::GetChangeLogEditor()
{
    return &editor_;
}

std::string Interface::SaveChangelog(std::uint16_t major, std::uint16_t minor)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (editor_.ChangelogIsReadOnly())
        throw CL::EditorError("This change log needs a newer version of the application; it cannot be saved.");
    // File names carry each part in one byte; a larger number would be
    // written and then never found again.
    if (major > 255 || minor > 255)
        throw std::out_of_range("The change-log version " + std::to_string(major) + "." + std::to_string(minor)
                                + " is past 255.255; it cannot be saved.");
    const cmn::FileVersion wanted(static_cast<std::uint8_t>(major), static_cast<std::uint8_t>(minor));
    if (HasChangeLogVersion(showFolder_, wanted))
        throw std::runtime_error("The change-log version " + wanted.GetAsString()
                                 + " exists already in the show folder; it was not replaced.");
    std::string base = defaultChangeLogBase;
    if (!changeLogFile_.empty()) {
        const std::string name = std::filesystem::u8path(changeLogFile_).filename().u8string();
        const size_t dash = name.rfind('-');
        if (dash != std::string::npos && dash > 0)
            base = name.substr(0, dash);
    }
    CL::ChangeLogData data = editor_.GetChangeLog();
    data.version = cmn::KIVOVersion(major, minor);
    data.modificationTime = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    const std::filesystem::path path = std::filesystem::u8path(showFolder_)
                                       / CL::ChangeLogFile::FileName(base, data.version);
    CL::ChangeLogFile::Write(path, data);
    beforeSave_ = BeforeSave{path.u8string(), changeLogFile_, editor_.GetVersion(), editor_.GetModificationTime()};
    editor_.SetVersion(data.version);
    editor_.SetModificationTime(data.modificationTime);
    changeLogFile_ = path.u8string();
    return changeLogFile_;
}

void Interface::LoadNewChangeLog()
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    ApplyChangeLogLocked();
    // An edit at the playhead changes what holds there now, not at the next
    // trigger: the transposition, tempo and scale are reported again.
    engine_->UpdateOnce();
}

bool Interface::WithdrawLastSave()
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (!beforeSave_ || beforeSave_->savedFile != changeLogFile_)
        return false;
    std::error_code error;
    if (!std::filesystem::remove(std::filesystem::u8path(changeLogFile_), error) || error)
        return false;
    editor_.SetVersion(beforeSave_->version);
    editor_.SetModificationTime(beforeSave_->modificationTime);
    changeLogFile_ = beforeSave_->file;
    beforeSave_.reset();
    return true;
}

std::string Interface::GetChangelogFilename() const
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return changeLogFile_;
}

void Interface::SetChangelogFilename(const std::string& fileName)
{
    const std::filesystem::path given = std::filesystem::u8path(fileName);
    const std::string name = given.filename().u8string();
    const bool inShowFolder = !given.has_parent_path()
                              || std::filesystem::weakly_canonical(given.parent_path())
                                     == std::filesystem::weakly_canonical(std::filesystem::u8path(showFolder_));
    if (!inShowFolder || !CL::ChangeLogFile::IsPlainChangeLogFileName(name))
        throw std::invalid_argument("\"" + fileName + "\" is not a change-log file name.");
    const std::filesystem::path path = std::filesystem::u8path(showFolder_) / std::filesystem::u8path(name);
    CL::ChangeLogFile::Loaded loaded = CL::ChangeLogFile::Read(path);
    engine_->Pause(false);
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    idFixes_ = IdFixes(loaded.data, show_);
    // The same editor object takes the other file, so pointers to it stay good.
    editor_ = CL::Editor(std::move(loaded));
    changeLogFile_ = path.u8string();
    beforeSave_.reset();
    ApplyChangeLogLocked();
    RouteOutputPaths();
    engine_->UpdateOnce();
}

std::string Interface::GetLogVersion() const
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return editor_.GetVersion().GetAsString();
}

std::string Interface::GetModifiedClickEditLog() const
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return modifiedClickLog_;
}

std::string Interface::GetChangeLogWarnings() const
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return changeLogWarnings_;
}

std::string Interface::GetTempoScaleWarnings() const
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return tempoScaleWarnings_;
}

int Interface::GetInvertedLoopEventCount() const
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return invertedLoopCount_;
}

std::string Interface::GetInvertedLoopEventDescription() const
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return invertedLoopDescription_;
}

kivo::DirectorData Interface::GetDirectorData() const
{
    kivo::DirectorData d;
    const QString path = QDir(QString::fromStdString(showFolder_)).filePath(QLatin1String(directorDataFile));
    try {
        const std::string bytes =
            kit::ReadRegularFile(std::filesystem::u8path(path.toStdString()), kMaxDirectorDataBytes);
        d.data.assign(bytes.begin(), bytes.end());
    } catch (const kit::FileReadError& failure) {
        // Without it the show is only not a director's; a file that is
        // there but cannot be taken is said.
        if (failure.kind() != kit::FileReadError::Kind::Missing)
            std::cerr << "The director data " << path.toStdString() << " is not read: " << failure.what()
                      << std::endl;
    }
    return d;
}

// ---------------------------------------------------------------- songs

size_t Interface::SongIndex(const std::string& songNumber) const
{
    if (songNumber.empty())
        return engine_->SongIndex();
    for (size_t i = 0; i < show_.songs.size(); ++i)
        if (show_.songs[i].number == songNumber)
            return i;
    throw std::invalid_argument("Song " + songNumber + " does not exist.");
}

Interface::SongNameMap Interface::GetSongNamesBySongNumber() const
{
    SongNameMap names;
    for (const auto& s : show_.songs)
        names[s.number] = s.name;
    return names;
}

std::string Interface::GetCurrentSongNumber() const
{
    return show_.songs[engine_->SongIndex()].number;
}

std::string Interface::GetActualSongNumber(const std::string& songNumber) const
{
    for (const auto& s : show_.songs)
        if (s.number == songNumber)
            return s.number;
    // Another spelling of a number: "07" for "7", "10a" for "10A".
    const kit::NumericStringCompare less;
    for (const auto& s : show_.songs)
        if (!less(s.number, songNumber) && !less(songNumber, s.number))
            return s.number;
    const QString wanted = QString::fromStdString(songNumber).trimmed();
    for (const auto& s : show_.songs) {
        const QString number = QString::fromStdString(s.number);
        if (number.compare(wanted, Qt::CaseInsensitive) == 0)
            return s.number;
        bool a = false, b = false;
        const int x = number.toInt(&a);
        const int y = wanted.toInt(&b);
        if (a && b && x == y)
            return s.number;
    }
    return std::string();
}

bool Interface::SongExists(const std::string& songNumber) const
{
    return !songNumber.empty() && !GetActualSongNumber(songNumber).empty();
}

void Interface::LoadSong(const std::string& songNumber)
{
    engine_->LoadSong(SongIndex(songNumber));
}

void Interface::LoadSongAtTime(const std::string& songNumber, std::uint32_t tick)
{
    engine_->LoadSong(SongIndex(songNumber), tick);
}

std::uint32_t Interface::GetSongLength(const std::string& songNumber) const
{
    return show_.songs[SongIndex(songNumber)].length;
}

std::uint32_t Interface::GetSongStartTickIndex(const std::string& songNumber) const
{
    return show_.songs[SongIndex(songNumber)].startTick;
}

std::uint32_t Interface::GetSongAudioStartTick(const std::string& songNumber) const
{
    return show_.songs[SongIndex(songNumber)].audioStartTick;
}

std::uint32_t Interface::GetSongAudioEndTick(const std::string& songNumber) const
{
    return show_.songs[SongIndex(songNumber)].audioEndTick;
}

std::uint32_t Interface::GetCurrentStartTickIndex() const
{
    return show_.songs[engine_->SongIndex()].startTick;
}

std::uint32_t Interface::GetMinStartTickIndex() const
{
    return show_.songs[engine_->SongIndex()].audioStartTick;
}

std::uint8_t Interface::GetAttacca(const std::string& songNumber) const
{
    return engine_->Attacca(SongIndex(songNumber));
}

void Interface::SetAttacca(const std::string& songNumber, std::uint8_t state)
{
    if (state > 2)
        throw std::invalid_argument("Attacca state " + std::to_string(state) + " is not 0, 1 or 2.");
    const size_t index = SongIndex(songNumber);
    {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        editor_.SetAttacca(show_.songs[index].number, state);
    }
    engine_->SetAttacca(index, state);
}

std::pair<std::string, std::uint32_t> Interface::LookupPage(int page) const
{
    std::pair<std::string, std::uint32_t> found{show_.songs.front().number, 0};
    int best = -1;
    for (const auto& s : show_.songs)
        for (const auto& p : s.pages)
            if (static_cast<int>(p.page) <= page && static_cast<int>(p.page) > best) {
                best = static_cast<int>(p.page);
                found = {s.number, p.tick};
            }
    return found;
}

// ---------------------------------------------------------------- transport

void Interface::Play() { engine_->Play(); }
void Interface::Pause(bool fadeCompleted) { engine_->Pause(fadeCompleted); }
void Interface::Continue() { engine_->Continue(); }
void Interface::Stop() { engine_->Stop(); }
void Interface::FlowControlExit() { engine_->FlowControlExit(); }
bool Interface::NextSong() { return engine_->NextSong(); }
bool Interface::PrevSong() { return engine_->PrevSong(); }
bool Interface::GetIsPlaying() const { return engine_->IsPlaying(); }
bool Interface::GetIsPaused() const { return engine_->IsPaused(); }
bool Interface::GetIsFaded() const { return engine_->IsFaded(); }
bool Interface::IsStopped() const { return engine_->IsStopped(); }
void Interface::Fade(std::function<void()> done, float seconds) { engine_->Fade(std::move(done), seconds); }
void Interface::FadeTo(std::function<void()> done, float seconds, float targetGain)
{
    engine_->FadeTo(std::move(done), seconds, targetGain);
}
void Interface::CancelFade() { engine_->CancelFade(); }
std::uint32_t Interface::GetTickIndex() const { return engine_->TickIndex(); }
void Interface::Seek(std::uint32_t tick) { engine_->Seek(tick); }

bool Interface::SeekToBar(const std::string& bar)
{
    QString text = QString::fromStdString(bar).trimmed();
    if (text.isEmpty())
        return false;
    text.replace(QLatin1Char(':'), QLatin1Char('.')).replace(QLatin1Char(' '), QLatin1Char('.'));
    const QStringList parts = text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 2)
        return false;
    const std::string barText = parts[0].toStdString();
    bool beatOk = true;
    const uint32_t beat = parts.size() == 2 ? parts[1].toUInt(&beatOk) : 1;
    if (!beatOk || beat == 0)
        return false;
    const kit::NumericStringCompare less;
    const auto timing = engine_->Timing(engine_->SongIndex());
    for (const auto& r : timing->Beats(true)) {
        const std::string label = BarLabel(r.bar);
        bool a = false, b = false;
        const bool sameNumber = QString::fromStdString(label).toInt(&a) == parts[0].toInt(&b) && a && b;
        const bool sameBar = label == barText || sameNumber || (!less(label, barText) && !less(barText, label));
        // A pick-up bar starts on its first beat, whatever its number.
        if (sameBar && (r.beat == beat || (parts.size() == 1 && r.bar == 0))) {
            engine_->Seek(r.tick);
            return true;
        }
    }
    return false;
}

void Interface::SeekToNextMeasure()
{
    const uint32_t pos = engine_->TickIndex();
    const auto timing = engine_->Timing(engine_->SongIndex());
    for (uint32_t bar : timing->BarTicks())
        if (bar > pos) {
            engine_->Seek(bar);
            return;
        }
}

void Interface::SeekToPreviousMeasure()
{
    const uint32_t pos = engine_->TickIndex();
    const auto bars = engine_->Timing(engine_->SongIndex())->BarTicks();
    for (auto it = bars.rbegin(); it != bars.rend(); ++it)
        if (*it < pos) {
            engine_->Seek(*it);
            return;
        }
}

void Interface::SeekRight()
{
    // The markers being played, not the editor's: this also runs for MIDI
    // commands on the engine thread while the editor may be changing.
    const uint32_t pos = engine_->TickIndex();
    for (uint32_t tick : engine_->MarkerTicks())
        if (tick > pos) {
            engine_->Seek(tick);
            return;
        }
}

void Interface::SeekLeft()
{
    const uint32_t pos = engine_->TickIndex();
    const std::vector<uint32_t> markers = engine_->MarkerTicks();
    for (auto it = markers.rbegin(); it != markers.rend(); ++it)
        if (*it < pos) {
            engine_->Seek(*it);
            return;
        }
}

// ---------------------------------------------------------------- bars and beats

std::string Interface::GetBarString(std::uint32_t tick) const
{
    return GetBarString("", tick);
}

std::string Interface::GetBarString(const std::string& songNumber, std::uint32_t tick) const
{
    // The meter's beats: a click change sounds other clicks but leaves the
    // beats where the score has them.
    const auto timing = engine_->Timing(SongIndex(songNumber));
    const auto& beats = timing->Beats(false);
    const int i = timing->IndexAtOrBefore(tick, false);
    if (i < 0)
        return beats.empty() ? "1.1" : BarLabel(beats.front().bar) + "." + std::to_string(beats.front().beat);
    // The song's end is the first beat of the bar after the last, as the
    // edit tools' Out pickers name it.
    if (tick >= timing->Length() && beats.back().tick < timing->Length())
        return BarLabel(beats.back().bar + 1) + ".1";
    const auto& r = beats[static_cast<size_t>(i)];
    return BarLabel(r.bar) + "." + std::to_string(r.beat);
}

TL::BarsBeats Interface::GetBarBeatByTick(std::uint32_t tick, bool clickEdited, bool barLine) const
{
    const auto timing = engine_->Timing(engine_->SongIndex());
    const auto& beats = timing->Beats(clickEdited);
    if (beats.empty())
        return TL::BarsBeats(0, "1", 1);
    int i = timing->IndexAtOrBefore(tick, clickEdited);
    if (barLine) {
        while (i > 0 && beats[static_cast<size_t>(i)].beat != 1)
            --i;
        return ToRecord(beats[static_cast<size_t>(std::max(i, 0))]);
    }
    if (i < 0)
        return ToRecord(beats.front());
    const size_t at = static_cast<size_t>(i);
    if (at + 1 < beats.size() && beats[at + 1].tick - tick < tick - beats[at].tick)
        return ToRecord(beats[at + 1]);
    return ToRecord(beats[at]);
}

TL::BarsBeats Interface::GetBarBeatLeftByTick(std::uint32_t tick, bool clickEdited) const
{
    const auto timing = engine_->Timing(engine_->SongIndex());
    const auto& beats = timing->Beats(clickEdited);
    if (beats.empty())
        return TL::BarsBeats(0, "1", 1);
    const int i = timing->IndexAtOrBefore(tick, clickEdited);
    return ToRecord(beats[static_cast<size_t>(std::max(i, 0))]);
}

TL::TimelineSequence<TL::BarsBeats> Interface::GetBarsBeats(const std::string& songNumber, bool clickEdited) const
{
    std::vector<TL::BarsBeats> records;
    const auto timing = engine_->Timing(SongIndex(songNumber));
    records.reserve(timing->Beats(clickEdited).size());
    for (const auto& r : timing->Beats(clickEdited))
        records.push_back(ToRecord(r));
    return TL::TimelineSequence<TL::BarsBeats>(std::move(records));
}

std::uint32_t Interface::GetAvailableShiftAfterBarBeat(std::uint32_t tick, bool clickEdited) const
{
    const auto timing = engine_->Timing(engine_->SongIndex());
    const auto& beats = timing->Beats(clickEdited);
    for (const auto& r : beats)
        if (r.tick > tick)
            return r.tick - tick - 1;
    const uint32_t length = timing->Length();
    return length > tick ? length - tick - 1 : 0;
}

std::vector<int> Interface::GetClickValues(std::uint32_t start, std::uint32_t end) const
{
    const size_t index = engine_->SongIndex();
    const kivo::player::SongTiming plain(show_.songs[index], 1.0, {}, {});
    return plain.ClickValues(start, std::max(start, end));
}

TL::Timeline Interface::GetTimeline() const
{
    const size_t index = engine_->SongIndex();
    const auto& song = show_.songs[index];
    TL::Timeline timeline;
    timeline.BarsBeatsRef() = GetBarsBeats(song.number, true);
    std::vector<TL::KeySignature> keys;
    for (const auto& k : song.keyMap)
        keys.emplace_back(k.tick, k.sharpsFlats, k.mode);
    std::vector<TL::Tempo> tempos;
    for (const auto& t : song.tempoMap)
        tempos.push_back(TL::Tempo::FromBpm(t.tick, t.bpm));
    std::vector<TL::Meter> meters;
    for (const auto& m : song.meterMap)
        meters.emplace_back(m.tick, static_cast<int>(m.numerator), static_cast<int>(m.denominator));
    timeline.KeysRef() = TL::KeySequence(std::move(keys));
    timeline.TemposRef() = TL::TempoSequence(std::move(tempos));
    timeline.MetersRef() = TL::MeterSequence(std::move(meters));
    return timeline;
}

CL::SongLog Interface::GetSongLog() const
{
    const std::string number = GetCurrentSongNumber();
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    const CL::SongLog* log = editor_.GetSongLog(number);
    return log ? *log : CL::SongLog(number);
}

Interface::EventList Interface::GetMarkers(const std::string& songNumber) const
{
    const std::string number = show_.songs[SongIndex(songNumber)].number;
    EventList out;
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (const CL::SongLog* log = editor_.GetSongLog(number))
        for (const cmn::KivoEvent* e : log->GetMarkers())
            out.push_back(CL::CopyKivoEvent(*e));
    return out;
}

Interface::EventList Interface::GetChangeLogPanelEvents() const
{
    const std::string number = GetCurrentSongNumber();
    EventList out;
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (const CL::SongLog* log = editor_.GetSongLog(number))
        for (const cmn::KivoEvent* e : log->GetAllEvents())
            if (e->code() != codes::kMarker)
                out.push_back(CL::CopyKivoEvent(*e));
    return out;
}

Interface::SongEventMap Interface::GetMarkersForAllSongs() const
{
    SongEventMap all;
    for (const auto& s : show_.songs)
        all[s.number] = GetMarkers(s.number);
    return all;
}

Interface::SongEventMap Interface::GetChangeLogPanelEventsForAllSongs() const
{
    SongEventMap all;
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    for (const auto& s : show_.songs) {
        EventList events;
        if (const CL::SongLog* log = editor_.GetSongLog(s.number))
            for (const cmn::KivoEvent* e : log->GetAllEvents())
                if (e->code() != codes::kMarker)
                    events.push_back(CL::CopyKivoEvent(*e));
        all[s.number] = std::move(events);
    }
    return all;
}

// ---------------------------------------------------------------- networks, paths, audio

CL::NetworkPathVectorT Interface::GetNetworks() const
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return editor_.GetNetworks();
}

CL::NetworkPath Interface::GetNetwork(const std::string& networkId) const
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return editor_.GetNetwork(networkId);
}

std::map<std::string, CL::OutputPath> Interface::GetOutputPathMap() const
{
    std::map<std::string, CL::OutputPath> map;
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    for (const CL::OutputPath& p : editor_.GetOutputPaths())
        map[p.GetName()] = p;
    return map;
}

void Interface::onAddOutputhPath(const CL::OutputPath& path)
{
    {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        editor_.AddOutputPath(path);
    }
    RouteOutputPaths();
}

void Interface::onRemoveOutputhPath(const CL::OutputPath& path)
{
    {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        editor_.RemoveOutputPath(path);
    }
    RouteOutputPaths();
}

// The change log's paths, each on this machine's device for it where one
// is chosen, else on the device the log names: the log travels between
// machines, their devices do not.
void Interface::RouteOutputPaths()
{
    std::vector<kivo::player::Engine::OutputPathDevice> routed;
    {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        std::lock_guard<std::mutex> routing(routingMutex_);
        for (const CL::OutputPath& p : editor_.GetOutputPaths()) {
            const auto chosen = pathDevices_.find(p.GetId());
            routed.push_back({p.GetId(), p.GetName(), chosen != pathDevices_.end() ? chosen->second : p.GetDeviceId()});
        }
    }
    engine().SetOutputPaths(std::move(routed));
}

void Interface::SetOutputDeviceUid(const char* uid)
{
    const std::string device = uid ? std::string(uid) : std::string();
    if (!engine_->SetOutputDevice(device))
        throw std::runtime_error("The audio output device \"" + device
                                 + "\" could not be opened. The default device plays instead.");
}

std::string Interface::GetOutputDeviceUid() const
{
    return engine_->OutputDevice();
}

void Interface::SetVolume(double linear, kivo_audio::VolumeType type)
{
    if (type != kivo_audio::Linear)
        throw std::invalid_argument("Unknown volume type " + std::to_string(static_cast<int>(type)) + ".");
    engine_->SetVolume(linear);
}

double Interface::GetVolume() const
{
    return engine_->Volume();
}

void Interface::SetTempoScale(double factor) { engine_->SetTempoScale(factor); }
void Interface::SetTransposition(int semitones) { engine_->SetTransposition(semitones); }
void Interface::UpdateOnce() { engine_->UpdateOnce(); }

// ---------------------------------------------------------------- OSC

void Interface::SetOscControlDefaultPort(unsigned short) {}

void Interface::DoOscProcessing(bool) {}

void Interface::OnOscCue(size_t songIndex, size_t cue)
{
    if (!oscProcessing_.load() || !oscCallback_)
        return;
    CL::Osc copy;
    {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        if (songIndex >= cues_.size() || cue >= cues_[songIndex].size())
            return;
        copy = cues_[songIndex][cue];
    }
    oscCallback_->EnqueueEvent(copy, 0);
}

// ---------------------------------------------------------------- MIDI

std::map<std::uint8_t, std::string> Interface::GetCommandNames() const
{
    namespace mc = midi_commands;
    return {{mc::Play, "Play"},
            {mc::Stop, "Stop"},
            {mc::PauseToggle, "Pause / Resume"},
            {mc::Continue, "Exit Vamp / Continue"},
            {mc::NextSong, "Next Song"},
            {mc::PrevSong, "Previous Song"},
            {mc::NextMarker, "Next Marker"},
            {mc::PrevMarker, "Previous Marker"},
            {mc::NextBar, "Next Bar"},
            {mc::PrevBar, "Previous Bar"}};
}

std::map<std::uint8_t, midi_commands::LearnedCommand> Interface::GetLearnedCommands() const
{
    std::lock_guard<std::mutex> guard(midiMutex_);
    return learned_;
}

bool Interface::IsMidiCommandLearning(std::uint8_t commandId) const
{
    std::lock_guard<std::mutex> guard(midiMutex_);
    return learning_ == commandId;
}

std::vector<int> Interface::GetAllowedCommandStatuses() const
{
    return {0x90, 0xB0, 0xC0};
}

void Interface::SetMidiCommand(std::uint8_t commandId, std::uint8_t status, std::uint8_t channel, std::uint8_t note)
{
    if (!GetCommandNames().count(commandId))
        throw std::invalid_argument("There is no MIDI command " + std::to_string(commandId) + ".");
    std::lock_guard<std::mutex> guard(midiMutex_);
    learned_[commandId] = {static_cast<std::uint8_t>(status & 0xF0), static_cast<std::uint8_t>(channel & 0x0F),
                           static_cast<std::uint8_t>(note & 0x7F)};
    SaveMidiCommandsLocked();
}

void Interface::LearnMidiCommand(std::uint8_t commandId)
{
    if (!GetCommandNames().count(commandId))
        throw std::invalid_argument("There is no MIDI command " + std::to_string(commandId) + ".");
    std::lock_guard<std::mutex> guard(midiMutex_);
    if (learning_ >= 0) {
        // A cancelled command is left unbound, as the MIDI window shows it
        // on the cancel notification: its old message no longer fires it.
        if (learned_.erase(static_cast<std::uint8_t>(learning_)))
            SaveMidiCommandsLocked();
        engine_->PublishLater(Engine::MidiCancelled, learning_);
    }
    // Asking again for the command being learned cancels the learning.
    learning_ = learning_ == commandId ? -1 : commandId;
}

std::vector<MidiEndPoint> Interface::GetMidiSources() const
{
    std::lock_guard<std::mutex> guard(midiMutex_);
    std::vector<MidiEndPoint> sources;
    if (!midi_)
        return sources;
    const auto names = midi_->SourceNames();
    for (unsigned i = 0; i < names.size(); ++i)
        sources.emplace_back(names[i], i);
    return sources;
}

bool Interface::HasMidiSource() const
{
    std::lock_guard<std::mutex> guard(midiMutex_);
    return connectedSource_ >= 0;
}

std::uint8_t Interface::GetConnectedSourceIndex() const
{
    std::lock_guard<std::mutex> guard(midiMutex_);
    return static_cast<std::uint8_t>(std::max(0, connectedSource_));
}

void Interface::SetMidiSource(std::uint8_t index)
{
    std::lock_guard<std::mutex> guard(midiMutex_);
    if (!midi_ || index >= midi_->SourceNames().size())
        throw std::out_of_range("There is no MIDI source " + std::to_string(index) + ".");
    connectedSource_ = -1;
    midi_->Open(index, [this](const std::vector<std::uint8_t>& m) {
        engine_->Post([this, m] { OnMidiMessage(m); });
    });
    connectedSource_ = index;
}

void Interface::OnMidiMessage(const std::vector<std::uint8_t>& message)
{
    engine_->PublishLater(Engine::MidiActivity, 0);
    if (message.size() < 2)
        return;
    const std::uint8_t status = message[0] & 0xF0;
    const std::uint8_t channel = message[0] & 0x0F;
    const std::uint8_t data = message[1] & 0x7F;
    const bool noteOn = status == 0x90 && message.size() >= 3 && message[2] > 0;
    if (!noteOn && status != 0xB0 && status != 0xC0)
        return;
    int command = -1;
    {
        std::lock_guard<std::mutex> guard(midiMutex_);
        if (learning_ >= 0) {
            const std::uint8_t id = static_cast<std::uint8_t>(learning_);
            learning_ = -1;
            for (auto it = learned_.begin(); it != learned_.end();) {
                if (it->first != id && it->second.status == status && it->second.channel == channel
                    && it->second.note == data) {
                    engine_->PublishLater(Engine::MidiCancelled, it->first);
                    it = learned_.erase(it);
                } else {
                    ++it;
                }
            }
            learned_[id] = {status, channel, data};
            SaveMidiCommandsLocked();
            engine_->PublishLater(Engine::MidiLearned, (id << 16) | ((status | channel) << 8) | data);
            return;
        }
        for (const auto& [id, c] : learned_)
            if (c.status == status && c.channel == channel && c.note == data)
                command = id;
    }
    if (command >= 0)
        RunMidiCommand(static_cast<std::uint8_t>(command));
}

void Interface::RunMidiCommand(std::uint8_t command)
{
    namespace mc = midi_commands;
    switch (command) {
    case mc::Play:
        engine_->Play();
        break;
    case mc::Stop:
        engine_->Stop();
        break;
    case mc::PauseToggle:
        if (engine_->IsPlaying())
            engine_->Pause(false);
        else
            engine_->Play();
        break;
    case mc::Continue:
        engine_->Continue();
        break;
    case mc::NextSong:
        engine_->NextSong();
        break;
    case mc::PrevSong:
        engine_->PrevSong();
        break;
    case mc::NextMarker:
        SeekRight();
        break;
    case mc::PrevMarker:
        SeekLeft();
        break;
    case mc::NextBar:
        SeekToNextMeasure();
        break;
    case mc::PrevBar:
        SeekToPreviousMeasure();
        break;
    default:
        break;
    }
}

void Interface::SaveMidiCommandsLocked() const
{
    if (dataFolder_.empty())
        return;
    QJsonArray list;
    for (const auto& [id, c] : learned_)
        list.append(QJsonObject{{"command", id}, {"status", c.status}, {"channel", c.channel}, {"note", c.note}});
    QSaveFile file(QDir(QString::fromStdString(dataFolder_)).filePath(QLatin1String(midiCommandsFile)));
    if (!file.open(QIODevice::WriteOnly)) {
        std::cerr << "MIDI commands not saved: " << file.errorString().toStdString() << std::endl;
        return;
    }
    file.write(QJsonDocument(QJsonObject{{"format", 1}, {"commands", list}}).toJson());
    if (!file.commit())
        std::cerr << "MIDI commands not saved: " << file.errorString().toStdString() << std::endl;
}

void Interface::LoadMidiCommands()
{
    if (dataFolder_.empty())
        return;
    const QString path = QDir(QString::fromStdString(dataFolder_)).filePath(QLatin1String(midiCommandsFile));
    QByteArray bytes;
    try {
        bytes = QByteArray::fromStdString(
            kit::ReadRegularFile(std::filesystem::u8path(path.toStdString()), kMaxMidiCommandsBytes));
    } catch (const kit::FileReadError& failure) {
        // Some 256 commands of 60 bytes: anything far past that is no
        // commands file, and is read as a damaged one, as nothing.
        using Kind = kit::FileReadError::Kind;
        if (failure.kind() != Kind::Missing)
            std::cerr << "MIDI commands not read: " << path.toStdString()
                      << (failure.kind() == Kind::TooLarge
                              ? " is larger than " + std::to_string(kMaxMidiCommandsBytes) + " bytes"
                              : failure.kind() == Kind::NotRegular ? std::string(" is not a file")
                                                                    : std::string(": ") + failure.what())
                      << std::endl;
        return;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    const auto names = GetCommandNames();
    std::lock_guard<std::mutex> guard(midiMutex_);
    for (const QJsonValue& v : doc.object().value(QLatin1String("commands")).toArray()) {
        const QJsonObject o = v.toObject();
        const int id = o.value(QLatin1String("command")).toInt(-1);
        if (id < 0 || id > 255 || !names.count(static_cast<std::uint8_t>(id)))
            continue;
        learned_[static_cast<std::uint8_t>(id)] = {
            static_cast<std::uint8_t>(o.value(QLatin1String("status")).toInt() & 0xF0),
            static_cast<std::uint8_t>(o.value(QLatin1String("channel")).toInt() & 0x0F),
            static_cast<std::uint8_t>(o.value(QLatin1String("note")).toInt() & 0x7F)};
    }
}
