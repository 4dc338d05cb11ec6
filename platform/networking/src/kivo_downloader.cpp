/*
 * Fetches one encrypted change log, deciphers it in memory and puts it in the show folder. Tag,
 * destination, address, link and token are checked before anything is sent. The answer must then
 * arrive with status 200, decipher and read as a change log before the target is touched. A failed
 * check throws, so a normal return means that the new file is in place.
 */
#include "kivo_networking_http/kivo_downloader.h"

#include "api_call.h"
#include "http_exchange.h"
#include "kivo_core/change_log_file.h"
#include "kivo_core/file_version.h"
#include "kivo_networking_http/file_name_rules.h"
#include "kivo_networking_http/protocol.h"
#include "kivo_networking_http/service_settings.h"
#include "kivo_security/transfer_keys.h"
#include "kivo_security/two_fish_cipher_stream.h"
#include "local_files.h"
#include "service_address.h"

#include <QSaveFile>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace kivo::networking {

namespace {

using kivo_sec::DataVector;

DataVector Bytes(const std::uint8_t* data, std::size_t length)
{
    // A null pointer or a zero length becomes an empty vector, which also keeps the pointer
    // arithmetic below away from null.
    if (!data || length == 0)
        return {};
    return DataVector(data, data + length);
}

// Checks the path as text first and then on disk. It runs before the download, so a destination
// that cannot be used costs no request.
void CheckDestination(const std::filesystem::path& destination)
{
    const std::string name = destination.filename().string();
    if (!IsBareChangelogFileName(name))
        throw std::runtime_error("The change log's file name \"" + ShownFileName(name) + "\" is not accepted.");
    // Parts are tested as written, without resolving them, so even a ".." that would lead back
    // into the same folder is refused.
    for (const auto& part : destination)
        if (part == "..")
            throw std::runtime_error("The change log's destination leaves the show folder.");
    std::error_code error;
    if (!std::filesystem::is_directory(destination.parent_path(), error))
        throw std::runtime_error("The show folder for the change log does not exist.");
    // A target that does not exist yet is not a link and passes, so a first download works. An
    // existing link could lead the write to a file outside the folder.
    if (std::filesystem::is_symlink(destination, error))
        throw std::runtime_error("The change log's destination is a link; it was not replaced.");
    // Dereferencing is valid only because the bare-name check above has already found a version in
    // this name. An empty answer means that the version is acceptable.
    const std::string outOfReach = VersionOutOfReach(destination.parent_path().string(),
                                                     *cmn::FileVersion::FromFileName(name));
    if (!outOfReach.empty())
        throw std::runtime_error(outOfReach);
}

} // namespace

void KIVODownloader::Download(const std::string& link, const std::string& destination, const std::string& token,
                              const std::uint8_t* key, std::size_t keyLength, const std::string& tag,
                              const std::uint8_t* firstBlock, std::size_t firstLength,
                              const std::uint8_t* secondBlock, std::size_t secondLength)
{
    // The same tag goes into the key derivation below, so an unknown one is turned away before any
    // data is fetched.
    if (tag != protocol::kDownloadTag)
        throw std::runtime_error("The download uses an unknown protocol tag.");
    const std::filesystem::path target(destination);
    CheckDestination(target);

    const ServiceAddress address("");
    if (!address.Problem().isEmpty())
        throw std::runtime_error(address.Problem().toStdString());
    // The token is sent to this URL, so a link to another service has to stop here, before the
    // request is built.
    const std::optional<QUrl> url = address.ResolveLink(link);
    if (!url)
        throw std::runtime_error("The download link does not lead to the configured web service.");
    // The token becomes a header value, so spaces, line breaks and other control characters are
    // refused; a line break would start a new header.
    for (const char c : token)
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) == 0x7F)
            throw std::runtime_error("The download token is not valid.");

    HttpRequest request;
    request.url = *url;
    request.headers.append({protocol::kDownloadTokenHeader, QByteArray::fromStdString(token)});
    request.inactivityTimeoutMs = ServiceSettings::TimeoutMs();
    // Twice what a JSON call gets: 60 seconds in all with the default timeout, while 15 seconds of
    // silence still end it.
    request.totalTimeoutMs = 4 * ServiceSettings::TimeoutMs();
    // The stream adds its header and tag to the change log's own size.
    request.maxBodyBytes = protocol::kMaxChangelogBytes + 1024;
    // Without a sink the whole answer is collected in memory, up to the limit above, and the
    // calling thread waits without a way to cancel.
    const HttpResponse response = HttpExchange::Run(request);
    // Other 2xx answers are refused as well: a 206, for example, carries only part of a file.
    if (response.outcome != HttpResponse::Outcome::Answered || response.httpStatus != 200)
        throw std::runtime_error(FailureOf(response, address).GetDisplayMessage());

    const kivo_sec::KeyData keys = kivo_sec::DeriveTransferKeys(
        {Bytes(firstBlock, firstLength), Bytes(secondBlock, secondLength)}, Bytes(key, keyLength), tag);
    const std::string plain =
        kivo_sec::TwoFishCipherStream::Decode(response.body.toStdString(), keys, "The downloaded change log");
    // A log that does not read would stop the show from opening: it replaces nothing.
    try {
        // The parsed log is dropped, as only the exception matters; what gets written is the
        // deciphered text itself, byte for byte.
        CL::ChangeLogFile::FromJson(plain, target.filename().string());
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("The downloaded change log cannot be read: ") + error.what());
    }

    // QSaveFile writes to a temporary file and commit() puts it in the target's place. If opening,
    // writing or committing fails, the exception leaves the previous change log as it was. A short
    // write counts as a failure, so commit() is reached only with the full text.
    QSaveFile file(QString::fromStdString(target.string()));
    if (!file.open(QIODevice::WriteOnly)
        || file.write(plain.data(), static_cast<qint64>(plain.size())) != static_cast<qint64>(plain.size())
        || !file.commit())
        throw std::runtime_error("Cannot write the change log: " + file.errorString().toStdString() + ".");
}

} // namespace kivo::networking
