/*
 * Runs show downloads against a local service fixture and checks what ends up on disk, what is
 * reported and which error is raised. A test usually asks the service for a plan for a temporary
 * folder, downloads that plan through a Recorder, then compares the folder with the files served.
 * The refusal and cancel tests turn on one rule: the show folder takes the whole arrived set or
 * keeps the old one. The fixture is started once and shared by the tests, so a test that changes a
 * served file has to put it back.
 */
#include "show_service_fixture.h"

#include "kivo_networking_http/network_api_interface.h"
#include "kivo_networking_http/show_download.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <sys/stat.h>

using kivo::networking::DownloadCallbacks;
using kivo::networking::DownloadPlan;
using kivo::networking::NetworkApiInterface;
using kivo_download::DownloadException;
using kivo_download::PerformShowDownload;

namespace {

// Keeps what a download reports. Progress holds just the latest pair for each file name, while
// statuses and errors keep every message in order of arrival.
struct Recorder
{
    std::vector<std::string> statuses;
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> progress;
    // Starts at -1 so that a total of 0 bytes can be told from a total that was never reported.
    std::int64_t total = -1;
    std::vector<std::string> errors;

    // The callbacks capture this recorder by address, so it must outlive the download they are
    // handed to. Both status callbacks feed one list, which makes statuses.back() the last message
    // of either kind.
    std::shared_ptr<DownloadCallbacks> Callbacks(std::function<void(const std::string&)> onProgress = {})
    {
        auto callbacks = std::make_shared<DownloadCallbacks>();
        callbacks->status = [this](const std::string& s) { statuses.push_back(s); };
        callbacks->reportStatus = [this](const std::string& s) { statuses.push_back(s); };
        callbacks->progress = [this, onProgress](const std::string& name, std::uint64_t received, std::uint64_t size) {
            // Stored before the hook runs, so a hook that cancels the download still leaves its
            // own report recorded.
            progress[name] = {received, size};
            if (onProgress)
                onProgress(name);
        };
        callbacks->totalSize = [this](std::uint64_t bytes) { total = static_cast<std::int64_t>(bytes); };
        callbacks->error = [this](const std::string& e) { errors.push_back(e); };
        return callbacks;
    }
};

// A file that cannot be opened reads as a marker text, which keeps it distinct from a file that
// exists but is empty.
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Lists paths relative to the folder, sorted so that they compare with a fixed list. Hidden files
// and subfolders are included, so a leftover dot file fails a comparison; an empty subfolder does
// not show up.
QStringList FilesUnder(const QString& folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

} // namespace

class TestShowDownload : public QObject
{
    Q_OBJECT

private:
    ShowServiceFixture fixture_;

    // Fetches the service's list, turns it into a plan and validates that against the folder. A
    // failed listing gives an empty plan, which is why tests check the size or contents before
    // they rely on it. Files the folder already holds unchanged are left out.
    DownloadPlan PlanFor(const QString& folder) const
    {
        NetworkApiInterface client(fixture_.BaseUrl().toStdString());
        client.SetCredential(ShowServiceFixture::kCredential, 2);
        const auto files = client.GetAllShowFiles();
        if (!files.HasData())
            return {};
        return NetworkApiInterface::ValidateDownloadPlan(NetworkApiInterface::GetDownloadPlan(files.GetData()),
                                                         folder.toStdString());
    }

