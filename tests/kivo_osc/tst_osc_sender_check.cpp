/*
 * Checks the decision whether an OSC datagram's sender is accepted: loopback passes, and so does a
 * sender in the subnet of one of the machine's own addresses. The interface entries are built from
 * "address/prefix" words and passed in, so the results do not depend on the network of the machine
 * running the test.
 */
#include "osc_sender_check.h"

#include <QTest>

using kivo::osc::IsAcceptedOscSender;

namespace {

// "address/prefix" words as an interface's address entries.
QList<QNetworkAddressEntry> Entries(const QStringList& words)
{
    QList<QNetworkAddressEntry> entries;
    for (const QString& word : words) {
        QNetworkAddressEntry entry;
        entry.setIp(QHostAddress(word.section(u'/', 0, 0)));
        // The part after the slash must be present: without it toInt gives 0, a prefix that leaves
        // no address bits to compare.
        entry.setPrefixLength(word.section(u'/', 1, 1).toInt());
        entries << entry;
    }
    return entries;
}

} // namespace

class TestOscSenderCheck : public QObject
{
    Q_OBJECT

private slots:
    void decision_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QStringList>("local");
        QTest::addColumn<bool>("accepted");

        const QStringList lan{"192.168.1.5/24", "fe80::5/64", "127.0.0.1/8"};
        // Loopback is accepted by itself, without an interface entry that covers it.
        QTest::newRow("loopback without interfaces") << "127.0.0.1" << QStringList() << true;
        QTest::newRow("anywhere in 127/8") << "127.9.8.7" << QStringList() << true;
        QTest::newRow("IPv6 loopback") << "::1" << QStringList() << true;
        QTest::newRow("mapped loopback") << "::ffff:127.0.0.1" << QStringList() << true;
        QTest::newRow("own subnet") << "192.168.1.20" << lan << true;
        // An IPv4 sender in mapped IPv6 form is judged by the IPv4 address inside, so it matches
        // the /24 entry.
        QTest::newRow("own subnet, mapped") << "::ffff:192.168.1.20" << lan << true;
        // With 24 bits compared, 192.168.2 differs from 192.168.1.
        QTest::newRow("neighbouring subnet") << "192.168.2.20" << lan << false;
        QTest::newRow("neighbouring subnet, mapped") << "::ffff:192.168.2.20" << lan << false;
        QTest::newRow("the internet") << "8.8.8.8" << lan << false;
        QTest::newRow("IPv6 link") << "fe80::1234" << lan << true;
        QTest::newRow("IPv6 elsewhere") << "2001:db8::1" << lan << false;
        QTest::newRow("no interfaces") << "192.168.1.20" << QStringList() << false;
        QTest::newRow("wide subnet") << "10.200.3.4" << QStringList{"10.0.0.1/8"} << true;
        QTest::newRow("host route") << "10.0.0.2" << QStringList{"10.0.0.1/32"} << false;
        QTest::newRow("null sender") << "" << lan << false;
    }

    void decision()
    {
        QFETCH(QString, sender);
        QFETCH(QStringList, local);
        QFETCH(bool, accepted);
        QCOMPARE(IsAcceptedOscSender(QHostAddress(sender), Entries(local)), accepted);
    }
};

QTEST_GUILESS_MAIN(TestOscSenderCheck)
#include "tst_osc_sender_check.moc"
