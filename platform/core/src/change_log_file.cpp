/*
 * Turns change logs into JSON files and back, and finds them in a folder by the version in their
 * names. Reading goes from Read, which bounds the file size, through FromJson, which checks list
 * sizes, syntax and format in that order, to Reader, which checks and converts each field. A fault
 * anywhere throws, so a caller gets a complete log or none. Writing builds the full text with
 * ToJson before Write touches the disk. The keys and limits used by Reader and by the writing
 * functions have to stay in step.
 */
#include "kivo_core/change_log_file.h"

#include "kivo_core/json_list_sizes.h"

#include "kit/regular_file.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

namespace CL {

namespace {

namespace fs = std::filesystem;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QString PathText(const fs::path& file)
{
    return QString::fromStdString(file.string());
}

// Reads one JSON document into the data; any fault throws with the file's name.
class Reader {
public:
    explicit Reader(std::string fileName) : fileName_(std::move(fileName)) {}

    // Does not return, so the readers below can use a value right after its check without an else
    // branch.
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw ChangeLogFileError("The change log \"" + fileName_ + "\" is damaged: " + what + ".");
    }

    // A missing optional object comes back empty, and lookups in it then find nothing, so its
    // optional members take their defaults in turn. An explicit null is not the same as missing
    // and fails.
    QJsonObject Object(const QJsonObject& parent, const char* key, bool required = true) const
    {
        const QJsonValue value = parent.value(QLatin1String(key));
        if (value.isUndefined() && !required)
            return QJsonObject();
        if (!value.isObject())
            Fail(std::string("\"") + key + "\" is missing or not an object");
        return value.toObject();
    }

    // The caller's text in where starts the message about a list that is too long, as in "song 12
    // lists ...", while "it" stands for the log itself.
    QJsonArray Array(const QJsonObject& parent, const char* key, std::size_t most, const std::string& where,
                     bool required = true) const
    {
        const QJsonValue value = parent.value(QLatin1String(key));
        if (value.isUndefined() && !required)
            return QJsonArray();
        if (!value.isArray())
            Fail(std::string("\"") + key + "\" is missing or not a list");
        const QJsonArray list = value.toArray();
        if (static_cast<std::size_t>(list.size()) > most)
            Fail(where + " lists " + std::to_string(list.size()) + " " + key + ", more than the " +
                 std::to_string(most) + " a change log may hold");
        return list;
    }

    std::string Text(const QJsonObject& parent, const char* key, bool required = true) const
    {
        const QJsonValue value = parent.value(QLatin1String(key));
        if (value.isUndefined() && !required)
            return std::string();
        if (!value.isString())
            Fail(std::string("\"") + key + "\" is missing or not a text");
        return value.toString().toStdString();
    }

    // A whole number within [low, high].
    double Number(const QJsonObject& parent, const char* key, double low, double high, bool required = true,
                  double fallback = 0) const
    {
        const QJsonValue value = parent.value(QLatin1String(key));
        if (value.isUndefined() && !required)
            return fallback;
        if (!value.isDouble())
            Fail(std::string("\"") + key + "\" is missing or not a number");
        // JSON numbers arrive as doubles, which hold every 32-bit whole number exactly, so callers
        // can cast the result once it is in range. 2.5 fails the floor test, and infinities and
        // NaN are refused before it. The fallback for a missing key is returned without these
        // checks.
        const double number = value.toDouble();
        if (!std::isfinite(number) || number != std::floor(number) || number < low || number > high)
            Fail(std::string("\"") + key + "\" is out of range");
        return number;
    }

    // An event's tick: past the longest song nothing can play it.
    std::uint32_t Tick(const QJsonObject& object, const char* key, const std::string& where, bool required = true,
                       std::uint32_t fallback = 0) const
    {
        // Read with the full 32-bit range first, so that a tick which fits 32 bits but passes
        // kMaxTick gets the fuller message naming the event. 4294967296 already fails in Number as
        // out of range.
        const double tick = Number(object, key, 0, 4294967295.0, required, fallback);
        if (tick > ChangeLogFile::kMaxTick)
            Fail(where + " has the " + key + " tick " + Whole(tick) + ", past the " +
                 std::to_string(ChangeLogFile::kMaxTick) + " ticks of the longest song");
        return static_cast<std::uint32_t>(tick);
    }