    // The target folder travels inside the plan, so it is not an argument here. With a null cancel
    // flag the download cannot be cancelled from the test. No check of the arrived files is
    // passed; the test that needs one calls PerformShowDownload itself.
    ShowInfo Download(const DownloadPlan& plan, Recorder& recorder, std::atomic<bool>* cancel = nullptr,
                      std::function<void(const std::string&)> onProgress = {})
    {
        return PerformShowDownload(ShowServiceFixture::kCredential, recorder.Callbacks(std::move(onProgress)), cancel,
                                   fixture_.BaseUrl().toStdString(), 2, plan);
    }

private slots:
    void initTestCase()
    {
        // Start answers with a problem text, empty on success. A failure here makes Qt Test skip
        // the test functions, none of which can work without the service.
        const QString problem = fixture_.Start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void downloads_every_missing_file_with_progress()
    {
        QTemporaryDir root;
        // This folder does not exist yet, so the download has to create it as well as the stems
        // subfolder.
        const QString folder = root.filePath("show");
        const DownloadPlan plan = PlanFor(folder);
        QCOMPARE(plan.size(), std::size_t(4));

        Recorder recorder;
        const ShowInfo show = Download(plan, recorder);
        QCOMPARE(show.showName, std::string("Demo Show"));
        QCOMPARE(show.customerName, std::string("Demo Theatre"));
        QCOMPARE(show.credential, std::string(ShowServiceFixture::kCredential));

        // The list is exact, so a temporary file left beside the four would fail it. The capital D
        // sorts before the small letters.
        QCOMPARE(FilesUnder(folder),
                 QStringList({"Demo-1.1.logdata", "show.json", "show.keydata", "stems/click.wav"}));
        QCOMPARE(Read(folder + "/stems/click.wav"), Read(fixture_.FilesFolder() + "/stems/click.wav"));
        QCOMPARE(Read(folder + "/Demo-1.1.logdata"), ShowServiceFixture::LogJson(1, 1));
        struct stat info {};
        QCOMPARE(::stat((folder + "/show.keydata").toLocal8Bit().constData(), &info), 0);
        // The mask strips the file type bits from st_mode and leaves the permissions: read and
        // write for the owner, nothing for others.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));

        std::uint64_t sum = 0;
        for (const auto& item : plan)
            sum += item.size;
        QCOMPARE(recorder.total, std::int64_t(sum));
        // The last report for a file has received equal to size. The at() call throws if no
        // progress came for that name.
        QCOMPARE(recorder.progress.at("stems/click.wav"), std::make_pair(std::uint64_t(300000), std::uint64_t(300000)));
        QCOMPARE(recorder.statuses.back(), std::string("Download complete."));
        QVERIFY(recorder.errors.empty());

        // A second plan for the folder just filled is empty, which shows that the installed files
        // match what the service lists.
        QVERIFY(PlanFor(folder).empty());
    }

    // Like any new file, under the user's umask; only the key data stays
    // the user's own.
    void downloaded_files_take_the_mode_of_new_files_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 027") << 027;
    }
    void downloaded_files_take_the_mode_of_new_files()
    {
        QFETCH(int, mask);
        QTemporaryDir root;
        const QString folder = root.filePath("show");
        const DownloadPlan plan = PlanFor(folder);
        QVERIFY(!plan.empty());

        // The umask belongs to the whole process, so the old one is set again before the checks
        // below, which can return from the test early.
        const mode_t previous = ::umask(static_cast<mode_t>(mask));
        Recorder recorder;
        Download(plan, recorder);
        ::umask(previous);
        QVERIFY(recorder.errors.empty());

        // Gives -1 when stat fails, a value no real permission set can equal, so a missing file
        // fails the comparison.
        const auto mode = [&folder](const char* name) {
            struct stat info {};
            return ::stat((folder + "/" + name).toLocal8Bit().constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
        };
        // With umask 022 the expected mode is 0666 & ~022 = 0644, with 027 it is 0640. The failure
        // message prints the mode in octal.
        for (const char* name : {"show.json", "stems/click.wav", "Demo-1.1.logdata"})
            QVERIFY2(mode(name) == (0666 & ~mask), qPrintable(QStringLiteral("%1: %2").arg(name).arg(mode(name), 0, 8)));
        // The same 0600 is expected under both masks.
        QCOMPARE(mode("show.keydata"), 0600);
    }

    // A cancel replaces nothing: not even the files that arrived whole.
    void cancel_stops_and_keeps_the_previous_files()
    {
        QTemporaryDir folder;
        const DownloadPlan plan = PlanFor(folder.path());
        std::atomic<bool> cancel{false};
        Recorder recorder;
        // The flag is raised from inside the progress callback, so the cancel lands in the middle
        // of the transfer. Download is expected to return normally then: a cancel is a status, not
        // an exception.
        Download(plan, recorder, &cancel, [&](const std::string& name) {
            if (name == "stems/click.wav")
                cancel = true;
        });
        QCOMPARE(FilesUnder(folder.path()), QStringList());
        QCOMPARE(recorder.statuses.back(), std::string("Download cancelled; the previous show files were kept."));

        // A flag that is already set when the download starts must also leave the folder empty.
        std::atomic<bool> cancelledBefore{true};
        Download(plan, recorder, &cancelledBefore);
        QCOMPARE(FilesUnder(folder.path()), QStringList());
    }

    // A service that lists a change log which does not read, with a newer
    // show file: neither reaches the show folder.
    void a_change_log_that_does_not_read_replaces_nothing_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QString>("reason");
        const QByteArray noChangeLog = R"({"kind": "settings", "values": [1, 2, 3, 4, 50]})";
        QTest::newRow("48 bytes of other JSON") << noChangeLog << "it has no format";
        QTest::newRow("not JSON") << QByteArray("not a change log at all") << "zz-2.0.logdata";
        // Differs from the output of LogJson(2, 0) only where the quoted "1.0" stands, so the rest
        // of the log is well formed.
        QTest::newRow("a format too new") << ShowServiceFixture::LogJson(2, 0).replace("\"1.0\"", "\"9.0\"")
                                          << "zz-2.0.logdata";
    }

