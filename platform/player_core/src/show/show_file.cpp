/*
 * Reads a show from JSON into ShowData and writes it back. Reading goes from coarse to fine: file
 * size, list lengths in the raw bytes, the parse, the format number, then each song, output path
 * and sound effect. Whatever is refused ends in a ShowFileError naming the path, so a caller gets
 * a whole show or none. Songs leave with their maps sorted by tick, and tempo, meter and any key
 * map starting at tick 0. Writing goes through Qt's JSON types and a file that replaces the old
 * one on commit.
 */
#include "kivo_player_core/show_file.h"

#include "kivo_core/json_list_sizes.h"
#include "kivo_player_core/song_timing.h"

#include "kit/regular_file.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

namespace kivo::player {

namespace {

// Being noreturn, it lets callers use a value right after its check and lets the cases of a switch
// end without a break.
[[noreturn]] void Fail(const std::string& path, const std::string& what)
{
    throw ShowFileError("Show file " + path + ": " + what);
}

// The parser's reason in lower case, without its full stop, as the rest of
// the message reads.
std::string ParseErrorText(rapidjson::ParseErrorCode code)
{
    // "Invalid value." becomes "invalid value", to follow the colon in the message.
    std::string text = rapidjson::GetParseError_En(code);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

using Json = rapidjson::Value;

const Json& EmptyObject()
{
    // Static, so the reference handed out stays valid after the call; ObjectOf returns it in place
    // of a temporary.
    static const Json empty(rapidjson::kObjectType);
    return empty;
}

// An object's member, the last one of that name as other JSON readers take
// it; null when it has none or is no object.
const Json* Member(const Json& o, const char* key)
{
    if (!o.IsObject())
        return nullptr;
    // Names are compared by length and bytes, as a JSON string may hold a null character: a name
    // that merely begins with the key and a null does not match.
    const rapidjson::SizeType length = static_cast<rapidjson::SizeType>(std::strlen(key));
    const Json* found = nullptr;
    for (auto m = o.MemberBegin(); m != o.MemberEnd(); ++m)
        if (m->name.GetStringLength() == length && std::memcmp(m->name.GetString(), key, length) == 0)
            found = &m->value;
    return found;
}

// The value as an object; anything else reads as an empty one.
const Json& ObjectOf(const Json& v)
{
    return v.IsObject() ? v : EmptyObject();
}

// Reads a whole number from 0 to 4294967295, the largest a uint32_t holds. A missing member gives
// the fallback only if it is not required; a member that is present but wrong is refused either
// way.
uint32_t ReadTick(const Json& o, const char* key, const std::string& path, const std::string& where,
                  bool required = true, uint32_t fallback = 0)
{
    const Json* v = Member(o, key);
    if (!v) {
        if (required)
            Fail(path, where + " has no \"" + key + "\"");
        return fallback;
    }
    // A value that is no number becomes -1 and fails the range test below.
    const double d = v->IsNumber() ? v->GetDouble() : -1;
    // The range is tested before the cast, which is undefined for values that do not fit. The
    // round trip refuses fractions: 480.5 becomes 480 and no longer matches, while 1e3 passes as
    // 1000.
    if (d < 0 || d > 4294967295.0 || d != static_cast<double>(static_cast<uint64_t>(d)))
        Fail(path, where + " has a bad \"" + key + "\"");
    return static_cast<uint32_t>(d);
}

// The fallback is returned unchecked, so a caller may pass one outside lo to hi.
int ReadSmall(const Json& o, const char* key, int lo, int hi, int fallback, const std::string& path,
              const std::string& where)
{
    const Json* v = Member(o, key);
    if (!v)
        return fallback;
    // Not a number becomes one below the lower bound and is refused: with lo 0 it reads as -1.
    const double d = v->IsNumber() ? v->GetDouble() : lo - 1.0;
    if (d < lo || d > hi || d != static_cast<int>(d))
        Fail(path, where + " has a bad \"" + key + "\"");
    return static_cast<int>(d);
}

// A value of another type reads like a missing one. A song number written as 12 instead of "12"
// therefore comes back empty, and ReadSong refuses the song. OptionalText is the strict
// counterpart.
std::string Text(const Json& o, const char* key)
{
    const Json* v = Member(o, key);
    return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : std::string();
}

// Lenient like Text: the wrong type gives the fallback, so a caller that needs a range must test
// the result, as the tempo map does.
double Real(const Json& o, const char* key, double fallback)
{
    const Json* v = Member(o, key);
    return v && v->IsNumber() ? v->GetDouble() : fallback;
}

bool Flag(const Json& o, const char* key, bool fallback)
{
    const Json* v = Member(o, key);
    return v && v->IsBool() ? v->GetBool() : fallback;
}

const Json& EmptyArray()
{
    static const Json empty(rapidjson::kArrayType);
    return empty;
}

// A missing list reads as an empty one, so callers that need entries test for that themselves. The
// reference points into the parsed document or to the static empty array, so it must not outlive
// the document.
const Json& ArrayOf(const Json& o, const char* key, const std::string& path, const std::string& where, size_t most,
                    const char* what)
{
    const Json* v = Member(o, key);
    if (!v)
        return EmptyArray();
    if (!v->IsArray())
        Fail(path, where + ": \"" + key + "\" is not a list");
    if (static_cast<size_t>(v->Size()) > most)
        Fail(path, where + " has " + std::to_string(v->Size()) + " " + what + ", more than the "
                       + std::to_string(most) + " a show may have");
    return *v;
}

// A path relative to the show folder that cannot leave it.
bool InsideFolder(const std::string& file)
{
    // Two dots anywhere refuse the name, even inside one as in "a..b.wav". An empty name passes,
    // which a track without audio relies on.
    return file.find("..") == std::string::npos && !QDir::isAbsolutePath(QString::fromStdString(file));
}

uint32_t TicksPerBeat(const MeterPoint& m)
{
    // A whole note is four quarters: denominator 4 gives a quarter's ticks and 8 gives half of
    // them. The denominator must not be 0, which ReadSong's range check sees to.
    return ticksPerQuarter * 4 / m.denominator;
}

// Every point of a map lies inside the song.
template <typename Point>
void CheckInside(const std::vector<Point>& points, const SongData& song, const std::string& path,
                 const std::string& where, const char* what)
{
    // A point exactly at the song's length still passes.
    for (const Point& p : points)
        if (p.tick > song.length)
            Fail(path, where + " has a " + what + " at tick " + std::to_string(p.tick) + ", past its length of "
                           + std::to_string(song.length) + " ticks");
}

// The beats the grid will hold, counted per meter without building it.
uint64_t BeatCount(const SongData& song)
{
    // Needs the meter map sorted, since each meter runs to the next one's tick and the last to the
    // song's end.
    uint64_t beats = 0;
    for (size_t i = 0; i < song.meterMap.size(); ++i) {
        const uint64_t from = song.meterMap[i].tick;
        const uint64_t to = i + 1 < song.meterMap.size() ? song.meterMap[i + 1].tick : song.length;
        // The beat at the start counts too: 1000 ticks with 480 to a beat hold beats at 0, 480 and
        // 960, and 1000 / 480 + 1 is 3. Of two meters at one tick, the first spans nothing and
        // adds none.
        if (to > from)
            beats += (to - from) / TicksPerBeat(song.meterMap[i]) + 1;
    }
    return beats;
}

// Reads the plain fields first, then the maps and tracks in file order, and only then checks and
// sorts the maps. The order of the last steps matters: the length must be known for the checks,
// and the beat count needs sorted maps.
SongData ReadSong(const Json& s, const std::string& path)
{
    SongData song;
    // Read first, as the later messages name the song by it.
    song.number = Text(s, "number");
    if (song.number.empty())
        Fail(path, "a song has no number");
    const std::string where = "song " + song.number;
    song.name = Text(s, "name");
    song.length = ReadTick(s, "length", path, where);
    if (song.length == 0)
        Fail(path, where + " has length 0");
    if (song.length > ShowFile::maxSongLength)
        Fail(path, where + " has a length of " + std::to_string(song.length) + " ticks, more than the "
                       + std::to_string(ShowFile::maxSongLength) + " a song may have");
    song.startTick = ReadTick(s, "startTick", path, where, false, 0);
    song.audioStartTick = ReadTick(s, "audioStartTick", path, where, false, 0);
    // Without an end of its own, the audio runs to the song's end.
    song.audioEndTick = ReadTick(s, "audioEndTick", path, where, false, song.length);
    // The start must lie before the last tick's end, while an audio range may be empty, with start
    // and end equal.
    if (song.startTick >= song.length || song.audioStartTick > song.audioEndTick || song.audioEndTick > song.length)
        Fail(path, where + " has start or audio ticks outside the song");
    song.attacca = static_cast<uint8_t>(ReadSmall(s, "attacca", 0, 2, 0, path, where));

    for (const Json& v : ArrayOf(s, "tempoMap", path, where, ShowFile::maxTempoPoints, "tempo points").GetArray()) {
        const Json& o = ObjectOf(v);
        TempoPoint p{ReadTick(o, "tick", path, where + " tempo"), Real(o, "bpm", 0)};
        // A missing or non-numeric bpm was read as 0 and is refused here. Put as a negation, the
        // test would also refuse a value that is not a number.
        if (!(p.bpm >= 1.0 && p.bpm <= 1000.0))
            Fail(path, where + " has a tempo outside 1 to 1000 BPM");
        song.tempoMap.push_back(p);
    }
    if (song.tempoMap.empty())
        Fail(path, where + " has no tempo map");
    for (const Json& v : ArrayOf(s, "meterMap", path, where, ShowFile::maxMeterPoints, "meter points").GetArray()) {
        const Json& o = ObjectOf(v);
        MeterPoint m{ReadTick(o, "tick", path, where + " meter"),
                     static_cast<uint32_t>(ReadSmall(o, "numerator", 1, 32, 4, path, where + " meter")),
                     static_cast<uint32_t>(ReadSmall(o, "denominator", 1, 32, 4, path, where + " meter"))};
        // These denominators divide a whole note by a power of two; TicksPerBeat divides by them
        // as integers.
        if (m.denominator != 1 && m.denominator != 2 && m.denominator != 4 && m.denominator != 8
            && m.denominator != 16 && m.denominator != 32)
            Fail(path, where + " has a meter denominator that is not a power of two");
        song.meterMap.push_back(m);
    }
    // A song without meters gets one default point, so the map is never empty when its first tick
    // is set below.
    if (song.meterMap.empty())
        song.meterMap.push_back(MeterPoint{});
    for (const Json& v : ArrayOf(s, "keyMap", path, where, ShowFile::maxKeyPoints, "key points").GetArray()) {
        const Json& o = ObjectOf(v);
        song.keyMap.push_back(KeyPoint{ReadTick(o, "tick", path, where + " key"),
                                       ReadSmall(o, "sharpsFlats", -7, 7, 0, path, where + " key"),
                                       ReadSmall(o, "mode", 0, 1, 0, path, where + " key")});
    }
    for (const Json& v : ArrayOf(s, "pages", path, where, ShowFile::maxPages, "page starts").GetArray()) {
        const Json& o = ObjectOf(v);
        PageStart p{static_cast<uint32_t>(ReadSmall(o, "page", 1, 100000, 1, path, where + " page")),
                    ReadTick(o, "tick", path, where + " page")};
        song.pages.push_back(p);
    }
    std::set<int> trackIds;
    for (const Json& v : ArrayOf(s, "tracks", path, where, ShowFile::maxTracks, "tracks").GetArray()) {
        const Json& o = ObjectOf(v);
        TrackData t;
        // A missing id gives -1, which the cast turns into 65535, an id a track may really have.
        // The test below therefore asks for the member itself before it inserts the id.
        t.id = static_cast<uint16_t>(ReadSmall(o, "id", 0, 65535, -1, path, where + " track"));
        if (!Member(o, "id") || !trackIds.insert(t.id).second)
            Fail(path, where + " has a track without a unique id");
        t.name = Text(o, "name");
        t.vocal = Flag(o, "vocal", false);
        t.program = static_cast<uint8_t>(ReadSmall(o, "program", 0, 127, 0, path, where + " track"));
        t.volume = static_cast<uint8_t>(ReadSmall(o, "volume", 0, 127, 100, path, where + " track"));
        t.pan = static_cast<uint8_t>(ReadSmall(o, "pan", 0, 127, 64, path, where + " track"));
        t.audioFile = Text(o, "audio");
        if (!InsideFolder(t.audioFile))
            Fail(path, where + " names a stem outside the show folder");
        song.tracks.push_back(t);
    }

    // Checked before the first points are moved to tick 0: a lone point past the end would
    // otherwise be moved into the song and go unnoticed.
    CheckInside(song.tempoMap, song, path, where, "tempo point");
    CheckInside(song.meterMap, song, path, where, "meter point");
    CheckInside(song.keyMap, song, path, where, "key point");
    CheckInside(song.pages, song, path, where, "page start");

    auto byTick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
    // Stable, so points at the same tick keep their order in the file.
    std::stable_sort(song.tempoMap.begin(), song.tempoMap.end(), byTick);
    std::stable_sort(song.meterMap.begin(), song.meterMap.end(), byTick);
    std::stable_sort(song.keyMap.begin(), song.keyMap.end(), byTick);
    std::stable_sort(song.pages.begin(), song.pages.end(), byTick);
    // The maps hold from the song's first tick.
    song.tempoMap.front().tick = 0;
    // A map whose first point is at tick 480 holds from 0 instead, and its later points stay put.
    // The tempo and meter maps cannot be empty here, but the key map can, so it is tested. Page
    // starts keep their ticks.
    song.meterMap.front().tick = 0;
    if (!song.keyMap.empty())
        song.keyMap.front().tick = 0;
    // Comes after the sort and the move to tick 0, as BeatCount takes each stretch from one point
    // to the next.
    if (BeatCount(song) > ShowFile::maxBeats)
        Fail(path, where + " has " + std::to_string(BeatCount(song)) + " beats, more than the "
                       + std::to_string(ShowFile::maxBeats) + " a song may have");
    return song;
}

// A text value that may be left out; any other type is refused.
std::string OptionalText(const Json& o, const char* key, const std::string& path, const std::string& where)
{
    const Json* v = Member(o, key);
    if (!v)
        return {};
    if (!v->IsString())
        Fail(path, where + ": \"" + key + "\" is not a text");
    return std::string(v->GetString(), v->GetStringLength());
}

std::string Range(double lo, double hi)
{
    // Qt's formatting leaves out trailing zeros: -1 and 1 read "-1 to 1", where std::to_string
    // would print six decimals.
    return QStringLiteral("%1 to %2").arg(lo).arg(hi).toStdString();
}

// Strict, unlike Real: a value that is present must be a number from lo to hi, both included, and
// the message states that range.
double ReadReal(const Json& o, const char* key, double lo, double hi, double fallback, const std::string& path,
                const std::string& where)
{
    const Json* v = Member(o, key);
    if (!v)
        return fallback;
    const double d = v->IsNumber() ? v->GetDouble() : 0;
    if (!v->IsNumber() || !(d >= lo && d <= hi))
        Fail(path, where + " has a bad \"" + key + "\" (" + Range(lo, hi) + ")");
    return d;
}

// Stricter than the song reader: a wrong type is refused rather than read as missing. It takes the
// raw value, not one passed through ObjectOf, so an entry that is no object gets its own message.
SoundEffectData ReadSoundEffect(const Json& o, const std::string& path)
{
    if (!o.IsObject())
        Fail(path, "a sound effect is not an object");
    SoundEffectData e;
    // The name is read first because the messages after it quote it.
    e.name = OptionalText(o, "name", path, "a sound effect");
    if (e.name.empty())
        Fail(path, "a sound effect has no name");
    const std::string where = "sound effect \"" + e.name + "\"";
    e.audioFile = OptionalText(o, "file", path, where);
    if (e.audioFile.empty())
        Fail(path, where + " has no \"file\"");
    if (!InsideFolder(e.audioFile))
        Fail(path, where + " names a file outside the show folder");
    e.gain = ReadReal(o, "gain", 0, ShowFile::maxEffectGain, 1.0, path, where);
    e.pan = ReadReal(o, "pan", -1, 1, 0, path, where);
    e.fadeInSeconds = ReadReal(o, "fadeIn", 0, ShowFile::maxEffectFadeSeconds, 0, path, where);
    e.fadeOutSeconds = ReadReal(o, "fadeOut", 0, ShowFile::maxEffectFadeSeconds, 0, path, where);
    // Looked up directly, as Flag would turn a wrong type into its fallback without a word.
    const Json* loop = Member(o, "loop");
    if (loop && !loop->IsBool())
        Fail(path, where + ": \"loop\" is not true or false");
    e.loop = loop && loop->GetBool();
    // A path the show no longer has is kept: the player plays it on the main output.
    e.outputPath = OptionalText(o, "outputPath", path, where);
    return e;
}

// Lists past their bounds are refused before the document is built.
void RefuseOversizedLists(const QByteArray& bytes, const std::string& path)
{
    // One row gives the limit and the words of the message: "a tempo map lists N tempo points,
    // more than the M a song may have" uses holder, entries and owner in that order.
    struct List
    {
        const char* key;
        size_t most;
        const char* holder;
        const char* entries;
        const char* owner;
    };
    static const List lists[] = {
        {"songs", ShowFile::maxSongs, "the show", "songs", "show"},
        {"tempoMap", ShowFile::maxTempoPoints, "a tempo map", "tempo points", "song"},
        {"meterMap", ShowFile::maxMeterPoints, "a meter map", "meter points", "song"},
        {"keyMap", ShowFile::maxKeyPoints, "a key map", "key points", "song"},
        {"pages", ShowFile::maxPages, "a page list", "page starts", "song"},
        {"tracks", ShowFile::maxTracks, "a track list", "tracks", "song"},
        {"outputPaths", ShowFile::maxTracks, "the output-path list", "output paths", "show"},
        {"soundEffects", ShowFile::maxSoundEffects, "the sound-effect list", "sound effects", "show"},
    };
    // These are the limits that ArrayOf tests again on the parsed document, so a changed limit
    // applies in both places through its ShowFile constant.
    std::map<std::string, size_t> most;
    for (const List& list : lists)
        most[list.key] = list.most;
    const std::optional<cmn::OversizedList> big = cmn::FindOversizedList(bytes, most);
    if (!big)
        return;
    // Finds the row of the reported key again, for the wording.
    for (const List& list : lists)
        if (big->key == list.key)
            Fail(path, std::string(list.holder) + " lists " + std::to_string(big->entries) + " " + list.entries
                           + ", more than the " + std::to_string(big->most) + " a " + list.owner + " may have");
}

} // namespace

ShowData ShowFile::Read(const std::string& path)
{
    std::string bytes;
    try {
        // The path is UTF-8, as it is for the QString conversions elsewhere here. The size limit
        // goes to the reader, which reports a larger file as TooLarge.
        bytes = kit::ReadRegularFile(std::filesystem::u8path(path), ShowFile::maxFileBytes);
    } catch (const kit::FileReadError& failure) {
        switch (failure.kind()) {
        case kit::FileReadError::Kind::Missing:
            Fail(path, "not found");
        case kit::FileReadError::Kind::TooLarge:
            Fail(path, "has " + std::to_string(failure.bytes()) + " bytes, more than the "
                           + std::to_string(ShowFile::maxFileBytes) + " a show file may have");
        default:
            Fail(path, std::string("cannot be read: ") + failure.what());
        }
    }
    return FromJson(QByteArray::fromStdString(bytes), path);
}

// Works on bytes alone; the path serves only to name the file in messages.
ShowData ShowFile::FromJson(const QByteArray& bytes, const std::string& path)
{
    RefuseOversizedLists(bytes, path);
    // Iterative: no nesting depth reaches the stack. UTF-8 is checked, as
    // the texts become the show's names.
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(bytes.constData(),
                                                                                       static_cast<size_t>(bytes.size()));
    if (doc.HasParseError())
        Fail(path, "malformed JSON at offset " + std::to_string(doc.GetErrorOffset()) + ": "
                       + ParseErrorText(doc.GetParseError()));
    if (!doc.IsObject())
        Fail(path, "is not a JSON object");
    const Json& root = doc;

    // The format must be a text with exactly one dot: "1.0" splits into two parts, while the bare
    // number 1.0 reads as an empty text and is refused below.
    const QStringList format = QString::fromStdString(Text(root, "format")).split(QLatin1Char('.'));
    bool ok = false;
    const int major = format.value(0).toInt(&ok);
    if (!ok || format.size() != 2)
        Fail(path, "has no valid \"format\" (major.minor)");
    // Only the major number decides. The minor one is not looked at, so a file with a higher minor
    // number is read, and members nobody asks for are passed over.
    if (major > formatMajor || major < 1)
        Fail(path, "has format " + format.join(QLatin1Char('.')).toStdString()
                       + ", which this application cannot read");

    ShowData show;
    show.name = Text(root, "name");
    std::set<std::string> numbers;
    for (const Json& v : ArrayOf(root, "songs", path, "the show", ShowFile::maxSongs, "songs").GetArray()) {
        // An entry that is no object reads as an empty one and is refused for having no number.
        SongData song = ReadSong(ObjectOf(v), path);
        // The set takes its copy of the number before the song is moved away.
        if (!numbers.insert(song.number).second)
            Fail(path, "song number " + song.number + " is used twice");
        show.songs.push_back(std::move(song));
    }
    if (show.songs.empty())
        Fail(path, "lists no songs");
    for (const Json& v :
         ArrayOf(root, "outputPaths", path, "the show", ShowFile::maxTracks, "output paths").GetArray()) {
        // Output paths are read leniently: a missing or wrongly typed text becomes empty, and ids
        // are not compared with each other.
        const Json& o = ObjectOf(v);
        show.outputPaths.push_back({Text(o, "id"), Text(o, "name"), Text(o, "deviceId"), Text(o, "deviceName")});
    }
    std::set<std::string> effectNames;
    for (const Json& v :
         ArrayOf(root, "soundEffects", path, "the show", ShowFile::maxSoundEffects, "sound effects").GetArray()) {
        SoundEffectData effect = ReadSoundEffect(v, path);
        // Names must be unique, compared byte for byte, so two that differ in case are two
        // effects.
        if (!effectNames.insert(effect.name).second)
            Fail(path, "sound effect \"" + effect.name + "\" is listed twice");
        show.soundEffects.push_back(std::move(effect));
    }
    return show;
}

ShowData ShowFile::ReadFolder(const std::string& showFolder)
{
    return Read(QDir(QString::fromStdString(showFolder)).filePath(QLatin1String(fileName)).toStdString());
}

// Builds the whole document in memory before it touches the file. The limits and ranges that
// reading enforces are not tested here, so a show outside them is written and then refused when
// read back.
void ShowFile::Write(const std::string& path, const ShowData& show)
{
    QJsonArray songs;
    for (const SongData& s : show.songs) {
        // QJsonObject keeps its members sorted by key, so the order of these assignments does not
        // show in the file.
        QJsonObject o;
        o[QLatin1String("number")] = QString::fromStdString(s.number);
        o[QLatin1String("name")] = QString::fromStdString(s.name);
        // Ticks go out as doubles because an int cannot hold the upper half of the uint32_t range;
        // a double holds each such value exactly.
        o[QLatin1String("length")] = static_cast<double>(s.length);
        o[QLatin1String("startTick")] = static_cast<double>(s.startTick);
        o[QLatin1String("audioStartTick")] = static_cast<double>(s.audioStartTick);
        o[QLatin1String("audioEndTick")] = static_cast<double>(s.audioEndTick);
        o[QLatin1String("attacca")] = s.attacca;
        QJsonArray tempo, meter, key, pages, tracks;
        for (const TempoPoint& p : s.tempoMap)
            tempo.append(QJsonObject{{"tick", static_cast<double>(p.tick)}, {"bpm", p.bpm}});
        for (const MeterPoint& m : s.meterMap)
            meter.append(QJsonObject{{"tick", static_cast<double>(m.tick)},
                                     {"numerator", static_cast<int>(m.numerator)},
                                     {"denominator", static_cast<int>(m.denominator)}});
        for (const KeyPoint& k : s.keyMap)
            key.append(QJsonObject{{"tick", static_cast<double>(k.tick)}, {"sharpsFlats", k.sharpsFlats},
                                   {"mode", k.mode}});
        for (const PageStart& p : s.pages)
            pages.append(QJsonObject{{"page", static_cast<int>(p.page)}, {"tick", static_cast<double>(p.tick)}});
        for (const TrackData& t : s.tracks) {
            QJsonObject to{{"id", t.id},
                           {"name", QString::fromStdString(t.name)},
                           {"vocal", t.vocal},
                           {"program", t.program},
                           {"volume", t.volume},
                           {"pan", t.pan}};
            // Left out when empty; reading turns the missing member back into an empty name.
            if (!t.audioFile.empty())
                to[QLatin1String("audio")] = QString::fromStdString(t.audioFile);
            tracks.append(to);
        }
        o[QLatin1String("tempoMap")] = tempo;
        o[QLatin1String("meterMap")] = meter;
        o[QLatin1String("keyMap")] = key;
        o[QLatin1String("pages")] = pages;
        o[QLatin1String("tracks")] = tracks;
        songs.append(o);
    }
    QJsonArray paths;
    for (const OutputPathData& p : show.outputPaths)
        paths.append(QJsonObject{{"id", QString::fromStdString(p.id)},
                                 {"name", QString::fromStdString(p.name)},
                                 {"deviceId", QString::fromStdString(p.deviceId)},
                                 {"deviceName", QString::fromStdString(p.deviceName)}});
    // Without effects the file is what earlier builds wrote, byte for byte.
    const int minor = show.soundEffects.empty() ? 0 : formatMinor;
    QJsonObject root{{"format", QStringLiteral("%1.%2").arg(formatMajor).arg(minor)},
                     {"name", QString::fromStdString(show.name)},
                     {"songs", songs},
                     {"outputPaths", paths}};
    // The list is written only when it has entries; reading takes a missing list as an empty one.
    if (!show.soundEffects.empty()) {
        QJsonArray effects;
        for (const SoundEffectData& e : show.soundEffects)
            effects.append(QJsonObject{{"name", QString::fromStdString(e.name)},
                                       {"file", QString::fromStdString(e.audioFile)},
                                       {"gain", e.gain},
                                       {"pan", e.pan},
                                       {"fadeIn", e.fadeInSeconds},
                                       {"fadeOut", e.fadeOutSeconds},
                                       {"loop", e.loop},
                                       {"outputPath", QString::fromStdString(e.outputPath)}});
        root[QLatin1String("soundEffects")] = effects;
    }

    // QSaveFile writes to a temporary file and puts it in place on commit, so an existing show
    // stays as it was if anything fails before that.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        Fail(path, "cannot be written: " + file.errorString().toStdString());
    // The result needs no test of its own: after a failed write, commit returns false.
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    if (!file.commit())
        Fail(path, "cannot be written: " + file.errorString().toStdString());
}

} // namespace kivo::player
