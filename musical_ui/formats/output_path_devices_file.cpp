/*
 * Loads and saves the device id of each output path as JSON. Reading takes the text of a
 * size-limited regular file, parses it and checks every element before a map is returned; the
 * first fault found throws std::runtime_error, so callers never get part of a map. Writing builds
 * the whole text in memory and then replaces the file in one step. Parse and Serialize work on
 * text alone and need no file.
 */
#include "output_path_devices_file.h"

#include "kit/regular_file.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace kivo::qt {

namespace {

const char* const kPathsMember = "outputpaths";
const char* const kIdMember = "id";
const char* const kDeviceMember = "hwid";

std::string StringOf(const rapidjson::Value& value)
{
    // The explicit length keeps text after an embedded null character, which JSON strings may
    // contain.
    return std::string(value.GetString(), value.GetStringLength());
}

// Names the element for a message by the identifier read before it.
std::string AfterPrefix(const std::string& lastId)
{
    // For an element whose own id is not known yet, so its place is told by the one before it.
    return lastId.empty() ? "The first outputpath found " : "The outputpath after the outputpath with id " + lastId + " ";
}

std::string WithIdPrefix(const std::string& id)
{
    return id.empty() ? "The first outputpath found " : "The outputpath with id " + id + " ";
}

// Regular files only: a named pipe would block the open.
std::string ReadText(const std::string& path)
{
    try {
        // The path is taken as UTF-8, as in Write, so both reach the same file whatever the
        // system's narrow encoding.
        return kit::ReadRegularFile(std::filesystem::u8path(path), OutputPathDevicesFile::kMaxFileBytes);
    } catch (const kit::FileReadError& failure) {
        switch (failure.kind()) {
        case kit::FileReadError::Kind::Missing:
            throw std::runtime_error("The Output path config file " + path + " does not exist.");
        case kit::FileReadError::Kind::NotRegular:
            throw std::runtime_error("The Output path config file " + path + " is not a file.");
        case kit::FileReadError::Kind::TooLarge:
            throw std::runtime_error("The Output path config file " + path + " is " + std::to_string(failure.bytes())
                                     + " bytes long, more than the "
                                     + std::to_string(OutputPathDevicesFile::kMaxFileBytes) + " allowed.");
        // Leaves the switch for the general message below.
        case kit::FileReadError::Kind::Unreadable:
            break;
        }
        throw std::runtime_error("The Output path config file " + path + " cannot be read.");
    }
}

} // namespace

OutputPathDevicesFile::PathMap OutputPathDevicesFile::Read(const std::string& path)
{
    return Parse(ReadText(path));
}

OutputPathDevicesFile::PathMap OutputPathDevicesFile::Parse(const std::string& text)
{
    // Iterative: the parser's stack is on the heap, so no nesting depth
    // overflows ours.
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (document.HasParseError()) {
        const rapidjson::ParseErrorCode code = document.GetParseError();
        throw std::runtime_error("The output path config file has a parse error: " + std::to_string(static_cast<int>(code))
                                 + " " + rapidjson::GetParseError_En(code));
    }
    // The order of the checks matters: HasMember may be called only on an object, and operator[]
    // only for a member that exists, as RapidJSON asserts both.
    if (!document.IsObject())
        throw std::runtime_error("The output path config file does not hold an object and cannot be read.");
    if (!document.HasMember(kPathsMember))
        throw std::runtime_error(
            "The output path config file does not contain a field called \"outputpaths\" and cannot be read.");
    const rapidjson::Value& entries = document[kPathsMember];
    if (!entries.IsArray())
        throw std::runtime_error("The output path config file's field \"outputpaths\" is not a list and cannot be read.");

    PathMap paths;
    std::string lastId;
    for (const rapidjson::Value& entry : entries.GetArray()) {
        // Each check makes the next call valid: an object before HasMember, a member before its
        // lookup, a string before StringOf.
        if (!entry.IsObject())
            throw std::runtime_error(AfterPrefix(lastId) + " is not an object. Failing.");
        if (!entry.HasMember(kIdMember))
            throw std::runtime_error(AfterPrefix(lastId) + " does not have an id. Failing.");
        if (!entry[kIdMember].IsString())
            throw std::runtime_error(AfterPrefix(lastId) + " has an id that is not a text. Failing.");
        const std::string id = StringOf(entry[kIdMember]);
        if (!entry.HasMember(kDeviceMember))
            throw std::runtime_error(WithIdPrefix(id) + " does not have a hwid. Failing.");
        if (!entry[kDeviceMember].IsString())
            throw std::runtime_error(WithIdPrefix(id) + " has a hwid that is not a text. Failing.");
        // A repeated id is no error: the later element replaces the earlier one, so with "a"
        // listed twice the second hwid stays.
        paths[id] = CL::OutputPath(id, std::string(), StringOf(entry[kDeviceMember]));
        // Set only once the element is accepted, so a message names the last good one before the
        // fault.
        lastId = id;
    }
    return paths;
}

std::string OutputPathDevicesFile::Serialize(const PathMap& paths)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // The writer expects a key before each value within an object, and each Start call needs its
    // End, or the text is not complete JSON.
    writer.StartObject();
    writer.Key(kPathsMember);
    writer.StartArray();
    for (const auto& [id, path] : paths) {
        writer.StartObject();
        writer.Key(kIdMember);
        // Lengths are passed for the reason given in StringOf, so ids and device ids with null
        // characters survive a round trip.
        writer.String(id.data(), static_cast<rapidjson::SizeType>(id.size()));
        writer.Key(kDeviceMember);
        const std::string& device = path.GetDeviceId();
        writer.String(device.data(), static_cast<rapidjson::SizeType>(device.size()));
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

void OutputPathDevicesFile::Write(const std::string& path, const PathMap& paths)
{
    const std::string document = Serialize(paths);
    // QSaveFile writes to a temporary file and puts it in place of the target on commit, so a
    // failure before that leaves the old file as it was.
    QSaveFile file(QString::fromUtf8(path.data(), static_cast<int>(path.size())));
    // Unbuffered: a short write shows in write's count, not lost in a flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw std::runtime_error("The output path config file " + path + " cannot be written: "
                                 + file.errorString().toStdString());
    const QByteArray bytes(document.data(), static_cast<int>(document.size()));
    // The commit is tried only when every byte was taken. After a short write the exception
    // destroys the uncommitted file object, which discards the temporary file.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("The output path config file " + path + " cannot be written: "
                                 + file.errorString().toStdString());
}

} // namespace kivo::qt