    void a_change_log_that_does_not_read_replaces_nothing()
    {
        QFETCH(QByteArray, log);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        Recorder recorder;
        // The first download fills the folder with a good set, which gives the refused one
        // something to keep.
        Download(PlanFor(folder.path()), recorder);
        const QStringList before = FilesUnder(folder.path());
        const QByteArray oldShow = Read(folder.filePath("show.json"));
        QVERIFY(before.contains("Demo-1.1.logdata"));

        fixture_.WriteLog("zz-2.0.logdata", log);
        fixture_.WriteFile("show.json", R"({"format": 1, "name": "Demo Show!"})");
        // Puts the service back on every way out, including the early return of a failed check.
        // Later tests count on four listed files and on the usual show.json.
        const auto restore = qScopeGuard([this] {
            QFile::remove(fixture_.LogsFolder() + "/zz-2.0.logdata");
            fixture_.WriteFile("show.json", ShowServiceFixture::ShowJson());
        });
        const DownloadPlan plan = PlanFor(folder.path());
        // Just the new log and the changed show.json; the other files are already in the folder.
        QCOMPARE(plan.size(), std::size_t(2));
        try {
            Download(plan, recorder);
            QFAIL("no error");
        } catch (const DownloadException& error) {
            const QString text = QString::fromUtf8(error.what());
            QVERIFY2(text.contains("zz-2.0.logdata") && text.contains(reason), error.what());
            QVERIFY2(text.contains("The previous show files were kept."), error.what());
        }
        QCOMPARE(FilesUnder(folder.path()), before);
        // The list of names alone would not notice a replaced show.json, so its contents are
        // compared too.
        QCOMPARE(Read(folder.filePath("show.json")), oldShow);
    }

    // The check is handed every arrived file where it waits, while the show
    // folder still holds the old set; a file it refuses leaves that set whole.
    void the_check_reads_the_arrived_set_before_anything_is_replaced_data()
    {
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<bool>("cancel"); // while the check reads
        QTest::newRow("the check passes") << false << false;
        QTest::newRow("the check refuses") << true << false;
        QTest::newRow("a cancel while the check reads") << false << true;
        // A score's read ends at once on a cancel, by throwing.
        QTest::newRow("a cancel that ends the check early") << true << true;
    }

