/*
 * Starts the bench program as a child process and checks how it answers its command line, without
 * letting a measurement run. RunBench collects the exit code and both output streams. The
 * data-driven tests then expect help on standard output with code 0, or a complaint on standard
 * error with code 2.
 */
#include <QProcess>
#include <QTest>

namespace {

// Long enough for the bench to start and stop under the sanitizers; the
// bench itself runs for many minutes.
constexpr int kFinishMs = 30000;

// The defaults describe a bench that did not end in time: no exit code and no output.
struct Run
{
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

Run RunBench(const QStringList& arguments)
{
    QProcess bench;
    bench.start(QStringLiteral(BENCH_PLAYER_CORE), arguments);
    Run run;
    // The two waits have a limit of their own, and a bench that fails to start skips the second.
    run.finished = bench.waitForStarted(kFinishMs) && bench.waitForFinished(kFinishMs);
    if (!run.finished) {
        // A bench that took the arguments for a real run would go on for minutes, so it is ended
        // here and not left behind.
        bench.kill();
        bench.waitForFinished(kFinishMs);
        return run;
    }
    // A crash gives -1, which matches neither of the codes the tests expect, 0 and 2.
    run.exitCode = bench.exitStatus() == QProcess::NormalExit ? bench.exitCode() : -1;
    run.out = QString::fromLocal8Bit(bench.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(bench.readAllStandardError());
    return run;
}

} // namespace

class TestBenchPlayerCore : public QObject
{
    Q_OBJECT

private slots:
    void help_lists_the_options_and_runs_nothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")};
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")};
        // Help must win even when valid options come before it.
        QTest::newRow("after other options") << QStringList{"--load", "0", "--help"};
    }

    void help_lists_the_options_and_runs_nothing()
    {
        QFETCH(QStringList, arguments);
        const Run run = RunBench(arguments);
        QVERIFY2(run.finished, "the bench ran instead of listing its options");
        QCOMPARE(run.exitCode, 0);
        for (const char* option : {"--scale", "--listen-seconds", "--load", "--outputs-seconds", "--idle-system",
                                   "--stretched", "--help"})
            QVERIFY2(run.out.contains(QLatin1String(option)), option);
        // Neither of these report labels may show up, as a sign that nothing was measured.
        QVERIFY2(!run.out.contains(QStringLiteral("timing:")) && !run.out.contains(QStringLiteral("cost:")),
                 qPrintable(run.out));
    }

    void a_wrong_option_stops_before_the_run_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");
        // One letter short of --listen-seconds: a near match must be refused, not taken as an
        // abbreviation.
        QTest::newRow("misspelt") << QStringList{"--listen-second", "5"} << "Unknown option \"--listen-second\".";
        QTest::newRow("no number") << QStringList{"--load", "many"} << "--load takes a number.";
        // The complaint has to name --load, so "--timing 0" before it must have been accepted as
        // an option with its value.
        QTest::newRow("no value") << QStringList{"--timing", "0", "--load"} << "--load takes a number.";
    }

    void a_wrong_option_stops_before_the_run()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        const Run run = RunBench(arguments);
        QVERIFY2(run.finished, "the bench ran with a wrong option");
        QCOMPARE(run.exitCode, 2);
        // The added newline makes the message the whole first line, not just its beginning.
        QVERIFY2(run.err.startsWith(said + u'\n'), qPrintable(run.err));
        QVERIFY(run.err.contains(QStringLiteral("--help lists the options")));
        QVERIFY(run.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestBenchPlayerCore)
#include "tst_bench_player_core.moc"
