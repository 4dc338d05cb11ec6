/*
 * Checks the value types the editor is built on: event kinds, tick records, the sequences that
 * hold them, and small converters for key names and hex text. Several tests copy a record into a
 * byte buffer and read fields at fixed offsets, so reordering or widening a field makes them fail.
 * Events are mostly handled through their common base type, which has to keep every field on its
 * own. The tests share no state.
 */
#include "kivo_core/bars_beats.h"
#include "kivo_core/event_kinds.h"
#include "kivo_core/hex.h"
#include "kivo_core/key_names.h"
#include "kivo_core/meta_types.h"
#include "kivo_core/timeline.h"

#include <QtTest>

#include <cstring>
#include <sstream>

class TestEvents : public QObject {
    Q_OBJECT

private slots:
    void kindsCarryTheirCodes_data();
    void kindsCarryTheirCodes();
    void copiesKeepEveryField();
    void codeMapLookupsNeverInsert();
    void barsBeatsLayout();
    void sequencePrintAndBinary();
    void timelineRecords();
    void keyNames_data();
    void keyNames();
    void hexToBytes();
};

void TestEvents::kindsCarryTheirCodes_data()
{
    QTest::addColumn<QVariant>("event");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("paired");
    QTest::addColumn<uint>("length");

    // The event is taken as the base type and stored by value, so whatever a kind adds by its own
    // class is cut off. The test therefore shows that code, length and end still work on the base
    // alone. Regions run from 100 to 600 and give 500; point events give 0.
    auto row = [](const char* name, const cmn::KivoEvent& event, int code, bool paired, uint length) {
        QTest::newRow(name) << QVariant::fromValue(event) << code << paired << length;
    };
    row("vamp", CL::Vamp(100, 600, 1, 0), '@', true, 500);
    row("repeat", CL::Repeat(100, 600, 1, 2), 'A', true, 500);
    row("cut", CL::Cut(100, 600, 1, 0), 'B', true, 500);
    row("transpose", CL::Transpose(100, 600, 1, -2), 'C', true, 500);
    row("tempo scale", CL::TempoScale(100, 600, 1, 0.95), 'D', true, 500);
    row("marker", CL::Marker(100, "A", 1), 'E', false, 0);
    row("click", CL::Click(100, 600, 1, 2), 'L', true, 500);
    row("skip", CL::Fermata(100, 600, 1, 0), 'M', true, 500);
    row("caesura", CL::Caesura(100, 1, 0), 'N', false, 0);
    row("osc", CL::Osc(100, 1, CL::OscProperties("/go", "n")), 'S', false, 0);
    row("sfx", CL::Sfx(100, 1, CL::SfxProperties("Door")), 'Q', false, 0);
    row("ambient sfx", CL::AmbientSfx(100, 600, 1, CL::SfxProperties("Rain")), 'R', true, 500);
}

void TestEvents::kindsCarryTheirCodes()
{
    QFETCH(QVariant, event);
    QFETCH(int, code);
    QFETCH(bool, paired);
    QFETCH(uint, length);
    const auto value = event.value<cmn::KivoEvent>();
    QCOMPARE(int(value.code()), code);
    QCOMPARE(value.IsPairedEvent(), paired);
    QCOMPARE(value.GetLengthTicks(), length);
    QCOMPARE(value.abs_time(), 100u);
    // A point event reports its start as its end, which makes the length 100 - 100 = 0.
    QCOMPARE(value.end(), paired ? 600u : 100u);
    QVERIFY(!codes::EditName(code).empty());
}