    void the_check_reads_the_arrived_set_before_anything_is_replaced()
    {
        QFETCH(bool, refuse);
        QFETCH(bool, cancel);
        QTemporaryDir folder;
        // An older show.json with other contents. It differs from the served one, so the plan
        // still has all four files, and its text shows later whether it was replaced.
        QFile old(folder.filePath("show.json"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("{\"old\": true}");
        old.close();
        const DownloadPlan plan = PlanFor(folder.path());
        QCOMPARE(plan.size(), std::size_t(4));

        std::map<std::string, QByteArray> seen;
        QStringList showFolderMeanwhile;
        std::atomic<bool> cancelled{false};
        // Stands in for a reader of the staged files: it copies their contents, notes what the
        // show folder holds at that moment, then cancels or refuses as the row says.
        const kivo_download::StagedFilesCheck check = [&](const kivo_download::StagedFiles& staged) {
            for (const auto& [name, path] : staged)
                seen[name] = Read(QString::fromStdString(path.string()));
            showFolderMeanwhile = FilesUnder(folder.path());
            // Set before the throw, so in the last row the flag is already up when the exception
            // leaves the check.
            cancelled = cancel;
            if (refuse)
                throw std::runtime_error("\"show.json\" does not read.");
        };
        Recorder recorder;
        try {
            PerformShowDownload(ShowServiceFixture::kCredential, recorder.Callbacks(), &cancelled,
                                fixture_.BaseUrl().toStdString(), 2, plan, check);
            // Only the row that refuses without a cancel must throw. When both happen the cancel
            // wins and the call returns normally.
            QVERIFY(!refuse || cancel);
        } catch (const DownloadException& error) {
            QVERIFY2(refuse && !cancel, error.what());
            // The check's own message is kept and the sentence about the kept files is added after
            // it.
            QCOMPARE(QString(error.what()),
                     QString("\"show.json\" does not read. The previous show files were kept."));
        }

        std::map<std::string, QByteArray> served;
        // Builds the expected map from the service's own folders, where logs lie apart from the
        // other files. Comparing it with seen covers both the names and the bytes handed to the
        // check.
        for (const auto& item : plan) {
            const QString name = QString::fromStdString(item.fileName);
            served[item.fileName] = Read((item.fileType == "LOG" ? fixture_.LogsFolder() : fixture_.FilesFolder())
                                         + "/" + name);
        }
        QCOMPARE(seen, served);
        // The listing covers hidden files and subfolders, so this also shows that the arrived
        // files wait outside the show folder.
        QCOMPARE(showFolderMeanwhile, QStringList{"show.json"});
        if (cancel)
            QCOMPARE(recorder.statuses.back(), std::string("Download cancelled; the previous show files were kept."));
        if (refuse || cancel) {
            QCOMPARE(FilesUnder(folder.path()), QStringList{"show.json"});
            QCOMPARE(Read(folder.filePath("show.json")), QByteArray("{\"old\": true}"));
        } else {
            QCOMPARE(FilesUnder(folder.path()),
                     QStringList({"Demo-1.1.logdata", "show.json", "show.keydata", "stems/click.wav"}));
            QCOMPARE(Read(folder.filePath("show.json")), served.at("show.json"));
        }
    }

    // A version whose major is more than one past the newest local one
    // would end every later save and share: neither it nor the files listed
    // with it are installed.
    void a_change_log_out_of_reach_replaces_nothing_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<bool>("installed");
        QTest::newRow("255.255 after 1.1") << 255 << 255 << false;
        // 3.0 is two majors past 1.1 and is still installed, so distance alone does not refuse a
        // log. The refused row has major 255, which the error text calls the last major version.
        QTest::newRow("3.0 after 1.1, shares missed") << 3 << 0 << true;
        QTest::newRow("2.7, the next major") << 2 << 7 << true;
        QTest::newRow("1.9, the same major") << 1 << 9 << true;
    }

    void a_change_log_out_of_reach_replaces_nothing()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(bool, installed);
        QTemporaryDir folder;
        Recorder recorder;
        Download(PlanFor(folder.path()), recorder);
        const QStringList before = FilesUnder(folder.path());
        QVERIFY(before.contains("Demo-1.1.logdata"));

        const QString name = QString("Demo-%1.%2.logdata").arg(major).arg(minor);
        // The name and the contents carry the same version, so the log is not refused for a
        // mismatch between them.
        fixture_.WriteLog(name, ShowServiceFixture::LogJson(major, minor));
        fixture_.WriteFile("show.json", R"({"format": 1, "name": "Demo Show!"})");
        const auto restore = qScopeGuard([this, name] {
            QFile::remove(fixture_.LogsFolder() + "/" + name);
            fixture_.WriteFile("show.json", ShowServiceFixture::ShowJson());
        });
        const DownloadPlan plan = PlanFor(folder.path());
        QCOMPARE(plan.size(), std::size_t(2));
        try {
            Download(plan, recorder);
            // Returning is right only for the installed rows and throwing only for the other, so
            // both ways out check the flag.
            QVERIFY(installed);
            QVERIFY(FilesUnder(folder.path()).contains(name));
        } catch (const DownloadException& error) {
            QVERIFY2(!installed, error.what());
            const QString text = QString::fromUtf8(error.what());
            QVERIFY2(text.contains(QString("version %1.%2, the last major version, more than one major version past this show's newest, 1.1")
                                       .arg(major)
                                       .arg(minor)),
                     error.what());
            QVERIFY2(text.contains("The previous show files were kept."), error.what());
            // The changed show.json came in the same plan, yet the folder lists the same files as
            // before.
            QCOMPARE(FilesUnder(folder.path()), before);
        }
    }

