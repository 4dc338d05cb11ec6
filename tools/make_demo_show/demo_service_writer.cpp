/*
 * Turns a finished show folder into the folder a show service reads. Every file found is copied
 * into one of two subfolders by its name, while the director data stays behind and is represented
 * by its hash. The description goes out last, after the copies have succeeded. The helpers report
 * failure by throwing, so the first error ends the run.
 */
#include "demo_service_writer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>

#include <stdexcept>

namespace kivo::demo {

namespace {

const char* const kDirectorDataName = "director.data";

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read " + path.toStdString());
    return file.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        throw std::runtime_error("Cannot make the folder of " + path.toStdString());
    // The bytes go to a temporary file that takes the target's name on commit(); a short write or
    // a failed commit throws and keeps the old file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("Cannot write " + path.toStdString());
}

QString Sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

std::string DemoServiceWriter::NewCredential()
{
    // 24 bytes are filled as six 32-bit values and become 48 hex digits. The size must stay a
    // multiple of 4, or the last bytes would remain zero.
    QByteArray bytes(24, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes.toHex().toStdString();
}

void DemoServiceWriter::Write(const std::string& showFolder, const std::string& serviceShowFolder,
                              const std::string& credential, const std::string& showName,
                              const std::string& customer)
{
    if (credential.empty())
        throw std::runtime_error("The show service needs a credential for the show.");
    const QDir show(QString::fromStdString(showFolder));
    const QDir service(QString::fromStdString(serviceShowFolder));
    // Read before anything is copied, so a show without director data throws while the service
    // folder is still unchanged.
    const QByteArray director = ReadAll(show.filePath(QLatin1String(kDirectorDataName)));

    QDirIterator it(show.path(), QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = show.relativeFilePath(path);
        // The name is relative to the show folder, so only the director data at its top level is
        // left out.
        if (name == QLatin1String(kDirectorDataName))
            continue;
        const bool changeLog = name.endsWith(QLatin1String(".logdata"));
        // A change log loses its subfolder: "a/x.logdata" becomes "logs/x.logdata". Other files
        // keep theirs under "files/".
        const QString target = changeLog ? service.filePath(QStringLiteral("logs/") + QFileInfo(name).fileName())
                                         : service.filePath(QStringLiteral("files/") + name);
        WriteAll(target, ReadAll(path));
    }
    // Makes the folder exist even when the show has no change log.
    if (!QDir().mkpath(service.filePath(QStringLiteral("logs"))))
        throw std::runtime_error("Cannot make the logs folder in " + serviceShowFolder);

    // The credential is hashed as the text passed in, hex digits and not the bytes behind them,
    // and its plain form is not written here.
    const QJsonObject description{
        {QStringLiteral("name"), QString::fromStdString(showName)},
        {QStringLiteral("customer"), QString::fromStdString(customer)},
        {QStringLiteral("credential_sha256"), Sha256Hex(QByteArray::fromStdString(credential))},
        {QStringLiteral("director_sha256"), Sha256Hex(director)},
    };
    WriteAll(service.filePath(QStringLiteral("service.json")), QJsonDocument(description).toJson());
}

} // namespace kivo::demo
