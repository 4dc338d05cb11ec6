/*
 * Starts the program as a child process on an offscreen screen and judges it from outside, by its
 * state, exit code, merged output and the files it leaves. One test checks that the program itself
 * is still running after four seconds; the other lets a harness binary run to its end and reads
 * the lines it printed. Both install the demo show first and hand the child its surroundings
 * through Environment.
 */
#include "main_window_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTest>

namespace {

QProcessEnvironment Environment(const fixture::UserFolder& folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child gets the parent of the user data folder, since path() drops the last part: for
    // /tmp/a/b it is given /tmp/a.
    env.insert(QStringLiteral("XDG_DATA_HOME"), QFileInfo(folder.UserDataFolder()).path());
    // A full HD screen, with room for the window's designed size.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               QStringLiteral("offscreen:configfile=") + QStringLiteral(OFFSCREEN_SCREEN_CONFIG));
    return env;
}

} // namespace

class TestMainWindowProcess : public QObject
{
    Q_OBJECT

private slots:
    void application_stays_up_on_the_demo_show()
    {
        fixture::UserFolder folder;
        folder.InstallDemoShow();
        QProcess process;
        process.setProcessEnvironment(Environment(folder));
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(PELLORA2_BINARY), {});
        QVERIFY(process.waitForStarted(10000));
        // A timeout is the success here: waitForFinished returns false while the process still
        // runs. If it ended early, its output becomes the failure message.
        QVERIFY2(!process.waitForFinished(4000), process.readAll().constData());
        QCOMPARE(process.state(), QProcess::Running);
        process.terminate();
        // The child has up to 20 s to end, so an error logged on the way down is seen by the check
        // below as well.
        if (!process.waitForFinished(20000))
            process.kill();
        QVERIFY(!QFileInfo::exists(QDir(folder.UserDataFolder()).filePath(QStringLiteral("kivo_mh_error_log.txt"))));
    }

    void main_window_opens_and_closes_cleanly()
    {
        fixture::UserFolder folder;
        folder.InstallDemoShow();
        const QString outputFolder = qEnvironmentVariable("KIVO_TEST_OUTPUT_DIR", QDir::tempPath());
        const QString screenshot = QDir(outputFolder).filePath(QStringLiteral("main_window.png"));
        // A picture left by an earlier run would pass the image checks below.
        QFile::remove(screenshot);
        QProcessEnvironment env = Environment(folder);
        env.insert(QStringLiteral("KIVO_TEST_OUTPUT_DIR"), outputFolder);

        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(MAIN_WINDOW_HARNESS_BINARY), {});
        QVERIFY(process.waitForStarted(10000));
        if (!process.waitForFinished(120000)) {
            process.kill();
            QFAIL("the application did not end after its window was closed");
        }
        const QByteArray output = process.readAll();
        // An exit code means something only after a normal exit, so a crash is ruled out first.
        QVERIFY2(process.exitStatus() == QProcess::NormalExit, output.constData());
        QCOMPARE(process.exitCode(), 0);
        QVERIFY2(output.contains("FIRST FRAME"), output.constData());
        QVERIFY2(output.contains("TITLE: Pel|lora - Demo Show - Velmora Works\n"), output.constData());
        // the welcome notice, which has no title of its own, carries the
        // product's name rather than the program's
        QVERIFY2(output.contains("OTHER WINDOW: Pel|lora\n"), output.constData());
        QVERIFY2(!output.contains("OTHER WINDOW: \n"), output.constData());
        QVERIFY2(output.contains("STILL UP: yes"), output.constData());
        QVERIFY2(output.contains("SCREENSHOT: saved"), output.constData());
        QVERIFY(!QFileInfo::exists(QDir(folder.UserDataFolder()).filePath(QStringLiteral("kivo_mh_error_log.txt"))));

        const QImage image(screenshot);
        QVERIFY(!image.isNull());
        QVERIFY(image.width() >= 1366);
        QVERIFY(image.height() >= 768);
    }
};

QTEST_MAIN(TestMainWindowProcess)
#include "tst_main_window_process.moc"
