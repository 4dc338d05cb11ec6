/*
 * Makes demo shows, both by calling DemoShowWriter directly and by running the command line tool,
 * and checks them by reading them back with the player, change log, key data and archive code.
 * Each test works in a temporary folder of its own, so no test depends on what another one left
 * behind. Tests of the tool go through RunTool and judge it by its exit code, its output and the
 * files it leaves. The sound tests look at samples, and the last one plays a song on a virtual
 * clock so that it can place an effect to within a millisecond.
 */
#include "demo_show_writer.h"
#include "varied_show_writer.h"
#include "player_fixture.h"

#include "kivo_player_core/clock.h"
#include "kivo_player_core/engine.h"
#include "kivo_player_core/pellora2_interface.h"
#include "kivo_player_core/show_file.h"
#include "kivo_player_core/wav_file.h"

#include "kivo_core/change_log_file.h"
#include "kivo_core/current_show.h"

#include "kivo_security/key_data_file.h"
#include "kivo_security/score_file_writer.h"
#include "kivo_security/two_fish_cipher_stream.h"

#include <archive.h>
#include <archive_entry.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <set>

#include <sys/stat.h>

// Qt Test runs the private slots as tests in the order declared here. A slot ending in _data is
// not a test itself: it fills the rows for the slot of the same name, which then runs once for
// each row.
class MakeDemoShow : public QObject
{
    Q_OBJECT

private slots:
    void writesAShowThePlayerLoads();
    void installsOnceWhenAskedIfNoneInstalled();
    void installsTheVariedShowWhenAsked();
    void helpAndBadOptionsWriteNothing_data();
    void helpAndBadOptionsWriteNothing();
    void writesAScoreItsKeyDataDecodes();
    void writesTheShowServiceFolder();
    void listsItsSoundEffects_data();
    void listsItsSoundEffects();
    void changeLogEffectsAreListed();
    void thunderSoundsAtItsBar();
};

void MakeDemoShow::writesAShowThePlayerLoads()
{
    // Declared before the player, so it is destroyed after it and the folder is still there while
    // the player is in use.
    QTemporaryDir dir;
    const std::string folder = dir.filePath("demo").toStdString();
    kivo::demo::DemoShowWriter::Write(folder);

    kivo::player::PlayerOptions options;
    options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
    kivo::Pellora2Interface player(folder, folder, nullptr, std::move(options));
    QCOMPARE(player.GetSongNamesBySongNumber().size(), size_t(3));
    // There are 480 ticks to a quarter note (960 a second at 120 BPM), so song 2 starts one
    // quarter note after tick 0.
    QCOMPARE(player.GetSongStartTickIndex("2"), 480u);
    QCOMPARE(player.GetAttacca("2"), uint8_t(1));
    QCOMPARE(player.GetInvertedLoopEventCount(), 0);
    QCOMPARE(player.GetModifiedClickEditLog(), std::string());
    QCOMPARE(player.GetTempoScaleWarnings(), std::string());
    // Two entries are the fewest that can hold a change, so one tempo, meter or key set at the
    // start would not be enough.
    QVERIFY(player.GetTimeline().GetTempos().Size() >= 2);
    QVERIFY(player.GetTimeline().GetMeters().Size() >= 2);
    QVERIFY(player.GetTimeline().GetKeys().Size() >= 2);

    // Codes come from both the panel events and the markers. The set drops repeats, and comparing
    // it whole means that an extra code fails the test just as a missing one does.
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
    // Frames are compared with the rate times ten, so the stem must last more than ten seconds
    // whatever its rate: at 48000, more than 480000 frames.
    QVERIFY(stem.Frames() > stem.sampleRate * 10);
    QImage art(QString::fromStdString(folder + "/AlbumArtwork.jpg"));
    QCOMPARE(art.size(), QSize(600, 600));
    QVERIFY(!player.GetDirectorData().data.empty());
    player.Shutdown();
}

