// The show file's reader on a table of files, good and bad: what it makes of
// each value (defaults, wrong types, repeated names, sorting, UTF-8) and the
// text of each refusal, which names the file and the fault; malformed JSON
// is reported at the offset of the fault, with the parser's reason, and no
// nesting depth brings the reader down.
#include "kivo_player_core/show_file.h"

#include <QTest>

#include <sstream>
#include <string>

using kivo::player::ShowData;
using kivo::player::ShowFile;
using kivo::player::ShowFileError;

// Declared ahead of its tables, whose raw strings the meta-object compiler
// misreads.
class TestShowFileReading : public QObject
{
    Q_OBJECT

private slots:
    // QTest pairs a slot with the one of the same name ending in _data: that one fills a table,
    // then the test runs once for each row. Renaming one of a pair without the other cuts the test
    // off from its rows.
    void shows_read_as_they_always_have_data();
    void shows_read_as_they_always_have();
    void malformed_json_is_reported_where_it_is_data();
    void malformed_json_is_reported_where_it_is();
};

namespace {

// Every field of the show on lines of its own, so that a difference shows
// where it lies.
std::string Digest(const ShowData& show)
{
    // Floating-point values print with the stream's default six significant digits, so 90.5 comes
    // out as "90.5" and 120 as "120". A table value needing more digits would be rounded here and
    // a small difference would go unseen.
    std::ostringstream out;
    out << "show " << show.name << "\n";
    for (const auto& s : show.songs) {
        // The int() casts, here and for a track's program, volume and pan, print a number whatever
        // small type the field has; a character-sized field would otherwise be written as a
        // character.
        out << "song " << s.number << " '" << s.name << "' " << s.length << " " << s.startTick << " "
            << s.audioStartTick << " " << s.audioEndTick << " attacca " << int(s.attacca) << "\n";
        for (const auto& p : s.tempoMap)
            out << " tempo " << p.tick << " " << p.bpm << "\n";
        for (const auto& m : s.meterMap)
            out << " meter " << m.tick << " " << m.numerator << "/" << m.denominator << "\n";
        for (const auto& k : s.keyMap)
            out << " key " << k.tick << " " << k.sharpsFlats << " " << k.mode << "\n";
        for (const auto& p : s.pages)
            out << " page " << p.page << " " << p.tick << "\n";
        for (const auto& t : s.tracks)
            out << " track " << t.id << " '" << t.name << "' " << t.vocal << " " << int(t.program) << " "
                << int(t.volume) << " " << int(t.pan) << " '" << t.audioFile << "'\n";
    }
    for (const auto& p : show.outputPaths)
        out << "path '" << p.id << "' '" << p.name << "' '" << p.deviceId << "' '" << p.deviceName << "'\n";
    for (const auto& e : show.soundEffects)
        out << "effect '" << e.name << "' '" << e.audioFile << "' " << e.gain << " " << e.pan << " " << e.fadeInSeconds
            << " " << e.fadeOutSeconds << " " << e.loop << " '" << e.outputPath << "'\n";
    return out.str();
}

// A show of one song around the given song fields and show fields.
QByteArray Show(const char* songFields, const char* showFields = "")
{
    // The opening text ends in a comma, so songFields must hold at least one field and must not
    // start with a comma, while showFields, when given, must start with one. The given fields come
    // after the fixed ones and the last of two equal names wins, so a row can override a fixed
    // value: "length":7680.5 in songFields replaces the 7680 before it.
    return QByteArray(R"({"format":"1.0","name":"S","songs":[{"number":"1","length":7680,)") + songFields
        + R"(}])" + showFields + "}";
}

const char* const kTempo = R"("tempoMap":[{"tick":0,"bpm":120}])";

// Gives the digest of a show that was read or the text of its refusal, so one expected string
// serves for good and bad files alike. Only ShowFileError is turned into text; another exception
// leaves the function and is not mistaken for a refusal.
std::string Read(const QByteArray& bytes)
{
    try {
        return Digest(ShowFile::FromJson(bytes, "show.json"));
    } catch (const ShowFileError& failure) {
        return failure.what();
    }
}

// The name in this prefix has to match the one Read hands to FromJson, since the rows compare
// whole messages.
const std::string kFailed = "Show file show.json: ";
// What Show(kTempo) must give. The file states only number, length and tempo; the rest are
// defaults: no song name, ticks 0, the audio's end at the song's length of 7680, and a 4/4 meter
// at tick 0. No key line appears, as a missing key map stays empty.
const std::string kOneSong = "show S\nsong 1 '' 7680 0 0 7680 attacca 0\n tempo 0 120\n meter 0 4/4\n";

} // namespace

