/*
 * Sends one change log of a show to the web service as a JSON POST. The version, the file name and
 * the folder are checked before the file is read, and the status of the call decides the result.
 * Each refusal handled here goes through Fail, which writes the reason to stderr and yields false.
 */
#include "kivo_networking_http/upload_changelog.h"

#include "api_call.h"
#include "kivo_networking_http/file_name_rules.h"
#include "kivo_networking_http/protocol.h"
#include "service_address.h"

#include "kit/regular_file.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <iostream>
#include <system_error>

namespace kivo::networking {

namespace {

bool Fail(const std::string& reason)
{
    std::cerr << "Uploading the change log failed: " << reason << std::endl;
    return false;
}

} // namespace

bool UploadChangelog(const std::vector<std::uint8_t>& authorisation, const std::string& changelogFileName,
                     unsigned major, unsigned minor, const std::string& credential, const std::string& showFolder,
                     int productType)
{
    if (major > 255 || minor > 255)
        return Fail("the version " + std::to_string(major) + "." + std::to_string(minor) + " is out of range.");
    const std::filesystem::path given(changelogFileName);
    const std::string name = given.filename().string();
    if (!IsBareChangelogFileName(name))
        return Fail("\"" + ShownFileName(name) + "\" is not a change-log file name.");
    std::error_code error;
    // A bare name has no folder to compare and skips this check. canonical resolves links and dot
    // parts, so two spellings of the same folder match.
    if (given.has_parent_path()
        && std::filesystem::canonical(given.parent_path(), error) != std::filesystem::canonical(showFolder, error))
        return Fail("the change log is not in the show folder.");
    // From here on the file is reached by its bare name within the show folder, not by the path
    // the caller gave.
    const auto path = ResolveInsideFolder(showFolder, name);
    if (!path)
        return Fail("the change log is not in the show folder.");

    QByteArray content;
    try {
        content = QByteArray::fromStdString(
            kit::ReadRegularFile(*path, static_cast<std::uint64_t>(protocol::kMaxChangelogBytes)));
    } catch (const kit::FileReadError& failure) {
        if (failure.kind() == kit::FileReadError::Kind::TooLarge)
            return Fail(name + " is too large.");
        return Fail("cannot read " + name + ".");
    }

    QJsonObject body;
    // The casts lose nothing, as both numbers are at most 255 here.
    body["major"] = static_cast<int>(major);
    body["minor"] = static_cast<int>(minor);
    body["name"] = QString::fromStdString(name);
    // Raw bytes do not fit a JSON string, so they go as base64: 3 bytes become 4 ASCII characters,
    // which fromLatin1 keeps unchanged.
    body["director"] = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(authorisation.data()), static_cast<qsizetype>(authorisation.size()))
            .toBase64());
    body["data"] = QString::fromLatin1(content.toBase64());

    const ServiceAddress address(std::string{});
    const ApiResult<QJsonObject> result = ApiCall{address, credential, productType, nullptr}.Run(
        "POST", protocol::kLogsPath, {}, QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (!result.IsSuccess())
        return Fail(std::string(StatusName(result.GetStatus())) + ": " + result.GetDisplayMessage());
    return true;
}

} // namespace kivo::networking
