/*
 * Answers the HTTP requests of players and directors. The listener passes a request head to Admit
 * and a whole request to Handle; both look up the route in routes_, and each handler behind a
 * credential authorises again to get its show. A log download takes two steps: LogLink issues a
 * token with a fresh content key, and DownloadLog redeems it and sends the log enciphered.
 * UploadLog checks form, director token, version and content in that order before it writes. The
 * handlers share the catalog and the token store.
 */
#include "show_service.h"

#include "kivo_core/change_log_file.h"
#include "kivo_core/change_log_fixes.h"
#include "kivo_networking_http/file_name_rules.h"
#include "kivo_networking_http/protocol.h"
#include "kivo_security/key_data_file.h"
#include "kivo_security/transfer_keys.h"
#include "kivo_security/two_fish_cipher_stream.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QSslSocket>

#include <algorithm>
#include <iostream>

namespace protocol = kivo::networking::protocol;

namespace {

// A plain enum, so these names convert to the int status that HttpReply takes.
enum Status {
    Created = 201,
    BadRequest = 400,
    Unauthorized = 401,
    NotFound = 404,
    MethodNotAllowed = 405,
    Conflict = 409,
    InternalServerError = 500,
};

HttpReply Error(int status, const QString& text)
{
    return HttpReply::Error(status, text);
}

// The shape shared by the log list, the latest log and the reply to an upload. A double holds each
// quint32 exactly, so the time loses nothing.
QJsonObject LogEntry(const ServedShow::Log& log)
{
    return QJsonObject{{"major", log.version.major}, {"minor", log.version.minor},
                       {"modified", static_cast<double>(log.modified)}};
}

// A number 0 to 255 written with digits only.
std::optional<std::uint8_t> ByteNumber(const QString& text)
{
    // At most three digits keep toInt from overflowing. "007" is accepted as 7, while "256" falls
    // to the range test below.
    if (text.isEmpty() || text.size() > 3)
        return std::nullopt;
    // isDigit also accepts the digits of other scripts. Those lie above '9' in Unicode, so the
    // second test leaves only 0 to 9.
    for (const QChar c : text)
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
    const int value = text.toInt();
    if (value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// A version part of an upload: a JSON number that is a whole 0 to 255.
std::optional<std::uint8_t> VersionPart(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // The number is rounded to text and then compared with the original: 2.4 becomes "2" and is
    // refused as unequal, and -1 fails on its sign.
    const auto number = ByteNumber(QString::number(value.toDouble(), 'f', 0));
    if (!number || value.toDouble() != *number)
        return std::nullopt;
    return number;
}

// Refuses the whole value at a character outside the base64 alphabet, where a lenient decoder
// would skip it and hand on altered data.
std::optional<QByteArray> StrictBase64(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

// What the players would have to change before they could play the log, or
// nothing: such a log is refused rather than fixed on every player.
std::optional<HttpReply> CheckContent(const ServedShow& show, const CL::ChangeLogData& log,
                                      const cmn::FileVersion& version)
{
    // Logs are found by the version in their file name alone, so a different version inside would
    // go unnoticed once the file is stored.
    if (log.version.major != version.major || log.version.minor != version.minor)
        return Error(BadRequest, QString("The change log holds version %1, not the version %2 of its name.")
                                     .arg(QString::fromStdString(log.version.GetAsString()),
                                          QString::fromStdString(version.GetAsString())));
    std::vector<CL::SongBounds> songs;
    try {
        // A show file that does not read is a problem of the server and not of the upload, so the
        // details go to stderr and the director gets a 500.
        songs = show.Songs();
    } catch (const std::exception& error) {
        std::cerr << "show_service: show " << show.Id().toStdString() << ": " << error.what() << std::endl;
        return Error(InternalServerError, "The show's song list cannot be read on the web service, so the change "
                                          "log cannot be checked.");
    }
    const std::vector<CL::ChangeLogFix> fixes = CL::FixesNeeded(log, songs);
    if (fixes.empty())
        return std::nullopt;
    QString text = "The change log does not fit the show, so it was not stored:";
    // With five fixes the text describes three and ends with "And 2 more."
    const std::size_t shown = std::min<std::size_t>(fixes.size(), 3);
    for (std::size_t i = 0; i < shown; ++i)
        text += " " + QString::fromStdString(fixes[i].description);
    if (fixes.size() > shown)
        text += QString(" And %1 more.").arg(fixes.size() - shown);
    return Error(BadRequest, text);
}

// A version past the next major one after the newest would let one upload
// take the last major version, 255, after which no player can share again.
std::optional<HttpReply> CheckNextVersion(const ServedShow& show, const cmn::FileVersion& version)
{
    const auto newest = show.LatestLog();
    // With 3.7 as the newest version, major 4 is let through and 5 gets a 409; in an empty store 1
    // is the highest major allowed. This is an upper bound only: 2.9 passes here, and UploadLog
    // has already refused versions that exist.
    const int next = newest ? newest->version.major + 1 : 1;
    if (version.major <= next)
        return std::nullopt;
    const QString held = newest ? QString("the newest version it holds is %1")
                                      .arg(QString::fromStdString(newest->version.GetAsString()))
                                : QString("it holds no version yet");
    return Error(Conflict, QString("Version %1 skips ahead: %2, so the next major version is %3.")
                               .arg(QString::fromStdString(version.GetAsString()), held, QString::number(next)));
}

kivo_sec::DataVector Bytes(const QByteArray& data)
{
    return kivo_sec::DataVector(data.begin(), data.end());
}

} // namespace

// Both callbacks capture this, so the service must not move while the listener can call them. The
// route table is filled in the body, before anyone can call Listen, so no request meets an empty
// table.
ShowService::ShowService(std::unique_ptr<ShowCatalog> catalog, const ServiceLimits& limits)
    : catalog_(std::move(catalog))
    , tokens_(static_cast<std::size_t>(limits.maxTokensPerShow))
    , listener_(
          limits, [this](const HttpRequest& head) { return Admit(head); },
          [this](const HttpRequest& request) { return Handle(request); })
{
    // The flag tells Admit what to ask for: true means the show's credential, false a download
    // token. A path may stand here once for each method, as kLogsPath does for GET and POST.
    routes_ = {
        {"GET", protocol::kShowFilesPath, true, &ShowService::ShowFiles},
        {"GET", protocol::kShowFilePath, true, &ShowService::ShowFile},
        {"GET", protocol::kLogsPath, true, &ShowService::ListLogs},
        {"POST", protocol::kLogsPath, true, &ShowService::UploadLog},
        {"GET", protocol::kLatestLogPath, true, &ShowService::LatestLog},
        {"GET", protocol::kLogLinkPath, true, &ShowService::LogLink},
        {"GET", protocol::kLogDownloadPath, false, &ShowService::DownloadLog},
    };
}

// A bound port is never 0, so 0 can stand for failure. When the caller asks for port 0, the result
// is the number the system picked.
quint16 ShowService::Listen(const QHostAddress& address, quint16 port)
{
    return listener_.listen(address, port) ? listener_.serverPort() : 0;
}

void ShowService::UseTls(const QSslCertificate& certificate, const QSslKey& key)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    // Clients are not asked for a certificate; they identify themselves by the show's credential
    // or a download token.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    listener_.UseTls(configuration);
}

// Returns an entry of routes_, or null. `pathKnown` separates the two reasons for null: a DELETE
// on the logs path leaves it true and Admit answers 405, while an unknown path gives 404.
const ShowService::RouteEntry* ShowService::FindRoute(const HttpRequest& request, bool& pathKnown) const
{
    const QString path = request.url.path();
    pathKnown = false;
    for (const RouteEntry& route : routes_) {
        if (path != QString("/") + route.path)
            continue;
        pathKnown = true;
        if (request.method == route.method)
            return &route;
    }
    return nullptr;
}

// Returns the refusal, or nothing when the request may go on to Handle.
std::optional<HttpReply> ShowService::Admit(const HttpRequest& head)
{
    // Everything a client without a credential or a link can ask is decided
    // here, before any of its body is read.
    bool pathKnown = false;
    const RouteEntry* route = FindRoute(head, pathKnown);
    if (!route)
        return pathKnown ? Error(MethodNotAllowed, "That method is not offered here.")
                         : Error(NotFound, "There is nothing at that address.");
    if (route->needsCredential) {
        std::optional<HttpReply> refusal;
        if (!Authorise(head, refusal))
            return refusal;
    } else if (!tokens_.IsOpen(head.Header(protocol::kDownloadTokenHeader))) {
        // The token is only looked up here. DownloadLog redeems it later and gives the same answer
        // if it is gone by then.
        return Error(NotFound, "The download link has expired or was used already.");
    }
    return std::nullopt;
}

// Admit has normally turned unknown routes away already; the null test keeps the call through the
// route's handler pointer from depending on that.
HttpReply ShowService::Handle(const HttpRequest& request)
{
    bool pathKnown = false;
    const RouteEntry* route = FindRoute(request, pathKnown);
    if (!route)
        return Error(NotFound, "There is nothing at that address.");
    return (this->*route->handler)(request);
}

// Returns the show whose credential the request carries, or null with `refusal` set. The handlers
// rely on that pairing, as they move out of `refusal` without testing it. The catalog keeps
// ownership of the show.
ServedShow* ShowService::Authorise(const HttpRequest& request, std::optional<HttpReply>& refusal) const
{
    const QByteArray productType = request.Header(protocol::kProductTypeHeader);
    bool numeric = true;
    // The header may be absent. toInt gives 0 for "abc", so the sign test alone would let it
    // through; the call runs first and sets `numeric` for the second test.
    if (!productType.isEmpty() && (productType.toInt(&numeric) < 0 || !numeric)) {
        refusal = Error(BadRequest, "The product type is not valid.");
        return nullptr;
    }
    const QByteArray authorization = request.Header(protocol::kAuthorizationHeader);
    const QByteArray prefix(protocol::kBearerPrefix);
    // A missing prefix and an unknown credential both end in null and get the same 401.
    ServedShow* show =
        authorization.startsWith(prefix) ? catalog_->FindByCredential(authorization.mid(prefix.size())) : nullptr;
    if (!show)
        refusal = Error(Unauthorized, "The show's credential was not accepted.");
    return show;
}

// Lists the show files first and then the newest change log, if there is one. Older logs are left
// out here and are found through ListLogs.
HttpReply ShowService::ShowFiles(const HttpRequest& request)
{
    std::optional<HttpReply> refusal;
    ServedShow* show = Authorise(request, refusal);
    if (!show)
        return std::move(*refusal);
    QJsonArray files;
    for (const ServedShow::File& file : show->Files())
        files.append(QJsonObject{{"type", protocol::kFileTypeFile}, {"name", file.name},
                                 {"size", static_cast<double>(file.size)}, {"sha256", QString(file.sha256)}});
    if (const auto latest = show->LatestLog()) {
        QFile log(latest->path);
        // A log that cannot be opened, perhaps removed since the folder was read, is left out
        // instead of failing the whole list.
        if (log.open(QIODevice::ReadOnly)) {
            // Size and hash are taken from the same open file, so they belong together even if the
            // folder scan saw an earlier state.
            files.append(QJsonObject{{"type", protocol::kFileTypeLog}, {"name", latest->name},
                                     {"size", static_cast<double>(log.size())},
                                     {"sha256", QString(ServedShow::Sha256Hex(log.readAll()))},
                                     {"major", latest->version.major}, {"minor", latest->version.minor}});
        }
    }
    return HttpReply::Json(QJsonObject{
        {"show", QJsonObject{{"name", show->Name()}, {"customer", show->Customer()}}}, {"files", files}});
}

HttpReply ShowService::ShowFile(const HttpRequest& request)
{
    std::optional<HttpReply> refusal;
    ServedShow* show = Authorise(request, refusal);
    if (!show)
        return std::move(*refusal);
    // Decoded fully before the check, so a %2F is already a slash when the name is tested, and the
    // tested text is the one used to find the file.
    const QString name = request.Query().queryItemValue("name", QUrl::FullyDecoded);
    if (!kivo::networking::IsSafeShowFileName(name.toStdString()))
        return Error(BadRequest, "The file name is not valid.");
    QString path;
    if (name.endsWith(".logdata")) {
        const auto version = cmn::FileVersion::FromFileName(name.toStdString());
        const auto log = version ? show->FindLog(*version) : std::nullopt;
        // FindLog goes by version, and several files may carry the same one. Only the exact name
        // of the file that counts for it is served.
        if (!log || log->name != name)
            return Error(NotFound, "The show has no change log of that name.");
        path = log->path;
    } else {
        const auto found = show->FilePath(name);
        if (!found)
            return Error(NotFound, "The show has no file of that name.");
        path = *found;
    }
    auto file = std::make_unique<QFile>(path);
    // Opened before the reply is made, so a failure can still be answered with a 500; the open
    // file then passes to the reply, which owns it.
    if (!file->open(QIODevice::ReadOnly))
        return Error(InternalServerError, "The file cannot be read.");
    return HttpReply::File(std::move(file));
}

HttpReply ShowService::ListLogs(const HttpRequest& request)
{
    std::optional<HttpReply> refusal;
    ServedShow* show = Authorise(request, refusal);
    if (!show)
        return std::move(*refusal);
    QJsonArray logs;
    // The map is ordered by version, so the list runs from the oldest to the newest version.
    for (const auto& [version, log] : show->Logs())
        logs.append(LogEntry(log));
    return HttpReply::Json(QJsonObject{{"logs", logs}});
}

HttpReply ShowService::LatestLog(const HttpRequest& request)
{
    std::optional<HttpReply> refusal;
    ServedShow* show = Authorise(request, refusal);
    if (!show)
        return std::move(*refusal);
    const auto latest = show->LatestLog();
    // An empty store is a 404 here, while ListLogs answers it with an empty array.
    if (!latest)
        return Error(NotFound, "The web service holds no change log for this show yet.");
    return HttpReply::Json(LogEntry(*latest));
}

// The first half of a log download. The client gets a token to send to DownloadLog and the content
// key from which, together with the show's key data, the cipher keys are derived.
HttpReply ShowService::LogLink(const HttpRequest& request)
{
    std::optional<HttpReply> refusal;
    ServedShow* show = Authorise(request, refusal);
    if (!show)
        return std::move(*refusal);
    // A missing parameter reads as empty text, which ByteNumber refuses, so it gets the same 400
    // as 256 or "x".
    const auto major = ByteNumber(request.Query().queryItemValue("major"));
    const auto minor = ByteNumber(request.Query().queryItemValue("minor"));
    if (!major || !minor)
        return Error(BadRequest, "The version must be two numbers from 0 to 255.");
    const cmn::FileVersion version(*major, *minor);
    const auto log = show->FindLog(version);
    if (!log)
        return Error(NotFound,
                     QString("The web service holds no change log of version %1.").arg(QString::fromStdString(version.GetAsString())));
    // Tested before a token is issued, because DownloadLog cannot derive its keys without this
    // file.
    if (!QFileInfo::exists(show->KeyDataPath()))
        return Error(InternalServerError, "The show has no key data on the web service.");
    // Each link gets 32 new random bytes, sent as 64 hexadecimal digits, so no two links share a
    // content key by design. The QByteArray makes its own copy, since the vector ends with the
    // lambda.
    const QByteArray contentKey = [] {
        const kivo_sec::DataVector key = kivo_sec::RandomBytes(32);
        return QByteArray(reinterpret_cast<const char*>(key.data()), static_cast<qsizetype>(key.size()));
    }();
    // The grant names the show by id and the log by version, not by pointer or path, so
    // DownloadLog looks both up afresh.
    const QByteArray token = tokens_.Issue({show->Id(), version, contentKey});
    return HttpReply::Json(QJsonObject{{"link", protocol::kLogDownloadPath},
                                           {"key", QString(contentKey.toHex())},
                                           {"token", QString(token)},
                                           {"file", log->name}});
}

// The second half of a log download. No credential is asked for, as the token alone settles the
// show, the version and the key.
HttpReply ShowService::DownloadLog(const HttpRequest& request)
{
    const auto grant = tokens_.Redeem(request.Header(protocol::kDownloadTokenHeader));
    // Each lookup yields nothing when the one before it did, so a bad token, an unknown show and a
    // log removed since the link was issued all end in the same 404.
    ServedShow* show = grant ? catalog_->FindById(grant->showId) : nullptr;
    const auto log = show ? show->FindLog(grant->version) : std::nullopt;
    if (!log)
        return Error(NotFound, "The download link has expired or was used already.");
    QFile file(log->path);
    if (!file.open(QIODevice::ReadOnly))
        return Error(InternalServerError, "The change log cannot be read.");
    try {
        // The cipher keys depend on the show's key data, the content key of this grant and the
        // download tag, so the receiver needs the same three to arrive at them.
        const kivo_sec::KeyData keys = kivo_sec::DeriveTransferKeys(
            kivo_sec::KeyDataFile::Read(show->KeyDataPath().toStdString()), Bytes(grant->contentKey),
            protocol::kDownloadTag);
        // The log is read and enciphered as a whole in memory, so it goes out through Bytes and
        // not as a streamed File.
        const std::string enciphered = kivo_sec::TwoFishCipherStream::Encode(file.readAll().toStdString(), keys);
        return HttpReply::Bytes(QByteArray::fromStdString(enciphered));
    } catch (const std::exception& error) {
        return Error(InternalServerError, QString("The change log cannot be prepared: ") + error.what());
    }
}

// Stores a new change log and answers 201 with its entry. The request needs the show's credential
// in its header and the director token in its JSON body.
HttpReply ShowService::UploadLog(const HttpRequest& request)
{
    std::optional<HttpReply> refusal;
    ServedShow* show = Authorise(request, refusal);
    if (!show)
        return std::move(*refusal);
    // Bad JSON gives a null document whose object is empty, so the fields below come out missing
    // and one test answers for all of them.
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    const QJsonObject body = document.object();
    const auto major = VersionPart(body.value("major"));
    const auto minor = VersionPart(body.value("minor"));
    const QString name = body.value("name").toString();
    const auto director = StrictBase64(body.value("director"));
    const auto data = StrictBase64(body.value("data"));
    if (!document.isObject() || !major || !minor || !director || !data)
        return Error(BadRequest, "The upload is malformed.");
    // The version is sent twice, in the name and as numbers, and both must agree: major 2 and
    // minor 5 with a name ending in "-2.4.logdata" is refused.
    const auto nameVersion = cmn::FileVersion::FromFileName(name.toStdString());
    // Players find a version's file by the text the player writes, so only
    // that spelling is stored.
    if (!kivo::networking::IsCanonicalChangelogFileName(name.toStdString()) || !nameVersion
        || *nameVersion != cmn::FileVersion(*major, *minor))
        return Error(BadRequest, "The change log's file name does not match its version.");
    // Counts the decoded bytes, whereas the request body limit applies to the longer base64 text.
    // It comes before the parse, so too large a log is not parsed at all.
    if (data->size() > protocol::kMaxChangelogBytes)
        return Error(BadRequest, "The uploaded data is not a change-log file.");
    // Stored only when the players can read it: one unreadable log would stop
    // every player of the show at start.
    CL::ChangeLogData log;
    try {
        log = CL::ChangeLogFile::FromJson(data->toStdString(), name.toStdString()).data;
    } catch (const std::exception& error) {
        return Error(BadRequest, QString("The uploaded data is not a change-log file: ") + error.what());
    }
    // The show's credential is enough to read; storing a log takes the director token as well.
    if (!show->DirectorMatches(*director))
        return Error(Unauthorized, "The director token was not accepted.");
    // A stored version is not replaced, so a changed log needs a new version number.
    if (show->FindLog(*nameVersion))
        return Error(Conflict, QString("Version %1 exists already on the web service.")
                                           .arg(QString::fromStdString(nameVersion->GetAsString())));
    if (auto refusal = CheckNextVersion(*show, *nameVersion))
        return std::move(*refusal);
    // Only a director's upload of a version that can be stored gets the show
    // file read for a check.
    if (auto refusal = CheckContent(*show, log, *nameVersion))
        return std::move(*refusal);

    // The folder may not exist before the first upload. If it cannot be made, opening the file
    // below fails and gives the 500.
    QDir().mkpath(show->LogFolder());
    QSaveFile file(QDir(show->LogFolder()).filePath(name));
    // QSaveFile writes to a temporary file and renames it on commit, so a half-written log does
    // not appear under its final name. A short write skips the commit, and the temporary file is
    // discarded.
    if (!file.open(QIODevice::WriteOnly) || file.write(*data) != data->size() || !file.commit())
        return Error(InternalServerError, "The change log cannot be stored.");
    // Looked up by the same scan that serves the players, so success is reported only for a log
    // they can find, with the time the file system gave it.
    const auto stored = show->FindLog(*nameVersion);
    if (!stored)
        return Error(InternalServerError, "The change log cannot be stored.");
    return HttpReply::Json(LogEntry(*stored), Created);
}
