#include "http_exchange.h"
#include "tls_answer_service.h"

#include "process_status.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using kivo::networking::HttpExchange;
using kivo::networking::HttpRequest;
using kivo::networking::HttpResponse;

namespace {

// The heap the program holds now. The sanitizers keep freed blocks aside for
// a while, so the resident size says little under them; their count of what
// is allocated does.
qint64 HeapInUseBytes()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return static_cast<qint64>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<qint64>(info.uordblks + info.hblkhd);
#endif
}

// The bytes waiting in the receive queue of the loopback connection from
// `localPort` to `remotePort`, as /proc/net/tcp lists it; -1 if not found.
qint64 ReceiveQueueOf(quint16 localPort, quint16 remotePort)
{
    QFile table("/proc/net/tcp");
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray local = ":" + QByteArray::number(localPort, 16).toUpper().rightJustified(4, '0');
    const QByteArray remote = ":" + QByteArray::number(remotePort, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 4 && fields[1].endsWith(local) && fields[2].endsWith(remote))
            return fields[4].mid(fields[4].indexOf(':') + 1).toLongLong(nullptr, 16);
    }
    return -1;
}

// One HTTP answer of `size` bytes made up as it is sent, on 127.0.0.1: a
// large file that is never stored anywhere.
class GeneratedAnswerService
{
public:
    explicit GeneratedAnswerService(qint64 size)
        : size_(size)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(listener_, 1) != 0)
            return;
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }

    ~GeneratedAnswerService()
    {
        // Unblocks accept() when no client came.
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        ::close(listener_);
    }

    QUrl Url() const { return QUrl(QString("http://127.0.0.1:%1/big.wav").arg(port_)); }
    qint64 Sent() const { return sent_.load(); }

    // Of what was sent, the bytes that still wait in the kernel on either
    // end; the rest is in the client's hands. -1 when not to be had.
    qint64 InKernelBuffers() const
    {
        std::lock_guard<std::mutex> lock(connectionMutex_);
        int unsent = 0;
        if (connection_ < 0 || ::ioctl(connection_, SIOCOUTQ, &unsent) != 0)
            return -1;
        const qint64 unread = ReceiveQueueOf(clientPort_, port_);
        return unread < 0 ? -1 : unsent + unread;
    }

private:
    void Serve()
    {
        sockaddr_in client{};
        socklen_t length = sizeof client;
        const int connection = ::accept(listener_, reinterpret_cast<sockaddr*>(&client), &length);
        if (connection < 0)
            return;
        {
            std::lock_guard<std::mutex> lock(connectionMutex_);
            clientPort_ = ntohs(client.sin_port);
            connection_ = connection;
        }
        std::string head;
        char byte = 0;
        while (head.find("\r\n\r\n") == std::string::npos && ::recv(connection, &byte, 1, 0) == 1)
            head += byte;
        const std::string answerHead = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size_)
            + "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
        // The head waits for the body's first bytes, so that both arrive together.
        ::send(connection, answerHead.data(), answerHead.size(), MSG_NOSIGNAL | MSG_MORE);
        std::string block(256 * 1024, '\0');
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 7);
        while (sent_ < size_) {
            const auto part = static_cast<std::size_t>(std::min<qint64>(size_ - sent_, qint64(block.size())));
            const ssize_t n = ::send(connection, block.data(), part, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent_ += n;
        }
        std::lock_guard<std::mutex> lock(connectionMutex_);
        connection_ = -1;
        ::close(connection);
    }

    qint64 size_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<qint64> sent_{0};
    mutable std::mutex connectionMutex_;
    int connection_ = -1;
    quint16 clientPort_ = 0;
    std::thread thread_;
};

} // namespace

class TestHttpExchange : public QObject
{
    Q_OBJECT

private slots:
    void a_cancelled_answer_is_read_no_more_data();
    void a_cancelled_answer_is_read_no_more();
    void a_large_answer_waits_in_bounded_memory();
    void a_streamed_answer_over_tls_comes_by_http_1_1();
};

namespace {

// Whether Qt warned that a closed reply was read, from any thread.
std::atomic<bool> closedReplyRead{false};
QtMessageHandler previousHandler = nullptr;

void NoteClosedRead(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("device not open")))
        closedReplyRead = true;
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

void TestHttpExchange::a_cancelled_answer_is_read_no_more_data()
{
    QTest::addColumn<bool>("bySink");
    QTest::newRow("the writer refuses a chunk") << true;
    QTest::newRow("the caller cancels") << false;
}

// An answer given up halfway ends as aborted, and what was still on its way
// is not read from the closed reply.
void TestHttpExchange::a_cancelled_answer_is_read_no_more()
{
    QFETCH(bool, bySink);
    const qint64 size = qint64(64) * 1024 * 1024;
    GeneratedAnswerService service(size);
    HttpRequest request;
    request.url = service.Url();
    request.maxBodyBytes = size;
    closedReplyRead = false;
    previousHandler = qInstallMessageHandler(NoteClosedRead);
    const auto restore = qScopeGuard([] { qInstallMessageHandler(previousHandler); });

    std::atomic<bool> cancel{false};
    qint64 received = 0;
    const HttpResponse response = HttpExchange::Run(
        request,
        [&](const QByteArray& chunk, int) {
            received += chunk.size();
            if (bySink)
                return false;
            cancel = true;
            return true;
        },
        [&] { return cancel.load(); });

    QCOMPARE(int(response.outcome), int(HttpResponse::Outcome::Aborted));
    QVERIFY(received < size);
    QVERIFY(!closedReplyRead);
}