void TestEvents::copiesKeepEveryField()
{
    // The variable has the base type, so only the code still tells that this is a tempo scale.
    // Each field set below gets a value unlike its default, so that one lost in copying shows up.
    cmn::KivoEvent event = CL::TempoScale(10, 20, 7, 1.25);
    event.SetValue("text");
    event.SetIntValue(-4);
    event.SetVersionTarget(2);
    event.SetOscProperties(CL::OscProperties("/a", "b"));
    event.SetSfxProperties(CL::SfxProperties("c"));

    const auto copy = CL::CopyKivoEvent(event);
    QVERIFY(*copy == event);
    // The copy has to be a real TempoScale again although the source is a plain base object; the
    // class can only be chosen by the event's code.
    QVERIFY(dynamic_cast<CL::TempoScale*>(copy.get()) != nullptr);

    const CL::Osc osc(5, 3, CL::OscProperties("/go", "n1"));
    const cmn::KivoEvent sliced = osc;  // by value as the base
    QVERIFY(sliced == osc);
    QCOMPARE(sliced.osc_properties().Message(), std::string("/go"));

    // A click keeps its count as text in the value. The next line shows that the id is part of
    // equality: those two vamps differ in nothing else.
    QVERIFY(CL::Click(0, 10, 1, 3).value() == "3");
    QVERIFY(CL::Vamp(0, 10, 1, 2) != CL::Vamp(0, 10, 2, 2));
    QVERIFY(CL::Marker(0, "a", 1) != CL::Marker(0, "b", 1));
}

// Looking up a missing key with operator[] on a standard map would add an empty entry. The size is
// compared before and after lookups of unknown codes to show that they return an empty string and
// leave the shared map alone.
void TestEvents::codeMapLookupsNeverInsert()
{
    const size_t before = codes::editNameByKivoEventCode.size();
    QCOMPARE(before, size_t(12));
    QCOMPARE(codes::EditName('M'), std::string("Fermata"));
    QCOMPARE(codes::EditName(TL::BarsBeats::evt_code), std::string());
    QCOMPARE(codes::EditName(-1), std::string());
    QCOMPARE(codes::editNameByKivoEventCode.size(), before);
    QCOMPARE(int(codes::editNameByKivoEventCode.begin()->first), int('@'));
}

void TestEvents::barsBeatsLayout()
{
    const TL::BarsBeats record(0x01020304u, "12A", 3);
    // The tick is read at offset 0 and the beat at 12. The eight bytes between them belong to the
    // bar number, which is why nine characters are cut to eight in the last check.
    unsigned char bytes[16];
    std::memcpy(bytes, &record, sizeof bytes);
    std::uint32_t tick = 0;
    std::uint32_t beat = 0;
    std::memcpy(&tick, bytes, 4);
    std::memcpy(&beat, bytes + 12, 4);
    QCOMPARE(tick, 0x01020304u);
    QCOMPARE(beat, 3u);
    QCOMPARE(record.bar_number(), std::string("12A"));
    QCOMPARE(TL::BarsBeats(0, "123456789", 1).bar_number(), std::string("12345678"));
}

void TestEvents::sequencePrintAndBinary()
{
    TL::TimelineSequence<TL::BarsBeats> sequence;
    for (std::uint32_t i = 0; i < 12; ++i)
        sequence.Add(TL::BarsBeats(i * 480, std::to_string(i / 4 + 1), i % 4 + 1));

    std::ostringstream printed;
    sequence.Print(printed);
    QCOMPARE(QString::fromStdString(printed.str()), QStringLiteral("Sequence(code=0x10, event count = 12)"));
    // Printing the code as 0x10 needs the stream in hex. If it were not set back to decimal
    // afterwards, 31 would come out as 1f.
    printed << 31;
    QVERIFY(printed.str().size() > 2 && printed.str().substr(printed.str().size() - 2) == "31");

    std::ostringstream binary;
    TL::TimelineSequence<TL::BarsBeats>(std::vector<TL::BarsBeats>(sequence.begin(), sequence.begin() + 3))
        .WriteBinary(binary);
    const std::string bytes = binary.str();
    // One byte for the code, four for the count and three records of 16 bytes each: 1 + 4 + 48 =
    // 53.
    QCOMPARE(bytes.size(), size_t(1 + 4 + 48));
    QCOMPARE(int(static_cast<unsigned char>(bytes[0])), 0x10);
    QCOMPARE(int(bytes[1]), 3);
    // The second record starts at 5 + 16 = 21 with its tick, 480 or 0x1E0. The low byte, 0xE0,
    // comes first, as the count of 3 does in its first byte above.
    QCOMPARE(int(static_cast<unsigned char>(bytes[5 + 16])), 480 & 0xff);

    std::ostringstream dumped;
    // The 1 is the depth of indentation: one tab for the sequence line and one more for its
    // records.
    TL::TimelineSequence<TL::BarsBeats>(std::vector<TL::BarsBeats>{TL::BarsBeats(0, "1", 1)}).Dump(dumped, 1);
    QCOMPARE(QString::fromStdString(dumped.str()),
             QStringLiteral("\tSequence(code=0x10, event count = 1)\n\t\tBarsBeats(tick=0, bar=1, beat=1)\n"));

    const cmn::KIVOSequence& base = sequence;
    QCOMPARE(base.Size(), size_t(12));
    QCOMPARE(int(base.EventCode()), 0x10);
}

