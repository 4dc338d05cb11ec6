/*
 * Checks how events turn into the small value items that a list shows, and that those items
 * survive comparison and queued delivery. Event rows go through both EventValueText and
 * MakeEventInfoItem, which must agree on the text. OSC messages are also given straight to
 * PrettifyOscMessage while standard error is captured, because a malformed message shows itself
 * there as well as in the returned text. Relay exists to send items through the event loop, which
 * needs their types known to Qt's meta-type system.
 */
#include "event_info_item.h"
#include "marker_info_item.h"
#include "prettify_osc_message.h"

#include "kivo_core/event_kinds.h"

#include <QTest>

#include <iostream>
#include <memory>
#include <sstream>

// Lets the pointer be a test data column. The macro has to stand outside any namespace and ahead
// of the first use of the type there.
Q_DECLARE_METATYPE(std::shared_ptr<cmn::KivoEvent>)

namespace {

// Collects what is written to standard error while it lives.
class CerrCapture
{
public:
    // rdbuf() installs the new buffer and returns the old one, which is kept for the destructor.
    CerrCapture() : previous_(std::cerr.rdbuf(buffer_.rdbuf())) {}
    // Runs before the members are destroyed, so std::cerr never points at a buffer that is gone,
    // even when a failed check leaves the test early.
    ~CerrCapture() { std::cerr.rdbuf(previous_); }
    std::string Text() const { return buffer_.str(); }

private:
    // Must stay declared before previous_: members are built in this order, and the initializer of
    // previous_ already uses this buffer.
    std::ostringstream buffer_;
    std::streambuf* previous_;
};

// Returns the base pointer, so the result fits the event column without a cast.
std::shared_ptr<cmn::KivoEvent> Caesura(std::uint8_t versionTarget)
{
    auto caesura = std::make_shared<CL::Caesura>(100, 1, 0);
    caesura->SetVersionTarget(versionTarget);
    return caesura;
}

std::shared_ptr<cmn::KivoEvent> Osc(const std::string& message)
{
    return std::make_shared<CL::Osc>(100, 1, CL::OscProperties(message, "net-1"));
}

} // namespace

class Relay : public QObject
{
    Q_OBJECT

signals:
    void eventSignal(EventInfoItem item);
    void markerSignal(MarkerInfoItem item);

public slots:
    // Takes no arguments, which Qt allows for a slot connected to a signal that has some.
    void Noop() {}
};

class TestListItems : public QObject
{
    Q_OBJECT

private slots:
    void valueText_data()
    {
        QTest::addColumn<std::shared_ptr<cmn::KivoEvent>>("event");
        QTest::addColumn<QString>("text");

        // The cast is needed because make_shared gives a pointer to the derived type, which does
        // not match the column's type. A count of 0 shows as the infinity sign.
        QTest::newRow("vamp forever") << std::shared_ptr<cmn::KivoEvent>(std::make_shared<CL::Vamp>(0, 10, 1, 0))
                                      << QStringLiteral("\u221E");
        QTest::newRow("vamp 3") << std::shared_ptr<cmn::KivoEvent>(std::make_shared<CL::Vamp>(0, 10, 1, 3))
                                << QStringLiteral("3x");
        QTest::newRow("repeat 2") << std::shared_ptr<cmn::KivoEvent>(std::make_shared<CL::Repeat>(0, 10, 1, 2))
                                  << QStringLiteral("2x");
        QTest::newRow("repeat 0") << std::shared_ptr<cmn::KivoEvent>(std::make_shared<CL::Repeat>(0, 10, 1, 0))
                                  << QStringLiteral("\u221E");
        // Guards against a locale's digit grouping, which could give "1,200x".
        QTest::newRow("repeat 1200 ungrouped")
            << std::shared_ptr<cmn::KivoEvent>(std::make_shared<CL::Repeat>(0, 10, 1, 1200)) << QStringLiteral("1200x");
        // Zero carries a plus sign too; only negative values go without one.
        QTest::newRow("transpose 0") << std::shared_ptr<cmn::KivoEvent>(std::make_shared<CL::Transpose>(0, 10, 1, 0))
                                     << QStringLiteral("+0");
        QTest::newRow("transpose up") << std::shared_ptr<cmn::KivoEvent>(std::make_shared<CL::Transpose>(0, 10, 1, 2))
                                      << QStringLiteral("+2");
        QTest::newRow("transpose down")
            << std::shared_ptr<cmn::KivoEvent>(std::make_shared<CL::Transpose>(0, 10, 1, -3)) << QStringLiteral("-3");
        QTest::newRow("tempo 1.1") << std::shared_ptr<cmn::KivoEvent>(std::make_shared<CL::TempoScale>(0, 10, 1, 1.1))
                                   << QStringLiteral("110%");
        QTest::newRow("tempo 0.95")
            << std::shared_ptr<cmn::KivoEvent>(std::make_shared<CL::TempoScale>(0, 10, 1, 0.95)) << QStringLiteral("95%");
        // 0.125 is exact in binary, so this is a true tie at 12.5. Rounding half to even would
        // give 12.
        QTest::newRow("tempo half rounds up")
            << std::shared_ptr<cmn::KivoEvent>(std::make_shared<CL::TempoScale>(0, 10, 1, 0.125))
            << QStringLiteral("13%");
        QTest::newRow("osc sfx") << Osc("/kivo/sfx/Thunder/play") << QStringLiteral("\u25B6 Thunder");
        // Blanks around the message go, the one before the argument stays.
        QTest::newRow("osc plain") << Osc(" /other/address 1 ") << QStringLiteral("/other/address 1");
        QTest::newRow("sfx") << std::shared_ptr<cmn::KivoEvent>(
                                    std::make_shared<CL::Sfx>(0, 1, CL::SfxProperties("Door Slam")))
                             << QStringLiteral("Door Slam");
        QTest::newRow("ambient sfx")
            << std::shared_ptr<cmn::KivoEvent>(std::make_shared<CL::AmbientSfx>(0, 10, 1, CL::SfxProperties("Rain")))
            << QStringLiteral("Rain");
        QTest::newRow("caesura this product") << Caesura(1) << QStringLiteral("P|L Only");
        QTest::newRow("caesura sister product") << Caesura(2) << QStringLiteral("M|H Only");
        QTest::newRow("caesura every product") << Caesura(0) << QString();
        // A target with no label of its own gives empty text, the same as 0, and no error.
        QTest::newRow("caesura unknown target") << Caesura(7) << QString();
        // QString() compares equal to any empty string, so these rows do not tell null from empty.
        QTest::newRow("cut") << std::shared_ptr<cmn::KivoEvent>(std::make_shared<CL::Cut>(0, 10, 1, 0)) << QString();
        QTest::newRow("marker") << std::shared_ptr<cmn::KivoEvent>(std::make_shared<CL::Marker>(5, "Verse", 1))
                                << QString();
        // the count, which the list shows beside its note head
        QTest::newRow("click") << std::shared_ptr<cmn::KivoEvent>(std::make_shared<CL::Click>(0, 10, 1, 2))
                               << QStringLiteral("2");
        QTest::newRow("skip") << std::shared_ptr<cmn::KivoEvent>(std::make_shared<CL::Fermata>(0, 10, 1, 0))
                              << QString();
    }

