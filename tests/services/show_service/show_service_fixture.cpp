#include "show_service_fixture.h"

#include "kivo_core/change_log_file.h"
#include "kivo_security/key_data_file.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

QString Sha256(const char* text)
{
    return QCryptographicHash::hash(QByteArray(text), QCryptographicHash::Sha256).toHex();
}

} // namespace

ShowServiceFixture::ShowServiceFixture()
    : keys_(kivo_sec::KeyDataFile::Generate())
{
    QDir().mkpath(FilesFolder() + "/stems");
    QDir().mkpath(LogsFolder());
    QFile service(ShowFolder() + "/service.json");
    service.open(QIODevice::WriteOnly);
    service.write(QJsonDocument(QJsonObject{{"name", "Demo Show"},
                                            {"customer", "Demo Theatre"},
                                            {"credential_sha256", Sha256(kCredential)},
                                            {"director_sha256", Sha256(kDirector)}})
                      .toJson());
    service.close();
    kivo_sec::KeyDataFile::Write((FilesFolder() + "/show.keydata").toStdString(), keys_);
    WriteFile("show.json", R"({"format": 1, "name": "Demo Show"})");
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
