/*
 * Feeds encoded OSC datagrams to the command handler and compares the calls it makes on a
 * recording interface, kept as strings with fields joined by bars, against an expected list.
 * Ordinary messages are spelled as text and encoded; NaN, infinity and oversized values are
 * patched into the encoded bytes afterwards. Where a slot has a partner ending in _data, the
 * partner fills a table first and the slot then runs once per row. Address parsing, the default
 * error output, name cleaning and the dB conversion are called directly, without a datagram.
 */
#include "osc_command_address.h"
#include "osc_datagram_handler.h"
#include "osc_message_writer.h"
#include "osc_names.h"
#include "support/recording_procs.h"

#include <QTest>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <sstream>

using namespace kivo::osc;

namespace {

// Second argument of the Error calls expected from the handler; Failure() appends it, so the
// tables spell only the detail text.
const QString kContext = QStringLiteral("Unable to process OSC command");

// A message of one float argument, for values the writer cannot spell.
QByteArray WithFloat(const char* address, float value)
{
    // The 0.5 is a placeholder that makes the encoder lay out a float32. As the sole argument its
    // four bytes end the datagram, so they can be overwritten without disturbing the address or
    // the type tags.
    QByteArray bytes = EncodeOscMessage(QString::fromLatin1(address) + QStringLiteral(" 0.5"));
    quint32 bits;
    // Copies the bit pattern rather than the value, so a NaN or an infinity arrives intact; OSC
    // then wants the four bytes in big-endian order.
    std::memcpy(&bits, &value, sizeof bits);
    qToBigEndian(bits, bytes.data() + bytes.size() - 4);
    return bytes;
}

// Same patching for messages that take a level and a time. The first value goes eight bytes from
// the end and the second into the last four, so the order of the parameters is the order of the
// OSC arguments.
QByteArray WithTwoFloats(const char* address, float first, float second)
{
    QByteArray bytes = EncodeOscMessage(QString::fromLatin1(address) + QStringLiteral(" 0.5 0.5"));
    quint32 bits[2];
    std::memcpy(&bits[0], &first, sizeof first);
    std::memcpy(&bits[1], &second, sizeof second);
    qToBigEndian(bits[0], bytes.data() + bytes.size() - 8);
    qToBigEndian(bits[1], bytes.data() + bytes.size() - 4);
    return bytes;
}

// Runs one datagram through the handler and returns the recorded calls in the order they were
// made. What the handler writes to the log goes to the caller's stream, so a test can tell a
// reported Error call from a logged failure.
QStringList Handle(const QByteArray& datagram, std::ostream& log, bool playThrows = false)
{
    // Declared before the recorder, which holds a pointer to it, so the list outlives the object
    // that writes to it.
    QStringList calls;
    RecordingProcs procs(&calls);
    procs.playThrows = playThrows;
    HandleOscDatagram(datagram.constData(), static_cast<std::size_t>(datagram.size()), &procs, log);
    return calls;
}

// Builds the record of an Error call: detail first, then the context, as in "Error|OSC level is
// out of range.|Unable to process OSC command".
QString Failure(const QString& detail)
{
    return QStringLiteral("Error|") + detail + u'|' + kContext;
}

} // namespace

// Has no data members, so the slots share no state through the object and each can be run alone.
class TestOscCommands : public QObject
{
    Q_OBJECT

private slots:
    void address_grammar_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("parsed"); // show|song|id|action|event|sfx, or the failure

