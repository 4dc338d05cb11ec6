/*
 * Checks how the show downloader thins out and adds up progress reports, and what its QML window
 * makes of them. Time is a member the tests move by hand and the controller reads through a
 * callback, so limits of a tenth of a second are tested exactly and without waiting. A test builds
 * a controller with Make, sets the overall size, replays timed reports with Play, then compares
 * the recorded signals or the view's properties. The engine is rebuilt around each test and has to
 * outlive the controller that uses it.
 */
#include "show_downloader_controller.h"

#include "qml_engine_setup.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>
#include <memory>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::ShowDownloaderController;

namespace {

// Widened before the shift, as sizes such as 5 GiB do not fit in 32 bits.
constexpr quint64 kGiB = quint64(1) << 30;
constexpr quint64 kMiB = quint64(1) << 20;

// One progress report, at a time after the controller was made.
struct Report
{
    // Milliseconds from the moment Play starts, not from the report before: 200 followed by 250
    // means 50 ms apart.
    int atMs;
    QString file;
    quint64 received;
    quint64 size;
};
using Reports = QList<Report>;
using Totals = QList<QPair<qint64, qint64>>;

} // namespace

// Lets Reports travel through QVariant, as addColumn and QFETCH require. It has to stand at global
// scope and ahead of its first use; Totals needs no such line because Qt handles lists and pairs
// of known types itself.
Q_DECLARE_METATYPE(Reports)

class TestShowDownloaderController : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQmlEngine> engine_;
    // Not reset between rows, it simply runs on. That is harmless because Play measures from the
    // value it finds.
    std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::time_point(std::chrono::hours(1));

    std::unique_ptr<ShowDownloaderController> Make()
    {
        // The callback reads now_ when it is called and not when it is made, so moving the member
        // moves the controller's clock.
        return std::make_unique<ShowDownloaderController>(engine_.get(), nullptr, 2, [this] { return now_; });
    }

    void Play(ShowDownloaderController& controller, const Reports& reports)
    {
        // Make does not advance the clock, so in a test that calls Play once this is also the
        // controller's creation time.
        const auto start = now_;
        for (const Report& report : reports) {
            // The clock must be moved before the report, since the controller judges the report by
            // the time it reads.
            now_ = start + std::chrono::milliseconds(report.atMs);
            controller.ReportProgress(report.file.toStdString(), report.received, report.size);
        }
    }