// Goes the way a reader of the score must go: take the key from the key data file, decrypt the
// score with it, drop the header and read the rest as a tar archive. Key data that does not belong
// to the score shows up as an archive that cannot be read or a page that is not a picture.
void MakeDemoShow::writesAScoreItsKeyDataDecodes()
{
    QTemporaryDir dir;
    const std::string folder = dir.filePath("demo").toStdString();
    kivo::demo::DemoShowWriter::Write(folder);

    const std::string keyPath = folder + "/" + kivo::CurrentShow::kKeyDataFileName;
    struct stat info {};
    QCOMPARE(::stat(keyPath.c_str(), &info), 0);
    // st_mode holds the file type too, so the mask leaves just the permission bits. 0600 lets the
    // owner read and write and gives nobody else access.
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    const kivo_sec::KeyData keys = kivo_sec::KeyDataFile::Read(keyPath);
    kivo_sec::TwoFishCipherStream score(folder + "/" + kivo::demo::DemoShowWriter::scoreName, keys.first,
                                        keys.second);
    // Kept in a variable because libarchive reads straight from this memory without copying it, so
    // the bytes must live until the reader is freed.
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
        // An entry may arrive in several blocks, and a block's memory is good only until the next
        // read, so each is copied into png at once.
        while (archive_read_data_block(reader, &block, &size, &offset) == ARCHIVE_OK)
            png.append(static_cast<const char*>(block), static_cast<qsizetype>(size));
        const QImage page = QImage::fromData(png, "PNG");
        QVERIFY(!page.isNull());
        names.insert(archive_entry_pathname(entry));
        // With KIVO_TEST_OUTPUT_DIR set, the pages are also saved there for a person to look at.
        // The test's result does not depend on the saving.
        const QString output = qEnvironmentVariable("KIVO_TEST_OUTPUT_DIR");
        if (!output.isEmpty() && QDir().mkpath(output))
            page.save(QDir(output).filePath(QStringLiteral("demo_score_") + archive_entry_pathname(entry)));
    }
    archive_read_free(reader);

    std::set<std::string> expected;
    // Page numbers are padded with zeros to three digits, so page 7 must be stored as
    // page_007.png. As both sides are sets, the order of the pages in the archive does not matter.
    for (const auto& song : kivo::demo::DemoShowWriter::Show().songs)
        for (const auto& page : song.pages)
            expected.insert(QStringLiteral("page_%1.png").arg(page.page, 3, 10, QLatin1Char('0')).toStdString());
    QCOMPARE(names, expected);
}

namespace {

// Runs the tool with its per-user data folder under root, so a run that
// ignores its options writes there and not into the real one.
int RunTool(const QString& root, const QStringList& arguments, QByteArray* out = nullptr,
            QByteArray* err = nullptr)
{
    QProcess run;
    // Starts from the full environment and changes one variable, so the tool still finds its
    // libraries and the like.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    run.setProcessEnvironment(env);
    run.start(QStringLiteral(MAKE_DEMO_SHOW_PATH), arguments);
    // A tool that does not start, crashes or runs for over a minute gives -1, which matches
    // neither of the codes the tests expect, 0 and 2.
    if (!run.waitForFinished(60000) || run.exitStatus() != QProcess::NormalExit)
        return -1;
    if (out)
        *out = run.readAllStandardOutput();
    if (err)
        *err = run.readAllStandardError();
    return run.exitCode();
}

} // namespace

