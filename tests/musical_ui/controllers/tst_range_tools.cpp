/*
 * Runs six range tools, cut, skip, vamp, repeat, transpose and tempo, through the same tests. A
 * Kind record per tool holds its names, titles and closing signal and the functions that make and
 * open it, so a test needs only a kind name from its data row. The tests open a tool on a
 * selection or an existing event, pick bars and beats or type values, press OK, and compare the
 * show's events with the expected ticks and values. Rows of one test function share a window and
 * its events, so counts are compared with one taken at the start and new events are found by id.
 */
#include "tool_window_fixture.h"

#include "cut_tool_controller.h"
#include "edit_tool_controller.h"
#include "repeat_tool_controller.h"
#include "skip_tool_controller.h"
#include "tempo_tool_controller.h"
#include "transpose_tool_controller.h"
#include "vamp_tool_controller.h"

#include "kivo_core/event_codes.h"
#include "kivo_core/event_kinds.h"

#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using fixture::ToolWindow;
using fixture::ToolWindowFixture;
using kivo::qt::EditToolController;

namespace {

constexpr std::uint32_t kBeat = 480;
constexpr std::uint32_t kBar = 4 * kBeat;

// Song 1's 4/4 bars from bar 1 at tick 0.
constexpr std::uint32_t Tick(int bar, int beat)
{
    // Bars and beats count from 1. Tick(3, 3) is 2 * 1920 + 2 * 480 = 4800, and Tick(5, 2) is 4 *
    // 1920 + 480 = 8160. A bar or beat of 0 would wrap round to a huge unsigned number. Holds only
    // while the bars before it are in 4/4.
    return static_cast<std::uint32_t>(bar - 1) * kBar + static_cast<std::uint32_t>(beat - 1) * kBeat;
}

// One range tool as the main window drives it: made, opened on a selection
// or on an event, and closed with its own signal.
struct Kind
{
    QString name;
    int code = 0;
    // Text made by SIGNAL(), because each tool names its closing signal differently and the shared
    // base type is what the tests hold. QSignalSpy looks it up by this text.
    const char* closingSignal = nullptr;
    QString newTitle;
    QString editTitle;
    // These three hide the concrete tool type behind EditToolController. They belong together: the
    // open functions expect a tool made by the same record.
    std::function<std::unique_ptr<EditToolController>(const ToolWindowFixture&)> make;
    std::function<void(EditToolController&, TL::BarsBeats, TL::BarsBeats)> openNew;
    std::function<void(EditToolController&, cmn::KivoEvent*)> openExisting;
};

// The tool's type and its two open methods are fixed here, at compile time. The lambdas capture
// the method pointers by value, so they stay valid after this function returns.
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
    kind.openNew = [openNew](EditToolController& tool, TL::BarsBeats start, TL::BarsBeats end) {
        (static_cast<Tool&>(tool).*openNew)(start, end);
    };
    kind.openExisting = [openExisting](EditToolController& tool, cmn::KivoEvent* event) {
        (static_cast<Tool&>(tool).*openExisting)(event);
    };
    return kind;
}

const Kind& KindNamed(const QString& name)
{
    using namespace kivo::qt;
    // Built on the first call and kept for the whole run, so the references handed out stay good.
    // A new tool needs an entry here, its name in kAllKinds, and a look at HasValue if it has no
    // value box.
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
    };
    for (const Kind& kind : kinds)
        if (kind.name == name)
            return kind;
    // Ends the run on an unknown name, such as a misspelt data row. qFatal does not return, so no
    // value is needed after it.
    qFatal("no tool %s", qPrintable(name));
}

// Each name must match an entry in KindNamed, or the test that loops over this list ends in
// qFatal.
const QStringList kAllKinds{"Cut", "Skip", "Vamp", "Repeat", "Transpose", "Tempo"};

