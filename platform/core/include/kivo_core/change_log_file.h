#pragma once

#include "kivo_core/change_log_data.h"
#include "kivo_core/errors.h"
#include "kivo_core/file_version.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace CL {

// The change-log file, "<base>-<major>.<minor>.logdata" in the show folder.
//
// Format: UTF-8 JSON, one object:
//   "format"     "<major>.<minor>" of the file format (this build writes 1.0)
//   "version"    {"major", "minor"}: the change-log version
//   "modified"   seconds since 1970-01-01 UTC
//   "songs"      [{"number", "attacca" (optional 0-2), "events": [event...]}]
//   "networks"   [{"name", "networkId", "ipAddress", "port", "transport"}]
//   "outputPaths" [{"id", "name", "deviceId", "deviceName"}]
// event: {"code" (one character), "id", "start", "end", "int", "float",
//   "text", "versionTarget", "osc": {"message", "networkId"}, "sfx": {"name"}}
//
// A file of a newer minor format is read as far as we understand it and
// opened read-only (playback works, edits are refused, it must not be saved
// back); a newer major format, or the older major format 0, throws
// ChangeLogVersionError. A missing,
// damaged or truncated file throws ChangeLogFileError naming the file;
// nothing is half loaded. Values past sound bounds (ticks, counts, half
// steps, the number of events) are refused the same way, naming the value.
// Writes go to a temporary file that replaces the
// target only when complete.
class ChangeLogFile {
public:
    static constexpr int kFormatMajor = 1;
    static constexpr int kFormatMinor = 0;
    static constexpr const char* kExtension = ".logdata";

    static constexpr long long kMaxFileBytes = 32LL * 1024 * 1024;
    static constexpr std::uint32_t kMaxTick = std::uint32_t(1) << 27; // the longest song's length
    static constexpr std::size_t kMaxSongs = 10000;
    static constexpr std::size_t kMaxEventsPerSong = 10000;
    static constexpr std::size_t kMaxNetworks = 1000;
    static constexpr int kMaxCount = 65535;        // vamp, repeat and click counts
    static constexpr int kMaxHalfSteps = 48;       // one transposition, either way

    struct Loaded {
        ChangeLogData data;
        bool readOnly = false;
    };

    static Loaded Read(const std::filesystem::path& file);
    static Loaded FromJson(const std::string& json, const std::string& fileNameForErrors);
    static void Write(const std::filesystem::path& file, const ChangeLogData& data);
    static std::string ToJson(const ChangeLogData& data);

    // "<base>-<major>.<minor>.logdata".
    static std::string FileName(const std::string& base, const cmn::KIVOVersion& version);
    // The version in a change-log file name (see cmn::FileVersion::FromFileName).
    static std::optional<cmn::FileVersion> VersionFromFileName(const std::string& fileName);
    // Whether a name is a bare change-log file name: no folder part, no
    // "..", and a version in it. Names from outside are checked with this.
    static bool IsPlainChangeLogFileName(const std::string& fileName);
    // The file of the highest version directly in the folder; of equal
    // versions the one with the later modification time, then the greater
    // name. Empty when there is none.
    static std::filesystem::path FindLatest(const std::filesystem::path& folder);
    // Every change-log file directly in the folder, in FindLatest's order:
    // the one it would pick first.
    static std::vector<std::filesystem::path> ListNewestFirst(const std::filesystem::path& folder);
};

} // namespace CL
