/*
 * Checks the OSC reader and writer against exact bytes, in both directions. The parse table feeds
 * datagrams through Parse, which turns an exception into its text, so that one column covers both
 * success and failure; Describe then flattens the arguments for comparison. The encode table does
 * the reverse, from a typed command line to bytes, and the last test joins the two. The
 * conversions of single parameters and the tag helpers are tested apart from any message.
 */
#include "osc_float32.h"
#include "osc_int32.h"
#include "osc_message_reader.h"
#include "osc_message_writer.h"
#include "osc_string.h"

#include <QTest>

#include <stdexcept>
#include <vector>

using namespace kivo::osc;

namespace {

QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// The arguments as "tag:text" words, so one column compares them all.
QString Describe(const OscMessage& message)
{
    QStringList words;
    // The tag letter in front keeps values of different types apart: the string 7 gives "s:7" and
    // the integer 7 gives "i:7".
    for (const auto& param : message.params)
        words << QStringLiteral("%1:%2").arg(QChar(OscTagOf(param->type)), QString::fromStdString(param->ToString()));
    return words.join(u' ');
}

// Parses a copy in a buffer of exactly the datagram's size, so a read past
// its end is caught by the address sanitizer (a QByteArray has a zero there).
QString Parse(const QByteArray& datagram, OscMessage& message, std::size_t& consumed)
{
    // The vector of an empty datagram may hand over a null pointer, together with a size of 0.
    const std::vector<char> exact(datagram.begin(), datagram.end());
    try {
        // When the call throws, the assignment does not happen and the caller's message stays as
        // it was.
        message = ParseOscMessage(exact.data(), exact.size(), consumed);
    } catch (const std::runtime_error& e) {
        return QString::fromUtf8(e.what());
    }
    // An empty result means success, so the failure column is left empty for datagrams that parse.
    return {};
}

// Returns the text of a std::runtime_error, or an empty string when the call returns normally.
// Exceptions of other types are not caught here, so they fail the test instead of passing for an
// expected failure.
template<typename Call>
QString FailureOf(Call call)
{
    try {
        call();
    } catch (const std::runtime_error& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

const QString kNoTerminator = QStringLiteral("OSC string is larger than buffer during read of null terminator.");
const QString kUnsupported = QStringLiteral("Unsupported or unknown OSC Type.");

} // namespace

class TestOscMessage : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QString>("params");
        QTest::addColumn<int>("consumed");

        // 12 bytes of address and 4 zeros, the tags ",if" with one zero, then fffffffa for -6 and
        // 40200000 for 2.5: 16 + 4 + 4 + 4 = 28 bytes.
        const QByteArray fadeto = Hex("2f6b69766f2f66616465746f000000002c696600fffffffa40200000");
        // The terminator is compulsory, so an address that already fills 4 bytes takes 4 zeros and
        // ends at 8. The ninth byte is left unconsumed.
        QTest::newRow("address of 4 bytes, four zeros") << Hex("2f6162630000000000") << QString() << QByteArray("/abc")
                                                        << QString() << 8;
        QTest::newRow("address of 3 bytes, one zero") << QByteArray("/ab\0", 4) << QString() << QByteArray("/ab")
                                                      << QString() << 4;
        // A datagram without any type tag string is accepted as a message without arguments.
        QTest::newRow("ends after the padded address")
            << QByteArray("/kivo/play\0\0", 12) << QString() << QByteArray("/kivo/play") << QString() << 12;
        // What follows the address is read as tags only if it starts with a comma; otherwise
        // parsing ends there without failure and consumed stays at 12.
        QTest::newRow("byte after the address is no comma")
            << QByteArray("/kivo/play\0\0xyz\0", 16) << QString() << QByteArray("/kivo/play") << QString() << 12;
        QTest::newRow("int and float") << fadeto << QString() << QByteArray("/kivo/fadeto")
                                       << QStringLiteral("i:-6 f:2.500000") << 28;
        // 31 bytes arrive and 28 are consumed; the surplus is not an error.
        QTest::newRow("extra bytes after the arguments")
            << fadeto + Hex("010203") << QString() << QByteArray("/kivo/fadeto") << QStringLiteral("i:-6 f:2.500000")
            << 28;
        QTest::newRow("a comma alone") << QByteArray("/a\0\0,\0\0\0", 8) << QString() << QByteArray("/a") << QString()
                                       << 8;
        QTest::newRow("string argument") << QByteArray("/a\0\0,s\0\0hi\0\0", 12) << QString() << QByteArray("/a")
                                         << QStringLiteral("s:hi") << 12;
        // 4 bytes of address, 4 of tags, then 4 letters with 4 zeros: 16.
        QTest::newRow("string of 4 bytes takes four zeros")
            << QByteArray("/a\0\0,s\0\0abcd\0\0\0\0", 16) << QString() << QByteArray("/a") << QStringLiteral("s:abcd")
            << 16;
        QTest::newRow("empty address") << QByteArray("\0\0\0\0", 4) << QString() << QByteArray() << QString() << 4;
        // The bundle marker is compared as a whole string and not as a prefix, so this counts as
        // an ordinary address.
        QTest::newRow("longer than #bundle") << QByteArray("#bundles\0\0\0\0", 12) << QString()
                                             << QByteArray("#bundles") << QString() << 12;

        QTest::newRow("bundle") << QByteArray("#bundle\0\0\0\0\0\0\0\0\x01", 16)
                                << QStringLiteral("OSC Bundle detected. OSC Bundles unsupported at this time.")
                                << QByteArray() << QString() << 0;
        QTest::newRow("empty datagram") << QByteArray() << kNoTerminator << QByteArray() << QString() << 0;
        QTest::newRow("address without zero") << QByteArray("/kivo") << kNoTerminator << QByteArray() << QString()
                                              << 0;
        // 8 letters and their zero make 9 bytes, but the padded string would need 12. This has its
        // own message, distinct from a missing terminator.
        QTest::newRow("padding cut off") << QByteArray("/kivo/pl\0", 9)
                                         << QStringLiteral("The OSC string /kivo/pl is larger than buffer while zero padding.")
                                         << QByteArray() << QString() << 0;
        // The second byte after the terminator is not zero; padding is checked rather than
        // skipped.
        QTest::newRow("padding not zero")
            << QByteArray("/kivo/pl\0\0x\0", 12)
            << QStringLiteral("The OSC string /kivo/pl does not contain proper pad to extend the string to a multiple of 4.")
            << QByteArray() << QString() << 0;
        // The tag string goes through the same padding check as the address, and the message
        // quotes it with its comma.
        QTest::newRow("tag string padding not zero")
            << QByteArray("/a\0\0,i\0x\0\0\0\x01", 12)
            << QStringLiteral("The OSC string ,i does not contain proper pad to extend the string to a multiple of 4.")
            << QByteArray() << QString() << 0;
        // The integer before the blob is complete, yet the whole message is refused.
        // OscTypesFromTags does know the tag b as Blob, but the reader has no way to take its
        // value.
        QTest::newRow("int then blob") << QByteArray("/a\0\0,ib\0\0\0\0\x01\0\0\0\x04" "abcd", 20) << kUnsupported
                                       << QByteArray() << QString() << 0;
        QTest::newRow("tag not in the table") << QByteArray("/a\0\0,x\0\0\0\0\0\x01", 12) << kUnsupported
                                              << QByteArray() << QString() << 0;
        QTest::newRow("tags are case-sensitive") << QByteArray("/a\0\0,I\0\0\0\0\0\x01", 12) << kUnsupported
                                                 << QByteArray() << QString() << 0;
        // 8 bytes of address and tags leave 2 of the 10 for a value that needs 4.
        QTest::newRow("int in two bytes") << QByteArray("/a\0\0,i\0\0\0\x01", 10)
                                          << QStringLiteral("Cannot read OSC Param of type int32 in less than four bytes.")
                                          << QByteArray() << QString() << 0;
        QTest::newRow("float in three bytes")
            << QByteArray("/a\0\0,f\0\0\0\x01\x02", 11)
            << QStringLiteral("Cannot read OSC Param of type float32 in less than four bytes.") << QByteArray()
            << QString() << 0;
        // The four letters run up to the end of the datagram, so no zero is found inside it.
        QTest::newRow("string argument without zero") << QByteArray("/a\0\0,s\0\0abcd", 12) << kNoTerminator
                                                      << QByteArray() << QString() << 0;
    }