void TestShowFileReading::shows_read_as_they_always_have_data()
{
    // The names and types of the columns must match the QFETCH lines of the test, which looks them
    // up by name at run time.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    const auto row = [](const char* name, const QByteArray& bytes, const std::string& expected) {
        QTest::newRow(name) << bytes << QString::fromStdString(expected);
    };
    row("one song, defaults", Show(kTempo), kOneSong);
    // The earliest tempo, meter and key points lie at ticks 10, 5 and 1 and are listed second;
    // after sorting, each is moved to tick 0, so tempo 120 at tick 10 is expected as "tempo 0
    // 120". Pages are sorted too but keep their ticks: page 3 stays at 5. Tracks keep the order of
    // the file, 7 before 2. Track 2 and the effect Bell, given almost nothing, show the defaults,
    // such as volume 100, pan 64 and gain 1.
    row("every field, maps sorted and held from tick 0",
        QByteArray(R"({"format":"1.1","name":"Big","songs":[{"number":"2A","name":"Overture","length":19200,
            "startTick":960,"audioStartTick":480,"audioEndTick":19000,"attacca":1,
            "tempoMap":[{"tick":9600,"bpm":90.5},{"tick":10,"bpm":120}],
            "meterMap":[{"tick":3840,"numerator":3,"denominator":8},{"tick":5,"numerator":6,"denominator":8}],
            "keyMap":[{"tick":7680,"sharpsFlats":-3,"mode":1},{"tick":1,"sharpsFlats":2}],
            "pages":[{"page":4,"tick":9600},{"page":3,"tick":5}],
            "tracks":[{"id":7,"name":"Keys","vocal":true,"program":5,"volume":90,"pan":10,"audio":"stems/k.wav"},
                      {"id":2}]}],
            "outputPaths":[{"id":"main","name":"Main","deviceId":"d1","deviceName":"Card"}],
            "soundEffects":[{"name":"Rain","file":"fx/rain.wav","gain":2.5,"pan":-0.5,"fadeIn":1,
                             "fadeOut":600,"loop":true,"outputPath":"main"},
                            {"name":"Bell","file":"fx/bell.wav"}]})"),
        "show Big\nsong 2A 'Overture' 19200 960 480 19000 attacca 1\n tempo 0 120\n tempo 9600 90.5\n"
        " meter 0 6/8\n meter 3840 3/8\n key 0 2 0\n key 7680 -3 1\n page 3 5\n page 4 9600\n"
        " track 7 'Keys' 1 5 90 10 'stems/k.wav'\n track 2 '' 0 0 100 64 ''\n"
        "path 'main' 'Main' 'd1' 'Card'\n"
        "effect 'Rain' 'fx/rain.wav' 2.5 -0.5 1 600 1 'main'\neffect 'Bell' 'fx/bell.wav' 1 0 0 0 0 ''\n");
    // The later tempo map replaces the earlier one whole. Were the two joined, the point at 60 BPM
    // would show up in the digest.
    row("a name given twice: the last one",
        Show(R"("name":"First","tempoMap":[{"tick":0,"bpm":60}],"name":"Last","tempoMap":[{"tick":0,"bpm":120}])"),
        "show S\nsong 1 'Last' 7680 0 0 7680 attacca 0\n tempo 0 120\n meter 0 4/4\n");
    row("whole numbers written with a fraction", Show(R"("length":7680.0,"tempoMap":[{"tick":0.0,"bpm":120}])"),
        kOneSong);
    // Here a wrong type counts as a missing value and the file is still accepted: the null
    // overrides the show's name "S" with nothing, "yes" leaves vocal at 0, and the output path 7,
    // no object at all, still yields an entry with four empty texts. Sound effects are stricter,
    // as the rows at the end of the table show.
    row("texts of other types read as none",
        Show(R"("name":5,"tempoMap":[{"tick":0,"bpm":120}],"tracks":[{"id":1,"name":[],"vocal":"yes"}])",
             R"(,"name":null,"outputPaths":[7,{"id":1,"name":true}])"),
        "show \nsong 1 '' 7680 0 0 7680 attacca 0\n tempo 0 120\n meter 0 4/4\n track 1 '' 0 0 100 64 ''\n"
        "path '' '' '' ''\npath '' '' '' ''\n");
    row("UTF-8 and escapes", Show(R"("name":"\u00dcber \"die\" Br\u00fccke \ud83c\udfb5 Zw\u00f6lf","tempoMap":[{"tick":0,"bpm":120}])"),
        "show S\nsong 1 '\xc3\x9c" "ber \"die\" Br\xc3\xbc" "cke \xf0\x9f\x8e\xb5 Zw\xc3\xb6" "lf' 7680 0 0 7680 attacca 0\n"
        " tempo 0 120\n meter 0 4/4\n");
    // The joined array is a temporary that converts to the const char* Show takes; it lives until
    // the call is over, and Show copies the text.
    row("raw UTF-8", Show("\"name\":\"Br\xc3\xbc" "cke\"," + QByteArray(kTempo)),
        "show S\nsong 1 'Br\xc3\xbc" "cke' 7680 0 0 7680 attacca 0\n tempo 0 120\n meter 0 4/4\n");
    row("white space everywhere", " \n\t{ \"format\" : \"1.0\" ,\r\n \"name\" : \"S\" , \"songs\" : [ { \"number\" : \"1\" ,"
        " \"length\" : 7680 , \"tempoMap\" : [ { \"tick\" : 0 , \"bpm\" : 120 } ] } ] }\n ", kOneSong);
    // The text 1.0 occurs only once in this show, as its format, so the replacement touches
    // nothing else. The same holds for the format rows below.
    row("a newer minor format", QByteArray(Show(kTempo)).replace("1.0", "1.9"), kOneSong);

    row("not an object", "[]", kFailed + "is not a JSON object");
    row("a newer major format", QByteArray(Show(kTempo)).replace("1.0", "2.0"),
        kFailed + "has format 2.0, which this application cannot read");
    row("a format that is a number", QByteArray(Show(kTempo)).replace("\"1.0\"", "1.0"),
        kFailed + "has no valid \"format\" (major.minor)");
    row("songs not a list", R"({"format":"1.0","songs":{}})", kFailed + "the show: \"songs\" is not a list");
    row("no songs", R"({"format":"1.0","songs":[]})", kFailed + "lists no songs");
    // The 3 gets no message of its own: it is taken as a song without fields, so the first
    // required field, the number, is what is missed.
    row("a song that is no object", R"({"format":"1.0","songs":[3]})", kFailed + "a song has no number");
    row("a song number twice", R"({"format":"1.0","songs":[{"number":"1","length":9,"tempoMap":[{"tick":0,"bpm":60}]},)"
                               R"({"number":"1","length":9,"tempoMap":[{"tick":0,"bpm":60}]}]})",
        kFailed + "song number 1 is used twice");
    row("a length as text", Show(R"("length":"7680")"), kFailed + "song 1 has a bad \"length\"");
    row("a length with a fraction", Show(R"("length":7680.5)"), kFailed + "song 1 has a bad \"length\"");
    row("a tempo point that is no object", Show(R"("tempoMap":[120])"), kFailed + "song 1 tempo has no \"tick\"");
    // The text "120" is not converted to a number; it fails with the same message as a tempo out
    // of range.
    row("a tempo as text", Show(R"("tempoMap":[{"tick":0,"bpm":"120"}])"),
        kFailed + "song 1 has a tempo outside 1 to 1000 BPM");
    row("a negative tick", Show(R"("tempoMap":[{"tick":-1,"bpm":120}])"), kFailed + "song 1 tempo has a bad \"tick\"");
    row("a meter of 7/6", Show(R"("tempoMap":[{"tick":0,"bpm":120}],"meterMap":[{"tick":0,"numerator":7,"denominator":6}])"),
        kFailed + "song 1 has a meter denominator that is not a power of two");
    row("a volume past 127", Show(R"("tempoMap":[{"tick":0,"bpm":120}],"tracks":[{"id":1,"volume":128}])"),
        kFailed + "song 1 track has a bad \"volume\"");
    row("a track without an id", Show(R"("tempoMap":[{"tick":0,"bpm":120}],"tracks":[{"name":"A"}])"),
        kFailed + "song 1 has a track without a unique id");
    row("a stem outside the folder", Show(R"("tempoMap":[{"tick":0,"bpm":120}],"tracks":[{"id":1,"audio":"../x.wav"}])"),
        kFailed + "song 1 names a stem outside the show folder");
    row("a sound effect that is no object", Show(kTempo, R"(,"soundEffects":[1])"),
        kFailed + "a sound effect is not an object");
    // The entry lacks a file as well, so this row also fixes the order of the checks: the name
    // comes first. With no usable name the message says "a sound effect:", whereas the rows below
    // can quote "A".
    row("a sound effect's name as a number", Show(kTempo, R"(,"soundEffects":[{"name":1}])"),
        kFailed + "a sound effect: \"name\" is not a text");
    row("a sound effect's loop as text", Show(kTempo, R"(,"soundEffects":[{"name":"A","file":"a.wav","loop":"no"}])"),
        kFailed + "sound effect \"A\": \"loop\" is not true or false");
    row("a sound effect's gain as text", Show(kTempo, R"(,"soundEffects":[{"name":"A","file":"a.wav","gain":"2"}])"),
        kFailed + "sound effect \"A\" has a bad \"gain\" (0 to 16)");
}

