#include "show_service.h"

#include "kivo_core/change_log_file.h"
#include "kivo_networking_http/file_name_rules.h"
#include "kivo_networking_http/protocol.h"
#include "kivo_security/key_data_file.h"
#include "kivo_security/transfer_keys.h"
#include "kivo_security/two_fish_cipher_stream.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace protocol = kivo::networking::protocol;
using Status = QHttpServerResponse::StatusCode;

namespace {

constexpr qsizetype kMaxUploadBody = 24 * 1024 * 1024;

QString Route(const char* path)
{
    return QString("/") + path;
}

QHttpServerResponse Error(Status status, const QString& text)
{
    return QHttpServerResponse(QJsonObject{{"error", text}}, status);
}

QJsonObject LogEntry(const ServedShow::Log& log)
{
    return QJsonObject{{"major", log.version.major}, {"minor", log.version.minor},
                       {"modified", static_cast<double>(log.modified)}};
}

// A number 0 to 255 written with digits only.
std::optional<std::uint8_t> ByteNumber(const QString& text)
{
    if (text.isEmpty() || text.size() > 3)
        return std::nullopt;
    for (const QChar c : text)
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
    const int value = text.toInt();
    if (value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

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

kivo_sec::DataVector Bytes(const QByteArray& data)
{
    return kivo_sec::DataVector(data.begin(), data.end());
}

} // namespace

ShowService::ShowService(std::unique_ptr<ShowCatalog> catalog)
    : catalog_(std::move(catalog))
{
    using Method = QHttpServerRequest::Method;
    server_.route(Route(protocol::kShowFilesPath), Method::Get,
                  [this](const QHttpServerRequest& request) { return ShowFiles(request); });
    server_.route(Route(protocol::kShowFilePath), Method::Get,
                  [this](const QHttpServerRequest& request) { return ShowFile(request); });
    server_.route(Route(protocol::kLogsPath), Method::Get,
                  [this](const QHttpServerRequest& request) { return ListLogs(request); });
    server_.route(Route(protocol::kLogsPath), Method::Post,
                  [this](const QHttpServerRequest& request) { return UploadLog(request); });
    server_.route(Route(protocol::kLatestLogPath), Method::Get,
                  [this](const QHttpServerRequest& request) { return LatestLog(request); });
    server_.route(Route(protocol::kLogLinkPath), Method::Get,
                  [this](const QHttpServerRequest& request) { return LogLink(request); });
    server_.route(Route(protocol::kLogDownloadPath), Method::Get,
                  [this](const QHttpServerRequest& request) { return DownloadLog(request); });
}

quint16 ShowService::Listen(const QHostAddress& address, quint16 port)
{
    return server_.listen(address, port);
}

ServedShow* ShowService::Authorise(const QHttpServerRequest& request,
                                   std::unique_ptr<QHttpServerResponse>& refusal) const
{
    const QByteArray productType = request.value(protocol::kProductTypeHeader);
    bool numeric = true;
    if (!productType.isEmpty() && (productType.toInt(&numeric) < 0 || !numeric)) {
        refusal = std::make_unique<QHttpServerResponse>(Error(Status::BadRequest, "The product type is not valid."));
        return nullptr;
    }
    const QByteArray authorization = request.value(protocol::kAuthorizationHeader);
    const QByteArray prefix(protocol::kBearerPrefix);
    ServedShow* show =
        authorization.startsWith(prefix) ? catalog_->FindByCredential(authorization.mid(prefix.size())) : nullptr;
    if (!show)
        refusal = std::make_unique<QHttpServerResponse>(
            Error(Status::Unauthorized, "The show's credential was not accepted."));
    return show;
}

QHttpServerResponse ShowService::ShowFiles(const QHttpServerRequest& request)
{
    std::unique_ptr<QHttpServerResponse> refusal;
    ServedShow* show = Authorise(request, refusal);
    if (!show)
        return std::move(*refusal);
    QJsonArray files;
    for (const ServedShow::File& file : show->Files())
        files.append(QJsonObject{{"type", protocol::kFileTypeFile}, {"name", file.name},
                                 {"size", static_cast<double>(file.size)}, {"sha256", QString(file.sha256)}});
    if (const auto latest = show->LatestLog()) {
        QFile log(latest->path);
        if (log.open(QIODevice::ReadOnly)) {
            files.append(QJsonObject{{"type", protocol::kFileTypeLog}, {"name", latest->name},
                                     {"size", static_cast<double>(log.size())},
                                     {"sha256", QString(ServedShow::Sha256Hex(log.readAll()))},
                                     {"major", latest->version.major}, {"minor", latest->version.minor}});
        }
    }
    return QHttpServerResponse(QJsonObject{
        {"show", QJsonObject{{"name", show->Name()}, {"customer", show->Customer()}}}, {"files", files}});
}

QHttpServerResponse ShowService::ShowFile(const QHttpServerRequest& request)
{
    std::unique_ptr<QHttpServerResponse> refusal;
    ServedShow* show = Authorise(request, refusal);
    if (!show)
        return std::move(*refusal);
    const QString name = request.query().queryItemValue("name", QUrl::FullyDecoded);
    if (!kivo::networking::IsSafeShowFileName(name.toStdString()))
        return Error(Status::BadRequest, "The file name is not valid.");
    QString path;
    if (name.endsWith(".logdata")) {
        const auto version = cmn::FileVersion::FromFileName(name.toStdString());
        const auto log = version ? show->FindLog(*version) : std::nullopt;
        if (!log || log->name != name)
            return Error(Status::NotFound, "The show has no change log of that name.");
        path = log->path;
    } else {
        const auto found = show->FilePath(name);
        if (!found)
            return Error(Status::NotFound, "The show has no file of that name.");
        path = *found;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error(Status::InternalServerError, "The file cannot be read.");
    return QHttpServerResponse("application/octet-stream", file.readAll());
}

QHttpServerResponse ShowService::ListLogs(const QHttpServerRequest& request)
{
    std::unique_ptr<QHttpServerResponse> refusal;
    ServedShow* show = Authorise(request, refusal);
    if (!show)
        return std::move(*refusal);
    QJsonArray logs;
    for (const auto& [version, log] : show->Logs())
        logs.append(LogEntry(log));
    return QHttpServerResponse(QJsonObject{{"logs", logs}});
}

QHttpServerResponse ShowService::LatestLog(const QHttpServerRequest& request)
{
    std::unique_ptr<QHttpServerResponse> refusal;
    ServedShow* show = Authorise(request, refusal);
    if (!show)
        return std::move(*refusal);
    const auto latest = show->LatestLog();
    if (!latest)
        return Error(Status::NotFound, "The web service holds no change log for this show yet.");
    return QHttpServerResponse(LogEntry(*latest));
}

QHttpServerResponse ShowService::LogLink(const QHttpServerRequest& request)
{
    std::unique_ptr<QHttpServerResponse> refusal;
    ServedShow* show = Authorise(request, refusal);
    if (!show)
        return std::move(*refusal);
    const auto major = ByteNumber(request.query().queryItemValue("major"));
    const auto minor = ByteNumber(request.query().queryItemValue("minor"));
    if (!major || !minor)
        return Error(Status::BadRequest, "The version must be two numbers from 0 to 255.");
    const cmn::FileVersion version(*major, *minor);
    const auto log = show->FindLog(version);
    if (!log)
        return Error(Status::NotFound,
                     QString("The web service holds no change log of version %1.").arg(QString::fromStdString(version.GetAsString())));
    if (!QFileInfo::exists(show->KeyDataPath()))
        return Error(Status::InternalServerError, "The show has no key data on the web service.");
    const QByteArray contentKey = [] {
        const kivo_sec::DataVector key = kivo_sec::RandomBytes(32);
        return QByteArray(reinterpret_cast<const char*>(key.data()), static_cast<qsizetype>(key.size()));
    }();
    const QByteArray token = tokens_.Issue({show->Id(), version, contentKey});
    return QHttpServerResponse(QJsonObject{{"link", protocol::kLogDownloadPath},
                                           {"key", QString(contentKey.toHex())},
                                           {"token", QString(token)},
                                           {"file", log->name}});
}

QHttpServerResponse ShowService::DownloadLog(const QHttpServerRequest& request)
{
    const auto grant = tokens_.Redeem(request.value(protocol::kDownloadTokenHeader));
    ServedShow* show = grant ? catalog_->FindById(grant->showId) : nullptr;
    const auto log = show ? show->FindLog(grant->version) : std::nullopt;
    if (!log)
        return Error(Status::NotFound, "The download link has expired or was used already.");
    QFile file(log->path);
    if (!file.open(QIODevice::ReadOnly))
        return Error(Status::InternalServerError, "The change log cannot be read.");
    try {
        const kivo_sec::KeyData keys = kivo_sec::DeriveTransferKeys(
            kivo_sec::KeyDataFile::Read(show->KeyDataPath().toStdString()), Bytes(grant->contentKey),
            protocol::kDownloadTag);
        const std::string enciphered = kivo_sec::TwoFishCipherStream::Encode(file.readAll().toStdString(), keys);
        return QHttpServerResponse("application/octet-stream", QByteArray::fromStdString(enciphered));
    } catch (const std::exception& error) {
        return Error(Status::InternalServerError, QString("The change log cannot be prepared: ") + error.what());
    }
}

QHttpServerResponse ShowService::UploadLog(const QHttpServerRequest& request)
{
    std::unique_ptr<QHttpServerResponse> refusal;
    ServedShow* show = Authorise(request, refusal);
    if (!show)
        return std::move(*refusal);
    if (request.body().size() > kMaxUploadBody)
        return Error(Status::PayloadTooLarge, "The change log is too large.");
    const QJsonDocument document = QJsonDocument::fromJson(request.body());
    const QJsonObject body = document.object();
    const QJsonValue majorValue = body.value("major");
    const QJsonValue minorValue = body.value("minor");
    const auto major = majorValue.isDouble() ? ByteNumber(QString::number(majorValue.toDouble(), 'f', 0)) : std::nullopt;
    const auto minor = minorValue.isDouble() ? ByteNumber(QString::number(minorValue.toDouble(), 'f', 0)) : std::nullopt;
    const QString name = body.value("name").toString();
    const auto director = StrictBase64(body.value("director"));
    const auto data = StrictBase64(body.value("data"));
    if (!document.isObject() || !major || !minor || majorValue.toDouble() != *major || minorValue.toDouble() != *minor
        || !director || !data)
        return Error(Status::BadRequest, "The upload is malformed.");
    const auto nameVersion = cmn::FileVersion::FromFileName(name.toStdString());
    if (!kivo::networking::IsBareChangelogFileName(name.toStdString()) || !nameVersion
        || *nameVersion != cmn::FileVersion(*major, *minor))
        return Error(Status::BadRequest, "The change log's file name does not match its version.");
    if (data->size() > protocol::kMaxChangelogBytes)
        return Error(Status::BadRequest, "The uploaded data is not a change-log file.");
    // Stored only when the players can read it: one unreadable log would stop
    // every player of the show at start.
    try {
        CL::ChangeLogFile::FromJson(data->toStdString(), name.toStdString());
    } catch (const std::exception& error) {
        return Error(Status::BadRequest, QString("The uploaded data is not a change-log file: ") + error.what());
    }
    if (!show->DirectorMatches(*director))
        return Error(Status::Unauthorized, "The director token was not accepted.");
    if (show->FindLog(*nameVersion))
        return Error(Status::Conflict, QString("Version %1 exists already on the web service.")
                                           .arg(QString::fromStdString(nameVersion->GetAsString())));

    QDir().mkpath(show->LogFolder());
    QSaveFile file(QDir(show->LogFolder()).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(*data) != data->size() || !file.commit())
        return Error(Status::InternalServerError, "The change log cannot be stored.");
    const auto stored = show->FindLog(*nameVersion);
    if (!stored)
        return Error(Status::InternalServerError, "The change log cannot be stored.");
    return QHttpServerResponse(LogEntry(*stored), Status::Created);
}