    // Counts and half steps within what a show can play; the other kinds
    // keep any 32-bit value.
    std::int32_t IntValue(const QJsonObject& object, codes::EventCode code, const std::string& where) const
    {
        const double value = Number(object, "int", -2147483648.0, 2147483647.0, false);
        // Kinds without a case keep these bounds, which Number has already enforced, so the check
        // below cannot fail for them and the empty name never reaches a message. A missing "int"
        // reads as 0, which lies within the default bounds and those of the counts.
        double low = -2147483648.0, high = 2147483647.0;
        std::string what;
        switch (code) {
        case codes::kVamp:
            low = 0, high = ChangeLogFile::kMaxCount, what = "vamp count";
            break;
        case codes::kRepeat:
            low = 0, high = ChangeLogFile::kMaxCount, what = "repeat count";
            break;
        case codes::kClick:
            low = 0, high = ChangeLogFile::kMaxCount, what = "click count";
            break;
        case codes::kTranspose:
            low = -ChangeLogFile::kMaxHalfSteps, high = ChangeLogFile::kMaxHalfSteps, what = "transposition";
            break;
        default:
            break;
        }
        if (value < low || value > high)
            Fail(where + " has the " + what + " " + Whole(value) + ", outside " +
                 Whole(low) + " to " + Whole(high));
        return static_cast<std::int32_t>(value);
    }

    static std::string Whole(double value) { return std::to_string(static_cast<long long>(value)); }

    float Float(const QJsonObject& parent, const char* key) const
    {
        const QJsonValue value = parent.value(QLatin1String(key));
        if (value.isUndefined())
            return 0.0f;
        // The size is tested before the cast, because converting a double beyond the range of
        // float is undefined. Fractions are allowed here, unlike in Number.
        if (!value.isDouble() || !std::isfinite(value.toDouble()) ||
            std::fabs(value.toDouble()) > std::numeric_limits<float>::max())
            Fail(std::string("\"") + key + "\" is not a number");
        return static_cast<float>(value.toDouble());
    }

    cmn::KivoEvent Event(const QJsonObject& object, const std::string& song) const
    {
        const std::string code = Text(object, "code");
        // The size counts UTF-8 bytes, so an empty text fails and so does a single character
        // outside ASCII, which takes two bytes or more.
        if (code.size() != 1)
            Fail("an event code is not one character");
        const auto eventCode = static_cast<codes::EventCode>(code[0]);
        const auto id = static_cast<std::uint32_t>(Number(object, "id", 0, 4294967295.0));
        const std::string where = "event " + std::to_string(id) + " of song " + song;
        const auto start = Tick(object, "start", where);
        // A missing end falls back to the start. It is read and checked for every kind, even those
        // that do not keep it.
        const auto end = Tick(object, "end", where, false, start);
        cmn::KivoEvent event(eventCode, start, end, id);
        // Only paired kinds keep an end of their own. For another kind with start 480 and end 960
        // in the file, the event ends at 480.
        event.end(codes::IsPairedCode(eventCode) ? end : start);
        event.SetIntValue(IntValue(object, eventCode, where));
        event.SetFloatValue(Float(object, "float"));
        event.SetValue(Text(object, "text", false));
        event.SetVersionTarget(static_cast<std::uint8_t>(Number(object, "versionTarget", 0, 255, false)));
        // Both "osc" and its members are optional, so an event without them gets empty OSC data
        // instead of an error. "sfx" below works the same way.
        const QJsonObject osc = Object(object, "osc", false);
        event.SetOscProperties(OscProperties(Text(osc, "message", false), Text(osc, "networkId", false)));
        const QJsonObject sfx = Object(object, "sfx", false);
        event.SetSfxProperties(SfxProperties(Text(sfx, "name", false)));
        return event;
    }

