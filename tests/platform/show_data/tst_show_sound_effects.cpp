// The show's sound-effect list: read with its defaults, every damaged entry
// refused with a text naming the file and the fault, and written back as read.
#include "kivo_player_core/show_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using kivo::player::ShowData;
using kivo::player::ShowFile;
using kivo::player::ShowFileError;
using kivo::player::SoundEffectData;

// Lets a table column hold a list of effects, as QTest stores its cells by meta-type. It must
// stand outside any namespace and ahead of the first addColumn with this type.
Q_DECLARE_METATYPE(std::vector<SoundEffectData>)

namespace {

// A valid show without effects, so that whatever a row adds is the only thing the reader can
// object to. The output path "fx" is there for effects to name.
QJsonObject Root(const char* format = "1.0")
{
    const QJsonObject song{{"number", "1"},
                           {"length", 7680},
                           {"tempoMap", QJsonArray{QJsonObject{{"tick", 0}, {"bpm", 120}}}}};
    return QJsonObject{{"format", format},
                       {"name", "Effects"},
                       {"songs", QJsonArray{song}},
                       {"outputPaths", QJsonArray{QJsonObject{{"id", "fx"}, {"name", "Effects"}}}}};
}

// Takes any JSON value, not just an array, so that a row can also put something in the list's
// place that is no list. The format is 1.1 unless a row asks for another.
QByteArray WithEffects(const QJsonValue& effects, const char* format = "1.1")
{
    QJsonObject root = Root(format);
    root[QLatin1String("soundEffects")] = effects;
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// The smallest entry the reader accepts: name and file are required, the rest has defaults. The
// rows below change one thing in it at a time.
QJsonObject Thunder()
{
    return QJsonObject{{"name", "Thunder"}, {"file", "effects/thunder.wav"}};
}

// The object comes in by value, so the caller's stays as it was and calls can be nested:
// With(With(Thunder(), "gain", 16), "pan", 1) carries both changes. A key already there is
// replaced, not doubled.
QJsonObject With(QJsonObject o, const char* key, const QJsonValue& value)
{
    o[QLatin1String(key)] = value;
    return o;
}

QJsonObject Without(QJsonObject o, const char* key)
{
    o.remove(QLatin1String(key));
    return o;
}

// The values fill SoundEffectData by position. Four neighbours are doubles, so a changed order of
// its members would still compile here and swap, say, gain and pan without a word.
SoundEffectData Effect(const std::string& name, const std::string& file, double gain, double pan, double fadeIn,
                       double fadeOut, bool loop, const std::string& outputPath)
{
    return SoundEffectData{name, file, gain, pan, fadeIn, fadeOut, loop, outputPath};
}

// A failed check returns from this helper only: the test is marked as failed, but its caller runs
// on. The file is closed, and with that flushed, when the QFile goes out of scope, so the bytes
// are on hand for the reader once this returns.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // QCOMPARE wants both sides of one type, and write returns a qint64, hence the cast.
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// A file that cannot be opened gives an empty array. The tests parse that to an empty object,
// whose missing "format" then fails their comparison, so the error does not pass unnoticed.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void CompareEffects(const std::vector<SoundEffectData>& actual, const std::vector<SoundEffectData>& expected)
{
    // Comes first so that expected[i] stays in range: on a difference the function ends here. The
    // entries are then compared by index, so their order counts too.
    QCOMPARE(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        const SoundEffectData& a = actual[i];
        const SoundEffectData& e = expected[i];
        // The texts are compared as QString so that a failure prints both of them.
        QCOMPARE(QString::fromStdString(a.name), QString::fromStdString(e.name));
        QCOMPARE(QString::fromStdString(a.audioFile), QString::fromStdString(e.audioFile));
        // For doubles QCOMPARE allows a tiny relative difference, which lets values such as 0.8 go
        // through text and back. Against 0 there is no such room: an expected zero must be read as
        // exactly zero.
        QCOMPARE(a.gain, e.gain);
        QCOMPARE(a.pan, e.pan);
        QCOMPARE(a.fadeInSeconds, e.fadeInSeconds);
        QCOMPARE(a.fadeOutSeconds, e.fadeOutSeconds);
        QCOMPARE(a.loop, e.loop);
        QCOMPARE(QString::fromStdString(a.outputPath), QString::fromStdString(e.outputPath));
    }
}

} // namespace

// Every test here goes through a real show.json in a temporary folder of its own, which is deleted
// when the test ends, so no test depends on what another has written. The tables only build the
// bytes.
class TestShowSoundEffects : public QObject
{
    Q_OBJECT

private slots:
    void reads_the_list_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<std::vector<SoundEffectData>>("expected");

