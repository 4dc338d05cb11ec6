// The show download against a service that lies about sizes, trickles or
// sends names that look escaped.
#include "hostile_file_service.h"

#include "kivo_networking_http/service_settings.h"
#include "kivo_networking_http/show_download.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using kivo::networking::DownloadCallbacks;
using kivo::networking::DownloadPlan;
using kivo::networking::DownloadPlanItem;
using kivo::networking::ServiceSettings;
using kivo_download::DownloadException;
using Mode = HostileFileService::Mode;

// Qt Test stores its data columns by meta type, which addColumn<Mode> and QFETCH rely on.
Q_DECLARE_METATYPE(HostileFileService::Mode)

namespace {

// Hidden and system files are included so that leftovers of a staged download show up whatever
// they are called. Paths are relative to `folder` and sorted, which lets callers compare against a
// fixed list; empty folders do not appear.
QStringList FilesUnder(const QString& folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Creates no folders, so the caller has to make the parent first.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// The hash is taken from the real content while the size is whatever the caller lists, so a test
// can give a wrong size without also giving a wrong hash.
DownloadPlanItem Item(const QString& name, const QByteArray& content, std::uint64_t listedSize)
{
    DownloadPlanItem item;
    item.fileType = "FILE";
    item.fileName = name.toStdString();
    item.size = listedSize;
    item.sha256 = QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex().toStdString();
    return item;
}

} // namespace

class TestDownloadLimits : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row, because the settings are shared by the whole
    // process and several tests change them. A size limit of 0 does not mean unlimited: the
    // terabyte row is still refused at 8589934592 bytes.
    void init()
    {
        ServiceSettings::SetTimeoutMs(3000);
        ServiceSettings::SetMaxFileBytes(0);
        ServiceSettings::SetMinFileBytesPerSecond(0);
    }

    void cleanupTestCase()
    {
        ServiceSettings::SetTimeoutMs(ServiceSettings::kDefaultTimeoutMs);
    }

    void hostile_answers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<qint64>("listedSize"); // -1: the content's own size
        QTest::addColumn<QString>("message");   // empty: the file arrives whole
        QTest::addColumn<bool>("asked");        // whether the service is asked at all

