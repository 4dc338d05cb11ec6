// Which destinations reach an OSC server of ours; no datagram is sent.
#include "osc_listening_ports.h"
#include "osc_server.h"
#include "support/recording_procs.h"

#include <QTest>

using kivo::osc::OscListeningPorts;

namespace {

// Stands for the machine's own interface address.
const QHostAddress kOwnAddress("192.0.2.10");

} // namespace

// A bind to all addresses is reached through loopback, the unspecified addresses and the local
// list; a bind to one address is reached by fewer. The table works on its own instance, while
// servers_say_where_they_listen checks that a real OscServer enters and leaves the shared one.
class TestOscListeningPorts : public QObject
{
    Q_OBJECT

private slots:
    void reaches_data()
    {
        QTest::addColumn<QString>("bound"); // "*" for every address, as the server binds
        QTest::addColumn<QString>("destination");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("reaches");
        const QString any = "*";
        QTest::newRow("every address: 127.0.0.1") << any << "127.0.0.1" << 9000 << true;
        QTest::newRow("every address: another loopback") << any << "127.0.0.2" << 9000 << true;
        // The unspecified address as a destination counts as this machine, here and in the
        // loopback-only row below.
        QTest::newRow("every address: 0.0.0.0") << any << "0.0.0.0" << 9000 << true;
        QTest::newRow("every address: ::1") << any << "::1" << 9000 << true;
        QTest::newRow("every address: ::") << any << "::" << 9000 << true;
        QTest::newRow("every address: mapped 127.0.0.1") << any << "::ffff:127.0.0.1" << 9000 << true;
        QTest::newRow("every address: the machine's own") << any << kOwnAddress.toString() << 9000 << true;
        QTest::newRow("every address: the machine's own, mapped")
            << any << "::ffff:" + kOwnAddress.toString() << 9000 << true;
        // On the same network as kOwnAddress but not in the local list that reaches() passes, so
        // it is not ours.
        QTest::newRow("every address: another machine") << any << "192.0.2.99" << 9000 << false;
        QTest::newRow("every address: another port") << any << "127.0.0.1" << 9001 << false;
        QTest::newRow("loopback only: 127.0.0.1") << "127.0.0.1" << "127.0.0.1" << 9000 << true;
        QTest::newRow("loopback only: mapped 127.0.0.1") << "127.0.0.1" << "::ffff:127.0.0.1" << 9000 << true;
        QTest::newRow("loopback only: 0.0.0.0") << "127.0.0.1" << "0.0.0.0" << 9000 << true;
        QTest::newRow("loopback only: another loopback") << "127.0.0.1" << "127.0.0.2" << 9000 << false;
        QTest::newRow("loopback only: the machine's own") << "127.0.0.1" << kOwnAddress.toString() << 9000 << false;
        // Empty text gives a null QHostAddress, which reaches nothing even though the port
        // matches.
        QTest::newRow("no address") << any << "" << 9000 << false;
    }

    void reaches()
    {
        QFETCH(QString, bound);
        QFETCH(QString, destination);
        QFETCH(int, port);
        QFETCH(bool, reaches);
        OscListeningPorts ports;
        const QHostAddress boundAddress =
            bound == "*" ? QHostAddress(QHostAddress::Any) : QHostAddress(bound);
        ports.Add(boundAddress, 9000);
        // The local addresses are passed in, so the results do not depend on the interfaces of the
        // machine running the test.
        const QList<QHostAddress> local{QHostAddress::LocalHost, kOwnAddress};
        QCOMPARE(ports.Reaches(QHostAddress(destination), static_cast<quint16>(port), local), reaches);
        // Takes out the same address and port pair; after that even the rows that expected true
        // must give false.
        ports.Remove(boundAddress, 9000);
        QVERIFY(!ports.Reaches(QHostAddress(destination), static_cast<quint16>(port), local));
    }

    // A server is in the process's list while it is bound, and only then.
    void servers_say_where_they_listen()
    {
        QStringList calls;
        // Port 0 leaves the choice to the system, so the number is asked back from the server. The
        // call list is declared first and so outlives the procs that hold its address.
        auto server = std::make_unique<kivo::osc::OscServer>(0, std::make_unique<RecordingProcs>(&calls));
        const quint16 port = server->port();
        QVERIFY(port != 0);
        QVERIFY(OscListeningPorts::OfThisProcess().Reaches(QHostAddress::LocalHost, port));
        QVERIFY(!OscListeningPorts::OfThisProcess().Reaches(QHostAddress::LocalHost, static_cast<quint16>(port + 1)));
        server.reset();
        QVERIFY(!OscListeningPorts::OfThisProcess().Reaches(QHostAddress::LocalHost, port));
    }
};

QTEST_GUILESS_MAIN(TestOscListeningPorts)
#include "tst_osc_listening_ports.moc"