        // Without the key the list is empty, just as when it is given as [] in the next row;
        // neither is a fault.
        QTest::newRow("no list, format 1.0") << QJsonDocument(Root()).toJson() << std::vector<SoundEffectData>{};
        QTest::newRow("empty list") << WithEffects(QJsonArray{}) << std::vector<SoundEffectData>{};
        QTest::newRow("defaults") << WithEffects(QJsonArray{Thunder()})
                                  << std::vector<SoundEffectData>{
                                         Effect("Thunder", "effects/thunder.wav", 1, 0, 0, 0, false, "")};
        // Besides plain values this row holds bounds that still count as valid: a fade of 600
        // seconds, gain 16 and pan 1. The first values beyond them are in the table of refusals.
        QTest::newRow("every value")
            << WithEffects(QJsonArray{
                   QJsonObject{{"name", "Rain"},
                               {"file", "effects/rain.wav"},
                               {"gain", 0.25},
                               {"pan", -0.5},
                               {"fadeIn", 1.5},
                               {"fadeOut", 600},
                               {"loop", true},
                               {"outputPath", "fx"}},
                   With(With(With(Thunder(), "gain", 16), "pan", 1), "fadeIn", 0)})
            << std::vector<SoundEffectData>{Effect("Rain", "effects/rain.wav", 0.25, -0.5, 1.5, 600, true, "fx"),
                                            Effect("Thunder", "effects/thunder.wav", 16, 1, 0, 0, false, "")};
        // The lower bounds. A gain of 0 must also be told apart from a missing one, which would be
        // read as 1.
        QTest::newRow("silent gain, far left") << WithEffects(QJsonArray{With(With(Thunder(), "gain", 0), "pan", -1)})
                                               << std::vector<SoundEffectData>{Effect(
                                                      "Thunder", "effects/thunder.wav", 0, -1, 0, 0, false, "")};
        // Output paths change with the show; the player falls back to the main output.
        QTest::newRow("an output path the show does not list")
            << WithEffects(QJsonArray{With(Thunder(), "outputPath", "gone")})
            << std::vector<SoundEffectData>{Effect("Thunder", "effects/thunder.wav", 1, 0, 0, 0, false, "gone")};
        // The list is read whatever minor version the file states; it is not skipped because the
        // format is older than the list.
        QTest::newRow("list in a 1.0 file") << WithEffects(QJsonArray{Thunder()}, "1.0")
                                            << std::vector<SoundEffectData>{
                                                   Effect("Thunder", "effects/thunder.wav", 1, 0, 0, 0, false, "")};
        QTest::newRow("a later minor format") << WithEffects(QJsonArray{Thunder()}, "1.7")
                                              << std::vector<SoundEffectData>{
                                                     Effect("Thunder", "effects/thunder.wav", 1, 0, 0, 0, false, "")};
    }

    void reads_the_list()
    {
        QFETCH(QByteArray, content);
        QFETCH(std::vector<SoundEffectData>, expected);
        // Only show.json is put in the folder. The audio files the entries name do not exist, and
        // reading must not depend on them.
        QTemporaryDir dir;
        Write(dir.filePath("show.json"), content);
        // ReadFolder is given the folder and finds show.json in it by itself, whereas Read, used
        // further down, is given the path of the file.
        const ShowData show = ShowFile::ReadFolder(dir.path().toStdString());
        QCOMPARE(show.songs.size(), size_t(1));
        CompareEffects(show.soundEffects, expected);
    }