    // A show past 2 GiB: the size reported before the first file is the
    // whole sum, not one cut to 31 bits.
    void total_past_2_gib_is_reported_whole()
    {
        QTemporaryDir folder;
        DownloadPlan plan = PlanFor(folder.path());
        QVERIFY(plan.size() > 1);
        // This is 5,368,709,127 bytes. Cut to 31 or 32 bits it would read 1,073,741,831, so a
        // narrowed sum cannot pass the comparison below.
        const std::uint64_t big = (std::uint64_t(5) << 30) + 7;
        plan.items.back().size = big;
        std::uint64_t sum = 0;
        for (const auto& item : plan)
            sum += item.size;
        std::atomic<bool> cancel{false};
        Recorder recorder;
        // Cancels on the first progress report: the total has been given by then, and the size
        // claimed for the last item is not what the service would send.
        Download(plan, recorder, &cancel, [&](const std::string&) { cancel = true; });
        QCOMPARE(recorder.total, std::int64_t(sum));
        QVERIFY(recorder.total > std::int64_t(1) << 32);
    }

    void file_changed_on_the_service_is_refused_and_the_old_one_kept()
    {
        QTemporaryDir folder;
        QFile old(folder.filePath("show.json"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("{\"old\": true}");
        old.close();
        // The plan is taken before the served file changes, so it describes a show.json the
        // service no longer has.
        const DownloadPlan plan = PlanFor(folder.path());
        fixture_.WriteFile("show.json", R"({"format": 1, "name": "Demo Show!"})");
        Recorder recorder;
        try {
            Download(plan, recorder);
            QFAIL("no error");
        } catch (const DownloadException& error) {
            QVERIFY2(QString(error.what()).contains("show.json"), error.what());
        }
        fixture_.WriteFile("show.json", ShowServiceFixture::ShowJson());
        QCOMPARE(Read(folder.filePath("show.json")), QByteArray("{\"old\": true}"));
        // One refused file keeps the rest of the plan out too, though those files are unchanged on
        // the service.
        QCOMPARE(FilesUnder(folder.path()), QStringList({"show.json"}));
    }

    void unsafe_names_write_nothing_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("climbs out") << "FILE" << "../x.txt";
        // Here "stems/.." cancels out and "../x.txt" remains, so looking only at the start of the
        // name would miss it.
        QTest::newRow("climbs out of a subfolder") << "FILE" << "stems/../../x.txt";
        QTest::newRow("absolute") << "FILE" << "/tmp/kivo-absolute-x.txt";
        QTest::newRow("log climbs out") << "LOG" << "../x-1.0.logdata";
        // A log name must be a plain file name, so a subfolder is refused even though it stays
        // inside the show folder.
        QTest::newRow("log in a subfolder") << "LOG" << "sub/x-1.0.logdata";
        QTest::newRow("log not named by version") << "LOG" << "x.logdata";
    }

    void unsafe_names_write_nothing()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QTemporaryDir root;
        const QString folder = root.filePath("show");
        QDir().mkpath(folder);
        DownloadPlan plan = PlanFor(folder);
        // Added after PlanFor has validated the plan, so the refusal has to come from
        // PerformShowDownload itself.
        plan.items.push_back({type.toStdString(), name.toStdString(), 10, std::string(64, 'a'), 1, 0});
        Recorder recorder;
        QVERIFY_THROWS_EXCEPTION(DownloadException, Download(plan, recorder));
        // Looks at the parent of the show folder, where "../x.txt" would land. The empty list also
        // shows that the good files of the plan were not written.
        QCOMPARE(FilesUnder(root.path()), QStringList());
        QVERIFY(!QFile::exists("/tmp/kivo-absolute-x.txt"));
    }

