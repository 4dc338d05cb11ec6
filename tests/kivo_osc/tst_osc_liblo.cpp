// Cross-check against an independent OSC implementation: the command-line
// tools oscdump and oscsend of Debian's liblo-tools, on loopback only.
#include "osc_server.h"
#include "osc_udp_client.h"
#include "support/recording_procs.h"
#include "support/stderr_capture.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUdpSocket>

#include <memory>

using namespace kivo::osc;

namespace {

const QHostAddress kLoopback(QHostAddress::LocalHost);
// Upper bound for each wait on a process or a datagram. The waits end as soon as the result is
// there, so a large value slows down only failing runs.
constexpr int kTimeoutMs = 5000;

// Binding to port 0 lets the system choose a free port. The probe socket closes on return, which
// releases the port for oscdump to bind; 0 reports that binding failed.
quint16 FreePort()
{
    QUdpSocket probe;
    if (!probe.bind(kLoopback, 0))
        return 0;
    return probe.localPort();
}

} // namespace

class TestOscLiblo : public QObject
{
    Q_OBJECT

private:
    QString oscdump_;
    QString oscsend_;
    // One oscdump process serves all client_to_oscdump rows, so a line left unread by one row
    // would be taken as the answer to the next.
    QProcess dump_;
    quint16 dumpPort_ = 0;

    // The next line oscdump prints, without its time tag; empty after the
    // time-out.
    QString NextDumpLine()
    {
        const QDeadlineTimer deadline(kTimeoutMs);
        // Waits in slices of 100 ms so that the deadline and the state of the process are looked
        // at again; if oscdump exits, the loop ends early instead of using up the time-out.
        while (!dump_.canReadLine() && !deadline.hasExpired() && dump_.state() == QProcess::Running)
            dump_.waitForReadyRead(100);
        if (!dump_.canReadLine())
            return {};
        QString line = QString::fromUtf8(dump_.readLine());
        line.chop(line.endsWith(u'\n') ? 1 : 0);
        // Drops the first space-separated field, the time tag, which differs from run to run. What
        // remains starts at the address, such as "/kivo/d si "7" 8".
        return line.section(u' ', 1);
    }

private slots:
    void initTestCase()
    {
        oscdump_ = QStandardPaths::findExecutable(QStringLiteral("oscdump"));
        oscsend_ = QStandardPaths::findExecutable(QStringLiteral("oscsend"));
        // A skip in initTestCase skips the whole class, so the other slots can rely on both paths
        // being set.
        if (oscdump_.isEmpty() || oscsend_.isEmpty())
            QSKIP("oscdump and oscsend not found: install Debian's liblo-tools (scripts/deps.sh does)");

        dumpPort_ = FreePort();
        QVERIFY(dumpPort_ != 0);
        // With -L oscdump flushes after each line even into a pipe; otherwise its output could sit
        // in a buffer until long after the test stopped waiting.
        dump_.start(oscdump_, {QStringLiteral("-L"), QString::number(dumpPort_)});
        QVERIFY(dump_.waitForStarted(kTimeoutMs));
        // oscdump says nothing when it is ready: probe until it echoes.
        OscUdpClient client;
        const QDeadlineTimer deadline(kTimeoutMs);
        bool echoed = false;
        while (!echoed && !deadline.hasExpired() && dump_.state() == QProcess::Running) {
            // UDP gives no sign that a receiver is missing, and probes sent before oscdump has
            // bound its port are lost, so a new one goes out on each pass.
            QVERIFY(client.Send(QStringLiteral("/probe"), kLoopback, dumpPort_));
            echoed = dump_.waitForReadyRead(100);
        }
        QVERIFY2(echoed, dump_.readAllStandardError().constData());
        // Several probes may have been queued before the first echo. Reading goes on until 200 ms
        // pass in silence, so that no late probe is mistaken for the first row's answer.
        while (dump_.canReadLine() || dump_.waitForReadyRead(200))
            dump_.readAll(); // the probes
    }

    void cleanupTestCase()
    {
        // After a skip the process was never started and there is nothing to stop. Otherwise it is
        // killed and waited for, because oscdump does not end by itself and a QProcess should not
        // be destroyed while running.
        if (dump_.state() != QProcess::NotRunning) {
            dump_.kill();
            dump_.waitForFinished(kTimeoutMs);
        }
    }