    ChangeLogData Data(const QJsonObject& root) const
    {
        ChangeLogData data;
        const QJsonObject version = Object(root, "version");
        data.version = cmn::KIVOVersion(static_cast<std::uint16_t>(Number(version, "major", 0, 65535)),
                                        static_cast<std::uint16_t>(Number(version, "minor", 0, 65535)));
        data.modificationTime = static_cast<std::uint32_t>(Number(root, "modified", 0, 4294967295.0));

        for (const QJsonValue& songValue : Array(root, "songs", ChangeLogFile::kMaxSongs, "it")) {
            if (!songValue.isObject())
                Fail("a song is not an object");
            const QJsonObject song = songValue.toObject();
            const std::string number = Text(song, "number");
            if (number.empty())
                Fail("a song has no number");
            // Tested explicitly because emplace would quietly keep the first song and lose the
            // second one's events.
            if (data.songs.count(number))
                Fail("song " + number + " is listed twice");
            SongLog log(number);
            // A song without the key keeps its attacca unset, which means the show's default and
            // is not the same as 0. A key that is present must hold 0, 1 or 2; null is refused.
            if (song.contains(QLatin1String("attacca")))
                log.SetAttacca(static_cast<std::uint8_t>(Number(song, "attacca", 0, 2)));
            const QJsonArray events = Array(song, "events", ChangeLogFile::kMaxEventsPerSong, "song " + number);
            for (const QJsonValue& eventValue : events) {
                if (!eventValue.isObject())
                    Fail("an event of song " + number + " is not an object");
                // The log stores its own copy, so the temporary event may go.
                log.Add(Event(eventValue.toObject(), number));
            }
            data.songs.emplace(number, std::move(log));
        }

        // Networks and output paths may be absent, which gives empty lists, whereas "songs" and
        // each song's "events" are required even when they hold nothing.
        for (const QJsonValue& networkValue : Array(root, "networks", ChangeLogFile::kMaxNetworks, "it", false)) {
            if (!networkValue.isObject())
                Fail("a network destination is not an object");
            const QJsonObject network = networkValue.toObject();
            // NetworkPath also has a constructor with port and address swapped; the types of the
            // third and fourth arguments choose between them. A missing transport reads as 0,
            // which is UDP.
            data.networks.emplace_back(Text(network, "name"), Text(network, "networkId"), Text(network, "ipAddress"),
                                       static_cast<std::uint16_t>(Number(network, "port", 0, 65535)),
                                       static_cast<std::uint8_t>(Number(network, "transport", 0, 255, false)));
        }

        // Output paths share the limit for networks, here and in the early check in FromJson.
        for (const QJsonValue& pathValue : Array(root, "outputPaths", ChangeLogFile::kMaxNetworks, "it", false)) {
            if (!pathValue.isObject())
                Fail("an output path is not an object");
            const QJsonObject path = pathValue.toObject();
            data.outputPaths.emplace_back(Text(path, "id"), Text(path, "name"), Text(path, "deviceId", false),
                                          Text(path, "deviceName", false));
        }
        return data;
    }

private:
    std::string fileName_;
};

// Writes the keys that Reader::Event reads. Fields at their defaults are written as well, so the
// reader's fallbacks serve files that leave keys out.
QJsonObject EventJson(const cmn::KivoEvent& event)
{
    QJsonObject object;
    object.insert("code", QString(QChar(static_cast<char16_t>(event.code()))));
    // Unsigned 32-bit values go in as doubles, since a QJsonValue has no constructor for them and
    // an int could not hold those above 2147483647.
    object.insert("id", static_cast<double>(event.EventId()));
    object.insert("start", static_cast<double>(event.start()));
    object.insert("end", static_cast<double>(event.end()));
    object.insert("int", event.int_value());
    object.insert("float", static_cast<double>(event.float_value()));
    object.insert("text", Q(event.value()));
    object.insert("versionTarget", event.VersionTarget());
    QJsonObject osc;
    osc.insert("message", Q(event.osc_properties().Message()));
    osc.insert("networkId", Q(event.osc_properties().NetworkId()));
    object.insert("osc", osc);
    QJsonObject sfx;
    sfx.insert("name", Q(event.sfx_properties().name()));
    object.insert("sfx", sfx);
    return object;
}

} // namespace