void MakeDemoShow::installsOnceWhenAskedIfNoneInstalled()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The first run installs into the product folder of the per-user data folder.
    QCOMPARE(RunTool(dir.path(), {"--if-none-installed"}), 0);
    // RunTool points XDG_DATA_HOME at the data folder under the root, so this is where the tool
    // installs when no folder is named.
    const QString userData = dir.filePath("data/pellora");
    kivo::CurrentShow table(std::filesystem::u8path(userData.toStdString()));
    QCOMPARE(table.GetCurrentShowId(), std::string("demo"));
    QVERIFY(QFile::exists(QString::fromStdString((table.GetCurrentShowFolder() / "show.json").string())));

    // A second run, naming the same folder, leaves everything alone.
    const QString showJson = QString::fromStdString((table.GetCurrentShowFolder() / "show.json").string());
    // The missing file is the probe: a second install would write show.json again, so its absence
    // after the run shows that the tool held back.
    QFile::remove(showJson);
    QCOMPARE(RunTool(dir.path(), {"--if-none-installed", "--user-data", userData}), 0);
    QVERIFY(!QFile::exists(showJson));
}

// What the varied show's songs are as the player loads them: meters, the
// pick-up, the attacca, titles outside Latin-1, the ten minutes, forty songs.
void MakeDemoShow::installsTheVariedShowWhenAsked()
{
    using kivo::demo::VariedShowWriter;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString userData = dir.filePath("user");
    QCOMPARE(RunTool(dir.path(), {"--varied", "--user-data", userData}), 0);
    const kivo::CurrentShow table(std::filesystem::u8path(userData.toStdString()));
    QCOMPARE(table.GetCurrentShowId(), std::string("varied"));
    const std::string folder = table.GetCurrentShowFolder().u8string();

    kivo::player::PlayerOptions options;
    options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
    kivo::Pellora2Interface player(folder, folder, nullptr, std::move(options));
    const auto names = player.GetSongNamesBySongNumber();
    QCOMPARE(names.size(), size_t(VariedShowWriter::songCount));
    // at throws for a song number that is not in the list, so a missing song fails the test
    // instead of giving an empty title.
    const auto name = [&](const char* number) { return QString::fromStdString(names.at(number)); };
    QVERIFY(name(VariedShowWriter::longTitle).size() > 80);
    // Cyrillic, Japanese and Greek in one title: no single 8-bit code page holds them all, so the
    // title survives only if it stays Unicode from the writer to the player.
    QCOMPARE(name(VariedShowWriter::nonLatin), QStringLiteral("Песня ветра · 風の歌 · Τραγούδι του ανέμου"));
    QCOMPARE(player.GetAttacca(VariedShowWriter::sevenEight), uint8_t(1));

    // Where each song's second bar starts: its first bar's meter.
    const auto secondBar = [&](const char* number) {
        // GetBarBeatByTick takes no song number, so the song has to be loaded first. The walk then
        // goes in eighth notes of 240 ticks, which finds the exact bar line only where the bar is
        // a whole number of eighths long. Taking off the start tick leaves the length of the first
        // bar.
        player.LoadSong(number);
        uint32_t tick = player.GetSongStartTickIndex(number);
        while (player.GetBarBeatByTick(tick).bar_number() != "2")
            tick += 240;
        return tick - player.GetSongStartTickIndex(number);
    };
    QCOMPARE(player.GetSongStartTickIndex(VariedShowWriter::sixEight), 480u);
    // In ticks: 6/8 is 6 * 240 = 1440, 5/4 is 5 * 480 = 2400 and 7/8 is 7 * 240 = 1680.
    QCOMPARE(secondBar(VariedShowWriter::sixEight), 6 * 240u);
    QCOMPARE(secondBar(VariedShowWriter::fiveFour), 5 * 480u);
    QCOMPARE(secondBar(VariedShowWriter::sevenEight), 7 * 240u);
    player.LoadSong(VariedShowWriter::changes);
    QVERIFY(player.GetTimeline().GetTempos().Size() >= 2);
    QVERIFY(player.GetTimeline().GetKeys().Size() >= 2);

    const auto stem = kivo::player::WavFile::Read(folder + "/stems/" + VariedShowWriter::tenMinutes + "/band.wav");
    // 600 seconds are the ten minutes; at a rate of 48000 that takes 28800000 frames.
    QVERIFY(stem.Frames() >= stem.sampleRate * 600);
    QCOMPARE(player.GetInvertedLoopEventCount(), 0);
    QCOMPARE(player.GetModifiedClickEditLog(), std::string());
    player.Shutdown();
}