    void client_to_oscdump_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        // The letters after the address are the type tags: 1 and -7 go out as ints, while the
        // decimal point in 2.5 and the exponent in 1e3 make floats, which oscdump prints with six
        // decimals.
        QTest::newRow("numbers") << QStringLiteral("/kivo/a 1 -7 2.5 1e3")
                                 << QStringLiteral("/kivo/a iiff 1 -7 2.500000 1000.000000");
        QTest::newRow("strings with spaces and UTF-8")
            << QStringLiteral("/kivo/b \"two words\" \"\u00e9t\u00e9 \u266a\" word")
            << QStringLiteral("/kivo/b sss \"two words\" \"\u00e9t\u00e9 \u266a\" \"word\"");
        QTest::newRow("empty string") << QStringLiteral("/kivo/c \"\"") << QStringLiteral("/kivo/c s \"\"");
        QTest::newRow("quoted number") << QStringLiteral("/kivo/d \"7\" 8") << QStringLiteral("/kivo/d si \"7\" 8");
        // strict receivers drop a message without its type tag string
        QTest::newRow("no arguments") << QStringLiteral("/kivo/play") << QStringLiteral("/kivo/play ");
    }

    void client_to_oscdump()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        OscUdpClient client;
        QVERIFY(client.Send(text, kLoopback, dumpPort_));
        QCOMPARE(NextDumpLine(), line);
        QCOMPARE(QString::fromUtf8(dump_.readAllStandardError()), QString());
    }

    void oscsend_to_server_data()
    {
        // Holds the oscsend command line after host and port: address, type letters, then values.
        // They are passed without a shell, so "x y" stays one argument and * is not expanded.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("failure");

        QTest::newRow("no arguments") << QStringList{"/kivo/song/4/play"}
                                      << QStringList{"MessageReceived|/kivo/song/4/play", "Play||4"} << QString();
        QTest::newRow("int and float") << QStringList{"/kivo/fadeto", "if", "-6", "3"}
                                       << QStringList{"MessageReceived|/kivo/fadeto", "FadeTo|||3|0.50119|false"}
                                       << QString();
        QTest::newRow("float") << QStringList{"/kivo/volume", "f", "-6.9"}
                               << QStringList{"MessageReceived|/kivo/volume", "SetVolume|0.45186"} << QString();
        QTest::newRow("int ticks") << QStringList{"/kivo/playheadback", "i", "480"}
                                   << QStringList{"MessageReceived|/kivo/playheadback", "PlayheadBack|||480"}
                                   << QString();
        QTest::newRow("UTF-8 and a string with spaces")
            << QStringList{"/kivo/show/caf\u00e9/event/E1/go", "s", "x y"}
            << QStringList{"MessageReceived|/kivo/show/caf\u00e9/event/E1/go", "AdvanceEvent|caf\u00e9||E1"}
            << QString();
        QTest::newRow("sound effect") << QStringList{"/kivo/sfx/*/stop"}
                                      << QStringList{"MessageReceived|/kivo/sfx/*/stop", "StopAllSfx|"} << QString();
        const QString unsupported = QStringLiteral("Unsupported or unknown OSC Type.\n");
        // Types the server cannot read stop the message before dispatch, so not even
        // MessageReceived is recorded and only the text on standard error shows that it arrived.
        QTest::newRow("64-bit int") << QStringList{"/kivo/volume", "h", "5"} << QStringList() << unsupported;
        QTest::newRow("double") << QStringList{"/kivo/volume", "d", "2.5"} << QStringList() << unsupported;
        QTest::newRow("true") << QStringList{"/kivo/play", "T"} << QStringList() << unsupported;
    }

    void oscsend_to_server()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, calls);
        QFETCH(QString, failure);

        // Declared before the server, which owns the recorder that writes here through a pointer,
        // so the list is destroyed last.
        QStringList got;
        OscServer server(0, std::make_unique<RecordingProcs>(&got));
        StderrCapture capture;
        QProcess send;
        send.start(oscsend_, QStringList{QStringLiteral("127.0.0.1"), QString::number(server.port())} + arguments);
        QVERIFY(send.waitForFinished(kTimeoutMs));
        QCOMPARE(send.exitCode(), 0);
        if (failure.isEmpty()) {
            // oscsend having finished means only that the datagram was sent. The server reads it
            // when the event loop runs, which the QTRY macro does while it waits.
            QTRY_COMPARE_WITH_TIMEOUT(got, calls, kTimeoutMs);
            QCOMPARE(QString::fromStdString(capture.text()), QString());
        } else {
            // Waits for the failure text first; the call list is empty before the datagram arrives
            // as well, so comparing it earlier would prove nothing.
            QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(capture.text()), failure, kTimeoutMs);
            QCOMPARE(got, calls);
        }
    }
};

QTEST_GUILESS_MAIN(TestOscLiblo)
#include "tst_osc_liblo.moc"