        QTest::newRow("action only") << "/kivo/play" << "|||play|0|0";
        QTest::newRow("song") << "/kivo/song/4/play" << "|4||play|0|0";
        // A keyword takes the part after it as its value, so "4" becomes the song and no part is
        // left for the action. The result has an empty action and is not a failure.
        QTest::newRow("keyword last takes the action's place") << "/kivo/song/4" << "|4|||0|0";
        QTest::newRow("show and song") << "/kivo/show/spring_revue/song/3A/fadeto" << "spring_revue|3A||fadeto|0|0";
        QTest::newRow("any order, later wins") << "/kivo/song/1/show/a/song/2/play" << "a|2||play|0|0";
        QTest::newRow("event") << "/kivo/event/E5/go" << "||E5|go|1|0";
        QTest::newRow("sfx") << "/kivo/sfx/*/stop" << "||*|stop|0|1";
        // Both keywords write the same id field: E1 is stored first and 7 replaces it, while both
        // flags stay set.
        QTest::newRow("event and sfx share the id") << "/kivo/event/E1/sfx/7/go" << "||7|go|1|1";
        QTest::newRow("trailing slash") << "/kivo/play/" << "|||play|0|0";
        QTest::newRow("prefix alone") << "/kivo/" << "||||0|0";
        QTest::newRow("empty part") << "/kivo//play" << "Unknown OSC command part: ";
        QTest::newRow("unknown part") << "/kivo/bogus/play" << "Unknown OSC command part: bogus";
        QTest::newRow("keywords are case-sensitive") << "/kivo/Song/4/play" << "Unknown OSC command part: Song";
        QTest::newRow("prefix in capitals") << "/KIVO/play" << "OSC commands to KIVO software must start with /kivo/";
        // Long enough to pass the length check, unlike the five bytes of the next row, so it is
        // the missing slash that is reported.
        QTest::newRow("no slash after the prefix") << "/kivoplay" << "OSC commands to KIVO software must start with /kivo/";
        QTest::newRow("five bytes") << "/kivo" << "OSC command is too short for processing.";
    }

    void address_grammar()
    {
        QFETCH(QString, address);
        QFETCH(QString, parsed);
        QString got;
        try {
            const OscCommandAddress a = ParseOscCommandAddress(address.toStdString());
            // Flattens the result into one string so that a parsed address and a failure text fit
            // the same column. The two flags print as 0 or 1.
            got = QStringList{QString::fromStdString(a.show), QString::fromStdString(a.song),
                              QString::fromStdString(a.id), QString::fromStdString(a.action),
                              QString::number(a.isEvent), QString::number(a.isSfx)}
                      .join(u'|');
        } catch (const std::runtime_error& e) {
            // Parse failures arrive as std::runtime_error and their text is compared like a normal
            // result; an exception of another type would leave the slot and fail the test.
            got = QString::fromUtf8(e.what());
        }
        QCOMPARE(got, parsed);
    }

    void dispatch_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QStringList>("calls"); // after MessageReceived

        auto row = [](const char* name, const char* text, const QStringList& calls) {
            QTest::newRow(name) << EncodeOscMessage(QString::fromUtf8(text)) << calls;
        };
        row("play", "/kivo/play", {"Play||"});
        row("play a song", "/kivo/song/4/play", {"Play||4"});
        row("show and song", "/kivo/show/spring_revue/song/3A/play", {"Play|spring_revue|3A"});
        // An empty list means nothing beyond MessageReceived, which dispatch() strips off. A
        // missing or unknown action outside an event is thus ignored without an Error call.
        row("song without action", "/kivo/song/4", {});
        row("prefix alone", "/kivo/", {});
        row("unknown action", "/kivo/bogus", {});
        row("actions are case-sensitive", "/kivo/Play", {});
        row("trailing slash", "/kivo/play/", {"Play||"});
        row("go", "/kivo/go", {"Advance||"});
        row("advance", "/kivo/song/2/advance", {"Advance||2"});
        row("pause", "/kivo/pause", {"PauseToggle||"});
        row("nextsong", "/kivo/nextsong", {"NextSong||"});
        row("prevsong", "/kivo/prevsong", {"PrevSong||"});
        row("nextmarker", "/kivo/nextmarker", {"NextMarker||"});
        row("prevmarker", "/kivo/prevmarker", {"PrevMarker||"});
        row("nextbar", "/kivo/nextbar", {"NextBar||"});
        row("prevbar", "/kivo/prevbar 3", {"PrevBar||"});
        // Both calls carry the show, and the lists are compared in order, so Stop has to come
        // before StopAllSfx.
        row("stop also stops every sound effect", "/kivo/show/x/stop", {"Stop|x|", "StopAllSfx|"});
        row("fadeout default", "/kivo/fadeout", {"FadeOut|||0.25"});
        row("fadeout float", "/kivo/fadeout 2.5", {"FadeOut|||2.5"});
        row("fadeout int", "/kivo/fadeout 3", {"FadeOut|||3"});
        // A string is not converted even when it spells a number: the fade keeps its default of
        // 0.25 instead of becoming 2.
        row("fadeout string", "/kivo/fadeout \"2\"", {"FadeOut|||0.25"});
        // The level is cut toward zero to a whole dB before conversion: -6.9 becomes -6, and
        // 10^(-6/20) is about 0.50119. The second argument is the time, recorded ahead of the
        // level.
        row("fadeto truncates the dB", "/kivo/fadeto -6.9 3", {"FadeTo|||3|0.50119|false"});
        // Without exactly two arguments both values fall back, to time 0.25 and level 0.5. The -6
        // is not used; converted it would give 0.50119, which is how the row tells the two apart.
        row("fadeto one argument", "/kivo/fadeto -6", {"FadeTo|||0.25|0.5|false"});
        row("fadeto three arguments", "/kivo/fadeto -6 3 4", {"FadeTo|||0.25|0.5|false"});
        row("fadeto string", "/kivo/fadeto \"x\" 3", {Failure("Parameter does not convert to float32.")});
        row("playheadfwd default", "/kivo/playheadfwd", {"PlayheadForward|||1920"});
        row("playheadback int", "/kivo/playheadback 480", {"PlayheadBack|||480"});
        // Only an int is taken as a distance here: 480.0 is encoded as a float and yields the
        // default 1920, while the int 480 in the row above is used.
        row("playheadback float", "/kivo/playheadback 480.0", {"PlayheadBack|||1920"});
        // Unlike fadeto, volume converts the dB unrounded: 10^(-6.9/20) is about 0.45186, where a
        // truncated -6 would give 0.50119.
        row("volume keeps the fraction of the dB", "/kivo/volume -6.9", {"SetVolume|0.45186"});
        row("volume carries no show", "/kivo/show/x/song/2/volume -6", {"SetVolume|0.50119"});
        row("volume default", "/kivo/volume", {"SetVolume|1"});
        row("volume string", "/kivo/volume \"-6\"", {"SetVolume|1"});
        row("volumeup default", "/kivo/volumeup", {"StepVolume|||1"});
        row("volumeup by 3", "/kivo/volumeup 3", {"StepVolume|||3"});
        row("volumeup two arguments", "/kivo/volumeup 3 4", {"StepVolume|||1"});
        row("volumedown by 2", "/kivo/volumedown 2", {"StepVolume|||-2"});
        row("volumedown default", "/kivo/volumedown", {"StepVolume|||-1"});
        row("event go ignores arguments", "/kivo/event/E1/go 1 \"a\"", {"AdvanceEvent|||E1"});
        row("event advance", "/kivo/show/s/song/2/event/E5/advance", {"AdvanceEvent|s|2|E5"});
        // An event with a missing or unknown action calls Error, whereas an unknown sound-effect
        // action further down is ignored silently.
        row("event without action", "/kivo/event/E1", {Failure("Unknown command for OSC event command.")});
        row("event unknown action", "/kivo/event/E1/play", {Failure("Unknown command for OSC event command.")});
        row("sfx play", "/kivo/show/s/sfx/7/play", {"PlaySfx|s|7"});
        row("sfx play with an argument", "/kivo/sfx/7/play 1", {});
        row("sfx stop", "/kivo/sfx/7/stop", {"StopSfx||7"});
        row("sfx stop all", "/kivo/show/s/sfx/*/stop", {"StopAllSfx|s"});
        row("sfx fadeto", "/kivo/sfx/7/fadeto -12 2", {"FadeSfxTo||7|0.25119|2000"});
        // -12.7 is cut to -12, giving 10^(-12/20), about 0.25119, and the time 2 is recorded as
        // 2000. The extra 9 is ignored, whereas a third argument makes the plain fadeto use its
        // defaults.
        row("sfx fadeto truncates the dB", "/kivo/sfx/7/fadeto -12.7 2 9", {"FadeSfxTo||7|0.25119|2000"});
        row("sfx fadeto without a time", "/kivo/sfx/7/fadeto -12",
            {Failure("OSC sound-effect fadeto needs a level and a time.")});
        // No arguments at all means no call and no error; a level without a time, as in the row
        // above, is an error.
        row("sfx fadeto without arguments", "/kivo/sfx/7/fadeto", {});
        row("sfx unknown action", "/kivo/sfx/7/bogus", {});
        // With both flags set the address is treated as a sound effect, for which "go" is no
        // action, so nothing is called. Handled as an event it would have recorded AdvanceEvent.
        row("sfx before event", "/kivo/event/E1/sfx/7/go", {});
        row("empty part", "/kivo//play", {Failure("Unknown OSC command part: ")});
        row("unknown part", "/kivo/bogus/play", {Failure("Unknown OSC command part: bogus")});
        row("prefix in capitals", "/KIVO/play", {Failure("OSC commands to KIVO software must start with /kivo/")});
        row("too short", "/kivo", {Failure("OSC command is too short for processing.")});

        // Numbers that would reach the player as NaN or infinity, or that
        // no int holds, are refused before any conversion.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        const QString notFinite = Failure("OSC argument is not a finite number.");
        const QString dbRange = Failure("OSC dB value is out of range.");
        const QString levelRange = Failure("OSC level is out of range.");
        QTest::newRow("volume NaN") << WithFloat("/kivo/volume", nan) << QStringList{notFinite};
        QTest::newRow("volume infinite") << WithFloat("/kivo/volume", inf) << QStringList{notFinite};
        // The dB value itself is finite, but 10^(1000/20) is 10^50, above the largest float of
        // about 3.4e38, so the check on the converted level refuses it.
        QTest::newRow("volume beyond float") << WithFloat("/kivo/volume", 1000.0f) << QStringList{levelRange};
        QTest::newRow("fadeout NaN") << WithFloat("/kivo/fadeout", nan) << QStringList{notFinite};
        QTest::newRow("volumeup infinite") << WithFloat("/kivo/volumeup", -inf) << QStringList{notFinite};
        QTest::newRow("volumedown NaN") << WithFloat("/kivo/volumedown", nan) << QStringList{notFinite};
        QTest::newRow("fadeto NaN dB") << WithTwoFloats("/kivo/fadeto", nan, 1.0f) << QStringList{notFinite};
        QTest::newRow("fadeto NaN time") << WithTwoFloats("/kivo/fadeto", -6.0f, nan) << QStringList{notFinite};
        // 3e9 is above 2147483647, the largest 32-bit int, so truncating it to an int would be
        // undefined behaviour; the range check has to come first.
        QTest::newRow("fadeto dB beyond int") << WithTwoFloats("/kivo/fadeto", 3e9f, 1.0f) << QStringList{dbRange};
        QTest::newRow("fadeto dB below int") << WithTwoFloats("/kivo/fadeto", -3e9f, 1.0f) << QStringList{dbRange};
        // 2000 fits an int and passes the dB check, but the level 10^100 does not fit a float.
        // This row therefore reaches the later of the two range checks.
        QTest::newRow("fadeto level beyond float") << WithTwoFloats("/kivo/fadeto", 2000.0f, 1.0f)
                                                   << QStringList{levelRange};
        QTest::newRow("sfx fadeto dB beyond int") << WithTwoFloats("/kivo/sfx/1/fadeto", 2.2e9f, 1.0f)
                                                  << QStringList{dbRange};
        QTest::newRow("sfx fadeto infinite time") << WithTwoFloats("/kivo/sfx/1/fadeto", -6.0f, inf)
                                                  << QStringList{notFinite};
        // Floats of this size are 128 apart, so this is the neighbour of -2147483648 on the side
        // of zero. It must be accepted; its level underflows to 0 and the time 1 becomes 1000.
        QTest::newRow("largest dB an int holds") << WithTwoFloats("/kivo/sfx/1/fadeto", -2147483520.0f, 1.0f)
                                                 << QStringList{"FadeSfxTo||1|0|1000"};
    }

    void dispatch()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QStringList, calls);
        std::ostringstream log;
        const QStringList got = Handle(datagram, log);
        // Guards the first() below, which must not be called on an empty list; QVERIFY leaves the
        // slot when it fails.
        QVERIFY(!got.isEmpty());
        QVERIFY2(got.first().startsWith(QStringLiteral("MessageReceived|/")), qPrintable(got.first()));
        QCOMPARE(got.mid(1), calls);
        // Refused commands are reported through Error alone, so the log has to stay empty for the
        // failing rows too.
        QCOMPARE(QString::fromStdString(log.str()), QString());
    }

    // Makes Play throw after it has been recorded. The handler must catch the exception and pass
    // its text to Error, so the three records show both the attempt and the report.
    void failing_operation_goes_to_error()
    {
        std::ostringstream log;
        const QStringList got = Handle(EncodeOscMessage(QStringLiteral("/kivo/play")), log, true);
        QCOMPARE(got, (QStringList{"MessageReceived|/kivo/play", "Play||", Failure("the player failed")}));
    }

    void unreadable_datagram_only_writes_its_failure()
    {
        std::ostringstream log;
        // The size is given explicitly because the literal contains zero bytes; measured as a C
        // string it would end after "#bundle".
        const QByteArray bundle("#bundle\0\0\0\0\0\0\0\0\x01", 16);
        QCOMPARE(Handle(bundle, log), QStringList());
        QCOMPARE(QString::fromStdString(log.str()),
                 QStringLiteral("OSC Bundle detected. OSC Bundles unsupported at this time.\n"));
        // with no command interface the datagram is read and nothing called
        HandleOscDatagram(bundle.constData(), 16, nullptr, log);
        const QByteArray play = EncodeOscMessage(QStringLiteral("/kivo/play"));
        HandleOscDatagram(play.constData(), static_cast<std::size_t>(play.size()), nullptr, log);
    }

    void default_error_writes_to_standard_error()
    {
        std::ostringstream captured;
        std::streambuf* const original = std::cerr.rdbuf(captured.rdbuf());
        OscProcInterface procs;
        procs.Error("Song 14 does not exist.", "OSC was unable to load and play the specified song number");
        procs.Play("s", "1"); // the defaults do nothing
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave std::cerr writing into a destroyed buffer.
        std::cerr.rdbuf(original);
        QCOMPARE(QString::fromStdString(captured.str()),
                 QStringLiteral("OSC was unable to load and play the specified song number: Song 14 does not exist.\n\n"));
    }

    // Capitals become lower case and each replaced byte yields one underscore, so the length in
    // bytes is kept: " #2 [" turns into "__2__". The columns are byte arrays because the accented
    // letter counts as two bytes in UTF-8 and gives two underscores.
    void safe_name_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("safe");
        QTest::newRow("reserved and capitals") << QByteArray("My Show #2 [Tour]") << QByteArray("my_show__2__tour_");
        QTest::newRow("every reserved character") << QByteArray(" #*,/?[]{}") << QByteArray("__________");
        QTest::newRow("one per byte of an accented letter") << QByteArray("Caf\xc3\xa9") << QByteArray("caf__");
        QTest::newRow("others unchanged") << QByteArray("a-b_c.9~!") << QByteArray("a-b_c.9~!");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void safe_name()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, safe);
        QCOMPARE(QByteArray::fromStdString(MakeOscSafeName(name.toStdString())), safe);
    }

    // The conversion is 10^(dB/20), so -20 gives 0.1. The last two expected values are rounded to
    // six decimals, hence the tolerance of 1e-6 instead of QCOMPARE.
    void db_to_linear()
    {
        QCOMPARE(DbToLinear(0), 1.0);
        QCOMPARE(DbToLinear(-20), 0.1);
        QVERIFY(std::abs(DbToLinear(-6) - 0.501187) < 1e-6);
        QVERIFY(std::abs(DbToLinear(6) - 1.995262) < 1e-6);
    }
};

// Runs under a QCoreApplication, so no display is needed. The include after it brings in the moc
// code, required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestOscCommands)
#include "tst_osc_commands.moc"