ChangeLogFile::Loaded ChangeLogFile::FromJson(const std::string& json, const std::string& fileNameForErrors)
{
    Reader reader(fileNameForErrors);
    // Lists past their bounds are refused before the document is built.
    const QByteArray bytes = QByteArray::fromRawData(json.data(), static_cast<qsizetype>(json.size()));
    // Only events are counted per song, so their message speaks of "a song"; the other lists
    // belong to the log itself.
    if (const auto big = cmn::FindOversizedList(bytes, {{"songs", kMaxSongs},
                                                        {"events", kMaxEventsPerSong},
                                                        {"networks", kMaxNetworks},
                                                        {"outputPaths", kMaxNetworks}}))
        reader.Fail((big->key == "events" ? std::string("a song") : std::string("it")) + " lists " +
                    std::to_string(big->entries) + " " + big->key + ", more than the " + std::to_string(big->most) +
                    " a change log may hold");
    QJsonParseError parseError;
    const QJsonDocument document =
        QJsonDocument::fromJson(bytes, &parseError);
    // The offset tells how far the parser got, which helps to tell a file cut short from one with
    // a fault in the middle.
    if (parseError.error != QJsonParseError::NoError)
        reader.Fail(parseError.errorString().toStdString() + " at byte " + std::to_string(parseError.offset) +
                    " (the file may be truncated)");
    if (!document.isObject())
        reader.Fail("it does not hold a change log");
    const QJsonObject root = document.object();

    // The format must be a JSON text; a bare number such as 1.0 is refused.
    const QJsonValue formatValue = root.value(QLatin1String("format"));
    if (!formatValue.isString())
        reader.Fail("it has no format");
    const auto format = cmn::FileVersion::Parse(formatValue.toString().toStdString());
    if (!format)
        reader.Fail("its format \"" + formatValue.toString().toStdString() + "\" is not a version");
    // Judged before any field is read, so a log with a later layout is reported as a version
    // problem and not as damage. The last argument is true just for major 0, which sets that case
    // apart from a format that is too new.
    if (format->major > kFormatMajor || format->major == 0)
        throw ChangeLogVersionError("The change log \"" + fileNameForErrors + "\" has format " +
                                    format->GetAsString() + ", which this version of the application cannot read.",
                                    format->major == 0);

    Loaded loaded;
    // A higher minor format is still read, but marked read-only. Keys this reader does not know
    // are ignored, so writing the data back would lose them.
    loaded.readOnly = format->minor > kFormatMinor;
    loaded.data = reader.Data(root);
    return loaded;
}

ChangeLogFile::Loaded ChangeLogFile::Read(const fs::path& file)
{
    std::string bytes;
    try {
        // The limit keeps an oversized file from being loaded whole before the JSON checks can
        // refuse it.
        bytes = kit::ReadRegularFile(file, static_cast<std::uint64_t>(kMaxFileBytes));
    } catch (const kit::FileReadError& failure) {
        // Too many bytes counts as damage, with both sizes in the message; other failures are
        // reported as a file that cannot be read. Both leave as ChangeLogFileError, so callers
        // need not know the kit's exception.
        if (failure.kind() == kit::FileReadError::Kind::TooLarge)
            throw ChangeLogFileError("The change log \"" + file.string() + "\" is damaged: it has " +
                                     std::to_string(failure.bytes()) + " bytes, more than the " +
                                     std::to_string(kMaxFileBytes) + " a change log may have.");
        throw ChangeLogFileError("The change log \"" + file.string() + "\" cannot be read: " + failure.what() + ".");
    }
    return FromJson(bytes, file.string());
}