// Cut and skip have a range only; their windows are not asked for a valueInput and their requests
// carry no value.
bool HasValue(const QString& kind)
{
    return kind != "Cut" && kind != "Skip";
}

// The value an event holds: a count or half steps, or a tempo factor.
double StoredValue(const cmn::KivoEvent& event)
{
    // Reads the field that belongs to the event's code: the tempo factor sits in the float field,
    // the other kinds use the integer one. Cut and skip are compared this way too, with 0
    // expected.
    return event.code() == codes::kTempoScale ? double(event.float_value()) : double(event.int_value());
}

// What the change log holds for a value the window sent: a tempo percent
// becomes a factor in single precision.
double Stored(const QString& kind, int sent)
{
    // A percent of 85 becomes the float nearest to 0.85, about 0.85000002 when widened again.
    // Compared with the plain double 0.85 it would count as different, so the same narrowing is
    // done here.
    return kind == "Tempo" ? double(float(sent / 100.0)) : double(sent);
}

// The result points into the vector passed in, so callers keep that vector in a named local for as
// long as they use the event. Null when the id is missing.
const cmn::KivoEvent* WithId(const std::vector<cmn::KivoEvent>& events, std::uint32_t id)
{
    for (const cmn::KivoEvent& event : events)
        if (event.EventId() == id)
            return &event;
    return nullptr;
}

} // namespace

class TestRangeTools : public QObject
{
    Q_OBJECT

private:
    // Declared before show_, which is given its address, so it is destroyed after it.
    fixture::QuietPlayerFactory factory_;
    std::unique_ptr<ToolWindowFixture> show_;
    // Name of the test function that show_ was made for; init compares against it.
    QByteArray function_;

    std::uint32_t FreeId(std::uint32_t tick, int code) const
    {
        return show_->Editor()->GetSuggestedEventIdAtTick(tick, code);
    }

    // A tool of that kind, connected and opened on a selection.
    std::unique_ptr<EditToolController> OpenNew(const Kind& kind, std::uint32_t startTick, std::uint32_t endTick)
    {
        auto tool = kind.make(*show_);
        kind.openNew(*tool, show_->Position(startTick), show_->Position(endTick));
        tool->ConnectViewSignals();
        return tool;
    }

    // The event is the one in the log, or a copy the caller keeps alive; the tool gets only its
    // address.
    std::unique_ptr<EditToolController> OpenExisting(const Kind& kind, cmn::KivoEvent* event)
    {
        auto tool = kind.make(*show_);
        kind.openExisting(*tool, event);
        tool->ConnectViewSignals();
        return tool;
    }

private slots:
    // One window for all rows of a test: each row reads back only the
    // events it made itself.
    void init()
    {
        // Called before each data row, but the function name is the same for all rows of a test.
        // The first row builds the window and later ones return early.
        const QByteArray function = QTest::currentTestFunction();
        if (show_ && function == function_)
            return;
        // The old window goes before the new one is built, so two shows are not open side by side.
        show_.reset();
        function_ = function;
        show_ = std::make_unique<ToolWindowFixture>(&factory_);
        QVERIFY(show_->Loaded());
    }

    // There is no cleanup after each test, so the last window is still open here.
    void cleanupTestCase() { show_.reset(); }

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
        // An infinite vamp is stored as 0 and shown as the infinity sign. The row after it goes
        // the other way and changes a count of 3 to 0.
        QTest::newRow("vamp left at infinite") << "Vamp" << "" << 0 << "\u221E" << "7" << 7;
        QTest::newRow("vamp") << "Vamp" << "3" << 3 << "3" << "0" << 0;
        // An empty text leaves the box alone, so 2 is the tool's own default for a repeat; in the
        // same way the tempo row without text expects 100.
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
        // Earlier rows and the demo show itself may already have events of this kind, so later
        // checks expect this number plus one.
        const std::size_t before = show_->Events(tool.code).size();

