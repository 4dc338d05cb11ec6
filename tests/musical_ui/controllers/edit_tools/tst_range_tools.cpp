/*
 * Opens the range edit tools in their windows, works the bar, beat and value boxes as a user
 * would, presses OK, and then reads the change log to see what was saved or left alone. The tools
 * differ in controller class, signals and titles, so a table of Kind entries hides this and the
 * tests name a kind in their data rows. The rows of one test function share a single fixture with
 * its song and change log, so a row that makes an event removes it, uses bars of its own, or
 * leaves it where later rows cannot trip over it. A typical test opens a tool, wraps its QML
 * object in a ToolWindow, reads the suggested event id before OK, waits for the closing signal,
 * and looks the event up by that id. Refusals are checked the other way round: a message shows, no
 * signal comes, and the log stays as it was.
 */
#include "tool_window_fixture.h"

#include "click_tool_controller.h"
#include "cut_tool_controller.h"
#include "edit_tool_controller.h"
#include "repeat_tool_controller.h"
#include "skip_tool_controller.h"
#include "tempo_tool_controller.h"
#include "transpose_tool_controller.h"
#include "vamp_tool_controller.h"

#include "kivo_core/change_log_file.h"
#include "kivo_core/event_codes.h"
#include "kivo_core/event_kinds.h"

#include <QSignalSpy>
#include <QWheelEvent>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <filesystem>
#include <functional>
#include <memory>

// In a static build the QML modules' plugin classes have to be referenced from the executable, or
// the linker may drop them and the windows' imports would fail to resolve when they load.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using fixture::ToolWindow;
using fixture::ToolWindowFixture;
using kivo::qt::EditToolController;