// Builds the document that FromJson accepts, always in the current format, whatever format the
// data was read from. The limits are not checked here, so data beyond them gives a text that
// FromJson refuses.
std::string ChangeLogFile::ToJson(const ChangeLogData& data)
{
    QJsonObject root;
    root.insert("format", QString::number(kFormatMajor) + "." + QString::number(kFormatMinor));
    QJsonObject version;
    version.insert("major", data.version.major);
    version.insert("minor", data.version.minor);
    root.insert("version", version);
    root.insert("modified", static_cast<double>(data.modificationTime));

    QJsonArray songs;
    for (const auto& [number, log] : data.songs) {
        QJsonObject song;
        song.insert("number", Q(number));
        // An unset attacca is left out, not written as 0, so that it reads back as unset.
        if (log.GetAttacca())
            song.insert("attacca", *log.GetAttacca());
        QJsonArray events;
        // This list is ordered by start, code and id, so the order in which events were added does
        // not affect the file.
        for (const cmn::KivoEvent* event : log.GetAllEvents())
            events.append(EventJson(*event));
        song.insert("events", events);
        songs.append(song);
    }
    root.insert("songs", songs);

    QJsonArray networks;
    for (const NetworkPath& path : data.networks) {
        QJsonObject network;
        network.insert("name", Q(path.Name()));
        network.insert("networkId", Q(path.NetworkId()));
        network.insert("ipAddress", Q(path.IpAddress()));
        network.insert("port", path.Port());
        network.insert("transport", path.Transport());
        networks.append(network);
    }
    root.insert("networks", networks);

    QJsonArray outputPaths;
    for (const OutputPath& path : data.outputPaths) {
        QJsonObject output;
        output.insert("id", Q(path.GetId()));
        output.insert("name", Q(path.GetName()));
        output.insert("deviceId", Q(path.GetDeviceId()));
        output.insert("deviceName", Q(path.GetDeviceName()));
        outputPaths.append(output);
    }
    root.insert("outputPaths", outputPaths);
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

void ChangeLogFile::Write(const fs::path& file, const ChangeLogData& data)
{
    const std::string json = ToJson(data);
    // QSaveFile writes to a temporary file and puts it in place on commit(). Any throw before that
    // leaves the old log untouched, and the destructor discards the temporary file.
    QSaveFile output(PathText(file));
    if (!output.open(QIODevice::WriteOnly))
        throw ChangeLogFileError("The change log \"" + file.string() + "\" cannot be written: " +
                                 output.errorString().toStdString() + ".");
    // The buffer is flushed and checked first: commit() does not see a failed
    // flush (disk full), and would put the short file in the old one's place.
    if (output.write(json.data(), static_cast<qint64>(json.size())) != static_cast<qint64>(json.size()) ||
        !output.flush() || !output.commit())
        throw ChangeLogFileError("The change log \"" + file.string() + "\" cannot be written: " +
                                 output.errorString().toStdString() + ".");
}

// Joins base, version and extension, so a base "show" gives "show-", then the version text, then
// kExtension. VersionFromFileName is the way back to the version.
std::string ChangeLogFile::FileName(const std::string& base, const cmn::KIVOVersion& version)
{
    return base + "-" + version.GetAsString() + kExtension;
}

std::optional<cmn::FileVersion> ChangeLogFile::VersionFromFileName(const std::string& fileName)
{
    return cmn::FileVersion::FromFileName(fileName);
}

bool ChangeLogFile::IsPlainChangeLogFileName(const std::string& fileName)
{
    // The name must stay one component inside its folder, so both kinds of slash are refused on
    // every platform. Any ".." is refused too, even within a name such as "a..b", and so is an
    // embedded zero byte, where C file functions would end the name.
    if (fileName.empty() || fileName.find_first_of("/\\") != std::string::npos ||
        fileName.find("..") != std::string::npos || fileName.find('\0') != std::string::npos)
        return false;
    return VersionFromFileName(fileName).has_value();
}

fs::path ChangeLogFile::FindLatest(const fs::path& folder)
{
    const std::vector<fs::path> logs = ListNewestFirst(folder);
    // An empty path means that the folder has no change log or could not be opened.
    return logs.empty() ? fs::path() : logs.front();
}

std::vector<fs::path> ChangeLogFile::ListNewestFirst(const fs::path& folder)
{
    struct Candidate {
        fs::path path;
        std::string name;
        cmn::FileVersion version;
        fs::file_time_type time;
    };
    std::vector<Candidate> found;
    std::error_code error;
    // With an error code given, a folder that is missing or cannot be opened yields no entries
    // instead of throwing, so the result is an empty list.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        std::error_code entryError;
        // An entry whose type cannot be determined returns false here and is skipped like a
        // folder.
        if (!entry.is_regular_file(entryError))
            continue;
        const std::string name = entry.path().filename().string();
        const auto version = VersionFromFileName(name);
        if (!version)
            continue;
        // If the time cannot be read, the call returns the smallest file time, so the file stays
        // listed but comes after others of the same version.
        found.push_back({entry.path(), name, *version, entry.last_write_time(entryError)});
    }
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        // The version decides before the time, so an older version that was saved again today
        // still comes after a newer one. Names within a folder differ, so the last comparison
        // settles every tie and the order does not depend on how the folder was listed.
        if (a.version != b.version)
            return a.version > b.version;
        if (a.time != b.time)
            return a.time > b.time;
        return a.name > b.name;
    });
    std::vector<fs::path> paths;
    for (Candidate& candidate : found)
        paths.push_back(std::move(candidate.path));
    return paths;
}

} // namespace CL
