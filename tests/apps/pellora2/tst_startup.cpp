/*
 * Runs the built programs as child processes on a temporary data folder and judges them from
 * outside, by exit status, merged output and the error log they leave. Most tests prepare a
 * folder, often through DamagedShow, pass it to Start() as XDG_DATA_HOME and then read the
 * returned Run. The damaged and unstartable shows are each tried twice, headless and in a desktop
 * run, from the same data rows. The test that traces spawned programs drives its own QProcess,
 * because it must act while the program is still running.
 */
#include "demo_show_writer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include <signal.h>
#include <sys/types.h>

namespace {

// The defaults describe a run that never ended properly: Start() returns them untouched after a
// timeout or a failed launch, so a test's check of crashed fails before it looks at anything else.
struct Run
{
    int exitCode = -1;
    bool crashed = true;
    QByteArray output;
};

// Blocks until the program ends, for at most two minutes, then kills it. The two folders are
// separate parameters because one test needs a usable working folder beside an unusable data
// folder.
Run Start(const QString& program, const QString& workingDir, const QString& dataHome,
          const QStringList& arguments = {"-c"})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Inserted over a copy of the test's own environment, so an inherited value is replaced for
    // the child only.
    env.insert("XDG_DATA_HOME", dataHome);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workingDir);
    // Messages on standard error land in output too, which the tests search for the reason of a
    // failed start.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    // The exit code means something only after a normal exit, which is why the tests check crashed
    // first.
    run.exitCode = process.exitCode();
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.output = process.readAll();
    return run;
}

// A file that cannot be opened reads as an empty string, so a missing log fails the caller's text
// checks instead of needing a case of its own.
QString ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// Rewrites the whole file with one top-level field replaced or added; the other fields keep their
// values. It is for files that hold a JSON object: anything else parses to an empty one, and only
// the new field would be written.
void SetField(const QString& path, const QString& key, const QString& value)
{
    QJsonObject root = QJsonDocument::fromJson(ReadAll(path).toUtf8()).object();
    root.insert(key, value);
    WriteFile(path, QJsonDocument(root).toJson());
}

// The demo show installed under XDG_DATA_HOME = Home(), then damaged; the web
// service's address is a loopback port where nothing listens.
class DamagedShow
{
public:
    // The intact show and the settings are written first, because the damage edits files that the
    // installation creates. A text that matches no branch, such as "none", leaves the show whole.
    explicit DamagedShow(const QString& damage)
    {
        const QString user = QDir(dir_.path()).filePath("pellora");
        QDir().mkpath(user);
        show_ = QString::fromStdString(kivo::demo::DemoShowWriter::Install(user.toStdString(), "credential"));
        // Port 0 lets the system pick a free port. The probe holds it only until the constructor
        // returns, so by the time a program is started nothing answers there and connections are
        // refused on the local machine.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        QSettings settings(QDir(user).filePath("general_settings.kivo"), QSettings::IniFormat);
        settings.setValue("webServiceBaseUrl", QString("http://127.0.0.1:%1/").arg(probe.serverPort()));
        // Puts the address on disk now, since another process will read it.
        settings.sync();

        const QString showJson = QDir(show_).filePath("show.json");
        const QString log = QDir(show_).filePath(kivo::demo::DemoShowWriter::changeLogName);
        if (damage == "truncated show.json") {
            QFile file(showJson);
            file.open(QIODevice::ReadOnly);
            const QByteArray bytes = file.readAll();
            file.close();
            // Keeps the first half, so 1000 bytes become 500 and the JSON object is left unclosed.
            WriteFile(showJson, bytes.left(bytes.size() / 2));
        } else if (damage == "show.json of the wrong type") {
            // This parses as JSON; only the type of "songs" is wrong, so it gets past a syntax
            // check that the truncated file would not.
            WriteFile(showJson, R"({"format": "1.0", "songs": "all of them"})");
        } else if (damage == "the only change log damaged") {
            WriteFile(log, R"({"kind": "settings", "values": [1, 2, 3, 4, 50]})");
        } else if (damage.startsWith("change log format ")) {
            // The rest of the text after the prefix is the version to write: "change log format
            // 2.0" loses its first 18 characters and leaves "2.0".
            SetField(log, "format", damage.mid(int(std::strlen("change log format "))));
        } else if (damage == "the current show is not installed") {
            SetField(QDir(user).filePath("shows.json"), "current", "nope");
        }
    }

    QString Home() const { return dir_.path(); }
    QString LogText() const { return ReadAll(QDir(Home()).filePath("pellora/kivo_mh_error_log.txt")); }

private:
    // Deletes the folder with this object, so a DamagedShow has to outlive both the run and the
    // reading of its log.
    QTemporaryDir dir_;
    QString show_;
};

// Rows for the headless and the desktop test alike. The damage column must match a text in
// DamagedShow's constructor exactly, otherwise the show stays intact and the program has nothing
// to fail on.
void AddDamages()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("named"); // what the error names
    QTest::newRow("truncated show.json") << "truncated show.json" << "show.json";
    QTest::newRow("show.json of the wrong type") << "show.json of the wrong type" << "show.json";
    QTest::newRow("the only change log damaged") << "the only change log damaged" << "demo-1.0.logdata";
}

