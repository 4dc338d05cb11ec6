// Slow clients from 127.0.0.2 on hold a show_service process: each keeps its
// address's share of connections, trickling a byte of its request now and
// then and reconnecting as soon as the service closes one. Meanwhile other
// clients, from addresses of their own, ask one request after another; the
// bench prints how many of them were answered. Linux routes all of 127/8 to
// lo, so nothing leaves the machine.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr const char* kCredential = "bench-credential";
constexpr int kTrickleEveryMs = 500;
constexpr int kAnswerWithinMs = 5000;

QByteArray CredentialLine()
{
    return QByteArray("Authorization: Bearer ") + kCredential + "\r\n";
}

QByteArray UploadHead(qint64 length)
{
    return "POST /api/v1/logs HTTP/1.1\r\n" + CredentialLine() + "Content-Length: " + QByteArray::number(length)
        + "\r\n\r\n";
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// A show_service process over a root with one show; its port, 0 when it
// did not start.
quint16 StartService(QProcess& process, const QString& program, const QString& root)
{
    const QByteArray sha = QCryptographicHash::hash(kCredential, QCryptographicHash::Sha256).toHex();
    WriteFile(root + "/bench/service.json",
              QJsonDocument(QJsonObject{{"name", "Bench"}, {"customer", "Bench"}, {"credential_sha256", QString(sha)},
                                        {"director_sha256", QString(sha)}})
                  .toJson());
    WriteFile(root + "/bench/files/show.json", R"({"format": 1, "name": "Bench"})");
    QDir().mkpath(root + "/bench/logs");
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, {"--root", root, "--port", "0"});
    const QRegularExpression address(R"(http://127\.0\.0\.1:(\d+)/)");
    QByteArray out;
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(200);
        out += process.readAllStandardOutput();
        const auto match = address.match(QString::fromUtf8(out));
        if (match.hasMatch())
            return static_cast<quint16>(match.captured(1).toUInt());
    }
    return 0;
}

// Keeps `perAddress` connections from each address open, each sending
// `opening` and then one byte of `trickle` every half second.
class SlowClients : public QObject
{
public:
    SlowClients(quint16 port, const QList<QHostAddress>& from, int perAddress, QByteArray opening, char trickle)
        : port_(port)
        , opening_(std::move(opening))
        , trickle_(trickle)
    {
        for (const QHostAddress& address : from)
            for (int i = 0; i < perAddress; ++i)
                Open(address);
        connect(&timer_, &QTimer::timeout, this, [this] {
            for (QTcpSocket* socket : findChildren<QTcpSocket*>())
                if (socket->state() == QAbstractSocket::ConnectedState)
                    socket->write(&trickle_, 1);
        });
        timer_.start(kTrickleEveryMs);
    }

    int Connections() const { return connections_; }

private:
    void Open(const QHostAddress& from)
    {
        auto* socket = new QTcpSocket(this);
        socket->bind(from);
        connect(socket, &QAbstractSocket::connected, socket, [this, socket] {
            ++connections_;
            socket->write(opening_);
        });
        connect(socket, &QIODevice::readyRead, socket, [socket] { socket->readAll(); });
        auto again = [this, socket, from] {
            if (socket->property("gone").toBool())
                return;
            socket->setProperty("gone", true);
            socket->deleteLater();
            QTimer::singleShot(0, this, [this, from] { Open(from); });
        };
        connect(socket, &QAbstractSocket::disconnected, socket, again);
        connect(socket, &QAbstractSocket::errorOccurred, socket, again);
        socket->connectToHost(QHostAddress::LocalHost, port_);
    }

    quint16 port_;
    QByteArray opening_;
    char trickle_;
    QTimer timer_;
    int connections_ = 0;
};

// One request after another from each of `from`, each `everyMs` after the
// last ended and given 5 s for its answer; counts the answers with the status
// wanted and why the others failed.
class Clients : public QObject
{
public:
    Clients(quint16 port, const QList<QHostAddress>& from, QByteArray request, int wanted, int everyMs)
        : port_(port)
        , request_(std::move(request))
        , wanted_(wanted)
        , everyMs_(everyMs)
    {
        for (const QHostAddress& address : from)
            Next(address);
    }