// Each row gives the arguments, the exit code and a piece of text to look for. An "@" in an
// argument stands for the temporary folder, which does not exist yet when the rows are made.
void MakeDemoShow::helpAndBadOptionsWriteNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");

    QTest::newRow("help") << QStringList{"--help"} << 0 << "--if-none-installed";
    QTest::newRow("short help") << QStringList{"-h"} << 0 << "--user-data <folder>";
    // Help must win even after an option that would install something.
    QTest::newRow("help with options") << QStringList{"--if-none-installed", "--help"} << 0 << "Usage:";
    QTest::newRow("help names the varied show") << QStringList{"--help"} << 0 << "--varied";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "Unknown option 'bogus'";
    // The unknown option comes last, after valid ones, so the tool must check the whole command
    // line before it acts on any of it.
    QTest::newRow("unknown with known options")
        << QStringList{"--if-none-installed", "--user-data", "@/named", "--force"} << 2 << "Unknown option 'force'";
    QTest::newRow("stray argument") << QStringList{"install"} << 2 << "Unexpected argument: install";
    QTest::newRow("folder missing") << QStringList{"--user-data"} << 2 << "Missing value after '--user-data'";
    // An empty value is not the same as a missing one and has its own message.
    QTest::newRow("folder empty") << QStringList{"--user-data", ""} << 2 << "user-data folder is empty";
}

void MakeDemoShow::helpAndBadOptionsWriteNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    arguments.replaceInStrings(QStringLiteral("@"), dir.path());

    QByteArray out, err;
    QCOMPARE(RunTool(dir.path(), arguments, &out, &err), status);
    // Help is expected on standard output and complaints on standard error. A failure prints both,
    // so text sent to the wrong one is easy to spot.
    QVERIFY2(QString::fromLocal8Bit(status == 0 ? out : err).contains(output), (out + err).constData());
    // The root holds both the default data folder and the "@/named" one, so a single look covers
    // either place. Hidden and system entries count as well.
    QVERIFY2(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             "the tool wrote files");
}