// Starts that cannot go on: what the user is told, in a window of that title.
void AddStopsAtTheStart()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("notSaid");
    // Advice that fits only a log that is too new. The row for the old format lists it as notSaid,
    // and the row for the new format lists "older version", so each message is also checked for
    // not giving the other's explanation.
    const QString newer = "downloading the latest version of the application";
    QTest::newRow("a change log too new") << "change log format 2.0" << "Loading Edits Failed"
                                          << "has format 2.0, which this version" << "older version";
    QTest::newRow("a change log too old") << "change log format 0.1" << "Loading Edits Failed"
                                          << "format of an older version of the application" << newer;
    // There is no opposite message to rule out here; the empty notSaid makes the tests skip that
    // check, since every string contains the empty one.
    QTest::newRow("the current show is not installed")
        << "the current show is not installed" << "The Show Cannot Be Opened"
        << "names \"nope\" as the current show, but no show with that id is installed" << QString();
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void exception_from_a_slot_is_logged_and_the_loop_ends()
    {
        QTemporaryDir dir;
        const Run run = Start(STARTUP_HARNESS_BINARY, dir.path(), dir.path());
        QVERIFY2(!run.crashed, run.output.constData());
        QCOMPARE(run.exitCode, 1);

        const QString log = ReadAll(QDir(dir.path()).filePath("pellora/kivo_mh_error_log.txt"));
        QVERIFY2(log.startsWith("Velmora works Error Log\n"), qPrintable(log));
        QVERIFY(log.contains("\nApplication: Pel|lora\n"));
        QVERIFY(log.contains("\nVersion: 2.5.1 - \n"));
        QVERIFY(log.contains(": An EXCEPTION has been generated by the system.\n"));
        // Matching the end of the log shows that nothing was written after the exception; the
        // count below shows that it was logged once.
        QVERIFY(log.endsWith("\tException: boom from a slot\n\n"));
        QCOMPARE(log.count("An EXCEPTION"), 1);
        // the echo reaches the terminal
        QVERIFY(run.output.contains("boom from a slot"));
    }

    // Headless: nothing to show, so the log and the exit status say it.
    void a_damaged_show_ends_with_the_log_and_a_failure_status_data() { AddDamages(); }
    void a_damaged_show_ends_with_the_log_and_a_failure_status()
    {
        QFETCH(QString, damage);
        QFETCH(QString, named);
        DamagedShow show(damage);
        // The home doubles as the working folder here, but LogText() reads only the copy under
        // pellora, so a log written to the working folder would not satisfy the check.
        const Run run = Start(PELLORA2_BINARY, show.Home(), show.Home());
        QVERIFY2(!run.crashed, run.output.constData());
        QCOMPARE(run.exitCode, 1);
        const QString log = show.LogText();
        QVERIFY2(log.contains("An EXCEPTION has been generated") && log.contains(named), qPrintable(log));
    }

    // On a desktop the user sees the error in the application's message
    // window, naming the file; OK ends the program with the failure status.
    void a_damaged_show_is_shown_to_the_user_data() { AddDamages(); }
    void a_damaged_show_is_shown_to_the_user()
    {
        QFETCH(QString, damage);
        QFETCH(QString, named);
        DamagedShow show(damage);
        const Run run = Start(DESKTOP_RUN, show.Home(), show.Home(), {"1366x768", FATAL_START_HARNESS_BINARY});
        QVERIFY2(!run.crashed, run.output.constData());
        const QString output = QString::fromUtf8(run.output);
        const qsizetype at = output.indexOf("ERROR WINDOW: ");
        QVERIFY2(at >= 0, qPrintable(output));
        // Only the text from the window marker to the next "error log" is searched, so a file name
        // printed elsewhere in the output does not count as shown to the user.
        const QString shown = output.mid(at, output.indexOf("error log", at) - at);
        QVERIFY2(shown.contains(named), qPrintable(shown));
        QCOMPARE(run.exitCode, 1);
        QVERIFY(show.LogText().contains(named));
    }

    // Headless: the reason on standard error and the failure status, at once.
    void a_start_that_cannot_go_on_fails_data() { AddStopsAtTheStart(); }
    void a_start_that_cannot_go_on_fails()
    {
        QFETCH(QString, damage);
        QFETCH(QString, said);
        QFETCH(QString, notSaid);
        DamagedShow show(damage);
        const Run run = Start(PELLORA2_BINARY, show.Home(), show.Home());
        QVERIFY2(!run.crashed, run.output.constData());
        const QString output = QString::fromUtf8(run.output);
        QVERIFY2(output.contains(said), qPrintable(output));
        // An empty notSaid would be found in any output and fail the row, so it is passed over.
        if (!notSaid.isEmpty())
            QVERIFY2(!output.contains(notSaid), qPrintable(output));
        QCOMPARE(run.exitCode, 1);
    }

    // On a desktop the user reads why in a window titled for what failed;
    // closing it ends the program with the failure status.
    void a_start_that_cannot_go_on_says_why_data() { AddStopsAtTheStart(); }
    void a_start_that_cannot_go_on_says_why()
    {
        QFETCH(QString, damage);
        QFETCH(QString, title);
        QFETCH(QString, said);
        QFETCH(QString, notSaid);
        DamagedShow show(damage);
        const Run run = Start(DESKTOP_RUN, show.Home(), show.Home(), {"1366x768", FATAL_START_HARNESS_BINARY});
        QVERIFY2(!run.crashed, run.output.constData());
        const QString output = QString::fromUtf8(run.output);
        // The title is part of the marker searched for, so a window with another title counts as
        // no window at all.
        const qsizetype at = output.indexOf("ERROR WINDOW: [" + title + "] ");
        QVERIFY2(at >= 0, qPrintable(output));
        const QString shown = output.mid(at, output.indexOf("\nEND OF WINDOW", at) - at);
        QVERIFY2(shown.contains(said), qPrintable(shown));
        if (!notSaid.isEmpty())
            QVERIFY2(!shown.contains(notSaid), qPrintable(shown));
        QCOMPARE(run.exitCode, 1);
    }

    // Up to the first frame the application runs no other program: probing
    // the audio devices starts no JACK server and no sound server (the JACK
    // client library runs jackd just to find its folder), nothing else is
    // spawned. Traced on the real binary until its first frame is drawn.
    void the_start_runs_no_other_program()
    {
        const QString strace = QStandardPaths::findExecutable("strace");
        if (strace.isEmpty())
            QSKIP("strace (package strace) traces the programs a process runs");
        DamagedShow show("none");
        const QString trace = QDir(show.Home()).filePath("execve.trace");
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", show.Home());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Says when a frame has been drawn.
        env.insert("QT_LOGGING_RULES", "qt.scenegraph.time.renderloop=true");
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(show.Home());
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Here -f follows child processes as well, and -o sends the trace to a file, which keeps
        // the merged output to what the program itself prints.
        process.start(strace, {"-f", "-qq", "-e", "trace=execve", "-o", trace, PELLORA2_BINARY});
        QVERIFY(process.waitForStarted(10000));
        const QByteArray drawn = "Frame rendered";
        QByteArray output;
        QDeadlineTimer deadline(60000);
        // Ends at the first frame, when the process exits or after 60 seconds. The short wait lets
        // the other two conditions be looked at even while nothing is printed.
        while (!output.contains(drawn) && process.state() == QProcess::Running
               && !deadline.hasExpired()) {
            process.waitForReadyRead(200);
            output += process.readAll();
        }
        // strace leaves the program running when it is ended itself: the
        // program goes first, by the process id the trace begins with.
        const QStringList lines = ReadAll(trace).split('\n');
        // With -f and -o each trace line starts with a process id, so "1234 execve(..." gives
        // 1234. An empty trace gives 0, and the checks for a positive id matter: kill() with 0
        // would signal the test's own process group.
        const qint64 traced = lines.first().section(' ', 0, 0).toLongLong();
        if (traced > 0)
            ::kill(static_cast<pid_t>(traced), SIGTERM);
        // The program gets 20 seconds to end after SIGTERM; after that both it and strace are
        // killed outright, so a hanging program does not outlive the test.
        if (!process.waitForFinished(20000)) {
            if (traced > 0)
                ::kill(static_cast<pid_t>(traced), SIGKILL);
            process.kill();
            process.waitForFinished(5000);
        }
        QVERIFY2(output.contains(drawn), output.constData());
        QStringList others;
        for (const QString& line : lines) {
            // The program's own start is expected, and ENOENT marks an attempt that found no file
            // and so ran nothing. The lines were read before the program was told to end, so what
            // it runs while closing is not judged.
            if (line.contains("execve(") && !line.contains(PELLORA2_BINARY) && !line.contains("ENOENT"))
                others << line;
        }
        QVERIFY2(others.isEmpty(), qPrintable(others.join('\n')));
    }

    void failing_log_folder_writes_the_log_in_the_working_folder()
    {
        QTemporaryDir dir;
        // A plain file stands where a parent folder is needed, so no folder can be created below
        // it, whatever rights the user running the test has.
        const QString blocker = QDir(dir.path()).filePath("not-a-folder");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QDir(dir.path()).mkdir("work");
        const QString work = QDir(dir.path()).filePath("work");

        const Run run = Start(PELLORA2_BINARY, work, blocker + "/data");
        QVERIFY2(!run.crashed, run.output.constData());
        QCOMPARE(run.exitCode, 1);

        const QString log = ReadAll(QDir(work).filePath("kivo_mh_error_log.txt"));
        // In this early failure the application name is expected to be empty, while the version is
        // already filled in.
        QVERIFY2(log.contains("\nApplication: \n"), qPrintable(log));
        QVERIFY(log.contains("\nVersion: 2.5.1 - \n"));
        QVERIFY(log.contains("\tException type: std::filesystem"));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