    void parse()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, failure);
        QFETCH(QByteArray, address);
        QFETCH(QString, params);
        QFETCH(int, consumed);

        OscMessage message;
        std::size_t used = 0;
        QCOMPARE(Parse(datagram, message, used), failure);
        // After a failure there is no parsed message to compare; the remaining columns of those
        // rows are mere fillers.
        if (!failure.isEmpty())
            return;
        QCOMPARE(QByteArray::fromStdString(message.address), address);
        QCOMPARE(Describe(message), params);
        QCOMPARE(int(used), consumed);
    }

    void encode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");

        // Empty text gives no bytes at all, while a text that starts with a space gives a message
        // with an empty address, as the last row shows.
        QTest::newRow("empty text") << QString() << QByteArray();
        // A message without arguments still carries its ",": strict
        // receivers drop one without a type tag string.
        QTest::newRow("no arguments") << QStringLiteral("/kivo/play") << Hex("2f6b69766f2f706c617900002c000000");
        QTest::newRow("trailing space") << QStringLiteral("/kivo/play ") << Hex("2f6b69766f2f706c617900002c000000");
        QTest::newRow("int and float") << QStringLiteral("/kivo/fadeto -6 2.5")
                                       << Hex("2f6b69766f2f66616465746f000000002c696600fffffffa40200000");
        // The tags ",ssif" take 5 bytes and so 8 with padding. "word" takes 8, "two words" takes
        // 12, and 120 is 00000078.
        QTest::newRow("word, quoted words, int, decimal")
            << QStringLiteral("/a word \"two words\" 120 2.5")
            << Hex("2f6100002c73736966000000776f72640000000074776f20776f7264730000000000007840200000");
        // Quotes force the string type, so this is the text 7 and not an integer.
        QTest::newRow("quoted digits are a string") << QStringLiteral("/a \"7\"") << Hex("2f6100002c73000037000000");
        // Empty quotes still make an argument: the tag s and a string of four zeros.
        QTest::newRow("empty quotes") << QStringLiteral("/a \"\"") << Hex("2f6100002c73000000000000");
        // Without a closing quote the string runs to the end of the text, and no error is raised.
        QTest::newRow("unclosed quote") << QStringLiteral("/a \"abc") << Hex("2f6100002c73000061626300");
        // Several spaces in a row separate just once; they make no empty arguments between 1 and
        // 2.
        QTest::newRow("runs of spaces") << QStringLiteral("/a 1    2  ") << Hex("2f6100002c6969000000000100000002");
        QTest::newRow("exponent is a float") << QStringLiteral("/a 1e3") << Hex("2f6100002c660000447a0000");
        // The largest int32 is 2147483647, so 3000000000 does not fit and goes out as a float,
        // here without loss.
        QTest::newRow("beyond int32 is a float") << QStringLiteral("/a 3000000000") << Hex("2f6100002c6600004f32d05e");
        QTest::newRow("hex is a string") << QStringLiteral("/a 0x10") << Hex("2f6100002c7300003078313000000000");
        QTest::newRow("negative int") << QStringLiteral("/a -7") << Hex("2f6100002c690000fffffff9");
        // The quote marks are dropped but still protect the space, so the one argument is "abcd
        // ef", 7 bytes and a zero.
        QTest::newRow("quote inside a word keeps the start")
            << QStringLiteral("/a ab\"cd ef\"") << Hex("2f6100002c7300006162636420656600");
        QTest::newRow("address not validated") << QStringLiteral("noslash 5") << Hex("6e6f736c617368002c69000000000005");
        // The letter takes two bytes in UTF-8, c3 a9, so length and padding are counted in bytes
        // and not in characters.
        QTest::newRow("UTF-8 string") << QStringLiteral("/a \u00e9") << Hex("2f6100002c730000c3a90000");
        QTest::newRow("empty address") << QStringLiteral(" 5") << Hex("000000002c69000000000005");
    }

    void encode()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        // Compared as spaced hex so that a failure prints readable bytes.
        QCOMPARE(EncodeOscMessage(text).toHex(' '), bytes.toHex(' '));
    }

    void conversions_data()
    {
        // A shared pointer to the base can be copied into the table and still calls the
        // conversions of the derived type.
        QTest::addColumn<QSharedPointer<OscParam>>("param");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("asInt");
        QTest::addColumn<QString>("asFloat");

        const QString noString = QStringLiteral("Parameter does not convert to string.");
        const QString noInt = QStringLiteral("Parameter does not convert to int32.");
        const QString noFloat = QStringLiteral("Parameter does not convert to float32.");
        QTest::newRow("int") << QSharedPointer<OscParam>(new OscInt32(-7)) << QStringLiteral("-7")
                             << QStringLiteral("-7") << QStringLiteral("-7");
        // ToString gives six decimals. A float is not narrowed to an integer, whereas the integer
        // in the row above does widen to a float.
        QTest::newRow("float") << QSharedPointer<OscParam>(new OscFloat32(0.25f)) << QStringLiteral("0.250000")
                               << noInt << QStringLiteral("0.25");
        // A string of digits is not parsed as a number; both numeric conversions throw.
        QTest::newRow("string") << QSharedPointer<OscParam>(new OscString("12")) << QStringLiteral("12") << noInt
                                << noFloat;
        QTest::newRow("base") << QSharedPointer<OscParam>(new OscParam(OscParamType::Unknown)) << noString << noInt
                              << noFloat;
    }

    void conversions()
    {
        QFETCH(QSharedPointer<OscParam>, param);
        QFETCH(QString, text);
        QFETCH(QString, asInt);
        QFETCH(QString, asFloat);
        QString got;
        const QString stringFailure = FailureOf([&] { got = QString::fromStdString(param->ToString()); });
        // The variable got is shared by the three calls and holds a stale value after a throw, so
        // it counts only when no failure text came back.
        QCOMPARE(stringFailure.isEmpty() ? got : stringFailure, text);
        const QString intFailure = FailureOf([&] { got = QString::number(param->ToInt32()); });
        QCOMPARE(intFailure.isEmpty() ? got : intFailure, asInt);
        const QString floatFailure = FailureOf([&] { got = QString::number(param->ToFloat32()); });
        QCOMPARE(floatFailure.isEmpty() ? got : floatFailure, asFloat);
    }

    void tag_helpers()
    {
        const std::vector<OscParamType> types = OscTypesFromTags(",ifsbxI");
        const std::vector<OscParamType> expected = {OscParamType::Int32, OscParamType::Float32, OscParamType::String,
                                                    OscParamType::Blob,  OscParamType::Unknown, OscParamType::Unknown};
        QVERIFY(types == expected);
        QVERIFY(OscTypesFromTags(",").empty());
        QCOMPARE(FailureOf([] { OscTypesFromTags("if"); }),
                 QStringLiteral("OSC Parameter lists always start with a comma. This one did not."));
        // An empty tag string lacks the comma as well, so it throws, while a comma alone gives an
        // empty list.
        QCOMPARE(FailureOf([] { OscTypesFromTags(""); }),
                 QStringLiteral("OSC Parameter lists always start with a comma. This one did not."));
        QCOMPARE(QString(QChar(OscTagOf(OscParamType::Int32))) + OscTagOf(OscParamType::Float32)
                     + OscTagOf(OscParamType::String) + OscTagOf(OscParamType::Blob),
                 QStringLiteral("ifsb"));
        // Unknown has no letter to map back to, so the way from type to tag throws where the way
        // from tag to type does not.
        QCOMPARE(FailureOf([] { OscTagOf(OscParamType::Unknown); }),
                 QStringLiteral("Unknown OSC Param Type has no character representation."));
    }

    // What the writer makes, the reader reads back whole.
    void encoded_text_parses_whole()
    {
        const QByteArray bytes = EncodeOscMessage(QStringLiteral("/kivo/show/x \"a b\" 1 -2.5 \u00e9 \"\""));
        OscMessage message;
        std::size_t used = 0;
        QCOMPARE(Parse(bytes, message, used), QString());
        // Consumed must equal the whole size, here 16 + 8 + 5 * 4 = 44 bytes, so no padding is
        // left over or missing.
        QCOMPARE(int(used), int(bytes.size()));
        QCOMPARE(Describe(message), QStringLiteral("s:a b i:1 f:-2.500000 s:\u00e9 s:"));
    }
};

QTEST_GUILESS_MAIN(TestOscMessage)
#include "tst_osc_message.moc"