namespace {

// Ticks in a quarter note. A beat in an eighth meter is half of this, 240, which the varied meter
// rows further down write out.
constexpr std::uint32_t kBeat = 480;
// 1920 ticks, the length of a 4/4 bar and of no other meter used here.
constexpr std::uint32_t kBar = 4 * kBeat;

// Song 1's 4/4 bars from bar 1 at tick 0 (bars 1 to 12).
constexpr std::uint32_t Tick(int bar, int beat)
{
    // Bars and beats both count from one, so Tick(3, 3) is 2 * 1920 + 2 * 480 = 4800. A bar below
    // one would wrap round in the unsigned product. From bar 13 on the song is in 3/4, so Tick(13,
    // 1) = 23040 is the last position this gives correctly.
    return static_cast<std::uint32_t>(bar - 1) * kBar + static_cast<std::uint32_t>(beat - 1) * kBeat;
}

// Song 1 ends after its last bar, "16" in 3/4, which starts at 27360.
constexpr std::uint32_t kLastBar = 27360;
// 27360 + 3 * 480: the first tick after bar "16". The Out pickers name this position bar 17, beat
// 1, though no such bar is played.
constexpr std::uint32_t kSongEnd = 28800;

// The messages are compared whole with the window's text, so a change of wording in the tools has
// to be made here too.
const QString kEmptyRange = QStringLiteral("The Out position must come after the In position.");
const QString kPercentRange = QStringLiteral("The percent change must be from 50 to 200.");

// One range tool as the main window drives it: made, opened on a selection
// or on an event, and closed with its own signal.
struct Kind
{
    // The key the data rows use. It also goes into screenshot names and into the request a view
    // sends, as "Cut" does in createCutRequest, so it cannot be renamed freely.
    QString name;
    // Event code under which the tool's events are stored and looked up. An event is found by code
    // and id together.
    int code = 0;
    // Signal signature from SIGNAL(), kept as a string because the tools' closing signals are
    // members of different classes. QSignalSpy accepts this form.
    const char* closingSignal = nullptr;
    QString newTitle;
    QString editTitle;
    // Builds the concrete controller on the fixture's engine, player, edit controller and root
    // item. The caller owns the result.
    std::function<std::unique_ptr<EditToolController>(const ToolWindowFixture&)> make;
    // Opens the tool on a selection, as its button does. The tool passed in must come from the
    // same Kind's make.
    std::function<void(EditToolController&, TL::BarsBeats, TL::BarsBeats)> openNew;
    // Opens the tool on an event that exists already. It has the same condition: the tool must
    // come from this Kind's make.
    std::function<void(EditToolController&, cmn::KivoEvent*)> openExisting;
};

// Builds a Kind for one controller class. The class is named in the template argument, and its two
// opening slots come in as member pointers, so the compiler checks that they exist with the right
// parameters. The closing signal is a plain string and is not checked until a spy connects to it.
template <class Tool>
Kind MakeKind(const QString& name, int code, const char* closingSignal, const QString& newTitle,
              const QString& editTitle, void (Tool::*openNew)(TL::BarsBeats, TL::BarsBeats),
              void (Tool::*openExisting)(cmn::KivoEvent*))
{
    Kind kind;
    kind.name = name;
    kind.code = code;
    kind.closingSignal = closingSignal;
    kind.newTitle = newTitle;
    kind.editTitle = editTitle;
    kind.make = [](const ToolWindowFixture& show) {
        return std::make_unique<Tool>(show.Engine(), show.Player(), show.Edit(), show.RootItem());
    };
    // The member pointer is captured by value because the stored function outlives this call. The
    // downcast is unchecked: it holds because make created a Tool, and handing over another kind's
    // controller would be undefined behaviour.
    kind.openNew = [openNew](EditToolController& tool, TL::BarsBeats start, TL::BarsBeats end) {
        (static_cast<Tool&>(tool).*openNew)(start, end);
    };
    kind.openExisting = [openExisting](EditToolController& tool, cmn::KivoEvent* event) {
        (static_cast<Tool&>(tool).*openExisting)(event);
    };
    return kind;
}

// Looks a kind up by name. The table is built on the first call and does not change after that, so
// the tests may hold the returned reference for as long as they run. An unknown name ends the
// program through qFatal, which does not return; that is why no value follows it.
const Kind& KindNamed(const QString& name)
{
    using namespace kivo::qt;
    // The titles are compared exactly with the window's. Transpose, Tempo and Click do not follow
    // the "Create" and "Edit" pattern of the others, so they cannot be derived from the name.
    static const std::vector<Kind> kinds = {
        MakeKind<CutToolController>("Cut", codes::kCut, SIGNAL(cutToolClosing()), "Create Cut", "Edit Cut",
                                    &CutToolController::onCutButtonClicked, &CutToolController::onCutEdit),
        MakeKind<SkipToolController>("Skip", codes::kSkip, SIGNAL(skipToolClosing()), "Create Skip", "Edit Skip",
                                     &SkipToolController::onSkipButtonClicked, &SkipToolController::onSkipEdit),
        MakeKind<VampToolController>("Vamp", codes::kVamp, SIGNAL(vampToolClosing()), "Create Vamp", "Edit Vamp",
                                     &VampToolController::onVampButtonClicked, &VampToolController::onVampEdit),
        MakeKind<RepeatToolController>("Repeat", codes::kRepeat, SIGNAL(repeatToolClosing()), "Create Repeat",
                                       "Edit Repeat", &RepeatToolController::onRepeatButtonClicked,
                                       &RepeatToolController::onRepeatEdit),
        MakeKind<TransposeToolController>("Transpose", codes::kTranspose, SIGNAL(transposeToolClosing()),
                                          "Transpose Key", "Edit Transposition",
                                          &TransposeToolController::onTransposeButtonClicked,
                                          &TransposeToolController::onTransposeEdit),
        MakeKind<TempoToolController>("Tempo", codes::kTempoScale, SIGNAL(tempoToolClosing()), "Scale Tempo",
                                      "Edit Tempo Scale", &TempoToolController::onTempoButtonClicked,
                                      &TempoToolController::onTempoEdit),
        // A range tool too, with a value of its own: not among kAllKinds.
        MakeKind<ClickToolController>("Click", codes::kClick, SIGNAL(clickToolClosing()), "Change Click Resolution",
                                      "Edit Click Resolution", &ClickToolController::onClickButtonClicked,
                                      &ClickToolController::onClickEdit),
    };
    for (const Kind& kind : kinds)
        if (kind.name == name)
            return kind;
    qFatal("no tool %s", qPrintable(name));
}

// The kinds that share the plain range behaviour. A test that also suits the click tool appends
// "Click" to this list.
const QStringList kAllKinds{"Cut", "Skip", "Vamp", "Repeat", "Transpose", "Tempo"};

// Tells whether the tool's window has a value to type and its request carries one. Cut and Skip
// have none. "Click" would answer true although its picker is clickValueInput and not valueInput,
// so a test that asks this before using valueInput must not run on Click.
bool HasValue(const QString& kind)
{
    return kind != "Cut" && kind != "Skip";
}

// The value an event holds: a count or half steps, or a tempo factor.
double StoredValue(const cmn::KivoEvent& event)
{
    // Widening a float to double is exact, so the result can be compared with Stored(), which
    // narrows the expected factor in the same way.
    return event.code() == codes::kTempoScale ? double(event.float_value()) : double(event.int_value());
}

// What the change log holds for a value the window sent: a tempo percent
// becomes a factor in single precision.
double Stored(const QString& kind, int sent)
{
    // For 85 percent the log holds the float nearest to 0.85, about 0.850000024. QCOMPARE on
    // doubles tells this from the double 0.85, so the expected value has to pass through a float
    // as well. Counts and half steps fit a double exactly.
    return kind == "Tempo" ? double(float(sent / 100.0)) : double(sent);
}

// The pointer leads into the vector passed in, so the caller has to keep that vector for as long
// as it uses the event. With a temporary vector the result is good for a null check and nothing
// more. Gives null when no event has the id.
const cmn::KivoEvent* WithId(const std::vector<cmn::KivoEvent>& events, std::uint32_t id)
{
    for (const cmn::KivoEvent& event : events)
        if (event.EventId() == id)
            return &event;
    return nullptr;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix _data supplies the rows for
// the one it is named after. The members carry state from row to row.
class TestRangeTools : public QObject
{
    Q_OBJECT

private:
    // The fixture is given this object's address. Being declared before show_, it is destroyed
    // after it.
    fixture::QuietPlayerFactory factory_;
    // The loaded show with its main window, player and editors. init() replaces it when the next
    // test function begins.
    std::unique_ptr<ToolWindowFixture> show_;
    // The test function show_ was built for, by which init() recognises a further row of the same
    // test.
    QByteArray function_;
    // Last minor version saved. It keeps counting across rows, so that each save gets a number of
    // its own.
    std::uint16_t savedMinor_ = 0;

    // The id the editor suggests for an event of this code at this tick. It is the source the tool
    // windows are compared with, and the tests that make events without a window use it directly.
    std::uint32_t FreeId(std::uint32_t tick, int code) const
    {
        return show_->Editor()->GetSuggestedEventIdAtTick(tick, code);
    }

    // A tool of that kind, connected and opened on a selection.
    std::unique_ptr<EditToolController> OpenNew(const Kind& kind, std::uint32_t startTick, std::uint32_t endTick)
    {
        auto tool = kind.make(*show_);
        // The slots take bar and beat positions, so the ticks are converted by the fixture first.
        // A test that needs a position whose bar name and tick disagree has to call make and
        // openNew itself.
        kind.openNew(*tool, show_->Position(startTick), show_->Position(endTick));
        tool->ConnectViewSignals();
        return tool;
    }

    // Opens the tool on an event from the change log. The pointer is passed on unchecked, so
    // callers fetch it with LogEvent right before, for an event they know to be there.
    std::unique_ptr<EditToolController> OpenExisting(const Kind& kind, cmn::KivoEvent* event)
    {
        auto tool = kind.make(*show_);
        kind.openExisting(*tool, event);
        tool->ConnectViewSignals();
        return tool;
    }

    // An event of that kind over the range, made as the edit page makes one.
    std::uint32_t MakeEvent(const Kind& kind, std::uint32_t start, std::uint32_t end) const
    {
        // Goes straight to the edit controller without a tool window, to give a test something to
        // change. Tempo scales, clicks and vamps get fixed values and the last branch makes a cut,
        // so this serves those four kinds.
        const std::uint32_t id = FreeId(start, kind.code);
        bool made = false;
        if (kind.code == codes::kTempoScale)
            made = show_->Edit()->onKivoMakeEvent(CL::TempoScale(start, end, id, 0.8));
        else if (kind.code == codes::kClick)
            made = show_->Edit()->onKivoMakeEvent(CL::Click(start, end, id, 2));
        else if (kind.code == codes::kVamp)
            made = show_->Edit()->onKivoMakeEvent(CL::Vamp(start, end, id, 2));
        else
            made = show_->Edit()->onKivoMakeEvent(CL::Cut(start, end, id, 0));
        // Zero stands for a failure. Callers check it before they open the event, since a null
        // event would otherwise reach the tool.
        return made ? id : 0;
    }

    // Rows of one test share the song: a row takes its event away again, so
    // that the next row's tempo scale over the same bars overlaps nothing.
    void Remove(int code, std::uint32_t id) const
    {
        // Does nothing when the event is not in the log. Tests can therefore call this after a
        // refused new event too.
        if (const cmn::KivoEvent* event = show_->LogEvent(code, id))
            show_->Editor()->DeleteEvent(*event);
    }

    // Text of the window's message line. It is empty as long as nothing has been refused.
    static QString Message(const ToolWindow& window) { return window.Get("toolMessage", "text").toString(); }

private slots:
    // One window for all rows of a test: each row reads back only the
    // events it made itself.
    void init()
    {
        // Qt Test calls init() before each row, and the function name is the same for all rows of
        // one test.
        const QByteArray function = QTest::currentTestFunction();
        if (show_ && function == function_)
            return;
        // The old window goes before the new one is built, so the two are never up together.
        show_.reset();
        function_ = function;
        // The name prefix picks the show: a test that needs the songs in varied meters must start
        // with "varied_", and the others get the demo show.
        const auto shown = function.startsWith("varied_") ? fixture::MainWindowUnderTest::Show::Varied
                                                           : fixture::MainWindowUnderTest::Show::Demo;
        show_ = std::make_unique<ToolWindowFixture>(&factory_, shown);
        // A failed check in init() makes Qt Test skip the row's body, so the tests can rely on a
        // loaded show.
        QVERIFY(show_->Loaded());
    }

    // Takes the last window down while the test run is still going, not in this object's
    // destructor.
    void cleanupTestCase() { show_.reset(); }

    // The numbers are what the user sees: a tempo row says 85 and Stored() turns it into the
    // factor. Cut and skip have no value box, so their rows expect an int value of 0 in the log
    // and type nothing.
    void create_and_change_data()
    {
        QTest::addColumn<QString>("kind");
        // typed into the new event's value box (empty: left at its default)
        QTest::addColumn<QString>("createText");
        QTest::addColumn<int>("created");
        // what the value box shows when the event is opened again
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("changeText");
        QTest::addColumn<int>("changed");
        QTest::newRow("cut") << "Cut" << "" << 0 << "" << "" << 0;
        QTest::newRow("skip") << "Skip" << "" << 0 << "" << "" << 0;
        // A vamp that nobody touches is saved as 0, which the box shows as the infinity sign. The
        // next row goes the other way, from 3 to a typed 0.
        QTest::newRow("vamp left at infinite") << "Vamp" << "" << 0 << "\u221E" << "7" << 7;
        QTest::newRow("vamp") << "Vamp" << "3" << 3 << "3" << "0" << 0;
        QTest::newRow("repeat left at its default") << "Repeat" << "" << 2 << "2" << "4" << 4;
        QTest::newRow("repeat") << "Repeat" << "3" << 3 << "3" << "12" << 12;
        QTest::newRow("transpose down") << "Transpose" << "-2" << -2 << "-2" << "5" << 5;
        QTest::newRow("tempo left at its default") << "Tempo" << "" << 100 << "100" << "85" << 85;
        QTest::newRow("tempo") << "Tempo" << "120" << 120 << "120" << "75" << 75;
    }

    // A new event from a selection, its range then picked anew; the same
    // event opened again, its end and value changed.
    void create_and_change()
    {
        QFETCH(QString, kind);
        QFETCH(QString, createText);
        QFETCH(int, created);
        QFETCH(QString, shown);
        QFETCH(QString, changeText);
        QFETCH(int, changed);
        const Kind& tool = KindNamed(kind);
        // The show may hold events of this kind already, so the later checks count from here and
        // not from zero.
        const std::size_t before = show_->Events(tool.code).size();

        auto creating = OpenNew(tool, Tick(2, 1), Tick(3, 1));
        ToolWindow window(creating->GetQmlObject());
        QVERIFY(window.Shown());
        QCOMPARE(window.Window()->title(), tool.newTitle);
        QCOMPARE(window.Text("inBarInput"), QStringLiteral("2"));
        QCOMPARE(window.Text("outBarInput"), QStringLiteral("3"));
        // In is moved before Out, so for a moment the range runs from 3.3 back to 3.1. That is
        // allowed: the window judges the range when OK is pressed.
        QVERIFY(window.Choose("inBarInput", "3"));
        QVERIFY(window.Choose("inBeatInput", "3"));
        QVERIFY(window.Choose("outBarInput", "5"));
        QVERIFY(window.Choose("outBeatInput", "2"));
        if (!createText.isEmpty())
            QVERIFY(window.Type("valueInput", createText));
        // The window opened at 2.1, tick 1920, but the id must now be the one suggested for 3.3,
        // tick 4800. So the suggestion has to follow the In position. It is read before OK, while
        // the event is not in the log yet.
        const QString suggested = window.Window()->property("eventId").toString();
        QCOMPARE(suggested, QString::number(show_->Editor()->GetSuggestedEventIdAtTick(Tick(3, 3), tool.code)));
        // The spy has to exist before the click, or a signal sent during it would be missed.
        QSignalSpy closed(creating.get(), tool.closingSignal);
        window.Click("okButton");
        // The closing signal may come from a later turn of the event loop, so the test waits for
        // it instead of reading the count at once.
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, fixture::kToolWaitMs);
        QVERIFY(!window.Window()->isVisible());

        // A copy of the log's events, which keeps the pointer found below valid while the checks
        // run.
        const auto events = show_->Events(tool.code);
        QCOMPARE(events.size(), before + 1);
        const cmn::KivoEvent* made = WithId(events, suggested.toUInt());
        QVERIFY(made);
        QCOMPARE(made->start(), Tick(3, 3));
        QCOMPARE(made->end(), Tick(5, 2));
        QCOMPARE(StoredValue(*made), Stored(kind, created));
        QVERIFY(show_->Listed(tool.code, made->EventId()));
        const std::uint32_t id = made->EventId();
        creating.reset();

        // The second window is filled from the change log, so these checks show that range and
        // value survive the way from window to log and back.
        auto changing = OpenExisting(tool, show_->LogEvent(tool.code, id));
        ToolWindow edit(changing->GetQmlObject());
        QVERIFY(edit.Shown());
        QCOMPARE(edit.Window()->title(), tool.editTitle);
        QCOMPARE(edit.Window()->property("eventId").toString(), QString::number(id));
        QCOMPARE(edit.Text("inBarInput"), QStringLiteral("3"));
        QCOMPARE(edit.Text("inBeatInput"), QStringLiteral("3"));
        QCOMPARE(edit.Text("outBarInput"), QStringLiteral("5"));
        QCOMPARE(edit.Text("outBeatInput"), QStringLiteral("2"));
        if (HasValue(kind))
            QCOMPARE(edit.Get("valueInput", "value").toString(), shown);
        // The new range, 3.3 to 6.4, covers the event's own old range, 3.3 to 5.2. For a tempo
        // scale this must not count as an overlap, or OK would be refused.
        QVERIFY(edit.Choose("outBarInput", "6"));
        QVERIFY(edit.Choose("outBeatInput", "4"));
        if (HasValue(kind))
            QVERIFY(edit.Type("valueInput", changeText));
        // no id is suggested for an event that has one
        QCOMPARE(edit.Window()->property("eventId").toString(), QString::number(id));
        QSignalSpy updated(changing.get(), &EditToolController::valuesUpdated);
        QSignalSpy editClosed(changing.get(), tool.closingSignal);
        edit.Click("okButton");
        QTRY_COMPARE_WITH_TIMEOUT(editClosed.count(), 1, fixture::kToolWaitMs);
        // Exactly one update has been announced by the time the window closes. In the refusal
        // tests this count has to stay at zero.
        QCOMPARE(updated.count(), 1);

        const auto after = show_->Events(tool.code);
        // The count has not grown since the event was created: a change replaces the event under
        // its id and adds none.
        QCOMPARE(after.size(), before + 1);
        const cmn::KivoEvent* moved = WithId(after, id);
        QVERIFY(moved);
        QCOMPARE(moved->start(), Tick(3, 3));
        QCOMPARE(moved->end(), Tick(6, 4));
        QCOMPARE(StoredValue(*moved), Stored(kind, changed));
        Remove(tool.code, id);
    }

    // Numbers beyond the bounds are pulled to the nearest one: 700 becomes 500 for a vamp, -9
    // becomes -6 half steps. Text that is no number sends 0 for a vamp or transposition, 2 for a
    // repeat and 100 for a tempo. The transpose box keeps such text on show while 0 is sent.
    // Percent numbers out of range are refused instead and have a test of their own.
    void typed_values_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("sent");
        // the box after OK checked the text
        QTest::addColumn<QString>("shown");
        QTest::newRow("vamp above its top") << "Vamp" << "700" << 500 << "500";
        QTest::newRow("vamp 0") << "Vamp" << "0" << 0 << "\u221E";
        QTest::newRow("vamp not a number") << "Vamp" << "many" << 0 << "\u221E";
        QTest::newRow("repeat 0") << "Repeat" << "0" << 1 << "1";
        QTest::newRow("repeat not a number") << "Repeat" << "x" << 2 << "2";
        QTest::newRow("half steps below the bottom") << "Transpose" << "-9" << -6 << "-6";
        QTest::newRow("half steps above the top") << "Transpose" << "13" << 6 << "6";
        QTest::newRow("half steps not a number") << "Transpose" << "up" << 0 << "up";
        QTest::newRow("percent not a number") << "Tempo" << "fast" << 100 << "100";
    }

