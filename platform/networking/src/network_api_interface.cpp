/*
 * Asks the web service for a show's file list and change-log records and turns the JSON answers
 * into checked values. Each query builds a ServiceAddress, runs an ApiCall with the stored
 * credential and cancel flag, passes a failed call on with its status and text, and answers
 * API_BAD_RESPONSE when a field fails its check. The two plan functions send no request:
 * GetDownloadPlan copies a file list into a plan, and ValidateDownloadPlan cuts that plan down to
 * what the local folder lacks and sets the folder that the download needs.
 */
#include "kivo_networking_http/network_api_interface.h"

#include "api_call.h"
#include "kivo_core/file_version.h"
#include "kivo_networking_http/file_name_rules.h"
#include "kivo_networking_http/protocol.h"
#include "local_files.h"

#include <QJsonArray>

#include <cmath>
#include <iostream>

namespace kivo::networking {

namespace {

// A double holds whole numbers exactly up to this value. Past it they start to round, 2^53 + 1 for
// one, so a larger size in the JSON could differ from the one that was sent.
constexpr double kMaxExactInteger = 9007199254740992.0; // 2^53

// Reads a whole number from low to high, both included, and leaves out untouched on failure. A
// missing key, the string "5", 1.5, or 256 against a high of 255 all give false. Callers cast the
// result to narrower integers, and the range test must come first because casting a double that
// does not fit is undefined.
bool ReadInteger(const QJsonObject& object, const char* key, double low, double high, double& out)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (std::floor(number) != number || number < low || number > high)
        return false;
    out = number;
    return true;
}

// Only lower-case digits pass, because the digest is later compared as plain text with Qt's
// lower-case toHex output. An upper-case digest could not match even for the right bytes.
bool IsSha256Hex(const QString& text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// One missing or out-of-range field gives nothing, not a half-filled record. The limits are those
// of the target types, 4294967295 being the largest std::uint32_t, so the casts lose nothing.
std::optional<ChangelogInfo> ReadChangelogInfo(const QJsonObject& object)
{
    double major = 0, minor = 0, modified = 0;
    if (!ReadInteger(object, "major", 0, 255, major) || !ReadInteger(object, "minor", 0, 255, minor)
        || !ReadInteger(object, "modified", 0, 4294967295.0, modified))
        return std::nullopt;
    return ChangelogInfo{static_cast<std::uint8_t>(major), static_cast<std::uint8_t>(minor),
                         static_cast<std::uint32_t>(modified)};
}

// Why an entry of the file list is refused, or "" when it is fine.
std::string ReadFileEntry(const QJsonObject& object, ShowFileEntry& entry)
{
    // A missing or non-string field becomes "" here and is caught below: an empty type equals
    // neither known type, and an empty digest is not 64 digits long.
    entry.fileType = object.value("type").toString().toStdString();
    entry.name = object.value("name").toString().toStdString();
    entry.sha256 = object.value("sha256").toString().toStdString();
    double size = 0;
    if ((entry.fileType != protocol::kFileTypeFile && entry.fileType != protocol::kFileTypeLog)
        || !ReadInteger(object, "size", 0, kMaxExactInteger, size) || !IsSha256Hex(object.value("sha256").toString()))
        return "The web service sent a file list that is not understood.";
    entry.size = static_cast<std::uint64_t>(size);
    if (entry.fileType == protocol::kFileTypeLog) {
        double major = 0, minor = 0;
        if (!ReadInteger(object, "major", 0, 255, major) || !ReadInteger(object, "minor", 0, 255, minor))
            return "The web service sent a file list that is not understood.";
        entry.major = static_cast<std::int32_t>(major);
        entry.minor = static_cast<std::int32_t>(minor);
        // The version in the name must equal the separate number fields: major 3 and minor 2 with
        // a name that parses as 3.1 is refused. ValidateDownloadPlan later goes by the name alone,
        // so a mismatch would let the entry and its name stand for different versions.
        const auto version = cmn::FileVersion::FromFileName(entry.name);
        if (!IsBareChangelogFileName(entry.name) || !version || version->major != entry.major
            || version->minor != entry.minor)
            return "The web service sent an unsafe change-log file name: \"" + ShownFileName(entry.name) + "\".";
    } else if (!IsSafeShowFileName(entry.name)) {
        return "The web service sent an unsafe file name: \"" + ShownFileName(entry.name) + "\".";
    }
    return {};
}

// Carries the status and text of a failed call over to another result type. Call it only after
// IsSuccess() was false, since the result it makes holds no data.
template <typename T>
ApiResult<T> WithoutData(const ApiResult<QJsonObject>& result)
{
    return {result.GetStatus(), result.GetDisplayMessage()};
}

} // namespace

NetworkApiInterface::NetworkApiInterface(const std::string& baseUrl)
    : baseUrl_(baseUrl)
{
}

void NetworkApiInterface::SetCancelFlag(const std::atomic<bool>* cancel)
{
    // Only the pointer is kept, so the flag must outlive the calls that use it.
    cancel_ = cancel;
}

void NetworkApiInterface::SetCredential(const std::string& credential, int credentialType)
{
    credential_ = credential;
    credentialType_ = credentialType;
}

ApiResult<ShowFileList> NetworkApiInterface::GetAllShowFiles() const
{
    // An empty baseUrl_ means the configured address, which is read again for each call, so a
    // changed setting applies from the next call on.
    const ServiceAddress address(baseUrl_);
    const ApiResult<QJsonObject> result = ApiCall{address, credential_, credentialType_, cancel_}.Run("GET", protocol::kShowFilesPath);
    if (!result.IsSuccess())
        return WithoutData<ShowFileList>(result);
    const QJsonObject& answer = result.GetData();
    ShowFileList list;
    const QJsonObject show = answer.value("show").toObject();
    list.showName = show.value("name").toString().toStdString();
    list.customerName = show.value("customer").toString().toStdString();
    // toArray() turns anything that is not an array into an empty one. Without this test a broken
    // answer would pass for a show that has no files.
    if (!answer.value("files").isArray())
        return {API_BAD_RESPONSE, "The web service sent a file list that is not understood."};
    const QJsonArray files = answer.value("files").toArray();
    if (static_cast<std::size_t>(files.size()) > kMaxShowFiles)
        return {API_BAD_RESPONSE, "The web service lists " + std::to_string(files.size())
                                      + " files for the show, more than the " + std::to_string(kMaxShowFiles)
                                      + " one show may have."};
    for (const QJsonValue& value : files) {
        ShowFileEntry entry;
        // An element that is not an object becomes an empty object and fails the type check. One
        // bad entry refuses the whole list, so a caller does not work from part of a show.
        const std::string problem = ReadFileEntry(value.toObject(), entry);
        if (!problem.empty())
            return {API_BAD_RESPONSE, problem};
        list.files.push_back(std::move(entry));
    }
    return {API_SUCCESS, {}, std::move(list)};
}

ApiResult<ChangelogInfoList> NetworkApiInterface::GetAvailableLogs() const
{
    const ServiceAddress address(baseUrl_);
    const ApiResult<QJsonObject> result = ApiCall{address, credential_, credentialType_, cancel_}.Run("GET", protocol::kLogsPath);
    if (!result.IsSuccess())
        return WithoutData<ChangelogInfoList>(result);
    // An empty array is a valid answer and gives an empty list; a missing or different value is an
    // error.
    if (!result.GetData().value("logs").isArray())
        return {API_BAD_RESPONSE, "The web service sent a change-log list that is not understood."};
    ChangelogInfoList logs;
    for (const QJsonValue& value : result.GetData().value("logs").toArray()) {
        const std::optional<ChangelogInfo> info = ReadChangelogInfo(value.toObject());
        if (!info)
            return {API_BAD_RESPONSE, "The web service sent a change-log list that is not understood."};
        logs.push_back(*info);
    }
    return {API_SUCCESS, {}, std::move(logs)};
}

ApiResult<ChangelogInfo> NetworkApiInterface::GetLatestLog() const
{
    const ServiceAddress address(baseUrl_);
    const ApiResult<QJsonObject> result =
        ApiCall{address, credential_, credentialType_, cancel_}.Run("GET", protocol::kLatestLogPath);
    if (!result.IsSuccess())
        return WithoutData<ChangelogInfo>(result);
    const std::optional<ChangelogInfo> info = ReadChangelogInfo(result.GetData());
    if (!info)
        return {API_BAD_RESPONSE, "The web service sent a change-log entry that is not understood."};
    return {API_SUCCESS, {}, *info};
}

ApiResult<ChangelogFullInfo> NetworkApiInterface::GetChangelogLinkByVersion(std::uint8_t major,
                                                                            std::uint8_t minor) const
{
    const ServiceAddress address(baseUrl_);
    QUrlQuery query;
    // The std::uint8_t values are promoted to int, so 7 is sent as the text "7" and not as a
    // character.
    query.addQueryItem("major", QString::number(major));
    query.addQueryItem("minor", QString::number(minor));
    const ApiResult<QJsonObject> result =
        ApiCall{address, credential_, credentialType_, cancel_}.Run("GET", protocol::kLogLinkPath, query);
    if (!result.IsSuccess())
        return WithoutData<ChangelogFullInfo>(result);
    const QJsonObject& answer = result.GetData();
    ChangelogFullInfo info{answer.value("link").toString().toStdString(), answer.value("key").toString().toStdString(),
                           answer.value("token").toString().toStdString(),
                           answer.value("file").toString().toStdString()};
    // Absent fields have become "" by now, and a record without its link, key or token is of no
    // use to the caller.
    if (info.link.empty() || info.key.empty() || info.token.empty())
        return {API_BAD_RESPONSE, "The web service sent a download record that is not understood."};
    const auto version = cmn::FileVersion::FromFileName(info.fileName);
    // The name must carry the version that was asked for: a request for 3.2 answered with a file
    // of 3.1 is refused, even if that name is well formed.
    if (!IsBareChangelogFileName(info.fileName) || !version || version->major != major || version->minor != minor)
        return {API_BAD_RESPONSE,
                "The web service sent an unsafe change-log file name: \"" + ShownFileName(info.fileName) + "\"."};
    return {API_SUCCESS, {}, std::move(info)};
}

// Copies the entries in their order and checks nothing. showFolder stays unset, and
// PerformShowDownload refuses such a plan, so the result has to go through ValidateDownloadPlan
// first.
DownloadPlan NetworkApiInterface::GetDownloadPlan(const ShowFileList& files)
{
    DownloadPlan plan;
    plan.showName = files.showName;
    plan.customerName = files.customerName;
    for (const ShowFileEntry& entry : files.files)
        plan.items.push_back({entry.fileType, entry.name, entry.size, entry.sha256, entry.major, entry.minor});
    return plan;
}

DownloadPlan NetworkApiInterface::ValidateDownloadPlan(const DownloadPlan& plan, const std::string& showFolder)
{
    DownloadPlan needed;
    needed.showFolder = showFolder;
    needed.showName = plan.showName;
    needed.customerName = plan.customerName;
    // Read once before the loop, so the logs are all compared with the same local version. With
    // 3.4 as the newest local log, 3.5 stays in the plan while 3.4 and 3.1 drop out; with no
    // readable local log, each well-named one stays.
    const std::optional<cmn::FileVersion> newestLocal = NewestLocalChangelog(showFolder);
    for (const DownloadPlanItem& item : plan.items) {
        if (item.fileType == protocol::kFileTypeLog) {
            // The plan is a plain argument and need not have come through ReadFileEntry, so names
            // are checked again. Here a bad name costs its own item, not the whole plan.
            const auto version = cmn::FileVersion::FromFileName(item.fileName);
            if (!IsBareChangelogFileName(item.fileName) || !version) {
                std::cerr << "Skipping a change log with an unsafe name in the download plan." << std::endl;
                continue;
            }
            if (!newestLocal || *newestLocal < *version)
                needed.items.push_back(item);
            continue;
        }
        if (!IsSafeShowFileName(item.fileName)) {
            std::cerr << "Skipping a file with an unsafe name in the download plan." << std::endl;
            continue;
        }
        // A file that is missing, has another size or has another digest stays in the plan. The
        // size is compared before the digest, so a changed length costs no full read.
        if (!LocalFileMatches(showFolder, item))
            needed.items.push_back(item);
    }
    return needed;
}

// The switch has no default, so a compiler can warn when a status is added without a name. A value
// outside the enum ends at "API_UNKNOWN".
const char* StatusName(ApiStatus status)
{
    switch (status) {
    case API_SUCCESS: return "API_SUCCESS";
    case API_BAD_REQUEST: return "API_BAD_REQUEST";
    case API_UNAUTHORIZED: return "API_UNAUTHORIZED";
    case API_NOT_FOUND: return "API_NOT_FOUND";
    case API_CONFLICT: return "API_CONFLICT";
    case API_SERVER_ERROR: return "API_SERVER_ERROR";
    case API_NETWORK_ERROR: return "API_NETWORK_ERROR";
    case API_BAD_RESPONSE: return "API_BAD_RESPONSE";
    }
    return "API_UNKNOWN";
}

} // namespace kivo::networking
