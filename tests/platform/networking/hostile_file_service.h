#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

class QEventLoop;

// A web service that hands out show files the way a hostile or broken one
// would, on 127.0.0.1 from a thread of its own (the client blocks the test
// thread). Files are looked up by the decoded "name" query value; a name it
// does not know gets 404.
class HostileFileService
{
public:
    enum class Mode {
        Exact,   // the file as it is
        Longer,  // the file, then as many bytes again, and the connection held open
        Trickle, // one byte every 50 ms
        Endless, // claims a terabyte and sends zeros until 8 MB have gone
    };

    struct File
    {
        QByteArray content;
        Mode mode = Mode::Exact;
    };

    explicit HostileFileService(std::map<QString, File> files);
    ~HostileFileService();

    QString BaseUrl() const;
    // The decoded names asked for, in order.
    QStringList Requested() const;

private:
    std::map<QString, File> files_;
    std::thread thread_;
    std::atomic<quint16> port_{0};
    std::atomic<QEventLoop*> loop_{nullptr};
    mutable std::mutex mutex_;
    QStringList requested_;
};