        auto creating = OpenNew(tool, Tick(2, 1), Tick(3, 1));
        ToolWindow window(creating->GetQmlObject());
        QVERIFY(window.Shown());
        QCOMPARE(window.Window()->title(), tool.newTitle);
        QCOMPARE(window.Text("inBarInput"), QStringLiteral("2"));
        QCOMPARE(window.Text("outBarInput"), QStringLiteral("3"));
        // The bar is chosen before the beat on each side, since choosing a bar fills the beat list
        // anew. The range goes from the opening 1920 to 3840 to the picked 4800 to 8160.
        QVERIFY(window.Choose("inBarInput", "3"));
        QVERIFY(window.Choose("inBeatInput", "3"));
        QVERIFY(window.Choose("outBarInput", "5"));
        QVERIFY(window.Choose("outBeatInput", "2"));
        if (!createText.isEmpty())
            QVERIFY(window.Type("valueInput", createText));
        const QString suggested = window.Window()->property("eventId").toString();
        // The suggested id must belong to the start picked last, bar 3 beat 3, and not to the bar
        // 2 the window opened with.
        QCOMPARE(suggested, QString::number(show_->Editor()->GetSuggestedEventIdAtTick(Tick(3, 3), tool.code)));
        QSignalSpy closed(creating.get(), tool.closingSignal);
        window.Click("okButton");
        // The closing signal marks the end of OK's work, so the event can be read after it.
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, fixture::kToolWaitMs);
        QVERIFY(!window.Window()->isVisible());

        const auto events = show_->Events(tool.code);
        QCOMPARE(events.size(), before + 1);
        const cmn::KivoEvent* made = WithId(events, suggested.toUInt());
        QVERIFY(made);
        QCOMPARE(made->start(), Tick(3, 3));
        QCOMPARE(made->end(), Tick(5, 2));
        QCOMPARE(StoredValue(*made), Stored(kind, created));
        QVERIFY(show_->Listed(tool.code, made->EventId()));
        // Kept as a plain number, because the event is changed through a second tool below and
        // made is only a copy from before.
        const std::uint32_t id = made->EventId();
        // The first tool is gone before the second opens on the same event.
        creating.reset();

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
        // Only the end is moved: bar 6 beat 4 is 5 * 1920 + 3 * 480 = 11040. The start must still
        // be 4800 afterwards.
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
        // One OK, one signal, although range and value have both changed.
        QCOMPARE(updated.count(), 1);

        const auto after = show_->Events(tool.code);
        // Still one more than at the start: the change must alter the event and not make another.
        QCOMPARE(after.size(), before + 1);
        const cmn::KivoEvent* moved = WithId(after, id);
        QVERIFY(moved);
        QCOMPARE(moved->start(), Tick(3, 3));
        QCOMPARE(moved->end(), Tick(6, 4));
        QCOMPARE(StoredValue(*moved), Stored(kind, changed));
    }

    void typed_values_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("sent");
        // the box after OK checked the text
        QTest::addColumn<QString>("shown");
        // The rows walk along each kind's limits: 0 to 500 for a vamp, from 1 up for a repeat, -6
        // to 6 half steps, 50 to 200 percent. A number outside is moved to the nearest limit, so
        // 700 becomes 500 and -9 becomes -6.
        QTest::newRow("vamp above its top") << "Vamp" << "700" << 500 << "500";
        QTest::newRow("vamp 0") << "Vamp" << "0" << 0 << "\u221E";
        // Text that is not a number falls back to the kind's default: 0 for a vamp, 2 for a
        // repeat, 0 half steps, 100 percent.
        QTest::newRow("vamp not a number") << "Vamp" << "many" << 0 << "\u221E";
        QTest::newRow("repeat 0") << "Repeat" << "0" << 1 << "1";
        QTest::newRow("repeat not a number") << "Repeat" << "x" << 2 << "2";
        QTest::newRow("half steps below the bottom") << "Transpose" << "-9" << -6 << "-6";
        QTest::newRow("half steps above the top") << "Transpose" << "13" << 6 << "6";
        // Here the box goes on showing the typed text, while the event gets 0.
        QTest::newRow("half steps not a number") << "Transpose" << "up" << 0 << "up";
        QTest::newRow("percent above the top") << "Tempo" << "250" << 200 << "200";
        QTest::newRow("percent below the bottom") << "Tempo" << "20" << 50 << "50";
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
        QVERIFY(window.Type("valueInput", typed));
        const QString id = window.Window()->property("eventId").toString();
        window.Click("okButton");
        // Waits until OK has hidden the window. The tool object is still alive then, so its box
        // can be read below.
        QTRY_VERIFY_WITH_TIMEOUT(!window.Window()->isVisible(), fixture::kToolWaitMs);

        QCOMPARE(window.Get("valueInput", "value").toString(), shown);
        const auto events = show_->Events(tool.code);
        const cmn::KivoEvent* made = WithId(events, id.toUInt());
        QVERIFY(made);
        QCOMPARE(StoredValue(*made), Stored(kind, sent));
    }

    // The - and + of the value box, from a vamp of 5 and a repeat of 2.
    void value_steps()
    {
        // An id that fits this tick is asked for first, since the event is made directly and not
        // by a tool that would suggest one.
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
        // Five presses take 5 down to 0, which the box shows as infinite. That is the bottom, so
        // the - button must be off afterwards.
        for (int step = 5; step > 0; --step)
            window.Press("valueInput", "decrementButton");
        QCOMPARE(window.Get("valueInput", "value").toString(), QStringLiteral("\u221E"));
        QCOMPARE(window.Get("valueInput", "intValue").toInt(), 0);
        QVERIFY(!window.Enabled("valueInput", "decrementButton"));
        // One step up from infinite is a count of 1, and the - button comes back.
        window.Press("valueInput", "incrementButton");
        QCOMPARE(window.Get("valueInput", "value").toString(), QStringLiteral("1"));
        QVERIFY(window.Enabled("valueInput", "decrementButton"));
        // Typing 499 and pressing + shows that the step starts from typed text that has not been
        // confirmed yet; 500 is the top and turns + off.
        QVERIFY(window.Type("valueInput", "499"));
        window.Press("valueInput", "incrementButton");
        QCOMPARE(window.Get("valueInput", "value").toString(), QStringLiteral("500"));
        QVERIFY(!window.Enabled("valueInput", "incrementButton"));

        auto repeat = OpenNew(KindNamed("Repeat"), Tick(2, 1), Tick(3, 1));
        ToolWindow repeatWindow(repeat->GetQmlObject());
        QVERIFY(repeatWindow.Shown());
        QCOMPARE(repeatWindow.Get("valueInput", "value").toString(), QStringLiteral("2"));
        // A repeat cannot be infinite: its lowest value is 1, so one step down from the default 2
        // already ends there.
        repeatWindow.Press("valueInput", "decrementButton");
        QCOMPARE(repeatWindow.Get("valueInput", "value").toString(), QStringLiteral("1"));
        QVERIFY(!repeatWindow.Enabled("valueInput", "decrementButton"));
        QVERIFY(repeatWindow.Enabled("valueInput", "incrementButton"));
    }

    // A selection from the pick-up before song 2's bar 1 makes the event
    // from the song's start tick.
    void start_before_the_start_tick()
    {
        show_->Player()->LoadSong("2");
        // The editor takes over the new song after the player does, so the tools must wait for it
        // or they would still work on song 1.
        QTRY_COMPARE_WITH_TIMEOUT(show_->Editor()->GetSelectedSongNumber(), std::string("2"), fixture::kToolWaitMs);
        const std::uint32_t songStart = show_->Player()->GetCurrentStartTickIndex();
        QCOMPARE(songStart, kBeat);
        for (const QString& kind : kAllKinds) {
            const Kind& tool = KindNamed(kind);
            // The selection runs from tick 0 to 480 + 3840 = 4320. Bar 1 of this song begins at
            // 480, so the window must show bar 1 beat 1 to bar 3, and the event must start at 480
            // and not at 0.
            auto creating = OpenNew(tool, 0, songStart + 2 * kBar);
            ToolWindow window(creating->GetQmlObject());
            QVERIFY(window.Shown());
            QCOMPARE(window.Text("inBarInput"), QStringLiteral("1"));
            QCOMPARE(window.Text("inBeatInput"), QStringLiteral("1"));
            QCOMPARE(window.Text("outBarInput"), QStringLiteral("3"));
            const QString id = window.Window()->property("eventId").toString();
            window.Click("okButton");
            QTRY_VERIFY_WITH_TIMEOUT(!window.Window()->isVisible(), fixture::kToolWaitMs);
            const auto events = show_->Events(tool.code);
            const cmn::KivoEvent* made = WithId(events, id.toUInt());
            // The loop has no data rows to name the case, so the kind is put into the failure
            // message.
            QVERIFY2(made, qPrintable(kind));
            QCOMPARE(made->start(), songStart);
            QCOMPARE(made->end(), songStart + 2 * kBar);
        }
    }

    void tempo_percent_kept_data()
    {
        QTest::addColumn<int>("percent");
        // factors a float holds a little below the percent
        for (int percent : {53, 59, 105, 106, 117, 118})
            QTest::addRow("%d %%", percent) << percent;
        // Kept apart from the rows above by name only; both groups have to pass the same checks.
        for (int percent : {50, 90, 125, 200})
            QTest::addRow("%d %%, held exactly enough", percent) << percent;
    }

    // A tempo scale opened again shows its own percent, and OK without a
    // change leaves its factor as it was.
    void tempo_percent_kept()
    {
        QFETCH(int, percent);
        const std::uint32_t id = FreeId(Tick(2, 1), codes::kTempoScale);
        // Made through the edit controller, so the factor is stored as an edit stores it and no
        // tool window has rounded it before.
        QVERIFY(show_->Edit()->onKivoMakeEvent(CL::TempoScale(Tick(2, 1), Tick(3, 1), id, percent / 100.0)));
        const float factor = show_->LogEvent(codes::kTempoScale, id)->float_value();
        auto tool = OpenExisting(KindNamed("Tempo"), show_->LogEvent(codes::kTempoScale, id));
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.Shown());
        // The float nearest to 0.53 is about 0.52999997. Times 100 and cut off, that would give
        // 52, so the percent has to be rounded to show 53.
        QCOMPARE(window.Get("valueInput", "intValue").toInt(), percent);
        QCOMPARE(window.Get("valueInput", "value").toString(), QString::number(percent));
        window.Click("okButton");
        QTRY_VERIFY_WITH_TIMEOUT(!window.Window()->isVisible(), fixture::kToolWaitMs);
        // OK sends the percent back and it is divided by 100 again, which must give the same float
        // as before and not drift with each opening.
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
        // The change rows open the first event of this kind, so the demo show needs to have one.
        QVERIFY(!eventsBefore.empty());
        auto opened = change ? OpenExisting(tool, show_->LogEvent(tool.code, eventsBefore.front().EventId()))
                             : OpenNew(tool, Tick(2, 1), Tick(3, 1));
        QSignalSpy errors(opened.get(), &EditToolController::error);
        QSignalSpy updated(opened.get(), &EditToolController::valuesUpdated);
        // Earlier rows may have left something to undo, so the state is compared with this one and
        // not with false.
        const bool canUndo = show_->Editor()->CanUndo();
        // Gives a name such as createCutRequest or changeTempoRequest, built from the row's kind,
        // so the spelling of the kind matters here as well.
        const QByteArray request = QByteArray(change ? "change" : "create") + kind.toLatin1() + "Request";
        QObject* view = opened->GetQmlObject();
        // invokeMethod finds the method by name and argument types. The views with a value take
        // typed strings and numbers, cut and skip take QVariant; with the wrong types the call
        // returns false and the next check fails. The in position, bar 2 beat 1, exists, and only
        // the out bar 99 does not.
        const bool sent = HasValue(kind)
                              ? QMetaObject::invokeMethod(view, request.constData(), Q_ARG(QString, "2"), Q_ARG(int, 1),
                                                          Q_ARG(QString, "99"), Q_ARG(int, 1), Q_ARG(int, 90))
                              : QMetaObject::invokeMethod(view, request.constData(), Q_ARG(QVariant, "2"), Q_ARG(QVariant, 1),
                                                          Q_ARG(QVariant, "99"), Q_ARG(QVariant, 1));
        QVERIFY(sent);

        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(1).value<std::string>(), std::string("Edit Failed"));
        QVERIFY(QString::fromStdString(errors.at(0).at(0).value<std::string>()).contains("Bar 99"));
        // Nothing was sent to the editor, so no refresh may be asked for either.
        QCOMPARE(updated.count(), 0);
        QCOMPARE(show_->Editor()->CanUndo(), canUndo);
        const auto eventsAfter = show_->Events(tool.code);
        QCOMPARE(eventsAfter.size(), eventsBefore.size());
        // The number alone would not notice a changed event, so the end of the first one is
        // compared too.
        QCOMPARE(eventsAfter.front().end(), eventsBefore.front().end());
    }

    void select_all_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("transpose") << "Transpose";
        QTest::newRow("tempo") << "Tempo";
    }

    void select_all()
    {
        QFETCH(QString, kind);
        // Opened on bar 4 beat 2 to bar 6 beat 3, away from both ends of the song, so that
        // selecting everything has to move both pickers.
        auto opened = OpenNew(KindNamed(kind), Tick(4, 2), Tick(6, 3));
        ToolWindow window(opened->GetQmlObject());
        QVERIFY(window.Shown());
        window.Click("selectAllButton");
        QCOMPARE(window.Get("inBarInput", "currentIndex").toInt(), 0);
        // Last row of the list, whatever its length; the text check below then ties it to bar 16
        // of song 1.
        QCOMPARE(window.Get("outBarInput", "currentIndex").toInt(), window.Get("outBarInput", "count").toInt() - 1);
        QCOMPARE(window.Text("inBeatInput"), QStringLiteral("1"));
        QCOMPARE(window.Text("outBarInput"), QStringLiteral("16"));
    }

    void bar_choice_refills_its_beats_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString& kind : kAllKinds)
            QTest::newRow(qPrintable(kind)) << kind;
    }

    // Bars 13 and 14 have one click each, 15 is in 3/4.
    void bar_choice_refills_its_beats()
    {
        QFETCH(QString, kind);
        auto opened = OpenNew(KindNamed(kind), Tick(2, 1), Tick(3, 1));
        ToolWindow window(opened->GetQmlObject());
        QVERIFY(window.Shown());
        // The beat list must follow its own bar: 15 gives three beats on the out side, then 13
        // leaves a single one on the in side.
        QVERIFY(window.Choose("outBarInput", "15"));
        QCOMPARE(window.Get("outBeatInput", "model").toList(), (QVariantList{1, 2, 3}));
        QVERIFY(window.Choose("inBarInput", "13"));
        QCOMPARE(window.Get("inBeatInput", "model").toList(), (QVariantList{1}));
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
        // With the list open, the first Escape must go to the list and not reach the window, which
        // therefore stays visible and sends no closing signal.
        QVERIFY(window.OpenList("inBarInput"));
        QTest::keyClick(window.Window(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!window.ListOpen("inBarInput"), fixture::kToolWaitMs);
        QVERIFY(window.Window()->isVisible());
        QCOMPARE(closed.count(), 0);
        QTest::keyClick(window.Window(), Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, fixture::kToolWaitMs);
        QVERIFY(!window.Window()->isVisible());
        // Cancel by key must add no event, and the number is used again below, where Return adds
        // exactly one.
        QCOMPARE(show_->Events(tool.code).size(), before);

        auto accepted = OpenNew(tool, Tick(2, 1), Tick(3, 1));
        ToolWindow second(accepted->GetQmlObject());
        QVERIFY(second.Shown());
        QSignalSpy secondClosed(accepted.get(), tool.closingSignal);
        // Choosing a beat leaves the list closed with the keyboard still on the picker, which is
        // the state Return is meant for.
        QVERIFY(second.Choose("outBeatInput", "3"));
        QTest::keyClick(second.Window(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(secondClosed.count(), 1, fixture::kToolWaitMs);
        QCOMPARE(show_->Events(tool.code).size(), before + 1);
    }

    // The tool sends an out before the in as it is; the editor refuses it
    // and the edit page says so. A refused change is still followed by the
    // refresh.
    void out_before_in_left_to_the_editor()
    {
        const Kind& tool = KindNamed("Cut");
        const auto before = show_->Events(codes::kCut);
        QVERIFY(!before.empty());
        QSignalSpy editErrors(show_->Edit(), &kivo::qt::EditController::error);

        // In at 7680, out at 3840. The window shows the out bar as it is and does not swap or move
        // it.
        auto creating = OpenNew(tool, Tick(5, 1), Tick(3, 1));
        ToolWindow window(creating->GetQmlObject());
        QVERIFY(window.Shown());
        QCOMPARE(window.Text("outBarInput"), QStringLiteral("3"));
        window.Click("okButton");
        QTRY_VERIFY_WITH_TIMEOUT(!window.Window()->isVisible(), fixture::kToolWaitMs);
        QCOMPARE(show_->Events(codes::kCut).size(), before.size());
        // The spy is on the edit controller, not on the tool, because the refusal comes from the
        // edit and not from looking up the bar.
        QCOMPARE(editErrors.count(), 1);
        QCOMPARE(editErrors.at(0).at(1).value<std::string>(), std::string("Edit Failed"));

        const cmn::KivoEvent& cut = before.front();
        auto changing = OpenExisting(tool, show_->LogEvent(codes::kCut, cut.EventId()));
        ToolWindow edit(changing->GetQmlObject());
        QVERIFY(edit.Shown());
        QSignalSpy updated(changing.get(), &EditToolController::valuesUpdated);
        // Bar 2 has to lie before the start of this cut for the change to be refused, so the test
        // leans on where the demo show puts its first cut.
        QVERIFY(edit.Choose("outBarInput", "2"));
        edit.Click("okButton");
        QTRY_VERIFY_WITH_TIMEOUT(!edit.Window()->isVisible(), fixture::kToolWaitMs);
        QCOMPARE(updated.count(), 1);
        // Two in all, one from the refused creation above and one from this change.
        QCOMPARE(editErrors.count(), 2);
        // before is a copy taken at the start, so this compares the log with the end from before
        // both refusals.
        QCOMPARE(show_->LogEvent(codes::kCut, cut.EventId())->end(), cut.end());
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
        // The lower edge of the button row, mapped to window coordinates, may not go below the
        // window's height, or the buttons would be cut off.
        QVERIFY(buttons->mapToScene(QPointF(0, buttons->height())).y() <= window.Window()->height());
        // Named after the kind, such as CutTool, so each row gets a picture of its own.
        QVERIFY(window.SaveScreenshot(tool.name + "Tool"));
    }
};

// The test class has Q_OBJECT and is defined in this .cpp, so the .moc include must follow it or
// its meta-object would be undefined at link time.
QTEST_MAIN(TestRangeTools)
#include "tst_range_tools.moc"
