#include "demo_show_writer.h"

#include "kivo_player_core/pellora2_interface.h"
#include "kivo_player_core/wav_file.h"

#include "kivo_core/current_show.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <set>

class MakeDemoShow : public QObject
{
    Q_OBJECT

private slots:
    void writesAShowThePlayerLoads();
    void installsOnceWhenAskedIfNoneInstalled();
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