private slots:
    void init()
    {
        engine_ = std::make_unique<QQmlEngine>();
        kivo::qt::AddModuleImportPath(*engine_);
    }

    void cleanup()
    {
        // The controllers are locals of the test functions, so they are already gone when the
        // engine is reset here.
        engine_.reset();
        // Objects released with deleteLater wait for an event loop that does not run between
        // tests. Delivering these events now keeps them out of the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void report_progress_data()
    {
        QTest::addColumn<quint64>("overall");
        QTest::addColumn<Reports>("reports");
        QTest::addColumn<int>("fileSignals");
        QTest::addColumn<Totals>("totals");

        QTest::newRow("a file of size 0 raises nothing")
            << quint64(1000) << Reports{{200, "a", 0, 0}, {400, "a", 10, 0}} << 0 << Totals{};
        QTest::newRow("right after creation is too soon")
            << quint64(1000) << Reports{{50, "a", 100, 500}} << 0 << Totals{};
        // The limit is inclusive: 100 ms after creation passes, 199 is 99 ms after the last shown
        // report and is dropped, 200 is exactly 100 ms after it and passes.
        QTest::newRow("0.1 s after the last report passes")
            << quint64(1000) << Reports{{100, "a", 100, 500}, {199, "a", 150, 500}, {200, "a", 200, 500}} << 2
            << Totals{{100, 1000}, {200, 1000}};
        QTest::newRow("reports inside 0.1 s are dropped")
            << quint64(1000) << Reports{{200, "a", 100, 500}, {250, "a", 200, 500}, {350, "a", 300, 500}} << 2
            << Totals{{100, 1000}, {300, 1000}};
        // Received bytes are a running figure per file, so a later report replaces the earlier one
        // of the same file.
        QTest::newRow("running totals 100 then 300, not 400")
            << quint64(1000) << Reports{{200, "a", 100, 500}, {400, "a", 300, 500}} << 2
            << Totals{{100, 1000}, {300, 1000}};
        // Across files the figures are summed: 100 of "a" plus 50 of "b" gives 150.
        QTest::newRow("two files add up")
            << quint64(300) << Reports{{200, "a", 100, 100}, {400, "b", 50, 200}} << 2
            << Totals{{100, 300}, {150, 300}};
        // The report for "b" comes 50 ms after a shown one and raises nothing, but its 100 bytes
        // are kept and appear in the 300 raised with "c".
        QTest::newRow("files that end between shown reports still count")
            << quint64(300) << Reports{{200, "a", 100, 100}, {250, "b", 100, 100}, {300, "c", 100, 100}} << 2
            << Totals{{100, 300}, {300, 300}};
        // Without an overall size no report is dropped for following another too closely: both
        // pass although they are 50 ms apart.
        QTest::newRow("overall size unknown: file progress only, each 0.1 s after creation")
            << quint64(0) << Reports{{200, "a", 100, 500}, {250, "a", 200, 500}} << 2 << Totals{};
        // 3 GiB plus 1.5 GiB gives 4.5 of 5 GiB, with both totals beyond what a signed 32-bit
        // value can hold.
        QTest::newRow("totals past 2^31")
            << 5 * kGiB << Reports{{200, "a", 3 * kGiB, 4 * kGiB}, {400, "b", kGiB + kGiB / 2, 2 * kGiB}} << 2
            << Totals{{qint64(3 * kGiB), qint64(5 * kGiB)}, {qint64(4 * kGiB + kGiB / 2), qint64(5 * kGiB)}};
    }

    void report_progress()
    {
        QFETCH(quint64, overall);
        QFETCH(Reports, reports);
        QFETCH(int, fileSignals);
        QFETCH(Totals, totals);

        const auto controller = Make();
        controller->SetOverallTotal(overall);
        // The spies are attached after SetOverallTotal, so they record what the reports cause and
        // nothing before.
        QSignalSpy files(controller.get(), &ShowDownloaderController::progressChanged);
        QSignalSpy spy(controller.get(), &ShowDownloaderController::totalProgressChanged);
        Play(*controller, reports);

        QCOMPARE(files.count(), fileSignals);
        Totals seen;
        for (const QList<QVariant>& args : spy)
            seen.append({args.at(0).toLongLong(), args.at(1).toLongLong()});
        QCOMPARE(seen, totals);
        // Per file the size stays whole as well.
        for (const QList<QVariant>& args : files)
            QVERIFY(args.at(1).toLongLong() > 0);
        // Applies to the 5 GiB row. Its first file is exactly 2^32 bytes long, which would become
        // 0 if cut to 32 bits.
        if (overall > 4 * kGiB)
            QCOMPARE(files.first().at(1).toLongLong(), qint64(4 * kGiB));
    }

    // When the library returns, the window shows the whole total even if
    // the last reports came too soon to be shown.
    void final_progress_data()
    {
        QTest::addColumn<Reports>("reports");
        QTest::addColumn<Totals>("totals");
        // The report at 250 ms is dropped, so the closing 200 of 200 has to come from
        // ShowFinalProgress.
        QTest::newRow("last report too soon")
            << Reports{{200, "a", 100, 200}, {250, "a", 200, 200}} << Totals{{100, 200}, {200, 200}};
        // The full total was already shown at 400 ms, and it must not be raised a second time.
        QTest::newRow("last report shown") << Reports{{200, "a", 100, 200}, {400, "a", 200, 200}}
                                           << Totals{{100, 200}, {200, 200}};
    }
    void final_progress()
    {
        QFETCH(Reports, reports);
        QFETCH(Totals, totals);
        const auto controller = Make();
        controller->SetOverallTotal(200);
        QSignalSpy spy(controller.get(), &ShowDownloaderController::totalProgressChanged);
        Play(*controller, reports);
        controller->ShowFinalProgress();
        Totals seen;
        for (const QList<QVariant>& args : spy)
            seen.append({args.at(0).toLongLong(), args.at(1).toLongLong()});
        QCOMPARE(seen, totals);
    }

    void view_labels_data()
    {
        QTest::addColumn<quint64>("received");
        QTest::addColumn<quint64>("total");
        QTest::addColumn<QString>("label");

        // Counted in 1024s: the units say so.
        QTest::newRow("300 of 500 bytes") << quint64(300) << quint64(500) << "0/1 KiB";
        // Parts of a unit are cut off, not rounded: 1.5 MiB received reads as 1.
        QTest::newRow("1.5 of 3 MiB") << 3 * kMiB / 2 << 3 * kMiB << "1/3 MiB";
        // The label changes to MiB above 1 MiB, not at it.
        QTest::newRow("exactly 1 MiB is still KiB") << kMiB / 2 << kMiB << "512/1024 KiB";
        // 600,000,000 / 1,048,576 is about 572.2, so the total is cut down as well. The 1 KiB
        // shown for 500 bytes is therefore a minimum, not rounding up.
        QTest::newRow("600 million bytes") << quint64(600'000'000) << quint64(600'000'000) << "572/572 MiB";
        // There is no larger unit than MiB: 3 GiB is shown as 3 * 1024 = 3072.
        QTest::newRow("3 of 5 GiB") << 3 * kGiB << 5 * kGiB << "3072/5120 MiB";
    }

    void view_labels()
    {
        QFETCH(quint64, received);
        QFETCH(quint64, total);
        QFETCH(QString, label);

        const auto controller = Make();
        QObject* view = controller->GetQmlObject();
        QVERIFY(view);
        QCOMPARE(view->property("title").toString(), QString("Downloading Show"));
        QTRY_VERIFY_WITH_TIMEOUT(view->property("visible").toBool(), 5000);
        auto* sizeLabel = view->findChild<QQuickItem*>("sizeLabel");
        auto* bar = view->findChild<QQuickItem*>("progressBar");
        QVERIFY(sizeLabel && bar);
        // Busy while the files are checked and the size is unknown.
        QVERIFY(bar->property("indeterminate").toBool());
        controller->SetOverallTotal(total);
        // One report at 200 ms is late enough to be shown at once.
        Play(*controller, {{200, "a", received, total}});

        QVERIFY(!bar->property("indeterminate").toBool());
        QCOMPARE(sizeLabel->property("text").toString(), label);
        // The bar uses the exact byte counts and not the shortened label: 300 of 500 bytes gives
        // 0.6 beside a text of "0/1 KiB".
        QCOMPARE(bar->property("value").toDouble(), double(received) / double(total));
    }

    void status_and_error_reach_the_view()
    {
        const auto controller = Make();
        QObject* view = controller->GetQmlObject();
        QVERIFY(view);
        QCOMPARE(view->property("downloadStatus").toString(), QString("Starting up..."));
        controller->SetStatus("Downloading show.json (1 of 2)");
        QCOMPARE(view->property("downloadStatus").toString(), QString("Downloading show.json (1 of 2)"));

        QSignalSpy finished(controller.get(), &ShowDownloaderController::ShowDownloadFinishedSignal);
        controller->ReportError("The download of \"show.json\" arrived incomplete or damaged; the file was not changed.");
        auto* errorWindow = view->findChild<QObject*>("errorWindow");
        QVERIFY(errorWindow);
        QTRY_VERIFY_WITH_TIMEOUT(errorWindow->property("visible").toBool(), 5000);
        QVERIFY(errorWindow->property("text").toString().contains("show.json"));
        QTRY_VERIFY_WITH_TIMEOUT(!view->property("visible").toBool(), 5000);
        // Reporting the error hides the progress window but does not end the download yet; that
        // waits until the user has dismissed the message.
        QCOMPARE(finished.count(), 0);
        // Closed by the window manager instead of OK: the download is over all the same.
        QMetaObject::invokeMethod(errorWindow, "close");
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
        // Finished and completed are separate: the signal says the download is over, this flag
        // that it did not succeed.
        QCOMPARE(controller->Completed(), false);
    }
};

QTEST_MAIN(TestShowDownloaderController)
#include "tst_show_downloader_controller.moc"
