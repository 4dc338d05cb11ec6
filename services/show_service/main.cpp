// The show service: serves show files and shared change logs to players.
//   show_service --root FOLDER [--listen 127.0.0.1] [--port 8470] [--tls-cert PEM --tls-key PEM]
//                [limits: --max-body-bytes, --max-body-bytes-in-all, --max-header-bytes, --idle-timeout-ms,
//                 --head-timeout-ms, --body-timeout-ms,
//                 --max-connections, --max-connections-per-peer, --max-tokens-per-show]
// It listens on loopback unless told otherwise; any other address needs TLS.

#include "show_catalog.h"
#include "show_service.h"

#include "kivo_networking_http/protocol.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

#include <iostream>

namespace {

// Gives back the exit code 1, so main can report a problem and leave in one statement.
int Fail(const QString& text)
{
    std::cerr << "show_service: " << text.toStdString() << std::endl;
    return 1;
}

// An unreadable file gives empty bytes, which the certificate and key constructors turn into null
// objects. The null check in main then covers a missing file and bad PEM alike.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("show_service");

    QCommandLineParser parser;
    parser.setApplicationDescription("Serves show files and shared change logs to players.");
    parser.addHelpOption();
    const QCommandLineOption root("root", "Folder with one subfolder per show.", "folder");
    const QCommandLineOption listen("listen", "Address to listen on (default 127.0.0.1).", "address", "127.0.0.1");
    const QCommandLineOption port("port", "Port (default 8470; 0 picks a free one).", "port",
                                  QString::number(kivo::networking::protocol::kDefaultPort));
    const QCommandLineOption cert("tls-cert", "PEM certificate for https.", "file");
    const QCommandLineOption key("tls-key", "PEM private key for https.", "file");
    parser.addOptions({root, listen, port, cert, key});
    ServiceLimits::AddOptions(parser);
    // process() ends the program itself on --help or an unknown option, so the code below sees
    // only declared options.
    parser.process(app);

    if (!parser.isSet(root))
        return Fail("--root is required.");
    const QHostAddress address(parser.value(listen));
    if (address.isNull())
        return Fail("--listen needs an IP address.");
    bool portOk = false;
    // Parsed as a full uint so that 70000 reaches the range check instead of being cut down to
    // 4464 by the later cast to quint16.
    const uint portNumber = parser.value(port).toUInt(&portOk);
    if (!portOk || portNumber > 65535)
        return Fail("--port needs a number from 0 to 65535.");
    QString problem;
    const ServiceLimits limits = ServiceLimits::FromParser(parser, problem);
    if (!problem.isEmpty())
        return Fail(problem);
    // Either option alone already asks for TLS. The missing one then reads as an empty path, and
    // the null check further down stops the start, so half a pair does not fall back to plain
    // http.
    const bool tls = parser.isSet(cert) || parser.isSet(key);
    if (!tls && !address.isLoopback())
        return Fail("serving on a non-loopback address needs --tls-cert and --tls-key.");

    // The constructor throws on a missing root or a malformed service.json, so one bad show keeps
    // the whole service from starting.
    std::unique_ptr<ShowCatalog> catalog;
    try {
        catalog = std::make_unique<ShowCatalog>(parser.value(root));
    } catch (const std::exception& error) {
        return Fail(QString::fromStdString(error.what()));
    }
    // Counted now because the next line moves the catalog into the service and leaves this pointer
    // null.
    const std::size_t shows = catalog->Size();
    ShowService service(std::move(catalog), limits);

    if (tls) {
        if (!QSslSocket::supportsSsl())
            return Fail("this system offers no TLS support.");
        const QSslCertificate certificate(ReadFile(parser.value(cert)), QSsl::Pem);
        // QSslKey has to be told the algorithm, so the same PEM is tried as RSA and as EC; the one
        // that does not fit comes out null.
        const QSslKey privateKey(ReadFile(parser.value(key)), QSsl::Rsa, QSsl::Pem);
        const QSslKey ecKey(ReadFile(parser.value(key)), QSsl::Ec, QSsl::Pem);
        if (certificate.isNull() || (privateKey.isNull() && ecKey.isNull()))
            return Fail("cannot read the TLS certificate or key.");
        service.UseTls(certificate, privateKey.isNull() ? ecKey : privateKey);
    }

    // Comes after the TLS setup so that the first client already meets it. The returned port is
    // the real one, which matters with --port 0.
    const quint16 bound = service.Listen(address, static_cast<quint16>(portNumber));
    if (bound == 0)
        return Fail("cannot listen on " + address.toString() + " port " + QString::number(portNumber) + ".");
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol ? "[" + address.toString() + "]"
                                                                            : address.toString();
    std::cout << "show_service: " << shows << " show(s) at " << (tls ? "https" : "http") << "://"
              << host.toStdString() << ":" << bound << "/ (at most " << service.MaxConnections()
              << " connections)" << std::endl;
    return app.exec();
}