    void refuses_a_damaged_entry_data()
    {
        // Each fault is looked for inside the message, so a row may leave out its end, as "gain as
        // text" does with the range. The prefix with the file's path is checked by the test
        // itself.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("fault");

        QTest::newRow("list is an object") << WithEffects(Thunder()) << "\"soundEffects\" is not a list";
        QTest::newRow("entry is a text") << WithEffects(QJsonArray{"Thunder"}) << "a sound effect is not an object";
        QTest::newRow("no name") << WithEffects(QJsonArray{Without(Thunder(), "name")})
                                 << "a sound effect has no name";
        // An empty name is treated as a missing one and gets the same text, while a name of
        // another type, in the next row, has a message of its own. The same goes for the file
        // further down.
        QTest::newRow("empty name") << WithEffects(QJsonArray{With(Thunder(), "name", "")})
                                    << "a sound effect has no name";
        QTest::newRow("name is a number") << WithEffects(QJsonArray{With(Thunder(), "name", 7)})
                                          << "a sound effect: \"name\" is not a text";
        QTest::newRow("no file") << WithEffects(QJsonArray{Without(Thunder(), "file")})
                                 << "sound effect \"Thunder\" has no \"file\"";
        QTest::newRow("empty file") << WithEffects(QJsonArray{With(Thunder(), "file", "")})
                                    << "sound effect \"Thunder\" has no \"file\"";
        QTest::newRow("file is a list") << WithEffects(QJsonArray{With(Thunder(), "file", QJsonArray{"a.wav"})})
                                        << "sound effect \"Thunder\": \"file\" is not a text";
        // The path goes down one folder and up two, so it ends above the show folder although it
        // starts with a plain name. A look at the beginning alone would let it through.
        QTest::newRow("file climbs out") << WithEffects(QJsonArray{With(Thunder(), "file", "effects/../../x.wav")})
                                         << "sound effect \"Thunder\" names a file outside the show folder";
        // The backslash counts as a separator here as well; to a check that knows only the slash,
        // this would be one odd file name.
        QTest::newRow("file climbs out, backslashes")
            << WithEffects(QJsonArray{With(Thunder(), "file", "..\\x.wav")})
            << "sound effect \"Thunder\" names a file outside the show folder";
        QTest::newRow("absolute file") << WithEffects(QJsonArray{With(Thunder(), "file", "/etc/passwd")})
                                       << "sound effect \"Thunder\" names a file outside the show folder";
        QTest::newRow("negative gain") << WithEffects(QJsonArray{With(Thunder(), "gain", -0.1)})
                                       << "sound effect \"Thunder\" has a bad \"gain\" (0 to 16)";
        QTest::newRow("gain above the bound") << WithEffects(QJsonArray{With(Thunder(), "gain", 16.01)})
                                              << "sound effect \"Thunder\" has a bad \"gain\" (0 to 16)";
        // JSON has no number NaN, so this is an ordinary text, refused for its type like any
        // other.
        QTest::newRow("gain as text") << WithEffects(QJsonArray{With(Thunder(), "gain", "NaN")})
                                      << "sound effect \"Thunder\" has a bad \"gain\"";
        // A null is not the same as a missing key: left out, the gain becomes 1; written as null,
        // it is refused.
        QTest::newRow("gain null") << WithEffects(QJsonArray{With(Thunder(), "gain", QJsonValue::Null)})
                                   << "sound effect \"Thunder\" has a bad \"gain\"";
        QTest::newRow("pan past the right") << WithEffects(QJsonArray{With(Thunder(), "pan", 1.5)})
                                            << "sound effect \"Thunder\" has a bad \"pan\" (-1 to 1)";
        QTest::newRow("pan past the left") << WithEffects(QJsonArray{With(Thunder(), "pan", -2)})
                                           << "sound effect \"Thunder\" has a bad \"pan\" (-1 to 1)";
        QTest::newRow("negative fade in") << WithEffects(QJsonArray{With(Thunder(), "fadeIn", -1)})
                                          << "sound effect \"Thunder\" has a bad \"fadeIn\" (0 to 600)";
        // 1e300 is still a finite double, so it is the upper bound of 600 that has to stop it, not
        // a test for infinity.
        QTest::newRow("endless fade out") << WithEffects(QJsonArray{With(Thunder(), "fadeOut", 1e300)})
                                          << "sound effect \"Thunder\" has a bad \"fadeOut\" (0 to 600)";
        // Only true and false will do; 1 is not taken for true.
        QTest::newRow("loop as a number") << WithEffects(QJsonArray{With(Thunder(), "loop", 1)})
                                          << "sound effect \"Thunder\": \"loop\" is not true or false";
        QTest::newRow("output path as a number") << WithEffects(QJsonArray{With(Thunder(), "outputPath", 2)})
                                                 << "sound effect \"Thunder\": \"outputPath\" is not a text";
        // The two entries differ in their file, so the name alone decides what counts as a
        // duplicate.
        QTest::newRow("duplicate name")
            << WithEffects(QJsonArray{Thunder(), With(Thunder(), "file", "effects/other.wav")})
            << "sound effect \"Thunder\" is listed twice";
        // The names run from "0" to "1999" and the entries are otherwise valid, so nothing but
        // their number can be the fault. The 1024 in the expected text is written out and has to
        // follow ShowFile::maxSoundEffects if that changes.
        QTest::newRow("2000 effects") << WithEffects([] {
            QJsonArray effects;
            for (int i = 0; i < 2000; ++i)
                effects.append(With(Thunder(), "name", QString::number(i)));
            return effects;
        }()) << "the sound-effect list lists 2000 sound effects, more than the 1024 a show may have";
    }