void TestShowFileReading::shows_read_as_they_always_have()
{
    // QTest stops at the first difference of the two texts as a whole, so a refusal must match to
    // the last character, its prefix included.
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(Read(bytes)), expected);
}

void TestShowFileReading::malformed_json_is_reported_where_it_is_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("offset");
    // Offsets count bytes from 0. Input that ends too early is reported at its length: these 28
    // bytes give 28. In the next row the first comma is byte 15 and the second, the fault, is 16.
    QTest::newRow("cut off") << QByteArray(R"({"format": "1.0", "songs": [)") << 28;
    QTest::newRow("two commas") << QByteArray(R"({"format":"1.0",,"songs":[]})") << 16;
    QTest::newRow("a name without quotes") << QByteArray(R"({"format":"1.0",songs:[]})") << 16;
    QTest::newRow("more after the object") << QByteArray(R"({"format":"1.0"} {})") << 17;
    QTest::newRow("NaN") << QByteArray(R"({"format":"1.0","songs":NaN})") << 24;
    // The opening quote of the name's value is byte 23 and the a is 24, so the bad byte itself is
    // named at 25, not the start of the text.
    QTest::newRow("a byte that is no UTF-8") << QByteArray("{\"format\":\"1.0\",\"name\":\"a\xff\"}") << 25;
    QTest::newRow("empty") << QByteArray() << 0;
    // Deeper than any stack holds a reader that calls itself per level.
    QTest::newRow("nested 200,000 deep")
        << QByteArray(R"({"format":"1.0","songs":)") + QByteArray(200000, '[') << 200024;
}

void TestShowFileReading::malformed_json_is_reported_where_it_is()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, offset);
    const std::string text = Read(bytes);
    const std::string start = kFailed + "malformed JSON at offset " + std::to_string(offset) + ": ";
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test. It also fails when the file was accepted, as a digest starts with "show". Since
    // a failed check leaves the function, the substr below never starts past the end of the text.
    QVERIFY2(text.rfind(start, 0) == 0, text.c_str());
    // A reason follows, as the rest of the message reads.
    const std::string reason = text.substr(start.size());
    // The length is tested first, so that there is a first and a last character to look at. The
    // cast is needed because islower is undefined for negative values, which a plain char can
    // hold.
    QVERIFY2(reason.size() > 8 && std::islower(static_cast<unsigned char>(reason[0])) && reason.back() != '.',
             text.c_str());
}

// The generated .moc goes in below the class because it needs the full definition, and a class
// with Q_OBJECT in a .cpp has no header for the meta-object compiler to work from.
QTEST_GUILESS_MAIN(TestShowFileReading)
#include "tst_show_file_reading.moc"