void TestEvents::timelineRecords()
{
    const TL::Tempo tempo = TL::Tempo::FromBpm(0, 120.0);
    // A minute has 60,000,000 microseconds, so 120 quarters a minute take 500,000 each. Passing 12
    // where 24 gives the plain rate halves the beat and doubles the result to 240.
    QCOMPARE(tempo.microsecondsPerQuarter, 500000u);
    QCOMPARE(tempo.bpm(24), 120.0);
    QCOMPARE(tempo.bpm(12), 240.0);
    const TL::Meter meter(1920, 6, 8);
    // Six eighths at 480 ticks to the quarter are 6 * 240 = 1440 ticks.
    QCOMPARE(meter.TicksPerBar(), 1440u);
    unsigned char bytes[8];
    std::memcpy(bytes, &meter, sizeof bytes);
    // The lower number of the meter is stored as 8 itself, not as the power of two that MIDI files
    // use.
    QCOMPARE(int(bytes[4]), 6);
    QCOMPARE(int(bytes[5]), 8);
    const TL::KeySignature key(960, -3, 1);
    std::memcpy(bytes, &key, sizeof bytes);
    // In memory the mode comes before the sharps and flats, the reverse of the constructor's
    // order. Three flats in minor give Cm; reading the two swapped would give another key or none.
    std::int16_t mode = 0;
    std::int16_t sharpsFlats = 0;
    std::memcpy(&mode, bytes + 4, 2);
    std::memcpy(&sharpsFlats, bytes + 6, 2);
    QCOMPARE(Keys::keyNameFromSig(sharpsFlats, mode), std::string("Cm"));

    TL::Timeline timeline;
    timeline.TemposRef().Add(tempo);
    timeline.MetersRef().Add(meter);
    QCOMPARE(timeline.GetTempos().size(), size_t(1));
    QCOMPARE(int(timeline.GetMeters().EventCode()), int(TL::Meter::evt_code));
}

// Negative numbers count flats and positive ones sharps, from -7 to 7; mode 0 is major and 1 is
// minor. Beyond that range the name is empty and nothing is thrown.
void TestEvents::keyNames_data()
{
    QTest::addColumn<int>("sharpsFlats");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::newRow("C") << 0 << 0 << "C";
    QTest::newRow("Eb") << -3 << 0 << "Eb";
    QTest::newRow("F#m") << 3 << 1 << "F#m";
    QTest::newRow("Cb") << -7 << 0 << "Cb";
    QTest::newRow("A#m") << 7 << 1 << "A#m";
    QTest::newRow("out of range") << 8 << 0 << "";
}

void TestEvents::keyNames()
{
    QFETCH(int, sharpsFlats);
    QFETCH(int, mode);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(Keys::keyNameFromSig(sharpsFlats, mode)), name);
}

void TestEvents::hexToBytes()
{
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // the macro's arguments.
    QCOMPARE(convertHexToVec("0aFF10"), (std::vector<std::uint8_t>{0x0a, 0xff, 0x10}));
    QCOMPARE(convertHexToVec(" 00 "), std::vector<std::uint8_t>{0x00});
    QVERIFY(convertHexToVec("").empty());
    // Bytes need two digits each, so three digits are refused, just as letters outside the hex
    // range are. Blanks around the digits are accepted.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, convertHexToVec("abc"));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, convertHexToVec("zz"));
}

QTEST_APPLESS_MAIN(TestEvents)
#include "tst_events.moc"