// The service folder names the installed show's credential and director
// data by their hashes and serves its files but not the director data.
void MakeDemoShow::writesTheShowServiceFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString userData = dir.filePath("user");
    // One run installs the show and writes the service folder, so the hashes below can be checked
    // against the installed files.
    QCOMPARE(RunTool(dir.path(), {"--user-data", userData, "--service-folder", dir.filePath("service")}), 0);
    const kivo::CurrentShow table(std::filesystem::u8path(userData.toStdString()));
    const std::string credential = table.GetCurrentShowInfo().GetCredential();
    QVERIFY(credential.size() >= 32);
    const QDir show(QString::fromStdString(table.GetCurrentShowFolder().string()));
    const QDir served(dir.filePath("service/demo"));

    QFile description(served.filePath("service.json"));
    QVERIFY(description.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(description.readAll()).object();
    // Gives the hash as lower-case hex text, the form in which service.json must hold it.
    const auto sha256 = [](const QByteArray& bytes) {
        return QString(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    };
    QCOMPARE(json.value("credential_sha256").toString(), sha256(QByteArray::fromStdString(credential)));
    QFile director(show.filePath("director.data"));
    QVERIFY(director.open(QIODevice::ReadOnly));
    QCOMPARE(json.value("director_sha256").toString(), sha256(director.readAll()));
    QCOMPARE(json.value("name").toString(), QString(kivo::demo::DemoShowWriter::showName));

    QVERIFY(QFile::exists(served.filePath("files/show.json")));
    QVERIFY(QFile::exists(served.filePath("files/show.keydata")));
    QVERIFY(!QFile::exists(served.filePath("files/director.data")));
    // entryList is empty for a missing folder too; the two exists checks above are what show that
    // this folder is there.
    QCOMPARE(QDir(served.filePath("files")).entryList({"*.logdata"}, QDir::Files), QStringList());
    QCOMPARE(QDir(served.filePath("logs")).entryList(QDir::Files),
             QStringList{kivo::demo::DemoShowWriter::changeLogName});
}

namespace {

// The largest sample by size, whatever its sign: 0.2 and -0.5 give 0.5. No samples give 0.
float Peak(const std::vector<float>& x)
{
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

// The largest jump between neighbours inside the loop, and across its seam.
void LoopSteps(const std::vector<float>& x, double& inside, double& seam)
{
    // For 0, 0.3, 0.1 the inside steps are 0.3 and 0.2, so inside is 0.3, and the seam from 0.1
    // back to 0 is 0.1. The samples must not be empty, as front and back are read.
    inside = 0;
    for (size_t i = 1; i < x.size(); ++i)
        inside = std::max(inside, std::fabs(static_cast<double>(x[i]) - x[i - 1]));
    seam = std::fabs(static_cast<double>(x.front()) - x.back());
}

// A file that cannot be opened gives the same empty bytes as an empty file, so a caller comparing
// two files must know by other means that one has contents.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void MakeDemoShow::listsItsSoundEffects_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("loop");
    QTest::newRow("thunder, once") << "Thunder" << "effects/thunder.wav" << 3.0 << false;
    QTest::newRow("rain, looped") << "Rain" << "effects/rain.wav" << 2.0 << true;
}

// The show lists the effect, its file is in the show folder, sounds under
// clipping, has its length, and either ends in silence or loops without a
// click; a second run writes the very same file.
void MakeDemoShow::listsItsSoundEffects()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QFETCH(double, seconds);
    QFETCH(bool, loop);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath("demo");
    kivo::demo::DemoShowWriter::Write(folder.toStdString());

    const kivo::player::ShowData show = kivo::player::ShowFile::ReadFolder(folder.toStdString());
    const auto effect = std::find_if(show.soundEffects.begin(), show.soundEffects.end(),
                                     [&](const auto& e) { return e.name == name.toStdString(); });
    QVERIFY(effect != show.soundEffects.end());
    QCOMPARE(QString::fromStdString(effect->audioFile), file);
    QCOMPARE(effect->loop, loop);
    // The bounds are open: a gain of exactly 1.0 would already fail.
    QVERIFY2(effect->gain > 0.1 && effect->gain < 1.0, "sits under the music");
    QVERIFY(effect->fadeOutSeconds > 0.0 && effect->fadeOutSeconds <= 1.0);
    // The effect names its output path by id, and that id must be among the paths of the same
    // show.
    QVERIFY(std::any_of(show.outputPaths.begin(), show.outputPaths.end(),
                        [&](const auto& p) { return p.id == effect->outputPath; }));

    const QString path = QDir(folder).filePath(file);
    // canonicalFilePath follows links and is empty for a missing file, so this shows both that the
    // file exists and that it really lies in the folder. The closing slash keeps a neighbour such
    // as "demo2" from passing as "demo".
    QVERIFY(QFileInfo(path).canonicalFilePath().startsWith(QDir(folder).canonicalPath() + "/"));
    const kivo::player::AudioClip clip = kivo::player::WavFile::Read(path.toStdString());
    QCOMPARE(clip.channels, 1u);
    QCOMPARE(static_cast<double>(clip.Frames()) / clip.sampleRate, seconds);
    const float peak = Peak(clip.samples);
    // The lower bound rules out a file that is silent or nearly so, the upper one a file that
    // touches full scale.
    QVERIFY2(peak > 0.25f && peak < 0.99f, qPrintable(QString::number(peak)));

    if (loop) {
        double inside = 0, seam = 0;
        LoopSteps(clip.samples, inside, seam);
        // A wrap no larger than the steps the sound already makes does not stand out as a click.
        QVERIFY2(seam <= inside, qPrintable(QString("%1 > %2").arg(seam).arg(inside)));
    } else {
        QVERIFY(std::fabs(clip.samples.front()) < 0.01f);
        QVERIFY(std::fabs(clip.samples.back()) < 0.01f);
    }

    const QString again = dir.filePath("again");
    kivo::demo::DemoShowWriter::Write(again.toStdString());
    // path was read as a clip with sound in it above, so two unreadable files cannot pass here as
    // equal. Any noise in the effects has to come out the same on every run for this to hold.
    QVERIFY(Contents(path) == Contents(QDir(again).filePath(file)));
}

// Every effect event of the change log names an effect the show lists.
void MakeDemoShow::changeLogEffectsAreListed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string folder = dir.filePath("demo").toStdString();
    kivo::demo::DemoShowWriter::Write(folder);
    const kivo::player::ShowData show = kivo::player::ShowFile::ReadFolder(folder);
    std::set<std::string> listed;
    for (const auto& e : show.soundEffects)
        listed.insert(e.name);

    const CL::ChangeLogData log =
        CL::ChangeLogFile::Read(std::filesystem::u8path(folder) / kivo::demo::DemoShowWriter::changeLogName).data;
    // Kept apart so that the checks below can demand at least one of each kind; without them, a
    // log with no effects would pass the loop unnoticed.
    std::set<std::string> points, ranges;
    for (const auto& [number, song] : log.songs) {
        for (const cmn::KivoEvent* e : song.GetSfxs())
            points.insert(e->sfx_properties().name());
        for (const cmn::KivoEvent* e : song.GetAmbientSfxs())
            ranges.insert(e->sfx_properties().name());
    }
    QVERIFY(!points.empty());
    QVERIFY(!ranges.empty());
    for (const std::set<std::string>* names : {&points, &ranges})
        for (const std::string& name : *names)
            QVERIFY2(listed.count(name), name.c_str());
}