    void refuses_a_damaged_entry()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, fault);
        QTemporaryDir dir;
        const QString path = dir.filePath("show.json");
        Write(path, content);
        // Stays empty if Read does not throw, and then the first check below fails, so an entry
        // accepted by mistake is caught without a check of its own.
        QString error;
        try {
            ShowFile::Read(path.toStdString());
        } catch (const ShowFileError& e) {
            error = QString::fromUtf8(e.what());
        }
        QVERIFY2(error.contains(fault), qPrintable(error));
        // The message must start with the path just as it was passed to Read, not with the bare
        // file name.
        QVERIFY2(error.startsWith("Show file " + path + ": "), qPrintable(error));
    }

    // The other side of the limit: a list of exactly maxSoundEffects entries is read whole, so the
    // bound itself still belongs to what is allowed. The names differ because a repeated one would
    // be refused.
    void the_most_effects_a_show_may_have_read()
    {
        QJsonArray effects;
        for (size_t i = 0; i < ShowFile::maxSoundEffects; ++i)
            effects.append(With(Thunder(), "name", QString::number(i)));
        QTemporaryDir dir;
        Write(dir.filePath("show.json"), WithEffects(effects));
        QCOMPARE(ShowFile::ReadFolder(dir.path().toStdString()).soundEffects.size(), ShowFile::maxSoundEffects);
    }

    void writes_what_it_reads()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("show.json");
        Write(path, WithEffects(QJsonArray{}));
        // Reading a valid file first supplies the song and output path, so that only the effects
        // are set by hand. Thunder is put before Rain, out of alphabetical order, so the
        // comparison at the end also shows that writing does not sort the list.
        ShowData show = ShowFile::Read(path.toStdString());
        show.soundEffects = {Effect("Thunder", "effects/thunder.wav", 0.8, 0.25, 0, 0.5, false, ""),
                             Effect("Rain", "effects/rain.wav", 0.4, -1, 1.25, 1.5, true, "fx")};
        ShowFile::Write(path.toStdString(), show);
        // The raw JSON is looked at here because ShowFile reads a list under format 1.0 too, so
        // reading the file back would not reveal a wrong version.
        QCOMPARE(QJsonDocument::fromJson(ReadBytes(path)).object().value("format").toString(), QString("1.1"));
        CompareEffects(ShowFile::Read(path.toStdString()).soundEffects, show.soundEffects);
    }

    // A show without effects is written as before the list existed.
    void a_show_without_effects_is_written_as_before()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("show.json");
        Write(path, QJsonDocument(Root()).toJson());
        // The inner Read is finished before Write begins, so the same path can serve as source and
        // target.
        ShowFile::Write(path.toStdString(), ShowFile::Read(path.toStdString()));
        const QJsonObject written = QJsonDocument::fromJson(ReadBytes(path)).object();
        QCOMPARE(written.value("format").toString(), QString("1.0"));
        // The key must be absent altogether. An empty list would read back the same, so the last
        // check alone could not tell the difference.
        QVERIFY(!written.contains("soundEffects"));
        QVERIFY(ShowFile::Read(path.toStdString()).soundEffects.empty());
    }
};

QTEST_GUILESS_MAIN(TestShowSoundEffects)
#include "tst_show_sound_effects.moc"