// A writer that stalls holds the sender back, and what waits for it stays
// within the bound whatever the answer's size. It stalls on its first chunk,
// as the answer has just begun, and on its second, which comes with a full
// queue behind it.
void TestHttpExchange::a_large_answer_waits_in_bounded_memory()
{
    const qint64 size = qint64(400) * 1024 * 1024;
    GeneratedAnswerService service(size);
    HttpRequest request;
    request.url = service.Url();
    request.maxBodyBytes = size;
    request.inactivityTimeoutMs = 20000;
    request.totalTimeoutMs = 240000;

    struct Stall
    {
        qint64 sent = 0;     // by the service while the writer stalled
        qint64 inKernel = 0; // of all sent, what waits in the kernel at its end
        qint64 held = 0;     // read from the socket and not yet written
        qint64 heapGrown = 0;
    };
    QList<Stall> stalls;
    qint64 received = 0;
    test_support::ResetPeakResident();
    const qint64 residentBefore = test_support::StatusKb("VmHWM:");
    const qint64 heapBefore = HeapInUseBytes();
    QElapsedTimer timer;
    timer.start();
    const HttpResponse response = HttpExchange::Run(request, [&](const QByteArray& chunk, int status) {
        if (status != 200)
            return false;
        if (stalls.size() < 2) {
            const qint64 sentBefore = service.Sent();
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            Stall stall;
            const qint64 sent = service.Sent();
            stall.sent = sent - sentBefore;
            stall.inKernel = service.InKernelBuffers();
            stall.held = sent - stall.inKernel - received;
            stall.heapGrown = HeapInUseBytes() - heapBefore;
            stalls.append(stall);
        }
        received += chunk.size();
        return true;
    });
    const qint64 residentGrownKb = test_support::StatusKb("VmHWM:") - residentBefore;
    qInfo("400 MiB in %lld ms; %lld bytes queued at most; peak resident memory grew by %lld KiB",
          static_cast<long long>(timer.elapsed()), static_cast<long long>(response.peakQueuedBytes),
          static_cast<long long>(residentGrownKb));
    for (const Stall& stall : stalls)
        qInfo("stall: %lld bytes sent, %lld in the kernel, %lld held, heap grown by %lld bytes",
              static_cast<long long>(stall.sent), static_cast<long long>(stall.inKernel),
              static_cast<long long>(stall.held), static_cast<long long>(stall.heapGrown));

    QCOMPARE(int(response.outcome), int(HttpResponse::Outcome::Answered));
    QCOMPARE(received, size);
    // The queue takes one read past its bound; Qt holds at most one read
    // buffer in the reply and one on its HTTP thread.
    QVERIFY2(response.peakQueuedBytes <= HttpExchange::kQueueBytes + HttpExchange::kReadBufferBytes,
             qPrintable(QString::number(response.peakQueuedBytes)));
    const qint64 heldBound = HttpExchange::kQueueBytes + 3 * HttpExchange::kReadBufferBytes + 256 * 1024;
    // Arrays are allocated past their size, and the exchange has objects of
    // its own.
    const qint64 heapBound = 2 * heldBound + 4 * 1024 * 1024;
    QCOMPARE(stalls.size(), 2);
    for (const Stall& stall : stalls) {
        QVERIFY2(stall.inKernel >= 0, "the service's connection was gone when the writer stalled");
        QVERIFY2(stall.held <= heldBound, qPrintable(QString::number(stall.held)));
        QVERIFY2(stall.heapGrown <= heapBound, qPrintable(QString::number(stall.heapGrown)));
    }
}

// Qt's HTTP/2 lets the sender run ahead of a slow writer, so a streamed
// answer must not come by it, even from a service that offers it.
void TestHttpExchange::a_streamed_answer_over_tls_comes_by_http_1_1()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS support");
    QTemporaryDir dir;
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", dir.filePath("key.pem"), "-out",
                              dir.filePath("cert.pem")});
    if (!openssl.waitForStarted(10000))
        QSKIP("openssl is not installed");
    QVERIFY(openssl.waitForFinished(60000));
    QCOMPARE(openssl.exitCode(), 0);
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(dir.filePath("cert.pem"));
    QFile keyFile(dir.filePath("key.pem"));
    QVERIFY(!certificates.isEmpty() && keyFile.open(QIODevice::ReadOnly));
    const QSslKey key(&keyFile, QSsl::Rsa);

    // The client trusts this service's certificate, as it would a real one.
    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = original;
    trusting.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(trusting);
    const auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(original); });

    const QByteArray body(300 * 1024, 'w');
    TlsAnswerService service(certificates.first(), key, body);
    QVERIFY(service.IsListening());
    HttpRequest request;
    request.url = service.Url();
    request.maxBodyBytes = body.size();
    request.totalTimeoutMs = 20000;
    QByteArray received;
    const HttpResponse response = HttpExchange::Run(request, [&](const QByteArray& chunk, int status) {
        received += chunk;
        return status == 200;
    });

    QVERIFY2(service.NegotiatedProtocol() != QSslConfiguration::ALPNProtocolHTTP2,
             qPrintable(service.NegotiatedProtocol()));
    QCOMPARE(int(response.outcome), int(HttpResponse::Outcome::Answered));
    QCOMPARE(received, body);
}

QTEST_GUILESS_MAIN(TestHttpExchange)
#include "tst_http_exchange.moc"