// Song 2 of the made show on the real player, its stems and click silent:
// the thunder's own samples come in at its bar, after the repeated bars
// before it have played twice.
void MakeDemoShow::thunderSoundsAtItsBar()
{
    using namespace kivo::player;
    // The output runs at the clip's own rate, checked below, so one output frame answers to one
    // sample of the file and the two can be compared directly.
    constexpr unsigned rate = 48000;
    constexpr unsigned block = 512;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string folder = dir.filePath("demo").toStdString();
    kivo::demo::DemoShowWriter::Write(folder);
    const ShowData show = ShowFile::ReadFolder(folder);
    const auto thunder = std::find_if(show.soundEffects.begin(), show.soundEffects.end(),
                                      [](const auto& e) { return e.name == "Thunder"; });
    QVERIFY(thunder != show.soundEffects.end());
    const AudioClip clip = WavFile::Read(folder + "/" + thunder->audioFile);
    QCOMPARE(clip.sampleRate, rate);
    // Copied out by value, because the file object that Read returns is gone at the end of this
    // statement.
    const CL::SongLog song = CL::ChangeLogFile::Read(std::filesystem::u8path(folder) /
                                                     kivo::demo::DemoShowWriter::changeLogName)
                                 .data.songs.at("2");
    // The arithmetic below allows for one repeat and one effect, so the song must have exactly
    // that. The repeat must also be over by the effect's tick, or its extra pass would not all
    // come before the thunder.
    QCOMPARE(song.GetSfxs().size(), size_t(1));
    QCOMPARE(song.GetRepeats().size(), size_t(1));
    const cmn::KivoEvent& repeat = *song.GetRepeats().front();
    const uint32_t tick = song.GetSfxs().front()->start();
    QVERIFY(repeat.end() <= tick);

    // The count belongs to the class and not to one engine, so it is noted before this player
    // exists and compared as a difference later.
    const uint64_t read = Engine::EffectFilesDone();
    PlayerOptions options;
    auto clock = std::make_shared<VirtualClock>();
    options.clock = clock;
    auto pulled = std::make_unique<PulledOutput>(rate);
    // Ownership moves on through options to the player; this plain pointer stays behind so that
    // the test can pull audio, and it is not used after Shutdown.
    PulledOutput* out = pulled.get();
    options.audio = std::move(pulled);
    options.midi = std::make_unique<FakeMidi>();
    kivo::Pellora2Interface player(folder, dir.filePath("data").toStdString(), nullptr, std::move(options));
    QVERIFY(clock->Settle());
    player.LoadSong("2");
    // With the tracks muted and the click at zero, the effect is all that should be left to hear.
    for (const auto& [id, name] : player.GetTrackNamesByTrackId())
        player.SetTrackIsMuted(id, true);
    player.SetClickVolume(0);
    std::vector<float> stereo;
    QVERIFY(out->Stream(*clock, static_cast<double>(block) / rate, block, stereo));
    // Waits in real time, since files are read outside the virtual clock. Playing before the
    // effects are in could leave the thunder out.
    QTRY_VERIFY_WITH_TIMEOUT(Engine::EffectFilesDone() >= read + 2, 5000);

    // 120 BPM: 960 ticks a second.
    const uint32_t from = player.GetTickIndex();
    // The passes after the first add time that the tick numbers do not show. A repeat of 3840
    // ticks played twice adds 3840 * (2 - 1) ticks, which is 4 seconds.
    const double repeated = static_cast<double>(repeat.end() - repeat.start()) * (repeat.int_value() - 1);
    const double at = (tick - from + repeated) / 960.0;
    player.Play();
    // Drops the block pulled before the play, so that index 0 is the first frame after it.
    stereo.clear();
    // What is heard starts three device buffers after the play.
    const size_t heard = 3 * block;
    // The extra second leaves room after the bar for the half-second window and the slack.
    QVERIFY(out->Stream(*clock, at + 1.0 + static_cast<double>(heard) / rate, block, stereo));
    player.Shutdown();
    std::vector<float> left;
    // Samples alternate left and right, so frame i has its left sample at 2 * i.
    for (size_t i = heard; 2 * i < stereo.size(); ++i)
        left.push_back(stereo[2 * i]);

    const size_t expected = static_cast<size_t>(std::lround(at * rate));
    // Half a second, 24000 frames, is compared; the start may be off by a millisecond, 48 frames,
    // either way.
    const size_t window = rate / 2;
    const size_t slack = rate / 1000;
    // Must come before the search, which reads up to this index at the largest lag.
    QVERIFY(left.size() >= expected + slack + window);
    // Up to a millisecond before the bar there must be pure silence, so an effect that starts a
    // pass too early is caught here.
    QCOMPARE(Peak(std::vector<float>(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(expected - slack))),
             0.0f);
    // Where the heard audio is the file at the effect's gain (centred: unity on both sides).
    long bestLag = 0;
    double best = 1e9;
    // Tries each of the 97 offsets from -48 to 48 frames and keeps the one with the smallest
    // error. slack is unsigned, so it is cast before it is negated.
    for (long lag = -static_cast<long>(slack); lag <= static_cast<long>(slack); ++lag) {
        const size_t start = static_cast<size_t>(static_cast<long>(expected) + lag);
        double worst = 0;
        // Takes the worst sample and not an average, so a short dropout or click cannot hide in a
        // good half second. Indexing by frame relies on the file having one channel.
        for (size_t i = 0; i < window; ++i)
            worst = std::max(worst, std::fabs(left[start + i] - thunder->gain * clip.samples[i]));
        if (worst < best) {
            best = worst;
            bestLag = lag;
        }
    }
    qInfo("thunder heard %ld frames from its bar, within %.4f of its file", bestLag, best);
    // Even at the best offset, no sample may be as much as 0.01 of full scale away from the file.
    QVERIFY2(best < 0.01, qPrintable(QString::number(best)));
}

QTEST_MAIN(MakeDemoShow)
#include "tst_make_demo_show.moc"