    void valueText()
    {
        QFETCH(std::shared_ptr<cmn::KivoEvent>, event);
        QFETCH(QString, text);
        QCOMPARE(EventValueText(*event), text);
        QCOMPARE(MakeEventInfoItem(*event).text, text);
    }

    void prettifyOscMessage_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("pretty");
        QTest::addColumn<bool>("formatError");

        // Plain literals will do in this table, as Qt Test turns a const char* into a QString for
        // the row.
        QTest::newRow("sfx play") << "/kivo/sfx/Thunder/play" << QStringLiteral("\u25B6 Thunder") << false;
        // The command word is matched whatever its case, and spaces and tabs around the message
        // are dropped.
        QTest::newRow("sfx stop upper case, padded")
            << "  /kivo/sfx/Door/STOP \t" << QStringLiteral("\u23F9 Door") << false;
        // Arguments after the command do not reach the text.
        QTest::newRow("sfx fadeto with arguments") << "/kivo/sfx/Door/fadeto 0.5 2000" << "Fade Door" << false;
        // A command without a symbol or wording of its own is put before the name with a capital:
        // "loop" gives "Loop Rain".
        QTest::newRow("sfx other command") << "/kivo/sfx/Rain/loop" << "Loop Rain" << false;
        QTest::newRow("sfx mixed-case play") << "/kivo/sfx/Bell/pLaY 1" << QStringLiteral("\u25B6 Bell") << false;
        // With no slash after the name there is no command to read. The trimmed message comes back
        // as it is, and the error is written.
        QTest::newRow("sfx without ending slash") << " /kivo/sfx/Door " << "/kivo/sfx/Door" << true;
        // Unlike the command word, the prefix must match in case; otherwise the message counts as
        // an ordinary one and no error is written.
        QTest::newRow("sfx prefix case-sensitive") << "/KIVO/sfx/Door/play" << "/KIVO/sfx/Door/play" << false;
        QTest::newRow("volume") << "/kivo/volume" << "Volume Change" << false;
        QTest::newRow("volume with path") << "/kivo/volume/3" << "Volume Change" << false;
        QTest::newRow("fade to") << "/kivo/fadeto 0.2 1000" << "Fade To..." << false;
        QTest::newRow("other") << "\n/kivo/play\n" << "/kivo/play" << false;
        QTest::newRow("empty") << "   " << "" << false;
    }

    void prettifyOscMessage()
    {
        QFETCH(QString, message);
        QFETCH(QString, pretty);
        QFETCH(bool, formatError);
        // Has to be in place before the call below, or the error text would go to the real
        // standard error.
        CerrCapture cerr;
        QCOMPARE(QString::fromStdString(PrettifyOscMessage(message.toStdString())), pretty);
        // Compares the whole output, so the message must appear exactly once and with nothing
        // around it.
        const bool wroteError = cerr.Text() == "Invalid format: Unable to find the ending '/'\n";
        QCOMPARE(wroteError, formatError);
        // Without this, some other error text would pass as "no format error".
        if (!formatError)
            QCOMPARE(QString::fromStdString(cerr.Text()), QString());
    }

    void eventItemFields()
    {
        const EventInfoItem vamp = MakeEventInfoItem(CL::Vamp(480, 1920, 7, 2));
        QCOMPARE(vamp.in, 480);
        QCOMPARE(vamp.out, 1920);
        QCOMPARE(vamp.code, '@');
        QCOMPARE(vamp.text, QStringLiteral("2x"));
        QVERIFY(vamp.paired);

        // An event with a single tick reports it as both in and out, and is not paired.
        const EventInfoItem caesura = MakeEventInfoItem(CL::Caesura(300, 2, 0));
        QCOMPARE(caesura.in, 300);
        QCOMPARE(caesura.out, 300);
        QCOMPARE(caesura.code, 'N');
        QVERIFY(!caesura.paired);
    }

    void eventItemEquality_data()
    {
        QTest::addColumn<EventInfoItem>("other");
        QTest::addColumn<bool>("equal");
        // Each later row starts again from this item and changes one field, so a field left out of
        // the comparison fails under its own name. The test method builds the same item again, and
        // the two must be kept alike.
        const EventInfoItem base{10, 20, 'A', QStringLiteral("2x"), true};
        QTest::newRow("same") << base << true;
        EventInfoItem changed = base;
        changed.in = 11;
        QTest::newRow("in") << changed << false;
        changed = base;
        changed.out = 21;
        QTest::newRow("out") << changed << false;
        changed = base;
        changed.code = '@';
        QTest::newRow("code") << changed << false;
        changed = base;
        changed.text = QStringLiteral("3x");
        QTest::newRow("text") << changed << false;
        changed = base;
        changed.paired = false;
        QTest::newRow("paired") << changed << false;
    }

    void eventItemEquality()
    {
        QFETCH(EventInfoItem, other);
        QFETCH(bool, equal);
        const EventInfoItem base{10, 20, 'A', QStringLiteral("2x"), true};
        QCOMPARE(base == other, equal);
        QCOMPARE(base != other, !equal);
        // The meta-type knows the equality, so items compare inside QVariants too.
        QCOMPARE(QVariant::fromValue(base) == QVariant::fromValue(other), equal);
    }

    void markerItem()
    {
        const MarkerInfoItem item = MakeMarkerInfoItem(CL::Marker(960, "Chorus \u00e9", 3));
        QCOMPARE(item.name, std::string("Chorus \u00e9"));
        // The event supplies name and tick; the location is left empty.
        QCOMPARE(item.location, std::string());
        QCOMPARE(item.tick, 960);

        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QVERIFY((item == MarkerInfoItem{"Chorus \u00e9", "", 960}));
        QVERIFY((item != MarkerInfoItem{"Chorus \u00e9", "", 961}));
        QVERIFY((item != MarkerInfoItem{"Chorus", "", 960}));
        QVERIFY((item != MarkerInfoItem{"Chorus \u00e9", "2.1", 960}));
        QVERIFY(QVariant::fromValue(item).canConvert<MarkerInfoItem>());
    }

    void itemsTravelInQueuedSignals()
    {
        // Looks the types up by the bare names that string-based connections use.
        QVERIFY(QMetaType::fromName("EventInfoItem").isValid());
        QVERIFY(QMetaType::fromName("MarkerInfoItem").isValid());
        QVERIFY(QMetaType::fromName("EventInfoItem").isEqualityComparable());

        Relay relay;
        EventInfoItem receivedEvent;
        MarkerInfoItem receivedMarker;
        // A string-based queued connection is refused when an argument type cannot be found by
        // name, so the result of connect() is itself the check.
        QVERIFY(QObject::connect(&relay, SIGNAL(eventSignal(EventInfoItem)), &relay, SLOT(Noop()),
                                 Qt::QueuedConnection));
        // The lambdas write to locals of this method. Calls still waiting when a check fails are
        // dropped as relay is destroyed.
        QObject::connect(
            &relay, &Relay::eventSignal, &relay, [&](EventInfoItem item) { receivedEvent = item; },
            Qt::QueuedConnection);
        QObject::connect(
            &relay, &Relay::markerSignal, &relay, [&](MarkerInfoItem item) { receivedMarker = item; },
            Qt::QueuedConnection);
        // These must differ from default-built items, or the waits below would succeed before
        // anything was delivered.
        const EventInfoItem event{1, 2, 'C', QStringLiteral("+2"), true};
        const MarkerInfoItem marker{"Verse", "3.1", 960};
        // Emitting only queues copies of the items; the lambdas have not run when these two lines
        // are done.
        emit relay.eventSignal(event);
        emit relay.markerSignal(marker);
        // Keeps running the event loop until the item matches, for up to five seconds, and that is
        // when the queued calls arrive.
        QTRY_COMPARE_WITH_TIMEOUT(receivedEvent, event, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(receivedMarker, marker, 5000);
    }
};

// The core application this sets up is enough for queued delivery, with no display.
QTEST_GUILESS_MAIN(TestListItems)
#include "tst_list_items.moc"
