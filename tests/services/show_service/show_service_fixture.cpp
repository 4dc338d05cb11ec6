#include "show_service_fixture.h"

#include "process_status.h"

#include "kivo_core/change_log_file.h"
#include "kivo_security/key_data_file.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <sys/resource.h>

namespace {

QString Sha256(const char* text)
{
    return QCryptographicHash::hash(QByteArray(text), QCryptographicHash::Sha256).toHex();
}

void WriteServiceJson(const QString& showFolder, const QString& name, const char* credential, const char* director)
{
    QFile service(showFolder + "/service.json");
    service.open(QIODevice::WriteOnly);
    service.write(QJsonDocument(QJsonObject{{"name", name},
                                            {"customer", "Demo Theatre"},
                                            {"credential_sha256", Sha256(credential)},
                                            {"director_sha256", Sha256(director)}})
                      .toJson());
}

} // namespace

ShowServiceFixture::ShowServiceFixture()
    : keys_(kivo_sec::KeyDataFile::Generate())
{
    QDir().mkpath(FilesFolder() + "/stems");
    QDir().mkpath(LogsFolder());
    WriteServiceJson(ShowFolder(), "Demo Show", kCredential, kDirector);
    kivo_sec::KeyDataFile::Write((FilesFolder() + "/show.keydata").toStdString(), keys_);
    WriteFile("show.json", ShowJson());
    WriteFile("stems/click.wav", QByteArray(300000, 'w'));
    WriteLog("Demo-1.0.logdata", LogJson(1, 0));
    WriteLog("Demo-1.1.logdata", LogJson(1, 1));
}

ShowServiceFixture::~ShowServiceFixture()
{
    Stop();
}

QString ShowServiceFixture::ServicePath()
{
    return QStringLiteral(KIVO_SHOW_SERVICE_PATH);
}

QString ShowServiceFixture::Start(const QStringList& extraArguments)
{
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->setProcessEnvironment(environment_);
    if (descriptorLimit_ > 0) {
        const rlim_t limit = static_cast<rlim_t>(descriptorLimit_);
        process_->setChildProcessModifier([limit] {
            const rlimit descriptors{limit, limit};
            setrlimit(RLIMIT_NOFILE, &descriptors);
        });
    }
    process_->start(ServicePath(), QStringList{"--root", root_.path(), "--port", "0"} + extraArguments);
    if (!process_->waitForStarted(10000))
        return "show_service did not start: " + process_->errorString();
    const QRegularExpression address(R"((https?://127\.0\.0\.1:\d+/))");
    QByteArray out;
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        process_->waitForReadyRead(200);
        out += process_->readAllStandardOutput();
        const auto match = address.match(QString::fromUtf8(out));
        if (match.hasMatch()) {
            baseUrl_ = match.captured(1);
            return {};
        }
        if (process_->state() == QProcess::NotRunning)
            return "show_service ended: " + QString::fromUtf8(process_->readAllStandardError());
    }
    return "show_service printed no address: " + QString::fromUtf8(out);
}

void ShowServiceFixture::Stop()
{
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    process_.reset();
}

QString ShowServiceFixture::ShowFolder() const
{
    return root_.filePath("demo");
}

QString ShowServiceFixture::FilesFolder() const
{
    return ShowFolder() + "/files";
}

QString ShowServiceFixture::LogsFolder() const
{
    return ShowFolder() + "/logs";
}

void ShowServiceFixture::WriteFile(const QString& relativeName, const QByteArray& bytes) const
{
    const QString path = FilesFolder() + "/" + relativeName;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

void ShowServiceFixture::WriteLog(const QString& name, const QByteArray& json) const
{
    QFile file(LogsFolder() + "/" + name);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(json);
}

QByteArray ShowServiceFixture::ShowJson()
{
    return R"({"format": "1.0", "name": "Demo Show", "songs": [{"number": "1", "name": "One", "length": 7680,
 "tempoMap": [{"tick": 0, "bpm": 120}]}]})";
}

QByteArray ShowServiceFixture::LogJson(int major, int minor)
{
    CL::ChangeLogData data;
    data.version = cmn::KIVOVersion(static_cast<std::uint16_t>(major), static_cast<std::uint16_t>(minor));
    data.modificationTime = 1700000000;
    return QByteArray::fromStdString(CL::ChangeLogFile::ToJson(data));
}

QByteArray ShowServiceFixture::NotAChangeLogJson()
{
    return QJsonDocument(QJsonObject{{"format", 1}, {"version", "9.0"}, {"songs", QJsonObject{}}})
        .toJson(QJsonDocument::Compact);
}

void ShowServiceFixture::AddShow(const QString& id, const QByteArray& credential, const QByteArray& director) const
{
    const QString folder = root_.filePath(id);
    QDir().mkpath(folder + "/files");
    QDir().mkpath(folder + "/logs");
    WriteServiceJson(folder, id, credential.constData(), director.constData());
    kivo_sec::KeyDataFile::Write((folder + "/files/show.keydata").toStdString(), kivo_sec::KeyDataFile::Generate());
    QFile log(folder + "/logs/" + id + "-1.0.logdata");
    log.open(QIODevice::WriteOnly);
    log.write(LogJson(1, 0));
}

qint64 ShowServiceFixture::ResidentKb() const
{
    return StatusKb("VmRSS:");
}

qint64 ShowServiceFixture::PeakResidentKb() const
{
    return StatusKb("VmHWM:");
}

qint64 ShowServiceFixture::StatusKb(const char* field) const
{
    return IsRunning() ? test_support::StatusKb(field, QString::number(process_->processId())) : -1;
}

ServiceAnswer SendRequest(QNetworkAccessManager& manager, const QString& url, const QByteArray& credential,
                          const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& method,
                          const QByteArray& body)
{
    QNetworkRequest request{QUrl(url)};
    if (!credential.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + credential);
    for (const auto& header : headers)
        request.setRawHeader(header.first, header.second);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setTransferTimeout(10000);
    QNetworkReply* reply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    ServiceAnswer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    delete reply;
    return answer;
}