    void Stop() { stopped_ = true; }
    int Attempts() const { return attempts_; }
    int Answered() const { return answered_; }
    QString Failures() const
    {
        QStringList parts;
        for (auto it = failures_.begin(); it != failures_.end(); ++it)
            parts << QString("%1 %2").arg(it.value()).arg(it.key());
        return parts.join(", ");
    }

private:
    void Next(const QHostAddress& from)
    {
        if (stopped_)
            return;
        ++attempts_;
        auto* socket = new QTcpSocket(this);
        auto* received = new QByteArray;
        auto* timer = new QTimer(socket);
        socket->bind(from);
        auto done = [this, socket, received, from](const QString& failure) {
            if (socket->property("done").toBool())
                return;
            socket->setProperty("done", true);
            if (failure.isEmpty())
                ++answered_;
            else
                ++failures_[failure];
            delete received;
            socket->abort();
            socket->deleteLater();
            QTimer::singleShot(everyMs_, this, [this, from] { Next(from); });
        };
        connect(socket, &QAbstractSocket::connected, socket, [this, socket] { socket->write(request_); });
        connect(socket, &QIODevice::readyRead, socket, [this, socket, received, done] {
            *received += socket->readAll();
            if (!received->startsWith("HTTP/1.1 ") || !received->contains("\r\n\r\n"))
                return;
            const int status = received->mid(9, 3).toInt();
            done(status == wanted_ ? QString() : QString("answered %1").arg(status));
        });
        connect(socket, &QAbstractSocket::errorOccurred, socket, [socket, done] {
            done(socket->error() == QAbstractSocket::RemoteHostClosedError ? "closed" : socket->errorString());
        });
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [done] { done("no answer in time"); });
        timer->start(kAnswerWithinMs);
        socket->connectToHost(QHostAddress::LocalHost, port_);
    }

    quint16 port_;
    QByteArray request_;
    int wanted_;
    int everyMs_;
    bool stopped_ = false;
    int attempts_ = 0;
    int answered_ = 0;
    QMap<QString, int> failures_;
};

QList<QHostAddress> Addresses(const QString& prefix, int first, int count)
{
    QList<QHostAddress> addresses;
    for (int i = 0; i < count; ++i)
        addresses << QHostAddress(prefix + QString::number(first + i));
    return addresses;
}

// Runs the event loop for `ms`.
void Run(int ms)
{
    QTimer::singleShot(ms, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
}

void Measure(const char* title, quint16 port, SlowClients* attack, const QList<QHostAddress>& from,
             const QByteArray& request, int wanted, int everyMs, int seconds)
{
    Run(2000); // the slow clients take their places
    const int connectsBefore = attack ? attack->Connections() : 0;
    Clients clients(port, from, request, wanted, everyMs);
    Run(seconds * 1000);
    clients.Stop();
    Run(kAnswerWithinMs + 500);
    std::printf("%-58s %5d of %5d answered (%5.1f %%)%s%s", title, clients.Answered(), clients.Attempts(),
                clients.Attempts() ? 100.0 * clients.Answered() / clients.Attempts() : 0.0,
                clients.Failures().isEmpty() ? "" : "; failed: ", qPrintable(clients.Failures()));
    if (attack)
        std::printf("; slow clients connected %d times", attack->Connections() - connectsBefore);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, QString(argv[1]).toInt()) : 20;
    const QString program = argc > 2 ? QString(argv[2]) : QStringLiteral(KIVO_SHOW_SERVICE_PATH);
    QTemporaryDir root;
    QProcess service;
    const quint16 port = StartService(service, program, root.path());
    if (port == 0) {
        std::fprintf(stderr, "show_service did not start\n");
        return 1;
    }
    const QByteArray get = "GET /api/v1/show/files HTTP/1.1\r\n" + CredentialLine() + "Connection: close\r\n\r\n";
    // 1 MiB of filler: read in full, then refused as no change log.
    const QByteArray upload = UploadHead(1 << 20) + QByteArray(1 << 20, 'a');
    const QList<QHostAddress> nearby = Addresses("127.0.0.", 200, 2);
    const QList<QHostAddress> elsewhere = Addresses("127.0.1.", 1, 2);

    // Requests back to back; an upload a second from each address, as a
    // director shares a change log.
    Measure("requests, no slow clients", port, nullptr, nearby + elsewhere, get, 200, 0, seconds);
    {
        SlowClients heads(port, Addresses("127.0.0.", 2, 8), 64, "GET /api/v1/show/files HTTP/1.1\r\n", 'X');
        Measure("requests, 8 addresses x 64 slow heads", port, &heads, nearby + elsewhere, get, 200, 0, seconds);
    }
    Run(1000);
    {
        // Each declares the largest body the service takes.
        SlowClients uploads(port, Addresses("127.0.0.", 2, 2), 2, UploadHead(24LL << 20), 'a');
        Measure("uploads, 2 addresses x 2 slow uploads (same /24)", port, &uploads, nearby, upload, 400, 1000,
                seconds);
        Measure("uploads, 2 addresses x 2 slow uploads (other /24)", port, &uploads, elsewhere, upload, 400, 1000,
                seconds);
    }
    Run(1000);
    {
        // More addresses, of as many networks, than the budget holds bodies.
        QList<QHostAddress> networks;
        for (int network = 10; network < 18; ++network)
            networks << QHostAddress(QString("127.0.%1.2").arg(network));
        SlowClients uploads(port, networks, 1, UploadHead(24LL << 20), 'a');
        Measure("uploads, 8 networks x 1 slow upload", port, &uploads, nearby + elsewhere, upload, 400, 1000, seconds);
    }
    service.terminate();
    service.waitForFinished(5000);
    return 0;
}