    // Typed into a new event's value box and sent with OK.
    void typed_values()
    {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(int, sent);
        QFETCH(QString, shown);
        const Kind& tool = KindNamed(kind);
        auto creating = OpenNew(tool, Tick(2, 1), Tick(4, 1));
        ToolWindow window(creating->GetQmlObject());
        QVERIFY(window.Shown());
        // The box is not left before OK, so it is the press of OK that has to check the text.
        QVERIFY(window.Type("valueInput", typed));
        const QString id = window.Window()->property("eventId").toString();
        window.Click("okButton");
        QTRY_VERIFY_WITH_TIMEOUT(!window.Window()->isVisible(), fixture::kToolWaitMs);

        // The window is hidden by now, but its controller is still held here, so the box can be
        // read.
        QCOMPARE(window.Get("valueInput", "value").toString(), shown);
        const auto events = show_->Events(tool.code);
        const cmn::KivoEvent* made = WithId(events, id.toUInt());
        QVERIFY(made);
        QCOMPARE(StoredValue(*made), Stored(kind, sent));
        Remove(tool.code, made->EventId());
    }

    void tempo_percent_out_of_range_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<QString>("typed");
        // Tab: the typed text left before OK, as the box checks it then too
        QTest::addColumn<bool>("tabbedAway");
        // what the box shows after OK
        QTest::addColumn<QString>("shown");
        // 201 and 49 lie one step outside the bounds of 50 to 200. 4294967346 is 2^32 + 50: cut to
        // 32 bits it would become 50 and be accepted, so the box has to stop at 2147483647, which
        // is refused.
        QTest::newRow("new, 999") << false << "999" << false << "999";
        QTest::newRow("new, 999, tabbed away") << false << "999" << true << "999";
        QTest::newRow("new, just above the top") << false << "201" << false << "201";
        QTest::newRow("new, just below the bottom") << false << "49" << false << "49";
        QTest::newRow("new, negative") << false << "-5" << true << "-5";
        // an int would wrap it round to 50
        QTest::newRow("new, beyond an int") << false << "4294967346" << false << "2147483647";
        QTest::newRow("changed, 999") << true << "999" << false << "999";
        QTest::newRow("changed, 20, tabbed away") << true << "20" << true << "20";
    }

    // A percent beyond what the tool scales by is refused in the window,
    // which keeps it to be put right; nothing is saved until it is.
    void tempo_percent_out_of_range()
    {
        QFETCH(bool, change);
        QFETCH(QString, typed);
        QFETCH(bool, tabbedAway);
        QFETCH(QString, shown);
        const Kind& tool = KindNamed("Tempo");
        // Zero for a new event, otherwise the id of a scale made for the row. The check that
        // follows stops the row if that scale could not be made.
        const std::uint32_t held = change ? MakeEvent(tool, Tick(2, 1), Tick(3, 1)) : 0;
        QVERIFY(!change || held);
        auto opened = change ? OpenExisting(tool, show_->LogEvent(tool.code, held))
                             : OpenNew(tool, Tick(2, 1), Tick(3, 1));
        ToolWindow window(opened->GetQmlObject());
        QVERIFY(window.Shown());
        QVERIFY(window.Type("valueInput", typed));
        // Leaving the box checks the text a first time. Even then a percent out of range must stay
        // as typed and not be pulled to 50 or 200.
        if (tabbedAway) {
            QTest::keyClick(window.Window(), Qt::Key_Tab);
            QCOMPARE(window.Get("valueInput", "value").toString(), shown);
        }
        const QString id = change ? QString::number(held) : window.Window()->property("eventId").toString();
        // The full list is kept, since a later comparison covers the events themselves and not
        // just their number.
        const auto before = show_->Events(tool.code);
        // Compared before and after, not expected to be false: the scale made above or an earlier
        // row may already have left something to undo.
        const bool couldUndo = show_->Editor()->CanUndo();
        QSignalSpy closed(opened.get(), tool.closingSignal);
        QSignalSpy updated(opened.get(), &EditToolController::valuesUpdated);
        // The edit controller reports a failed edit here. No such report means the window stopped
        // the request by itself.
        QSignalSpy editErrors(show_->Edit(), &kivo::qt::EditController::error);
        window.Click("okButton");

        // Read without waiting: the refusal has to be there when the click returns.
        QCOMPARE(Message(window), kPercentRange);
        // The message must fit its line in full, as a cut-off text could hide the bounds.
        QVERIFY(!window.Get("toolMessage", "truncated").toBool());
        QVERIFY(window.Window()->isVisible());
        QCOMPARE(window.Get("valueInput", "value").toString(), shown);
        QCOMPARE(closed.count(), 0);
        QCOMPARE(updated.count(), 0);
        QCOMPARE(editErrors.count(), 0);
        QVERIFY(show_->Events(tool.code) == before);
        QCOMPARE(show_->Editor()->CanUndo(), couldUndo);
        QVERIFY(window.SaveScreenshot(QStringLiteral("TempoToolPercentRange")));

        // A percent within the bounds is taken.
        QVERIFY(window.Type("valueInput", "150"));
        // The same window sends after all. The refused OK left the spy at zero, so the one signal
        // awaited belongs to this press.
        window.Click("okButton");
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, fixture::kToolWaitMs);
        // For a new event this is the id read before the first OK, so a refusal must not change
        // the suggestion.
        const cmn::KivoEvent* sent = show_->LogEvent(tool.code, id.toUInt());
        QVERIFY(sent);
        QCOMPARE(double(sent->float_value()), Stored("Tempo", 150));
        Remove(tool.code, id.toUInt());
    }

    // The - and + of a tempo box that keeps a typed 999 or 20 bring it back
    // within the bounds.
    void tempo_steps_back_within_the_bounds_data()
    {
        // One step from 999 gives 200 and not 998, and one from 20 gives 50 and not 21: the
        // stepped value is brought to the nearest bound.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("shown");
        QTest::newRow("minus from 999") << "999" << "decrementButton" << "200";
        QTest::newRow("plus from 20") << "20" << "incrementButton" << "50";
    }

    void tempo_steps_back_within_the_bounds()
    {
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QString, shown);
        auto opened = OpenNew(KindNamed("Tempo"), Tick(2, 1), Tick(3, 1));
        ToolWindow window(opened->GetQmlObject());
        QVERIFY(window.Shown());
        QVERIFY(window.Type("valueInput", typed));
        // Tab makes the box take the typed text before its buttons are used.
        QTest::keyClick(window.Window(), Qt::Key_Tab);
        // The button that leads back must stay usable even though the value lies outside the
        // bounds.
        QVERIFY(window.Enabled("valueInput", button.toLatin1().constData()));
        window.Press("valueInput", button.toLatin1().constData());
        QCOMPARE(window.Get("valueInput", "value").toString(), shown);
    }

    // The - and + of the value box, from a vamp of 5 and a repeat of 2.
    void value_steps()
    {
        // Made by hand because MakeEvent gives its vamps a count of 2. Nothing is removed
        // afterwards: this test has no other rows, and the next one gets a new show.
        const std::uint32_t id = FreeId(Tick(2, 1), codes::kVamp);
        QVERIFY(show_->Edit()->onKivoMakeEvent(CL::Vamp(Tick(2, 1), Tick(3, 1), id, 5)));
        auto vamp = OpenExisting(KindNamed("Vamp"), show_->LogEvent(codes::kVamp, id));
        ToolWindow window(vamp->GetQmlObject());
        QVERIFY(window.Shown());
        QCOMPARE(window.Get("valueInput", "value").toString(), QStringLiteral("5"));
        window.Press("valueInput", "decrementButton");
        QCOMPARE(window.Get("valueInput", "value").toString(), QStringLiteral("4"));
        window.Press("valueInput", "incrementButton");
        QCOMPARE(window.Get("valueInput", "value").toString(), QStringLiteral("5"));
        // Five presses from 5 reach 0, the bottom of a vamp. There the box shows the infinity sign
        // while its int value is 0.
        for (int step = 5; step > 0; --step)
            window.Press("valueInput", "decrementButton");
        QCOMPARE(window.Get("valueInput", "value").toString(), QStringLiteral("\u221E"));
        QCOMPARE(window.Get("valueInput", "intValue").toInt(), 0);
        // At a bound, the button that would lead past it is disabled. Stepping back up to 1
        // enables it again.
        QVERIFY(!window.Enabled("valueInput", "decrementButton"));
        window.Press("valueInput", "incrementButton");
        QCOMPARE(window.Get("valueInput", "value").toString(), QStringLiteral("1"));
        QVERIFY(window.Enabled("valueInput", "decrementButton"));
        // Typed close to the top so that one press reaches 500, the highest count.
        QVERIFY(window.Type("valueInput", "499"));
        window.Press("valueInput", "incrementButton");
        QCOMPARE(window.Get("valueInput", "value").toString(), QStringLiteral("500"));
        QVERIFY(!window.Enabled("valueInput", "incrementButton"));

        // A repeat's bottom is 1, not 0, so a single press from its default of 2 disables the
        // minus button.
        auto repeat = OpenNew(KindNamed("Repeat"), Tick(2, 1), Tick(3, 1));
        ToolWindow repeatWindow(repeat->GetQmlObject());
        QVERIFY(repeatWindow.Shown());
        QCOMPARE(repeatWindow.Get("valueInput", "value").toString(), QStringLiteral("2"));
        repeatWindow.Press("valueInput", "decrementButton");
        QCOMPARE(repeatWindow.Get("valueInput", "value").toString(), QStringLiteral("1"));
        QVERIFY(!repeatWindow.Enabled("valueInput", "decrementButton"));
        QVERIFY(repeatWindow.Enabled("valueInput", "incrementButton"));
    }

    // A selection from the pick-up before song 2's bar 1 makes the event
    // from the pick-up's beat, where the song's music starts.
    void start_in_the_pickup()
    {
        // The song may change after the call returns, so the test waits until the editor names
        // song 2 before it asks for ticks.
        show_->Player()->LoadSong("2");
        QTRY_COMPARE_WITH_TIMEOUT(show_->Editor()->GetSelectedSongNumber(), std::string("2"), fixture::kToolWaitMs);
        const std::uint32_t songStart = show_->Player()->GetCurrentStartTickIndex();
        // The pick-up is a single beat at tick 0, so bar 1 starts at 480. The beat belongs to bar
        // 0 and is counted as its fourth, which is why the In boxes must show 0 and 4.
        QCOMPARE(songStart, kBeat);
        for (const QString& kind : kAllKinds) {
            const Kind& tool = KindNamed(kind);
            // From tick 0 to 480 + 2 * 1920 = 4320, the start of bar 3.
            auto creating = OpenNew(tool, 0, songStart + 2 * kBar);
            ToolWindow window(creating->GetQmlObject());
            QVERIFY(window.Shown());
            QCOMPARE(window.Text("inBarInput"), QStringLiteral("0"));
            QCOMPARE(window.Text("inBeatInput"), QStringLiteral("4"));
            QCOMPARE(window.Text("outBarInput"), QStringLiteral("3"));
            const QString id = window.Window()->property("eventId").toString();
            window.Click("okButton");
            QTRY_VERIFY_WITH_TIMEOUT(!window.Window()->isVisible(), fixture::kToolWaitMs);
            const auto events = show_->Events(tool.code);
            const cmn::KivoEvent* made = WithId(events, id.toUInt());
            // All kinds run in one test without rows, so a failure has to name the kind itself.
            // Their events can stay, since each kind comes once and the next test loads a new
            // show.
            QVERIFY2(made, qPrintable(kind));
            QCOMPARE(made->start(), 0u);
            QCOMPARE(made->end(), songStart + 2 * kBar);
        }
    }

    void tempo_percent_kept_data()
    {
        // The percents are chosen for how a float holds them. 0.53 becomes about 0.52999997, which
        // times 100 and cut to a whole number would be 52, so the tool has to round to show 53
        // again.
        QTest::addColumn<int>("percent");
        // each row's scale over a bar of its own: scales cannot overlap
        QTest::addColumn<int>("bar");
        // Ten rows take bars 1 to 10. The last scale ends at 11.1, exactly where the demo's own
        // begins, and touching is allowed.
        int bar = 1;
        // factors a float holds a little below the percent
        for (int percent : {53, 59, 105, 106, 117, 118})
            QTest::addRow("%d %%", percent) << percent << bar++;
        for (int percent : {50, 90, 125, 200})
            QTest::addRow("%d %%, held exactly enough", percent) << percent << bar++;
    }

    // A tempo scale opened again shows its own percent, and OK without a
    // change leaves its factor as it was.
    void tempo_percent_kept()
    {
        QFETCH(int, percent);
        QFETCH(int, bar);
        const std::uint32_t id = FreeId(Tick(bar, 1), codes::kTempoScale);
        QVERIFY(show_->Edit()->onKivoMakeEvent(CL::TempoScale(Tick(bar, 1), Tick(bar + 1, 1), id, percent / 100.0)));
        // Copied as a number before OK, since the event in the log may be replaced when the tool
        // saves.
        const float factor = show_->LogEvent(codes::kTempoScale, id)->float_value();
        auto tool = OpenExisting(KindNamed("Tempo"), show_->LogEvent(codes::kTempoScale, id));
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.Shown());
        QCOMPARE(window.Get("valueInput", "intValue").toInt(), percent);
        QCOMPARE(window.Get("valueInput", "value").toString(), QString::number(percent));
        window.Click("okButton");
        QTRY_VERIFY_WITH_TIMEOUT(!window.Window()->isVisible(), fixture::kToolWaitMs);
        // QCOMPARE allows floats a relative difference of about one in 100000, which still tells a
        // factor of 0.53 from 0.52.
        QCOMPARE(show_->LogEvent(codes::kTempoScale, id)->float_value(), factor);
    }

    void position_not_in_the_song_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("change");
        QTest::newRow("new cut") << "Cut" << false;
        QTest::newRow("changed cut") << "Cut" << true;
        QTest::newRow("new vamp") << "Vamp" << false;
        QTest::newRow("changed tempo scale") << "Tempo" << true;
    }

    // A request naming a bar the song does not have sends nothing and
    // says so.
    void position_not_in_the_song()
    {
        QFETCH(QString, kind);
        QFETCH(bool, change);
        const Kind& tool = KindNamed(kind);
        const auto eventsBefore = show_->Events(tool.code);
        // The change rows open the show's first event of the kind, so the show must contain one.
        QVERIFY(!eventsBefore.empty());
        auto opened = change ? OpenExisting(tool, show_->LogEvent(tool.code, eventsBefore.front().EventId()))
                             : OpenNew(tool, Tick(2, 1), Tick(3, 1));
        QSignalSpy errors(opened.get(), &EditToolController::error);
        QSignalSpy updated(opened.get(), &EditToolController::valuesUpdated);
        const bool canUndo = show_->Editor()->CanUndo();
        // Builds the name of the view's request, for example createVampRequest or
        // changeCutRequest.
        const QByteArray request = QByteArray(change ? "change" : "create") + kind.toLatin1() + "Request";
        // The request is invoked on the view itself because the pickers offer just the bars the
        // song has and could not send bar 99.
        QObject* view = opened->GetQmlObject();
        // invokeMethod matches the argument types against the signature. The requests with a value
        // have typed parameters, the others take QVariant, and a mismatch returns false. The value
        // 90 suits both a vamp and a tempo scale, so the bar is the one thing to object to.
        const bool sent = HasValue(kind)
                              ? QMetaObject::invokeMethod(view, request.constData(), Q_ARG(QString, "2"), Q_ARG(int, 1),
                                                          Q_ARG(QString, "99"), Q_ARG(int, 1), Q_ARG(int, 90))
                              : QMetaObject::invokeMethod(view, request.constData(), Q_ARG(QVariant, "2"), Q_ARG(QVariant, 1),
                                                          Q_ARG(QVariant, "99"), Q_ARG(QVariant, 1));
        QVERIFY(sent);

        QCOMPARE(errors.count(), 1);
        // The error signal carries the message first and the title second, both as std::string.
        QCOMPARE(errors.at(0).at(1).value<std::string>(), std::string("Edit Failed"));
        QVERIFY(QString::fromStdString(errors.at(0).at(0).value<std::string>()).contains("Bar 99"));
        QCOMPARE(updated.count(), 0);
        QCOMPARE(show_->Editor()->CanUndo(), canUndo);
        const auto eventsAfter = show_->Events(tool.code);
        QCOMPARE(eventsAfter.size(), eventsBefore.size());
        // The end is compared because a change that got through would have moved it.
        QCOMPARE(eventsAfter.front().end(), eventsBefore.front().end());
    }

    void select_all_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("transpose") << "Transpose";
        QTest::newRow("tempo") << "Tempo";
    }

    // The whole song, its last bar too, from a selection in 4/4 while the
    // last bar is in 3/4: the Out beat is the song's end and not a beat of
    // the bar chosen before.
    void select_all()
    {
        QFETCH(QString, kind);
        const Kind& tool = KindNamed(kind);
        // Opened on 4.2 to 6.3, so both beat boxes stand on something other than 1 and have to be
        // reset by the button.
        auto opened = OpenNew(tool, Tick(4, 2), Tick(6, 3));
        ToolWindow window(opened->GetQmlObject());
        QVERIFY(window.Shown());
        window.Click("selectAllButton");
        QCOMPARE(window.Get("inBarInput", "currentIndex").toInt(), 0);
        // The Out list has one more entry than the song has bars: after 16 comes 17, whose single
        // beat is the song's end.
        QCOMPARE(window.Get("outBarInput", "currentIndex").toInt(), window.Get("outBarInput", "count").toInt() - 1);
        QCOMPARE(window.Text("inBarInput"), QStringLiteral("1"));
        QCOMPARE(window.Text("inBeatInput"), QStringLiteral("1"));
        QCOMPARE(window.Text("outBarInput"), QStringLiteral("17"));
        QCOMPARE(window.Text("outBeatInput"), QStringLiteral("1"));
        // Read after the button, since the In position has moved to bar 1 and the suggested id
        // with it.
        const QString id = window.Window()->property("eventId").toString();
        QSignalSpy closed(opened.get(), tool.closingSignal);
        window.Click("okButton");

        if (kind == "Tempo") {
            // The demo's own scale lies over bars 11 and 12.
            QVERIFY(window.Window()->isVisible());
            QCOMPARE(closed.count(), 0);
            QVERIFY2(Message(window).contains("Overlaps the tempo scale 11.1 to 13.1"),
                     qPrintable(Message(window)));
            // The vector is a temporary here, so the result serves for the null check alone.
            QVERIFY(!WithId(show_->Events(tool.code), id.toUInt()));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, fixture::kToolWaitMs);
        const auto events = show_->Events(tool.code);
        const cmn::KivoEvent* made = WithId(events, id.toUInt());
        QVERIFY(made);
        QCOMPARE(made->start(), 0u);
        QCOMPARE(made->end(), kSongEnd);
    }

    void range_to_the_song_end_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString& kind : kAllKinds + QStringList{"Click"})
            QTest::newRow(qPrintable(kind)) << kind;
    }

    // The song's end is the last Out bar's only beat, and an event that
    // ends there shows it again when opened; the In pickers do not offer it.
    void range_to_the_song_end()
    {
        QFETCH(QString, kind);
        const Kind& tool = KindNamed(kind);
        // Opened on the first beat of bar 16, ticks 27360 to 27840, so that the test has to choose
        // bar 17 itself.
        auto creating = OpenNew(tool, kLastBar, kLastBar + kBeat);
        ToolWindow window(creating->GetQmlObject());
        QVERIFY(window.Shown());
        QCOMPARE(window.Text("inBarInput"), QStringLiteral("16"));
        // -1 means there is no such row: an event cannot start where the song ends.
        QCOMPARE(window.RowOf("inBarInput", "17"), -1);
        QVERIFY(window.Choose("outBarInput", "17"));
        QCOMPARE(window.Get("outBeatInput", "model").toList(), (QVariantList{1}));
        QCOMPARE(window.Text("outBeatInput"), QStringLiteral("1"));
        const QString id = window.Window()->property("eventId").toString();
        QSignalSpy closed(creating.get(), tool.closingSignal);
        window.Click("okButton");
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, fixture::kToolWaitMs);
        const auto events = show_->Events(tool.code);
        const cmn::KivoEvent* made = WithId(events, id.toUInt());
        QVERIFY(made);
        QCOMPARE(made->start(), kLastBar);
        QCOMPARE(made->end(), kSongEnd);
        creating.reset();

        auto changing = OpenExisting(tool, show_->LogEvent(tool.code, id.toUInt()));
        ToolWindow edit(changing->GetQmlObject());
        QVERIFY(edit.Shown());
        QCOMPARE(edit.Text("outBarInput"), QStringLiteral("17"));
        QCOMPARE(edit.Text("outBeatInput"), QStringLiteral("1"));
        QSignalSpy editClosed(changing.get(), tool.closingSignal);
        // OK without a change has to keep the end at 28800. Reading bar 17 back as a position must
        // give the same tick that was saved.
        edit.Click("okButton");
        QTRY_COMPARE_WITH_TIMEOUT(editClosed.count(), 1, fixture::kToolWaitMs);
        QCOMPARE(show_->LogEvent(tool.code, id.toUInt())->end(), kSongEnd);
        Remove(tool.code, id.toUInt());
    }

    void selection_to_the_song_end_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("cut") << "Cut";
        QTest::newRow("click") << "Click";
    }

    // A selection's end at the song's end opens on it, whatever bar the
    // position names.
    void selection_to_the_song_end()
    {
        QFETCH(QString, kind);
        const Kind& tool = KindNamed(kind);
        // Not through OpenNew, which would build a matching position from the tick. The view's
        // signals stay unconnected, as nothing is sent.
        auto opened = tool.make(*show_);
        // The position names bar 16 but carries tick 28800. The tick must decide, so the boxes
        // show 17 and 1.
        tool.openNew(*opened, show_->Position(kLastBar), TL::BarsBeats(kSongEnd, "16", 3));
        ToolWindow window(opened->GetQmlObject());
        QVERIFY(window.Shown());
        QCOMPARE(window.Text("outBarInput"), QStringLiteral("17"));
        QCOMPARE(window.Text("outBeatInput"), QStringLiteral("1"));
    }

    // The refusals cover an Out at the In, such as 5.1 to 5.1, and one before it, such as 5.1 to
    // 3.2. In stays at bar 5 in all rows, and that is what the final checks rely on.
    void range_that_covers_nothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("change");
        // the Out chosen in a window opened on bars 5 to 6; none: the window
        // opened on one position, as on the playhead
        QTest::addColumn<QString>("outBar");
        QTest::addColumn<QString>("outBeat");
        QTest::newRow("cut at the playhead") << "Cut" << false << "" << "";
        QTest::newRow("click at the playhead") << "Click" << false << "" << "";
        QTest::newRow("new cut ending before its start") << "Cut" << false << "3" << "2";
        QTest::newRow("new tempo scale ending at its start") << "Tempo" << false << "5" << "1";
        QTest::newRow("changed cut ending at its start") << "Cut" << true << "5" << "1";
        QTest::newRow("changed vamp ending before its start") << "Vamp" << true << "4" << "4";
        QTest::newRow("changed tempo scale ending before its start") << "Tempo" << true << "3" << "1";
        QTest::newRow("changed click ending at its start") << "Click" << true << "5" << "1";
    }

    // A range whose Out is not after its In is refused in the window, which
    // stays open to be put right; nothing reaches the change log.
    void range_that_covers_nothing()
    {
        QFETCH(QString, kind);
        QFETCH(bool, change);
        QFETCH(QString, outBar);
        QFETCH(QString, outBeat);
        const Kind& tool = KindNamed(kind);
        const std::uint32_t held = change ? MakeEvent(tool, Tick(5, 1), Tick(6, 1)) : 0;
        QVERIFY(!change || held);
        // With no Out to choose, the window opens with both ends at 5.1, an empty range from the
        // start.
        const std::uint32_t openedEnd = outBar.isEmpty() ? Tick(5, 1) : Tick(6, 1);
        auto opened = change ? OpenExisting(tool, show_->LogEvent(tool.code, held))
                             : OpenNew(tool, Tick(5, 1), openedEnd);
        ToolWindow window(opened->GetQmlObject());
        QVERIFY(window.Shown());
        if (!outBar.isEmpty()) {
            QVERIFY(window.Choose("outBarInput", outBar));
            QVERIFY(window.Choose("outBeatInput", outBeat));
        }
        const auto before = show_->Events(tool.code);
        const bool canUndo = show_->Editor()->CanUndo();
        QSignalSpy closed(opened.get(), tool.closingSignal);
        QSignalSpy updated(opened.get(), &EditToolController::valuesUpdated);
        QSignalSpy errors(opened.get(), &EditToolController::error);
        QSignalSpy editErrors(show_->Edit(), &kivo::qt::EditController::error);
        // The bad range is already in the boxes, but the window must not complain before OK.
        QCOMPARE(Message(window), QString());
        window.Click("okButton");

        QCOMPARE(Message(window), kEmptyRange);
        QVERIFY(!window.Get("toolMessage", "truncated").toBool());
        QVERIFY(window.Window()->isVisible());
        QCOMPARE(closed.count(), 0);
        QCOMPARE(updated.count(), 0);
        // The tool's own error signal stays silent as well: the message in the window is the whole
        // answer to the user.
        QCOMPARE(errors.count(), 0);
        QCOMPARE(editErrors.count(), 0);
        QCOMPARE(show_->Editor()->CanUndo(), canUndo);
        QCOMPARE(show_->Events(tool.code).size(), before.size());
        QVERIFY(window.SaveScreenshot(QStringLiteral("%1ToolEmptyRange").arg(kind)));

        // A new Out clears the message, and the range is sent.
        QVERIFY(window.Choose("outBarInput", "7"));
        QVERIFY(window.Choose("outBeatInput", "1"));
        // Choosing a new Out clears the message at once, without waiting for the next OK.
        QCOMPARE(Message(window), QString());
        const QString id = window.Window()->property("eventId").toString();
        window.Click("okButton");
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, fixture::kToolWaitMs);
        const cmn::KivoEvent* sent = show_->LogEvent(tool.code, change ? held : id.toUInt());
        QVERIFY(sent);
        QCOMPARE(sent->start(), Tick(5, 1));
        // Ticks 7680 to 11520: the In of the opened window and the Out chosen after the refusal.
        QCOMPARE(sent->end(), Tick(7, 1));
        Remove(tool.code, sent->EventId());
    }

    // The click window opens with the keys on its value picker, so Return
    // at once is OK.
    void click_window_takes_return_at_once()
    {
        const Kind& tool = KindNamed("Click");
        auto opened = OpenNew(tool, Tick(2, 1), Tick(3, 1));
        ToolWindow window(opened->GetQmlObject());
        QVERIFY(window.Shown());
        // Keyboard focus inside a window takes effect only once the window is active, so
        // activation is asked for before the wait.
        window.Window()->requestActivate();
        QQuickItem* picker = window.Part("clickValueInput", "comboControl");
        QVERIFY(picker);
        QTRY_VERIFY_WITH_TIMEOUT(picker->hasActiveFocus(), fixture::kToolWaitMs);
        // No box is touched here, so the event must get exactly the range and id the window opened
        // with.
        const QString id = window.Window()->property("eventId").toString();
        QSignalSpy closed(opened.get(), tool.closingSignal);
        QTest::keyClick(window.Window(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, fixture::kToolWaitMs);
        const cmn::KivoEvent* made = show_->LogEvent(tool.code, id.toUInt());
        QVERIFY(made);
        QCOMPARE(made->start(), Tick(2, 1));
        QCOMPARE(made->end(), Tick(3, 1));
        Remove(tool.code, id.toUInt());
    }

    void overlapping_tempo_scale_data()
    {
        // Ranges include their start and exclude their end. The demo's scale covers ticks 19200 to
        // 23040, so a scale that ends at 19200 or starts at 23040 is accepted, and one that
        // reaches a bar further in is refused.
        QTest::addColumn<bool>("change");
        QTest::addColumn<QString>("inBar");
        QTest::addColumn<QString>("outBar");
        QTest::addColumn<bool>("refused");
        // The demo's scale lies over bars 11 and 12, from 11.1 to 13.1.
        QTest::newRow("new over its start") << false << "10" << "12" << true;
        QTest::newRow("new inside it") << false << "12" << "13" << true;
        QTest::newRow("new over all of it") << false << "2" << "15" << true;
        QTest::newRow("new ending where it starts") << false << "9" << "11" << false;
        QTest::newRow("new starting where it ends") << false << "13" << "15" << false;
        QTest::newRow("changed onto it") << true << "8" << "12" << true;
        QTest::newRow("changed next to it") << true << "8" << "11" << false;
    }

    // Tempo scales cannot overlap: the player would apply both and warn of
    // them at every load. The window says which scale is in the way.
    void overlapping_tempo_scale()
    {
        QFETCH(bool, change);
        QFETCH(QString, inBar);
        QFETCH(QString, outBar);
        QFETCH(bool, refused);
        const Kind& tool = KindNamed("Tempo");
        const std::uint32_t held = change ? MakeEvent(tool, Tick(2, 1), Tick(3, 1)) : 0;
        QVERIFY(!change || held);
        auto opened = change ? OpenExisting(tool, show_->LogEvent(tool.code, held))
                             : OpenNew(tool, Tick(2, 1), Tick(3, 1));
        ToolWindow window(opened->GetQmlObject());
        QVERIFY(window.Shown());
        // Bars come before beats, since choosing a bar refills its list of beats. An In of 13 may
        // stand before an Out of 3 for a moment; OK judges the final range.
        QVERIFY(window.Choose("inBarInput", inBar));
        QVERIFY(window.Choose("inBeatInput", "1"));
        QVERIFY(window.Choose("outBarInput", outBar));
        QVERIFY(window.Choose("outBeatInput", "1"));
        const QString id = window.Window()->property("eventId").toString();
        const auto before = show_->Events(tool.code);
        QSignalSpy closed(opened.get(), tool.closingSignal);
        QSignalSpy updated(opened.get(), &EditToolController::valuesUpdated);
        window.Click("okButton");

        // The event the row is about: the scale made for it, or the id a new one was going to get.
        const std::uint32_t event = change ? held : id.toUInt();
        if (refused) {
            // The message names the scale in the way by bar and beat, so the user knows what to
            // move.
            QCOMPARE(Message(window),
                     QStringLiteral("Overlaps the tempo scale 11.1 to 13.1; scales cannot overlap."));
            QVERIFY(!window.Get("toolMessage", "truncated").toBool());
            QVERIFY(window.Window()->isVisible());
            QCOMPARE(closed.count(), 0);
            QCOMPARE(updated.count(), 0);
            QVERIFY(show_->Events(tool.code) == before);
            QVERIFY(window.SaveScreenshot(QStringLiteral("TempoToolOverlap")));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, fixture::kToolWaitMs);
            const cmn::KivoEvent* sent = show_->LogEvent(tool.code, event);
            QVERIFY(sent);
            QCOMPARE(show_->Player()->GetBarString(sent->start()), inBar.toStdString() + ".1");
        }
        // After a refusal a changed scale is still there at its old bars and is removed. A refused
        // new one was never saved, and Remove passes over it.
        Remove(tool.code, event);
    }

    void bar_choice_refills_its_beats_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString& kind : kAllKinds)
            QTest::newRow(qPrintable(kind)) << kind;
    }

    // Bars 13 on are in 3/4; the click of one over 13 and 14 leaves their
    // beats as the meter has them.
    void bar_choice_refills_its_beats()
    {
        QFETCH(QString, kind);
        auto opened = OpenNew(KindNamed(kind), Tick(2, 1), Tick(3, 1));
        ToolWindow window(opened->GetQmlObject());
        QVERIFY(window.Shown());
        // The window opened on 4/4 bars with four beats each, so the lists must really be refilled
        // and not just kept.
        QVERIFY(window.Choose("outBarInput", "15"));
        // The list stands in parentheses because the commas inside the braces would otherwise
        // split the macro's arguments.
        QCOMPARE(window.Get("outBeatInput", "model").toList(), (QVariantList{1, 2, 3}));
        QVERIFY(window.Choose("inBarInput", "13"));
        QCOMPARE(window.Get("inBeatInput", "model").toList(), (QVariantList{1, 2, 3}));
    }

    void keys_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("cut") << "Cut";
        QTest::newRow("vamp") << "Vamp";
    }

    // Escape in an open list closes the list only, then Escape is Cancel;
    // Return in a closed picker is OK.
    void keys()
    {
        QFETCH(QString, kind);
        const Kind& tool = KindNamed(kind);
        const std::size_t before = show_->Events(tool.code).size();
        auto cancelled = OpenNew(tool, Tick(2, 1), Tick(3, 1));
        ToolWindow window(cancelled->GetQmlObject());
        QVERIFY(window.Shown());
        QSignalSpy closed(cancelled.get(), tool.closingSignal);
        QVERIFY(window.OpenList("inBarInput"));
        // The first Escape belongs to the open list. If it reached the window as well, the tool
        // would close, and the next two checks would fail.
        QTest::keyClick(window.Window(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!window.ListOpen("inBarInput"), fixture::kToolWaitMs);
        QVERIFY(window.Window()->isVisible());
        QCOMPARE(closed.count(), 0);
        QTest::keyClick(window.Window(), Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, fixture::kToolWaitMs);
        QVERIFY(!window.Window()->isVisible());
        QCOMPARE(show_->Events(tool.code).size(), before);

        auto accepted = OpenNew(tool, Tick(2, 1), Tick(3, 1));
        ToolWindow second(accepted->GetQmlObject());
        QVERIFY(second.Shown());
        QSignalSpy secondClosed(accepted.get(), tool.closingSignal);
        // Choosing a beat leaves the keys on a closed picker, the state in which Return has to
        // mean OK.
        QVERIFY(second.Choose("outBeatInput", "3"));
        QTest::keyClick(second.Window(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(secondClosed.count(), 1, fixture::kToolWaitMs);
        // The event stays in the show. The next row counts another kind, and from its own starting
        // number.
        QCOMPARE(show_->Events(tool.code).size(), before + 1);
    }

    void bar_lists_show_many_rows_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString& kind : kAllKinds + QStringList{"Click"})
            QTest::newRow(qPrintable(kind)) << kind;
    }

    // A song has many bars and the window is small: its bar lists show ten
    // rows or more, and the wheel and the mouse reach the others.
    void bar_lists_show_many_rows()
    {
        QFETCH(QString, kind);
        const Kind& tool = KindNamed(kind);
        auto opened = OpenNew(tool, Tick(2, 1), Tick(3, 1));
        ToolWindow window(opened->GetQmlObject());
        QVERIFY(window.Shown());
        for (const char* box : {"inBarInput", "outBarInput"}) {
            QVERIFY(window.OpenList(box));
            // The box's popup holds the list view as its content item. Both are reached through
            // properties, as the test has no C++ type for them.
            auto* popup = window.Find(box)->property("choices").value<QObject*>();
            auto* list = popup->property("contentItem").value<QQuickItem*>();
            QVERIFY(list);
            // The row of the chosen bar, which the opened list shows.
            QTRY_VERIFY_WITH_TIMEOUT(list->property("currentItem").value<QQuickItem*>(), fixture::kToolWaitMs);
            const QQuickItem* row = list->property("currentItem").value<QQuickItem*>();
            QVERIFY(row->height() > 0);
            // Visible rows are the list's height divided by one row's height, which is why a zero
            // row height is ruled out first.
            const double shown = list->height() / row->height();
            QVERIFY2(shown >= 10, qPrintable(QStringLiteral("%1 rows in %2").arg(shown).arg(box)));
            QVERIFY(list->height() <= window.Window()->height());
            // One picture for each kind is enough, so the Out list is not saved.
            if (QByteArray(box) == "inBarInput")
                QVERIFY(window.SaveScreenshot(tool.name + "ToolBarList"));

            // A point in the middle of the list's height, in window coordinates. It is kept, as
            // the same spot is used again after scrolling.
            const QPointF over = list->mapToScene(QPointF(list->width() / 3, list->height() / 2));
            QWheelEvent wheel(over, window.Window()->mapToGlobal(over.toPoint()), QPoint(), QPoint(0, -360),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            // Sent to the window, which passes it on to the item under the point. A delta of -360
            // is three notches of 120 downwards.
            QCoreApplication::sendEvent(window.Window(), &wheel);
            QTRY_VERIFY_WITH_TIMEOUT(list->property("contentY").toDouble() > 0, fixture::kToolWaitMs);
            // The list has to come to rest first, or the row found under the point could be
            // another one by the time of the click.
            QTRY_VERIFY_WITH_TIMEOUT(!list->property("moving").toBool(), fixture::kToolWaitMs);
            // The row now in the middle of the list, chosen with the mouse.
            QQuickItem* middle = nullptr;
            // itemAt counts from the top of the whole content and not of the visible part, so the
            // scrolled distance contentY is added to the y of the point.
            const QPointF inList = list->mapFromScene(over);
            QVERIFY(QMetaObject::invokeMethod(list, "itemAt", Q_RETURN_ARG(QQuickItem*, middle),
                                              Q_ARG(qreal, inList.x()),
                                              Q_ARG(qreal, inList.y() + list->property("contentY").toDouble())));
            QVERIFY(middle);
            const int index = middle->property("index").toInt();
            // A row well down the list shows that the wheel has really moved it.
            QVERIFY(index > 5);
            window.ClickItem(middle);
            QTRY_VERIFY_WITH_TIMEOUT(!window.ListOpen(box), fixture::kToolWaitMs);
            QCOMPARE(window.Get(box, "currentIndex").toInt(), index);
        }
    }

    // The expected ticks are written as whole bars plus beats. In 5/4 a bar has 2400 ticks, so 3.5
    // is 2 * 2400 + 4 * 480 = 6720. In 7/8 a beat has 240 and a bar 1680, so 2.7 is 1680 + 6 * 240
    // = 3120.
    void varied_meters_beats_offered_and_saved_data()
    {
        using Varied = kivo::demo::VariedShowWriter;
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("song");
        // Chosen: in bar and beat, out bar and beat.
        QTest::addColumn<QStringList>("chosen");
        // The beats each bar box's bar offers.
        QTest::addColumn<QVariantList>("inBeats");
        QTest::addColumn<QVariantList>("outBeats");
        // The column type is uint, and Qt Test checks the type of what is streamed in. The u
        // suffixes in the rows keep the products unsigned.
        QTest::addColumn<uint>("start");
        QTest::addColumn<uint>("end");
        // The click tool's resolutions, of which the second is chosen.
        QTest::addColumn<QVariantList>("clicks");
        const QVariantList fourFour{1, 2, 3, 4};
        const QVariantList fiveFour{1, 2, 3, 4, 5};
        const QVariantList sevenEight{1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("vamp in 5/4") << "Vamp" << Varied::fiveFour << QStringList{"3", "5", "5", "2"} << fiveFour
                                     << fiveFour << 2u * 2400 + 4 * 480 << 4u * 2400 + 480 << QVariantList{};
        // Bars 7 and 8 are clicked in eighths: still five beats.
        QTest::newRow("skip in 5/4 where the click is in eighths")
            << "Skip" << Varied::fiveFour << QStringList{"7", "5", "8", "3"} << fiveFour << fiveFour
            << 6u * 2400 + 4 * 480 << 7u * 2400 + 2 * 480 << QVariantList{};
        QTest::newRow("cut in 7/8") << "Cut" << Varied::sevenEight << QStringList{"2", "7", "4", "1"} << sevenEight
                                    << sevenEight << 1680u + 6 * 240 << 3u * 1680 << QVariantList{};
        // The pick-up has just beats 5 and 6 of bar 0, 480 ticks in all, so beat 6 is at 240. Bar
        // 2 starts at 480 + 1440, and its fourth beat is 3 * 240 later, at 2640.
        QTest::newRow("transpose from the 6/8 pick-up")
            << "Transpose" << Varied::sixEight << QStringList{"0", "6", "2", "4"} << QVariantList{5, 6}
            << QVariantList{1, 2, 3, 4, 5, 6} << 240u << 480u + 1440 + 3 * 240 << QVariantList{};
        QTest::newRow("click in 5/4") << "Click" << Varied::fiveFour << QStringList{"2", "4", "3", "1"} << fiveFour
                                      << fiveFour << 2400u + 3 * 480 << 2u * 2400 << QVariantList{1, 5, 10};
        QTest::newRow("repeat over the tempo change") << "Repeat" << Varied::changes
                                                      << QStringList{"4", "4", "6", "2"} << fourFour << fourFour
                                                      << 3u * 1920 + 3 * 480 << 5u * 1920 + 480
                                                      << QVariantList{};
        // Bar 250, beat 3 is 249 * 1920 + 960 = 479040. A bar this far down shows that the pickers
        // and the conversion to ticks work in a long song.
        QTest::newRow("tempo in bar 250 of ten minutes")
            << "Tempo" << Varied::tenMinutes << QStringList{"250", "3", "300", "4"} << fourFour << fourFour
            << 249u * 1920 + 2 * 480 << 299u * 1920 + 3 * 480 << QVariantList{};
    }

    // In each meter of the varied show, the bar boxes offer the meter's
    // beats; the event lands where the boxes chose, in the log and in the
    // saved file.
    void varied_meters_beats_offered_and_saved()
    {
        QFETCH(QString, kind);
        QFETCH(QString, song);
        QFETCH(QStringList, chosen);
        QFETCH(QVariantList, inBeats);
        QFETCH(QVariantList, outBeats);
        QFETCH(uint, start);
        QFETCH(uint, end);
        QFETCH(QVariantList, clicks);
        const Kind& tool = KindNamed(kind);
        QVERIFY(show_->LoadSong(song.toStdString()));
        const std::uint32_t songStart = show_->Player()->GetSongStartTickIndex(song.toStdString());

        // Any place in the song would do: both bars and both beats are chosen anew below. One tick
        // is enough to open on.
        auto opened = OpenNew(tool, songStart, songStart + 1);
        ToolWindow window(opened->GetQmlObject());
        QVERIFY(window.Shown());
        QVERIFY2(window.Choose("inBarInput", chosen[0]), qPrintable("no in bar " + chosen[0]));
        QCOMPARE(window.Get("inBeatInput", "model").toList(), inBeats);
        QVERIFY(window.Choose("inBeatInput", chosen[1]));
        QVERIFY2(window.Choose("outBarInput", chosen[2]), qPrintable("no out bar " + chosen[2]));
        QCOMPARE(window.Get("outBeatInput", "model").toList(), outBeats);
        QVERIFY(window.Choose("outBeatInput", chosen[3]));
        if (!clicks.isEmpty()) {
            // The resolutions offered depend on the meter. The second row is chosen, so in 5/4 the
            // event must hold 5.
            QCOMPARE(window.Get("clickValueInput", "model").toList(), clicks);
            QVERIFY(window.ChooseRow("clickValueInput", 1));
        }
        const std::uint32_t id = window.Window()->property("eventId").toUInt();
        QSignalSpy closed(opened.get(), tool.closingSignal);
        window.Click("okButton");
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, fixture::kToolWaitMs);

        const cmn::KivoEvent* made = show_->LogEvent(tool.code, id);
        QVERIFY(made);
        QCOMPARE(made->start(), start);
        QCOMPARE(made->end(), end);
        if (!clicks.isEmpty())
            QCOMPARE(made->int_value(), clicks[1].toInt());
        // A version of its own for each row: a saved one is never replaced.
        const std::string saved = show_->Player()->SaveChangelog(1, ++savedMinor_);
        // The save returns the path of its file, taken as UTF-8. Reading the file back shows that
        // the event reached the disk and not just the log in memory.
        const CL::ChangeLogData data = CL::ChangeLogFile::Read(std::filesystem::u8path(saved)).data;
        // at() throws if the file lacks the song. The event found points into data, which
        // therefore has to stay in scope for the checks.
        const cmn::KivoEvent* written =
            data.songs.at(song.toStdString()).Find(static_cast<codes::EventCode>(tool.code), id);
        QVERIFY(written);
        QCOMPARE(written->start(), start);
        QCOMPARE(written->end(), end);
        Remove(tool.code, id);
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString& kind : kAllKinds)
            QTest::newRow(qPrintable(kind)) << kind;
    }

    void screenshots()
    {
        QFETCH(QString, kind);
        const Kind& tool = KindNamed(kind);
        auto opened = OpenNew(tool, Tick(2, 1), Tick(4, 1));
        ToolWindow window(opened->GetQmlObject());
        QVERIFY(window.Shown());
        // the whole column fits in the window
        QQuickItem* buttons = window.Find("editButtons");
        QVERIFY(buttons);
        // The buttons come last in the column, so if their lower edge, in window coordinates, lies
        // within the window's height, nothing above them is cut off either.
        QVERIFY(buttons->mapToScene(QPointF(0, buttons->height())).y() <= window.Window()->height());
        QVERIFY(window.SaveScreenshot(tool.name + "Tool"));
    }
};

// Provides main() with an application object and runs the class. The class is declared in a source
// file, so moc's output for it has to be included after its definition.
QTEST_MAIN(TestRangeTools)
#include "tst_range_tools.moc"
