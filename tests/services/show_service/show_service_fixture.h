#pragma once

#include "kivo_security/key_data.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

struct ServiceAnswer
{
    int status = 0;
    QByteArray body;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// One request with an optional bearer credential and extra headers; gives up
// after 15 s (status 0 then).
ServiceAnswer SendRequest(QNetworkAccessManager& manager, const QString& url, const QByteArray& credential,
                          const QList<QPair<QByteArray, QByteArray>>& headers = {},
                          const QByteArray& method = "GET", const QByteArray& body = {});

// A show_service process on 127.0.0.1 at a free port over a temporary root
// with one show "demo" (its files, key data and two change logs).
class ShowServiceFixture
{
public:
    static constexpr const char* kCredential = "demo-credential-7Hq2";
    static constexpr const char* kDirector = "director-token-for-demo";

    ShowServiceFixture();
    ~ShowServiceFixture();

    // Starts the process and waits (bounded) for the address it prints.
    // Returns "" or the reason it failed.
    QString Start(const QStringList& extraArguments = {});
    void Stop();
    // For the next Start: the process's soft and hard descriptor limit.
    void SetDescriptorLimit(int descriptors) { descriptorLimit_ = descriptors; }
    // For the next Start: an environment variable of the process.
    void SetEnvironment(const QString& name, const QString& value) { environment_.insert(name, value); }
    // The process's resident and peak resident memory in kB (from /proc), or -1.
    qint64 ResidentKb() const;
    qint64 PeakResidentKb() const;
    bool IsRunning() const { return process_ && process_->state() == QProcess::Running; }

    QString BaseUrl() const { return baseUrl_; }
    QString ShowFolder() const;
    QString FilesFolder() const;
    QString LogsFolder() const;
    const kivo_sec::KeyData& Keys() const { return keys_; }

    void WriteFile(const QString& relativeName, const QByteArray& bytes) const;
    void WriteLog(const QString& name, const QByteArray& json) const;
    // The show file of "demo": one song "1" of 7680 ticks (four bars of 4/4).
    static QByteArray ShowJson();
    // A change log of that version, as the core library writes it.
    static QByteArray LogJson(int major, int minor);
    // A JSON object that is no change log.
    static QByteArray NotAChangeLogJson();
    // The folder of the shows; another show's folder may be added before Start.
    QString RootFolder() const { return root_.path(); }
    // Adds a show with its key data and one change log "<id>-1.0.logdata".
    void AddShow(const QString& id, const QByteArray& credential, const QByteArray& director) const;

    static QString ServicePath();

private:
    QTemporaryDir root_;
    kivo_sec::KeyData keys_;
    std::unique_ptr<QProcess> process_;
    QString baseUrl_;
    int descriptorLimit_ = 0;
    QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();

    qint64 StatusKb(const char* field) const;
};
