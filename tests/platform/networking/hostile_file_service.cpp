/*
 * Answers HTTP requests from its own thread with files sent in a chosen well-behaved or
 * misbehaving way. The constructor starts the thread and waits until the server's event loop is
 * published; the destructor asks that loop to quit and joins the thread. Each connection collects
 * its request until the headers end, records the name asked for, and is then answered once
 * according to the file's mode. The port and loop pointer cross threads as atomics, and the list
 * of names is guarded by a mutex.
 */
#include "hostile_file_service.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace {

// The length is whatever the caller claims and need not match the body that follows. Every status
// but 200 is worded "Not Found".
QByteArray Head(int status, qint64 length)
{
    return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found")
           + "\r\nContent-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(length)
           + "\r\nConnection: close\r\n\r\n";
}

// Sends one byte, then calls itself with the rest after 50 ms. Three bytes go out at about 0, 50
// and 100 ms, and the connection is closed at 150 ms.
void Trickle(QTcpSocket* socket, const QByteArray& rest)
{
    if (rest.isEmpty()) {
        socket->disconnectFromHost();
        return;
    }
    socket->write(rest.left(1));
    QPointer<QTcpSocket> alive(socket);
    // The socket is also the timer's context, so a pending step is dropped when the client leaves
    // and the socket is deleted.
    QTimer::singleShot(50, socket, [alive, rest] {
        if (alive)
            Trickle(alive, rest.mid(1));
    });
}

void PushZeros(QTcpSocket* socket, qint64 left)
{
    // Refilled as the socket drains, so that the buffer stays small.
    const QByteArray block(64 * 1024, '\0');
    // Shared because the connection below keeps its own copy of the lambda, and both copies must
    // count down the same number.
    auto pending = std::make_shared<qint64>(left);
    auto fill = [socket, block, pending] {
        // The level is checked before each write, so less than 256 + 64 = 320 KiB is ever waiting.
        // 8 MiB takes 128 blocks.
        while (*pending > 0 && socket->bytesToWrite() < 256 * 1024) {
            socket->write(block);
            *pending -= block.size();
        }
        // Closes only once the last block has left the buffer.
        if (*pending <= 0 && socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, fill);
    // The first call starts the flow, as bytesWritten comes only after something has been written.
    fill();
}

} // namespace

HostileFileService::HostileFileService(std::map<QString, File> files)
    : files_(std::move(files))
{
    // Loop, server and sockets are created inside the thread so that their events are handled
    // there. files_ is already filled and is not changed later, so the thread reads it without the
    // lock.
    thread_ = std::thread([this] {
        QEventLoop loop;
        QTcpServer server;
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                // A request can arrive in several pieces, so its text and the answered flag live
                // as long as the connection's handler.
                auto request = std::make_shared<QByteArray>();
                auto answered = std::make_shared<bool>(false);
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request, answered] {
                    if (*answered)
                        return;
                    *request += socket->readAll();
                    if (!request->contains("\r\n\r\n"))
                        return;
                    // From "GET /get?name=a HTTP/1.1" the second word is the target; value(1)
                    // gives an empty one if the line has no second word.
                    const QList<QByteArray> line = request->left(request->indexOf("\r\n")).split(' ');
                    *answered = true;
                    const QUrl url = QUrl::fromEncoded(line.value(1));
                    const QString name = QUrlQuery(url).queryItemValue("name", QUrl::FullyDecoded);
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        // Recorded before the lookup, so names that get a 404 are listed too.
                        requested_ << name;
                    }
                    const auto it = files_.find(name);
                    if (it == files_.end()) {
                        const QByteArray body = R"({"message": "No such file."})";
                        socket->write(Head(404, body.size()) + body);
                        socket->disconnectFromHost();
                        return;
                    }
                    const File& file = it->second;
                    switch (file.mode) {
                    case Mode::Exact:
                        socket->write(Head(200, file.content.size()) + file.content);
                        socket->disconnectFromHost();
                        break;
                    case Mode::Longer:
                        // Content of 10 bytes is announced as 20 and sent twice, so the length is
                        // true but larger than the file.
                        socket->write(Head(200, 2 * file.content.size()) + file.content + file.content);
                        break; // held open: the client must stop by itself
                    case Mode::Trickle:
                        socket->write(Head(200, file.content.size()));
                        Trickle(socket, file.content);
                        break;
                    case Mode::Endless:
                        socket->write(Head(200, qint64(1) << 40));
                        PushZeros(socket, 8 * 1024 * 1024);
                        break;
                    }
                });
            }
        });
        // Port 0 lets the system pick a free one. It is stored before loop_, so whoever sees the
        // loop set also finds the port.
        port_ = server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
        loop_ = &loop;
        loop.exec();
    });
    const QDeadlineTimer deadline(10000);
    while (!loop_ && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

HostileFileService::~HostileFileService()
{
    // Queued because the quit has to run in the loop's own thread; one posted just before exec()
    // is still handled once the loop runs.
    if (QEventLoop* loop = loop_)
        QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread_.join();
}

QString HostileFileService::BaseUrl() const
{
    return QString("http://127.0.0.1:%1/").arg(port_.load());
}

QStringList HostileFileService::Requested() const
{
    // The copy is made under the lock, so the caller's list does not change with later requests.
    std::lock_guard<std::mutex> lock(mutex_);
    return requested_;
}
