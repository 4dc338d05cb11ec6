#include "demo_show_writer.h"

#include "kivo_player_core/pellora2_interface.h"
#include "kivo_player_core/wav_file.h"

#include "kivo_core/current_show.h"

#include "kivo_security/key_data_file.h"
#include "kivo_security/score_file_writer.h"
#include "kivo_security/two_fish_cipher_stream.h"

#include <archive.h>
#include <archive_entry.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <set>

#include <sys/stat.h>

class MakeDemoShow : public QObject
{
    Q_OBJECT

private slots:
    void writesAShowThePlayerLoads();
    void installsOnceWhenAskedIfNoneInstalled();
    void writesAScoreItsKeyDataDecodes();
};

void MakeDemoShow::writesAShowThePlayerLoads()
{
    QTemporaryDir dir;
    const std::string folder = dir.filePath("demo").toStdString();
    kivo::demo::DemoShowWriter::Write(folder);

    kivo::player::PlayerOptions options;
    options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
    kivo::Pellora2Interface player(folder, folder, nullptr, std::move(options));
    QCOMPARE(player.GetSongNamesBySongNumber().size(), size_t(3));
    QCOMPARE(player.GetSongStartTickIndex("2"), 480u);
    QCOMPARE(player.GetAttacca("2"), uint8_t(1));
    QCOMPARE(player.GetInvertedLoopEventCount(), 0);
    QCOMPARE(player.GetModifiedClickEditLog(), std::string());
    QCOMPARE(player.GetTempoScaleWarnings(), std::string());
    QVERIFY(player.GetTimeline().GetTempos().Size() >= 2);
    QVERIFY(player.GetTimeline().GetMeters().Size() >= 2);
    QVERIFY(player.GetTimeline().GetKeys().Size() >= 2);

    std::set<char> codes;
    for (const auto& [song, events] : player.GetChangeLogPanelEventsForAllSongs())
        for (const auto& e : events)
            codes.insert(static_cast<char>(e->code()));
    for (const auto& [song, events] : player.GetMarkersForAllSongs())
        for (const auto& e : events)
            codes.insert(static_cast<char>(e->code()));
    QCOMPARE(codes, (std::set<char>{'@', 'A', 'B', 'C', 'D', 'E', 'L', 'M', 'N', 'Q', 'R', 'S'}));
    QCOMPARE(player.GetNetworks().size(), size_t(1));

    const auto stem = kivo::player::WavFile::Read(folder + "/stems/2/melody.wav");
    QVERIFY(stem.Frames() > stem.sampleRate * 10);
    QImage art(QString::fromStdString(folder + "/AlbumArtwork.jpg"));
    QCOMPARE(art.size(), QSize(600, 600));
    QVERIFY(!player.GetDirectorData().data.empty());
    player.Shutdown();
}

void MakeDemoShow::writesAScoreItsKeyDataDecodes()
{
    QTemporaryDir dir;
    const std::string folder = dir.filePath("demo").toStdString();
    kivo::demo::DemoShowWriter::Write(folder);

    const std::string keyPath = folder + "/" + kivo::CurrentShow::kKeyDataFileName;
    struct stat info {};
    QCOMPARE(::stat(keyPath.c_str(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    const kivo_sec::KeyData keys = kivo_sec::KeyDataFile::Read(keyPath);
    kivo_sec::TwoFishCipherStream score(folder + "/" + kivo::demo::DemoShowWriter::scoreName, keys.first,
                                        keys.second);
    const std::string archiveBytes = score.GetStream().str().substr(kivo_sec::ScoreFileWriter::kHeaderSize);

    std::set<std::string> names;
    archive* reader = archive_read_new();
    archive_read_support_format_tar(reader);
    archive_read_support_filter_all(reader);
    QCOMPARE(archive_read_open_memory(reader, archiveBytes.data(), archiveBytes.size()), ARCHIVE_OK);
    archive_entry* entry = nullptr;
    while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
        QByteArray png;
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        while (archive_read_data_block(reader, &block, &size, &offset) == ARCHIVE_OK)
            png.append(static_cast<const char*>(block), static_cast<qsizetype>(size));
        const QImage page = QImage::fromData(png, "PNG");
        QVERIFY(!page.isNull());
        names.insert(archive_entry_pathname(entry));
        const QString output = qEnvironmentVariable("KIVO_TEST_OUTPUT_DIR");
        if (!output.isEmpty() && QDir().mkpath(output))
            page.save(QDir(output).filePath(QStringLiteral("demo_score_") + archive_entry_pathname(entry)));
    }
    archive_read_free(reader);

    std::set<std::string> expected;
    for (const auto& song : kivo::demo::DemoShowWriter::Show().songs)
        for (const auto& page : song.pages)
            expected.insert(QStringLiteral("page_%1.png").arg(page.page, 3, 10, QLatin1Char('0')).toStdString());
    QCOMPARE(names, expected);
}

void MakeDemoShow::installsOnceWhenAskedIfNoneInstalled()
{
    QTemporaryDir dir;
    const QString tool = QStringLiteral(MAKE_DEMO_SHOW_PATH);
    QProcess run;
    run.start(tool, {"--if-none-installed", "--user-data", dir.path()});
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitCode(), 0);
    kivo::CurrentShow table(std::filesystem::u8path(dir.path().toStdString()));
    QCOMPARE(table.GetCurrentShowId(), std::string("demo"));
    QVERIFY(QFile::exists(QString::fromStdString((table.GetCurrentShowFolder() / "show.json").string())));

    // A second run with a show installed leaves everything alone.
    const QString showJson = QString::fromStdString((table.GetCurrentShowFolder() / "show.json").string());
    QFile::remove(showJson);
    run.start(tool, {"--if-none-installed", "--user-data", dir.path()});
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitCode(), 0);
    QVERIFY(!QFile::exists(showJson));
}

QTEST_MAIN(MakeDemoShow)
#include "tst_make_demo_show.moc"