        // %41 is an escaped "A". The name must be requested and saved as written, so a file called
        // mixA.txt would fail the row.
        QTest::newRow("escaped letter in the name") << "mix%41.txt" << Mode::Exact << qint64(-1) << "" << true;
        // Decoded, this would be notes/../../x.txt, which leaves the show folder and ends in its
        // parent. Kept literal, it is one plain file name without a slash.
        QTest::newRow("escaped slashes in the name")
            << "notes%2F..%2F..%2Fx.txt" << Mode::Exact << qint64(-1) << "" << true;
        // In a query string "&" and "=" would start a new parameter and "+" can stand for a space,
        // so the name only arrives intact if it is escaped exactly once.
        QTest::newRow("query characters in the name") << "a+b&name=c %25 d.txt" << Mode::Exact << qint64(-1) << ""
                                                      << true;
        QTest::newRow("body longer than listed")
            << "song.wav" << Mode::Longer << qint64(-1) << "more data for \"song.wav\" than the 4000 bytes listed"
            << true;
        QTest::newRow("trickling body") << "score.score" << Mode::Trickle << qint64(-1)
                                        << "sent \"score.score\" too slowly" << true;
        // 1 << 40 is 1099511627776 bytes. The listed size alone is enough to refuse the file, so
        // it is never requested and the endless body is never sent.
        QTest::newRow("a terabyte listed")
            << "huge.wav" << Mode::Endless << (qint64(1) << 40)
            << "lists \"huge.wav\" at 1099511627776 bytes, more than the 8589934592 bytes" << false;
    }

    void hostile_answers()
    {
        QFETCH(QString, name);
        QFETCH(Mode, mode);
        QFETCH(qint64, listedSize);
        QFETCH(QString, message);
        QFETCH(bool, asked);

        const QByteArray content = mode == Mode::Trickle ? QByteArray(200, 't') : QByteArray(4000, 'c');
        // show.json is always served correctly and comes first in the plan. In the failing rows
        // this shows whether a file that had already arrived is dropped too.
        HostileFileService service({{"show.json", {"{}", Mode::Exact}}, {name, {content, mode}}});
        QTemporaryDir root;
        const QString folder = root.filePath("show");
        DownloadPlan plan;
        plan.showFolder = folder.toStdString();
        plan.items.push_back(Item("show.json", "{}", 2));
        plan.items.push_back(Item(name, content, listedSize < 0 ? std::uint64_t(content.size())
                                                                : std::uint64_t(listedSize)));
        // The deadline is four timeouts plus time for the listed size, so 300 ms gives about 1.2
        // s. The whole body would take 200 / 20 = 10 s, and the test allows 2.5 s.
        if (mode == Mode::Trickle)
            ServiceSettings::SetTimeoutMs(300); // 200 bytes at 20 a second outlast 1.2 s

        QElapsedTimer timer;
        timer.start();
        QString error;
        try {
            kivo_download::PerformShowDownload("credential", std::make_shared<DownloadCallbacks>(), nullptr,
                                               service.BaseUrl().toStdString(), 2, plan);
        } catch (const DownloadException& e) {
            error = QString::fromUtf8(e.what());
        }
        // Well before the 3 s without data after which any download stops.
        QVERIFY2(timer.elapsed() < 2500, qPrintable(QString::number(timer.elapsed())));

        if (message.isEmpty()) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            // The expected list is in sorted order, which works because the names in the
            // successful rows sort before show.json. A new row with a later name would need the
            // two entries swapped.
            QCOMPARE(FilesUnder(root.path()), QStringList({"show/" + name, "show/show.json"}));
            QCOMPARE(Read(folder + "/" + name), content);
        } else {
            QVERIFY2(error.contains(message), qPrintable(error));
            // No partial file, and not the file fetched before it either.
            QCOMPARE(FilesUnder(root.path()), QStringList());
        }
        // The service must have seen exactly this name, so a request with a wrongly escaped name
        // fails here even if some file was saved.
        QCOMPARE(service.Requested().contains(name), asked);
    }

    // The old show stays whole when the second of two files fails: not the
    // new show.json beside the old stem.
    void a_failed_file_keeps_the_previous_set_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("served");
        QTest::addColumn<bool>("listedHashRight");
        QTest::addColumn<QString>("message");
        // The body has the listed length and only the hash differs, so the size check cannot be
        // what stops it.
        QTest::newRow("wrong hash") << Mode::Exact << true << false << "arrived incomplete or damaged";
        QTest::newRow("longer than listed") << Mode::Longer << true << true << "more data for \"stems/song.wav\"";
        QTest::newRow("gone from the service") << Mode::Exact << false << true << "Downloading \"stems/song.wav\" failed";
    }

    void a_failed_file_keeps_the_previous_set()
    {
        QFETCH(Mode, mode);
        QFETCH(bool, served);
        QFETCH(bool, listedHashRight);
        QFETCH(QString, message);
        const QByteArray newShow = R"({"format": 1, "name": "Overture v2"})";
        const QByteArray newStem(6000, 'n');
        // The new show.json is served in each row, so the failure comes after one file of the set
        // has already been fetched.
        std::map<QString, HostileFileService::File> files{{"show.json", {newShow, Mode::Exact}}};
        if (served)
            files.insert({"stems/song.wav", {newStem, mode}});
        HostileFileService service(files);

        QTemporaryDir root;
        const QString folder = root.filePath("show");
        QVERIFY(QDir().mkpath(folder + "/stems"));
        const QByteArray oldShow = R"({"format": 1, "name": "Overture"})";
        const QByteArray oldStem(3000, 'o');
        WriteFile(folder + "/show.json", oldShow);
        WriteFile(folder + "/stems/song.wav", oldStem);

        DownloadPlan plan;
        plan.showFolder = folder.toStdString();
        plan.items.push_back(Item("show.json", newShow, newShow.size()));
        plan.items.push_back(Item("stems/song.wav", newStem, newStem.size()));
        // 64 hex digits have the form of a SHA-256 value, so the entry looks valid and fails only
        // when compared with the received bytes.
        if (!listedHashRight)
            plan.items.back().sha256 = std::string(64, 'a');

        QString error;
        try {
            kivo_download::PerformShowDownload("credential", nullptr, nullptr, service.BaseUrl().toStdString(), 2,
                                               plan);
        } catch (const DownloadException& e) {
            error = QString::fromUtf8(e.what());
        }
        QCOMPARE(Read(folder + "/show.json"), oldShow);
        QCOMPARE(Read(folder + "/stems/song.wav"), oldStem);
        // Nothing staged is left behind.
        QCOMPARE(FilesUnder(root.path()), QStringList({"show/show.json", "show/stems/song.wav"}));
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY2(error.contains("The previous show files were kept."), qPrintable(error));
    }

    void a_whole_set_replaces_the_previous_one()
    {
        const QByteArray newShow = R"({"format": 1, "name": "Overture v2"})";
        const QByteArray newStem(6000, 'n');
        HostileFileService service({{"show.json", {newShow, Mode::Exact}}, {"stems/song.wav", {newStem, Mode::Exact}}});
        QTemporaryDir root;
        const QString folder = root.filePath("show");
        QVERIFY(QDir().mkpath(folder + "/stems"));
        WriteFile(folder + "/show.json", "old");
        WriteFile(folder + "/stems/song.wav", "old stem");
        // This file is not in the plan. A download replaces the files it lists and leaves others
        // in the folder alone.
        WriteFile(folder + "/stems/other.wav", "untouched");
        DownloadPlan plan;
        plan.showFolder = folder.toStdString();
        plan.items.push_back(Item("show.json", newShow, newShow.size()));
        plan.items.push_back(Item("stems/song.wav", newStem, newStem.size()));
        kivo_download::PerformShowDownload("credential", nullptr, nullptr, service.BaseUrl().toStdString(), 2, plan);
        QCOMPARE(Read(folder + "/show.json"), newShow);
        QCOMPARE(Read(folder + "/stems/song.wav"), newStem);
        QCOMPARE(FilesUnder(root.path()),
                 QStringList({"show/show.json", "show/stems/other.wav", "show/stems/song.wav"}));
    }

    void the_size_limit_is_a_setting()
    {
        const QByteArray content(5000, 'x');
        HostileFileService service({{"stem.wav", {content, Mode::Exact}}});
        QTemporaryDir root;
        DownloadPlan plan;
        plan.showFolder = root.filePath("show").toStdString();
        plan.items.push_back(Item("stem.wav", content, content.size()));
        // The limit is one byte below the listed 5000, so the plan is refused before a request
        // goes out. With the limit at exactly 5000 the same plan succeeds, which shows that the
        // limit is inclusive.
        ServiceSettings::SetMaxFileBytes(4999);
        QVERIFY_THROWS_EXCEPTION(DownloadException,
                                 kivo_download::PerformShowDownload("credential", nullptr, nullptr,
                                                                    service.BaseUrl().toStdString(), 2, plan));
        QVERIFY(service.Requested().isEmpty());
        ServiceSettings::SetMaxFileBytes(5000);
        kivo_download::PerformShowDownload("credential", nullptr, nullptr, service.BaseUrl().toStdString(), 2, plan);
        QCOMPARE(Read(root.filePath("show/stem.wav")), content);
    }

    void the_deadline_grows_with_the_size()
    {
        ServiceSettings::SetTimeoutMs(1000);
        ServiceSettings::SetMinFileBytesPerSecond(1000);
        // The base is 4 × 1000 ms. At 1000 bytes a second, 2500 bytes add 2500 ms, which makes
        // 6500.
        QCOMPARE(ServiceSettings::FileDeadlineMs(0), std::uint64_t(4000));
        QCOMPARE(ServiceSettings::FileDeadlineMs(2500), std::uint64_t(6500));
        // With the rate set to 0 a deadline still applies and must lie between one hour, 3600000
        // ms, and seven days, 604800000 ms. The wide range lets the defaults change without
        // breaking the test.
        ServiceSettings::SetMinFileBytesPerSecond(0);
        // The largest file at the slowest rate still has a deadline of hours, not years.
        const std::uint64_t largest = ServiceSettings::FileDeadlineMs(ServiceSettings::kDefaultMaxFileBytes);
        QVERIFY(largest > std::uint64_t(3600) * 1000 && largest < std::uint64_t(7) * 24 * 3600 * 1000);
    }
};

QTEST_GUILESS_MAIN(TestDownloadLimits)
#include "tst_download_limits.moc"