    // A list no show reaches is refused before the first request.
    void a_plan_past_the_file_cap_writes_nothing_data()
    {
        QTest::addColumn<int>("extra");
        QTest::newRow("one past the cap") << 1;
        // The extra count is chosen so that cap plus extra makes 20,000 files in all.
        QTest::newRow("the 20,000 files of a hostile list") << 20000 - int(NetworkApiInterface::kMaxShowFiles);
    }

    void a_plan_past_the_file_cap_writes_nothing()
    {
        QFETCH(int, extra);
        QTemporaryDir root;
        const QString folder = root.filePath("show");
        QDir().mkpath(folder);
        DownloadPlan plan = PlanFor(folder);
        // Fills up from the four real entries to the cap plus extra. The current size goes into
        // each name, so the names are unique, beginning with stems/f4.wav.
        while (plan.size() < NetworkApiInterface::kMaxShowFiles + std::size_t(extra))
            plan.items.push_back(
                {"FILE", "stems/f" + std::to_string(plan.size()) + ".wav", 10, std::string(64, 'a'), 0, 0});
        Recorder recorder;
        try {
            Download(plan, recorder);
            QFAIL("no error");
        } catch (const DownloadException& error) {
            QVERIFY2(QString(error.what()).contains(QString("lists %1 files, more than the %2 one show may have")
                                                       .arg(plan.size())
                                                       .arg(NetworkApiInterface::kMaxShowFiles)),
                     error.what());
        }
        QCOMPARE(FilesUnder(root.path()), QStringList());
    }

    void service_not_running_fails_in_bounded_time()
    {
        QTemporaryDir folder;
        DownloadPlan plan = PlanFor(folder.path());
        quint16 port = 0;
        {
            // Port 0 lets the system pick a free port. The server closes at the end of this block,
            // which leaves a port number with no listener behind it.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            port = probe.serverPort();
        }
        Recorder recorder;
        QElapsedTimer timer;
        timer.start();
        try {
            PerformShowDownload(ShowServiceFixture::kCredential, recorder.Callbacks(), nullptr,
                                QString("http://127.0.0.1:%1/").arg(port).toStdString(), 2, plan);
            QFAIL("no error");
        } catch (const DownloadException& error) {
            // The error text may be shown or logged, so the credential must not appear in it.
            QVERIFY(std::string(error.what()).find(ShowServiceFixture::kCredential) == std::string::npos);
        }
        QVERIFY(timer.elapsed() < 5000);
        QCOMPARE(FilesUnder(folder.path()), QStringList());
    }

    void plan_without_folder_is_refused()
    {
        Recorder recorder;
        // A default plan has neither files nor a folder. It must raise an error and not pass as a
        // download with nothing to do.
        QVERIFY_THROWS_EXCEPTION(DownloadException, Download(DownloadPlan{}, recorder));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestShowDownload)
#include "tst_show_download.moc"
