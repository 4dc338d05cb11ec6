/*
 * Tests the marker, caesura and click tool windows against the real main window, from opening
 * through picking and typing to what ends up in the song log. A test opens a controller through
 * MakeTool, wraps its QML object in a ToolWindow, works the controls as a user would, and then
 * reads the log and the controller's closing or valuesUpdated signal. The main window is shared,
 * so init() clears the player's overrides and loads song 1, while cleanup() undoes the edits and
 * compares the logs with copies taken at the start. Overrides such as the start tick must be set
 * before the song is loaded and the tool opened.
 */
#include "point_tool_fixture.h"

#include "bar_list_model.h"
#include "caesura_tool_controller.h"
#include "click_tool_controller.h"
#include "marker_tool_controller.h"

#include "kivo_core/event_kinds.h"

#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using fixture::kWaitMs;
using fixture::ToolWindow;
using kivo::qt::CaesuraToolController;
using kivo::qt::ClickToolController;
using kivo::qt::MarkerToolController;

namespace {

// In 4/4 from tick 0, bar n starts at (n - 1) * kBar: 8 * kBar = 15360 is bar 9, and 2 * kBar +
// kBeat = 4320 is bar 3, beat 2.
constexpr std::uint32_t kBeat = 480;
constexpr std::uint32_t kBar = 4 * kBeat;

// Takes the id as the window shows it. Text that is no number turns into id 0, so callers mostly
// check the result for null before using it.
const cmn::KivoEvent* Find(const CL::SongLog& log, codes::EventCode code, const QString& id)
{
    return log.Find(code, id.toUInt());
}

// Compared with the window's message word for word, so a change of wording there has to be made
// here too.
const QString kNameless = QStringLiteral("A marker needs a name.");
const QString kTaken = QStringLiteral("There is already a caesura at this position.");

// Compared whole with toolNote, including the bar inside the name.
const QString kPelloraNote = QStringLiteral("Note: This caesura will only occur in Pel|lora.");
const QString kMorvenhallNote = QStringLiteral("Note: This caesura will only occur in Morven|hall.");

} // namespace

// Qt Test pairs a slot x() with x_data(): the table is filled first, then x() runs once for each
// row, with init() and cleanup() around every run. A row can therefore count on a fresh song 1 and
// must not count on the row before it.
class TestPointTools : public QObject
{
    Q_OBJECT

private:
    // The order matters: demoLog_ is filled in the same order, and cleanup() pairs the two by
    // index.
    const std::vector<std::string> kSongs{"1", "2", "3"};
    std::unique_ptr<fixture::PointToolWindow> main_;
    // Copies of the events, one list for each entry of kSongs, taken before the first test edits
    // anything.
    std::vector<std::vector<cmn::KivoEvent>> demoLog_;

    // Copies the events themselves, not the log's pointers, so that a list taken before an edit
    // can still be compared after it.
    std::vector<cmn::KivoEvent> Events(const std::string& song) const
    {
        std::vector<cmn::KivoEvent> events;
        for (const cmn::KivoEvent* event : main_->Log(song).GetAllEvents())
            events.push_back(*event);
        return events;
    }

    // Clears the values a test may have set on the player. It is called before the load in init()
    // and again in cleanup(), so that undoing and refreshing don't run under a test's start tick.
    void ResetPlayer() const
    {
        main_->Player()->startTick.reset();
        main_->Player()->minStartTick.reset();
        main_->Player()->noShiftAfter.reset();
    }

    // Made, opened and connected in the order the main window keeps.
    template <class Tool, class Open>
    std::unique_ptr<Tool> MakeTool(Open open)
    {
        auto tool = std::make_unique<Tool>(main_->Engine(), main_->SharedPlayer(), main_->Edit(), main_->RootItem());
        open(*tool);
        tool->ConnectViewSignals();
        // The edit page is the connection's context object, so the connection ends with either
        // side and the captured pointer is not used after the page has gone.
        connect(tool.get(), &kivo::qt::EditToolController::valuesUpdated, main_->Edit(),
                [edit = main_->Edit()] { edit->RefreshAfterEdit({}, false); });
        return tool;
    }

    // Key clicks go to the window, which hands them to the item with the focus, so the slider has
    // to take it first. A press moves the shift by 5 ticks, so 3 presses to the right make 15.
    // With 0 times only the focus moves.
    void PressSlider(const ToolWindow& window, Qt::Key key, int times)
    {
        window.Find("inShiftSlider")->forceActiveFocus();
        for (int i = 0; i < times; ++i)
            QTest::keyClick(window.Window(), key);
    }

    static QString Message(const ToolWindow& window) { return window.Get("toolMessage", "text").toString(); }

    // OK as the user gives it: the button, or Return in the part that has
    // the keys.
    static void Confirm(const ToolWindow& window, const QString& how)
    {
        // The rows say "button" or "return"; whatever isn't "button" counts as Return. For Return,
        // the caller must first put the focus on the part it wants to test.
        if (how == QLatin1String("button"))
            window.Click("okButton");
        else
            QTest::keyClick(window.Window(), Qt::Key_Return);
    }

    // held is used only for a change. It belongs to the caller and must outlive the tool. A new
    // marker opens on 3 * kBar = 5760, the first beat of bar 4.
    std::unique_ptr<MarkerToolController> MarkerTool(bool change, cmn::KivoEvent* held)
    {
        if (change)
            return MakeTool<MarkerToolController>([&](MarkerToolController& t) { t.onMarkerEdit(held); });
        return MakeTool<MarkerToolController>(
            [&](MarkerToolController& t) { t.onMarkerButtonClicked(main_->Player()->GetBarBeatByTick(3 * kBar)); });
    }

    double Shift(const ToolWindow& window) const { return window.Property("inShift").toDouble(); }
    // Reads the slider's own lower end. The tests compare it with the expected minimum apart from
    // the window's inShiftMin, so a slider not bound to that value would show.
    int ShiftMin(const ToolWindow& window) const
    {
        return window.Find("inShiftSlider")->property("from").toInt();
    }

    // A caesura added as the edit page adds one, with a version target.
    cmn::KivoEvent AddCaesura(std::uint32_t tick, std::uint8_t versionTarget)
    {
        // The id is the one the editor suggests for this tick and code, as it has to be settled
        // before the event is handed over.
        CL::Caesura caesura(tick, main_->Editor().GetSuggestedEventIdAtTick(tick, codes::kCaesura), 0);
        caesura.SetVersionTarget(versionTarget);
        // A refused caesura comes back as an empty event. Callers tell it by its EventId() of 0.
        if (!main_->Edit()->onKivoMakeEvent(caesura))
            return {};
        return caesura;
    }

    // The player's layout and minimum start tick are read while the tool opens, so a test has to
    // set its overrides before it calls this.
    std::unique_ptr<CaesuraToolController> NewCaesura(std::uint32_t pressedTick)
    {
        return MakeTool<CaesuraToolController>([&](CaesuraToolController& t) {
            t.onCaesuraButtonClicked(main_->Player()->GetBarBeatByTick(pressedTick),
                                     main_->Player()->GetMinStartTickIndex());
        });
    }

    // The tick of a bar and beat as the player lays out the song without
    // its click changes.
    std::uint32_t PlainTick(const QString& bar, const QString& beat) const
    {
        // Goes through the records until bar and beat both match the texts shown. Bars are
        // compared as text because bar_number() is a string.
        const auto records = main_->Player()->GetBarsBeats(main_->Player()->GetCurrentSongNumber(), false);
        for (const TL::BarsBeats& record : records.Records())
            if (QString::fromStdString(record.bar_number()) == bar && QString::number(record.GetBeat()) == beat)
                return record.GetTick();
        // No such bar and beat. 0 would not do as the answer, being a real tick at the start of
        // song 1.
        return UINT32_MAX;
    }

    // Works out the list the window should offer from the range its four pickers show at the
    // moment of the call. It has to be called after the choice under test. The ints are wrapped as
    // QVariants to compare with the QML model.
    QVariantList ExpectedClickValues(const ToolWindow& window) const
    {
        const auto values = main_->Player()->GetClickValues(
            PlainTick(window.Text("inBarInput"), window.Text("inBeatInput")),
            PlainTick(window.Text("outBarInput"), window.Text("outBeatInput")));
        QVariantList list;
        for (int value : values)
            list.append(value);
        return list;
    }

    // Both ticks may be the same: click_created() opens it that way and then picks the end in the
    // window.
    std::unique_ptr<ClickToolController> NewClick(std::uint32_t startTick, std::uint32_t endTick)
    {
        return MakeTool<ClickToolController>([&](ClickToolController& t) {
            t.onClickButtonClicked(main_->Player()->GetBarBeatByTick(startTick, false, true),
                                   main_->Player()->GetBarBeatByTick(endTick, false, true));
        });
    }

    // A tool of that kind opened for a new event, with its closing signal
    // and its event code.
    struct NewTool
    {
        // Held by the base class, so that one test body can serve the three kinds of tool.
        std::unique_ptr<kivo::qt::EditToolController> tool;
        // A SIGNAL() string instead of a member pointer: the closing signals belong to different
        // classes and have different names, and QSignalSpy takes the string for any of them.
        const char* closing;
        codes::EventCode code;
    };
    // A marker or caesura opens on tick 1920, the start of bar 2; a click spans bar 1, from 0 to
    // 1920. Any kind other than "marker" and "caesura" gives the click tool, so a new kind needs
    // its own branch.
    NewTool OpenNew(const QString& kind)
    {
        if (kind == QLatin1String("marker"))
            return {MakeTool<MarkerToolController>([&](MarkerToolController& t) {
                        t.onMarkerButtonClicked(main_->Player()->GetBarBeatByTick(kBar));
                    }),
                    SIGNAL(markerToolClosing()), codes::kMarker};
        if (kind == QLatin1String("caesura"))
            return {NewCaesura(kBar), SIGNAL(caesuraToolClosing()), codes::kCaesura};
        return {NewClick(0, kBar), SIGNAL(clickToolClosing()), codes::kClick};
    }

private slots:
    // One main window for all: each test's edits are undone after it, and
    // the change log must then be the demo's again.
    void initTestCase()
    {
        main_ = std::make_unique<fixture::PointToolWindow>();
        QVERIFY(main_->Edit());
        // Has to run before the first edit, or the comparison in cleanup() would take edited
        // events for the demo's.
        for (const std::string& song : kSongs)
            demoLog_.push_back(Events(song));
    }

    void cleanupTestCase()
    {
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void init()
    {
        // The overrides go first, because the load lays the song out with whatever the player
        // holds then.
        ResetPlayer();
        QVERIFY(main_->LoadSong("1"));
    }

    void cleanup()
    {
        // Deletes what the closed tool left to deleteLater before the log is changed below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ResetPlayer();
        // The undos go to the editor directly, past the edit page, which is why the page is
        // refreshed after the loop.
        while (main_->Editor().CanUndo())
            main_->Editor().Undo();
        main_->Edit()->RefreshAfterEdit({}, true);
        // The logs of all the songs in kSongs are compared, not just the loaded one, since some
        // rows work on song 2. The song's number is the failure message and tells which log
        // differs.
        for (std::size_t song = 0; song < kSongs.size(); ++song)
            QVERIFY2(Events(kSongs[song]) == demoLog_[song], kSongs[song].c_str());
    }

    // A row of -1 leaves that picker as the window opened it.
    void marker_created_data()
    {
        QTest::addColumn<QString>("song");
        QTest::addColumn<uint>("startTick");
        QTest::addColumn<uint>("pressedTick");
        QTest::addColumn<int>("barRow");
        QTest::addColumn<int>("beatIndex");
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("expectedTick");
        // 0 as start tick: the song's own.
        QTest::newRow("at the pressed beat") << "1" << 0u << 2 * kBar + kBeat << -1 << -1 << "Bridge"
                                             << 2 * kBar + kBeat;
        // Picker rows count from 0: row 4 is bar 5 and index 2 is beat 3, so 4 * 1920 + 2 * 480 =
        // 8640. The press was at 4320, so a marker left on the pressed beat would be caught.
        QTest::newRow("another bar and beat") << "1" << 0u << 2 * kBar + kBeat << 4 << 2 << "Chorus"
                                              << 4 * kBar + 2 * kBeat;
        // Song 2 from tick 700: its lead-in is bar 1's first beat at 480.
        QTest::newRow("lead-in before the start tick") << "2" << 700u << 700u << -1 << -1 << "Pick-up" << 700u;
    }

    void marker_created()
    {
        QFETCH(QString, song);
        QFETCH(uint, startTick);
        QFETCH(uint, pressedTick);
        QFETCH(int, barRow);
        QFETCH(int, beatIndex);
        QFETCH(QString, text);
        QFETCH(uint, expectedTick);
        // The song begins there, its music too: no pick-up before it.
        if (startTick)
            main_->Player()->startTick = main_->Player()->minStartTick = startTick;
        // init() has loaded song 1 already; the load is repeated because the row may name another
        // song and a start tick that has to be in place first.
        QVERIFY(main_->LoadSong(song.toStdString()));
        const std::size_t markersBefore = main_->Log(song.toStdString()).GetMarkers().size();

        auto tool = MakeTool<MarkerToolController>(
            [&](MarkerToolController& t) { t.onMarkerButtonClicked(main_->Player()->GetBarBeatByTick(pressedTick)); });
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        QCOMPARE(window.Property("title").toString(), QStringLiteral("Create Marker"));
        if (barRow >= 0)
            QVERIFY(window.ChooseRow("inBarInput", barRow));
        if (beatIndex >= 0)
            QVERIFY(window.ChooseRow("inBeatInput", beatIndex));
        QVERIFY(window.ClickAndType("markerTextInput", text));
        // The id the window proposes is noted before OK, while the window still shows it. The new
        // marker is then looked up by it, which tells it from the demo's markers.
        const QString id = window.Property("eventId").toString();
        QVERIFY(!id.isEmpty());

        QSignalSpy closing(tool.get(), &MarkerToolController::markerToolClosing);
        window.Click("okButton");
        // Waits for the signal instead of comparing at once, as the closing may need the event
        // loop to run.
        QTRY_COMPARE_WITH_TIMEOUT(closing.count(), 1, kWaitMs);
        const CL::SongLog& log = main_->Log(song.toStdString());
        QCOMPARE(log.GetMarkers().size(), markersBefore + 1);
        const cmn::KivoEvent* marker = Find(log, codes::kMarker, id);
        QVERIFY(marker);
        // In the lead-in row the chosen beat lies at 480 but the song begins at 700, so the marker
        // must be moved up to 700.
        QCOMPARE(marker->start(), expectedTick);
        QCOMPARE(QString::fromStdString(marker->value()), text);
    }

    void marker_changed_data()
    {
        QTest::addColumn<int>("beatIndex");
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("expectedTick");
        // "Theme" sits on bar 9's first beat.
        QTest::newRow("unchanged") << -1 << "Theme" << 8 * kBar;
        // Index 2 is the third beat: 15360 + 960 = 16320.
        QTest::newRow("moved and renamed") << 2 << "Reprise" << 8 * kBar + 2 * kBeat;
    }

    void marker_changed()
    {
        QFETCH(int, beatIndex);
        QFETCH(QString, text);
        QFETCH(uint, expectedTick);
        const cmn::KivoEvent theme = *main_->Log("1").Find(codes::kMarker, 4);
        const std::size_t markersBefore = main_->Log("1").GetMarkers().size();
        // The tool gets a pointer to this local copy, not to the event in the log. The copy is
        // declared before the tool and so outlives it.
        cmn::KivoEvent held = theme;
        auto tool = MakeTool<MarkerToolController>([&](MarkerToolController& t) { t.onMarkerEdit(&held); });
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        QCOMPARE(window.Property("title").toString(), QStringLiteral("Edit Marker"));
        QCOMPARE(window.Text("inBarInput"), QStringLiteral("9"));
        QCOMPARE(window.Text("inBeatInput"), QStringLiteral("1"));
        QCOMPARE(window.Property("strValue").toString(), QStringLiteral("Theme"));
        QCOMPARE(window.Property("eventId").toString(), QStringLiteral("4"));

        if (beatIndex >= 0)
            QVERIFY(window.ChooseRow("inBeatInput", beatIndex));
        // The id stays the event's own whatever is picked.
        QCOMPARE(window.Property("eventId").toString(), QStringLiteral("4"));
        QVERIFY(window.ClickAndType("markerTextInput", text));
        QSignalSpy updated(tool.get(), &kivo::qt::EditToolController::valuesUpdated);
        window.Click("okButton");
        // A change is compared at once: valuesUpdated comes within the click, exactly once.
        QCOMPARE(updated.count(), 1);
        const CL::SongLog& log = main_->Log("1");
        // The same number of markers as before: a change must alter marker 4 and not add a second
        // one beside it.
        QCOMPARE(log.GetMarkers().size(), markersBefore);
        const cmn::KivoEvent* marker = log.Find(codes::kMarker, 4);
        QVERIFY(marker);
        QCOMPARE(marker->start(), expectedTick);
        QCOMPARE(QString::fromStdString(marker->value()), text);
    }

    // Blanks count as no name. The rows cover a new and an existing marker, with both ways of
    // giving OK, since the button and Return must run the same check.
    void marker_without_a_name_refused_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how");
        QTest::newRow("new, empty") << false << "" << "button";
        QTest::newRow("new, blanks") << false << "   " << "button";
        QTest::newRow("new, empty, Return") << false << "" << "return";
        QTest::newRow("changed, cleared") << true << "" << "button";
        QTest::newRow("changed to blanks, Return") << true << " " << "return";
    }

    // A nameless marker would show as nothing on the timeline and as a
    // blank row in the marker list: the window says so and stays open, and
    // the name typed then is saved.
    void marker_without_a_name_refused()
    {
        QFETCH(bool, change);
        QFETCH(QString, typed);
        QFETCH(QString, how);
        cmn::KivoEvent held = *main_->Log("1").Find(codes::kMarker, 4);
        auto tool = MarkerTool(change, &held);
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        QVERIFY(window.ClickAndType("markerTextInput", typed));
        const QString id = window.Property("eventId").toString();
        // Taken after the typing and just before OK, so that the comparisons below see what OK
        // does and nothing else.
        const std::vector<cmn::KivoEvent> before = Events("1");
        const bool couldUndo = main_->Editor().CanUndo();
        QSignalSpy closing(tool.get(), &MarkerToolController::markerToolClosing);
        QSignalSpy updated(tool.get(), &kivo::qt::EditToolController::valuesUpdated);
        QSignalSpy errors(main_->Edit(), &kivo::qt::EditController::error);
        // The message must be empty up to here, or finding it after OK would not show that OK had
        // set it.
        QCOMPARE(Message(window), QString());
        Confirm(window, how);

        QCOMPARE(Message(window), kNameless);
        QVERIFY(window.Find("toolMessage")->isVisible());
        QVERIFY(window.Window()->isVisible());
        QCOMPARE(closing.count(), 0);
        QCOMPARE(updated.count(), 0);
        // The refusal is the window's own affair: the edit page must not report an error for it as
        // well.
        QCOMPARE(errors.count(), 0);
        QVERIFY(Events("1") == before);
        // Comparing the events alone would miss an edit that changes nothing yet leaves an undo
        // step behind.
        QCOMPARE(main_->Editor().CanUndo(), couldUndo);
        QVERIFY(window.SaveScreenshot(QStringLiteral("MarkerToolNameless")));

        // Typing clears the message; a name is saved.
        QVERIFY(window.ClickAndType("markerTextInput", "Bridge"));
        QCOMPARE(Message(window), QString());
        Confirm(window, how);
        QTRY_COMPARE_WITH_TIMEOUT(closing.count(), 1, kWaitMs);
        // A new marker is saved under the id proposed before the refusal, so a refused OK must not
        // use that id up.
        const cmn::KivoEvent* saved = Find(main_->Log("1"), codes::kMarker, change ? QStringLiteral("4") : id);
        QVERIFY(saved);
        QCOMPARE(saved->value(), std::string("Bridge"));
    }

    // The second column names the part that has the keyboard focus when Return is pressed.
    void return_confirms_the_marker_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<QString>("keys");
        QTest::newRow("new, in the name") << false << "markerTextInput";
        QTest::newRow("new, in the beat picker") << false << "inBeatInput";
        QTest::newRow("changed, in the name") << true << "markerTextInput";
        QTest::newRow("changed, in the bar picker") << true << "inBarInput";
    }

    // Return is OK in the marker window as in the other tools' windows.
    void return_confirms_the_marker()
    {
        QFETCH(bool, change);
        QFETCH(QString, keys);
        cmn::KivoEvent held = *main_->Log("1").Find(codes::kMarker, 4);
        auto tool = MarkerTool(change, &held);
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        QVERIFY(window.ClickAndType("markerTextInput", "Bridge"));
        const QString id = change ? QStringLiteral("4") : window.Property("eventId").toString();
        // The name field has the focus from the typing. For a picker it is moved to the inner
        // comboControl and waited for, because Return goes to whichever item has it at that
        // moment.
        if (keys != QLatin1String("markerTextInput")) {
            QQuickItem* picker = window.Part(keys.toLatin1().constData(), "comboControl");
            QVERIFY(picker);
            picker->forceActiveFocus();
            QTRY_VERIFY_WITH_TIMEOUT(picker->hasActiveFocus(), kWaitMs);
        }
        QSignalSpy closing(tool.get(), &MarkerToolController::markerToolClosing);
        QTest::keyClick(window.Window(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(closing.count(), 1, kWaitMs);
        QVERIFY(!window.Window()->isVisible());
        const cmn::KivoEvent* saved = Find(main_->Log("1"), codes::kMarker, id);
        QVERIFY(saved);
        QCOMPARE(saved->value(), std::string("Bridge"));
        // Having the focus in a picker must not move its choice: the marker stays on 15360 when
        // changed and on 5760 when new.
        QCOMPARE(saved->start(), change ? 8 * kBar : 3 * kBar);
    }

    void marker_cancel_changes_nothing()
    {
        const std::size_t markersBefore = main_->Log("1").GetMarkers().size();
        auto tool = MakeTool<MarkerToolController>(
            [&](MarkerToolController& t) { t.onMarkerButtonClicked(main_->Player()->GetBarBeatByTick(kBar)); });
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        // Something is typed first, so that Cancel has an entry to throw away.
        QVERIFY(window.ClickAndType("markerTextInput", "Never"));
        QSignalSpy closing(tool.get(), &MarkerToolController::markerToolClosing);
        window.Click("cancelButton");
        QTRY_COMPARE_WITH_TIMEOUT(closing.count(), 1, kWaitMs);
        QVERIFY(!window.Window()->isVisible());
        QCOMPARE(main_->Log("1").GetMarkers().size(), markersBefore);
    }

    // Calls the request slots directly with a bar the song doesn't have. Both must stop with an
    // error before any edit is sent, and the held marker keeps its name and place.
    void marker_unresolved_position_sends_nothing()
    {
        const std::size_t markersBefore = main_->Log("1").GetMarkers().size();
        cmn::KivoEvent held = *main_->Log("1").Find(codes::kMarker, 4);
        auto tool = MakeTool<MarkerToolController>([&](MarkerToolController& t) { t.onMarkerEdit(&held); });
        QSignalSpy errors(tool.get(), &kivo::qt::QmlController::error);
        tool->onMarkerCreationRequest(QStringLiteral("99"), 1, QStringLiteral("Lost"));
        tool->onMarkerChangeRequest(QStringLiteral("99"), 1, QStringLiteral("Lost"));
        QCOMPARE(errors.count(), 2);
        // The signal carries the message first and the title second, which is why the title is
        // read at index 1.
        QCOMPARE(errors.at(0).at(1).value<std::string>(), std::string("Edit Failed"));
        QVERIFY(QString::fromStdString(errors.at(0).at(0).value<std::string>()).contains(QStringLiteral("Bar 99")));
        QCOMPARE(main_->Log("1").GetMarkers().size(), markersBefore);
        QCOMPARE(main_->Log("1").Find(codes::kMarker, 4)->value(), std::string("Theme"));
        QCOMPARE(main_->Log("1").Find(codes::kMarker, 4)->start(), 8 * kBar);
    }

    void marker_screenshot()
    {
        auto tool = MakeTool<MarkerToolController>(
            [&](MarkerToolController& t) { t.onMarkerButtonClicked(main_->Player()->GetBarBeatByTick(kBar)); });
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        QVERIFY(window.ClickAndType("markerTextInput", "Bridge"));
        QVERIFY(window.SaveScreenshot(QStringLiteral("MarkerTool")));
    }

    void escape_closes_an_open_list_then_the_window_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("marker") << "marker";
        QTest::newRow("caesura") << "caesura";
        QTest::newRow("click") << "click";
    }

    // Escape works in two stages: the first press closes the open list alone, and the second
    // closes the window without saving.
    void escape_closes_an_open_list_then_the_window()
    {
        QFETCH(QString, kind);
        NewTool opened = OpenNew(kind);
        const std::size_t eventsBefore = main_->Log("1").ByCode(opened.code).size();
        ToolWindow window(opened.tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        QSignalSpy closing(opened.tool.get(), opened.closing);
        QQuickItem* box = window.Find("inBarInput");
        // The picker's list is reached through its choices property; Space on the focused
        // comboControl opens it.
        QObject* list = box->property("choices").value<QObject*>();
        box->property("comboControl").value<QQuickItem*>()->forceActiveFocus();
        QTest::keyClick(window.Window(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(list->property("opened").toBool(), kWaitMs);
        QTest::keyClick(window.Window(), Qt::Key_Escape);
        // The second Escape waits until the list is no longer visible. Sent sooner, it could still
        // go to the list and leave the window open.
        QTRY_VERIFY_WITH_TIMEOUT(!list->property("visible").toBool(), kWaitMs);
        QVERIFY(window.Window()->isVisible());
        QCOMPARE(closing.count(), 0);
        QTest::keyClick(window.Window(), Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(closing.count(), 1, kWaitMs);
        QVERIFY(!window.Window()->isVisible());
        QCOMPARE(main_->Log("1").ByCode(opened.code).size(), eventsBefore);
    }

    // The marker isn't among these kinds because it would be refused without a name;
    // return_confirms_the_marker() covers it.
    void return_in_a_picker_is_ok_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("caesura") << "caesura";
        QTest::newRow("click") << "click";
    }

    void return_in_a_picker_is_ok()
    {
        QFETCH(QString, kind);
        NewTool opened = OpenNew(kind);
        const std::size_t eventsBefore = main_->Log("1").ByCode(opened.code).size();
        ToolWindow window(opened.tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        QSignalSpy closing(opened.tool.get(), opened.closing);
        window.Find("inBeatInput")->property("comboControl").value<QQuickItem*>()->forceActiveFocus();
        QTest::keyClick(window.Window(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(closing.count(), 1, kWaitMs);
        // One event more shows that Return saved and did not just close the window.
        QCOMPARE(main_->Log("1").ByCode(opened.code).size(), eventsBefore + 1);
    }

    // The lowest shift is the distance from the chosen beat to the minimum start tick, and never
    // less than 0. For the lead-in beat at 480 a minimum of 600 gives 120, and a minimum of 300
    // gives 0. Pressing left at that limit must change nothing, so two presses still end on 600.
    void caesura_created_data()
    {
        QTest::addColumn<QString>("song");
        QTest::addColumn<uint>("startTick");
        QTest::addColumn<uint>("minStartTick");
        QTest::addColumn<uint>("pressedTick");
        QTest::addColumn<int>("rightPresses");
        QTest::addColumn<int>("leftPresses");
        QTest::addColumn<int>("shiftMin");
        QTest::addColumn<uint>("expectedTick");
        // The slider steps by 5.
        QTest::newRow("on a beat") << "1" << 0u << 0u << 2 * kBar + kBeat << 3 << 0 << 0 << 2 * kBar + kBeat + 15;
        // Song 2 from tick 700: its lead-in is bar 1's first beat at 480.
        QTest::newRow("lead-in beat, shift held at the minimum")
            << "2" << 700u << 600u << 700u << 0 << 2 << 120 << 600u;
        // Two steps up from 120 make 130, and 480 + 130 = 610.
        QTest::newRow("lead-in beat, shift above the minimum")
            << "2" << 700u << 600u << 700u << 2 << 0 << 120 << 610u;
        // No negative shift: a minimum before the lead-in beat is no limit.
        QTest::newRow("lead-in beat, minimum before it") << "2" << 700u << 300u << 700u << 0 << 2 << 0 << 480u;
    }

    void caesura_created()
    {
        QFETCH(QString, song);
        QFETCH(uint, startTick);
        QFETCH(uint, minStartTick);
        QFETCH(uint, pressedTick);
        QFETCH(int, rightPresses);
        QFETCH(int, leftPresses);
        QFETCH(int, shiftMin);
        QFETCH(uint, expectedTick);
        if (startTick)
            main_->Player()->startTick = startTick;
        // Set in every row, 0 included, unlike the start tick, where 0 leaves the song's own.
        main_->Player()->minStartTick = minStartTick;
        QVERIFY(main_->LoadSong(song.toStdString()));
        const std::size_t caesurasBefore = main_->Log(song.toStdString()).GetCaesuras().size();

        auto tool = NewCaesura(pressedTick);
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        QCOMPARE(window.Property("title").toString(), QStringLiteral("Create Caesura"));
        // The window's property, the slider's lower end and the shift it opens with must agree. If
        // the shift opened at 0 under a minimum of 120, OK could place the caesura too early.
        QCOMPARE(window.Property("inShiftMin").toInt(), shiftMin);
        QCOMPARE(ShiftMin(window), shiftMin);
        QCOMPARE(Shift(window), double(shiftMin));
        QVERIFY(window.Property("inShiftEnabled").toBool());
        PressSlider(window, Qt::Key_Right, rightPresses);
        PressSlider(window, Qt::Key_Left, leftPresses);
        const QString id = window.Property("eventId").toString();

        QSignalSpy closing(tool.get(), &CaesuraToolController::caesuraToolClosing);
        window.Click("okButton");
        QTRY_COMPARE_WITH_TIMEOUT(closing.count(), 1, kWaitMs);
        const CL::SongLog& log = main_->Log(song.toStdString());
        QCOMPARE(log.GetCaesuras().size(), caesurasBefore + 1);
        const cmn::KivoEvent* caesura = Find(log, codes::kCaesura, id);
        QVERIFY(caesura);
        QCOMPARE(caesura->start(), expectedTick);
        // Holds for every row, whatever its expected tick: no caesura lies before the minimum
        // start tick.
        QVERIFY(caesura->start() >= minStartTick);
    }

    void caesura_slider_without_room()
    {
        // The limit is put on the pressed beat itself, at 4320, so there is no room after it and
        // the largest shift is 0.
        main_->Player()->noShiftAfter = 2 * kBar + kBeat;
        auto tool = NewCaesura(2 * kBar + kBeat);
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        QCOMPARE(window.Property("inShiftMax").toInt(), 0);
        QVERIFY(!window.Property("inShiftEnabled").toBool());
        QVERIFY(!window.Find("inShiftSlider")->isEnabled());
        // The presses must do nothing, as a disabled slider takes no keys.
        PressSlider(window, Qt::Key_Right, 2);
        QCOMPARE(Shift(window), 0.0);
        // The next beat has room again.
        QVERIFY(window.ChooseRow("inBeatInput", 2));
        // At most 479: a shift of 480 would be the next beat and no longer this one.
        QCOMPARE(window.Property("inShiftMax").toInt(), int(kBeat - 1));
        QVERIFY(window.Find("inShiftSlider")->isEnabled());
    }

    // The last column is the shift after the choice. That is the lowest one allowed on the new
    // beat, which need not be 0: back on the lead-in beat at 480 with a minimum of 600 it is 120.
    void caesura_shift_reset_by_a_new_choice_data()
    {
        QTest::addColumn<QString>("song");
        QTest::addColumn<uint>("startTick");
        QTest::addColumn<uint>("pressedTick");
        QTest::addColumn<QString>("picker");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("shift");
        QTest::newRow("another beat") << "1" << 0u << 2 * kBar + kBeat << "inBeatInput" << 3 << 0;
        QTest::newRow("another bar") << "1" << 0u << 2 * kBar + kBeat << "inBarInput" << 5 << 0;
        // Song 2 from 700 with a minimum start tick of 600.
        QTest::newRow("back to the lead-in beat") << "2" << 700u << 2 * kBeat << "inBeatInput" << 0 << 120;
    }

    void caesura_shift_reset_by_a_new_choice()
    {
        QFETCH(QString, song);
        QFETCH(uint, startTick);
        QFETCH(uint, pressedTick);
        QFETCH(QString, picker);
        QFETCH(int, row);
        QFETCH(int, shift);
        if (startTick) {
            main_->Player()->startTick = startTick;
            main_->Player()->minStartTick = 600;
        }
        QVERIFY(main_->LoadSong(song.toStdString()));
        auto tool = NewCaesura(pressedTick);
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        QCOMPARE(Shift(window), 0.0);
        // Four steps give 20, which is neither of the expected results, so a shift that was
        // carried over would be noticed.
        PressSlider(window, Qt::Key_Right, 4);
        QCOMPARE(Shift(window), 20.0);
        QVERIFY(window.ChooseRow(picker.toLatin1().constData(), row));
        QCOMPARE(Shift(window), double(shift));
        QCOMPARE(ShiftMin(window), shift);
    }

    void caesura_opened_for_editing_data()
    {
        QTest::addColumn<QString>("song");
        QTest::addColumn<uint>("startTick");
        QTest::addColumn<uint>("tick");
        QTest::addColumn<int>("versionTarget");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QString>("beat");
        QTest::addColumn<int>("shift");
        QTest::addColumn<QString>("note");
        // The shift is the caesura's distance from the beat before it: 3840 + 480 + 37 shows as
        // bar 3, beat 2 and 37. As 37 is no multiple of the slider's step of 5, the row also shows
        // that an untouched OK doesn't round it.
        QTest::newRow("37 after a beat") << "1" << 0u << 2 * kBar + kBeat + 37 << 0 << "3" << "2" << 37 << "";
        QTest::newRow("this product only") << "1" << 0u << 2 * kBar << 1 << "3" << "1" << 0 << kPelloraNote;
        QTest::newRow("the sister product only") << "1" << 0u << 2 * kBar << 2 << "3" << "1" << 0 << kMorvenhallNote;
        // A note appears for the targets 1 and 2. Any other value, such as 3 here, shows none and
        // keeps the label hidden.
        QTest::newRow("unknown version target") << "1" << 0u << 2 * kBar << 3 << "3" << "1" << 0 << "";
        // After the start tick 700, in the lead-in beat at 480.
        QTest::newRow("in the lead-in beat") << "2" << 700u << 750u << 0 << "1" << "1" << 270 << "";
    }

    void caesura_opened_for_editing()
    {
        QFETCH(QString, song);
        QFETCH(uint, startTick);
        QFETCH(uint, tick);
        QFETCH(int, versionTarget);
        QFETCH(QString, bar);
        QFETCH(QString, beat);
        QFETCH(int, shift);
        QFETCH(QString, note);
        if (startTick)
            main_->Player()->startTick = startTick;
        QVERIFY(main_->LoadSong(song.toStdString()));
        // Added after the load, so that it goes into the song under test and its id is the one
        // suggested there. The local event then serves as the one the tool holds.
        cmn::KivoEvent caesura = AddCaesura(tick, std::uint8_t(versionTarget));
        QVERIFY(caesura.EventId() != 0);

        auto tool = MakeTool<CaesuraToolController>([&](CaesuraToolController& t) { t.onCaesuraEdit(&caesura); });
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        QCOMPARE(window.Property("title").toString(), QStringLiteral("Edit Caesura"));
        QCOMPARE(window.Text("inBarInput"), bar);
        QCOMPARE(window.Text("inBeatInput"), beat);
        QCOMPARE(Shift(window), double(shift));
        // Opened on an existing caesura, the lead-in beat allows no negative shift.
        QCOMPARE(ShiftMin(window), 0);
        QCOMPARE(window.Property("toolNote").toString(), note);
        QCOMPARE(window.Find("toolNoteLabel")->isVisible(), !note.isEmpty());
        QCOMPARE(window.Property("eventId").toString(), QString::number(caesura.EventId()));
        if (versionTarget == 1)
            QVERIFY(window.SaveScreenshot(QStringLiteral("CaesuraTool")));

        QSignalSpy updated(tool.get(), &kivo::qt::EditToolController::valuesUpdated);
        window.Click("okButton");
        QCOMPARE(updated.count(), 1);
        const cmn::KivoEvent* kept = main_->Log(song.toStdString()).Find(codes::kCaesura, caesura.EventId());
        QVERIFY(kept);
        // OK without a change must give back the exact tick, also in the lead-in row: beat 480
        // plus shift 270 is 750 again.
        QCOMPARE(kept->start(), tick);
    }

    // Choosing a bar or beat drops the old shift of 37, and the two slider steps then count from
    // 0: 7680 + 960 + 10 = 8650.
    void caesura_moved()
    {
        cmn::KivoEvent caesura = AddCaesura(2 * kBar + kBeat + 37, 0);
        auto tool = MakeTool<CaesuraToolController>([&](CaesuraToolController& t) { t.onCaesuraEdit(&caesura); });
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        QVERIFY(window.ChooseRow("inBarInput", 4));
        QVERIFY(window.ChooseRow("inBeatInput", 2));
        QCOMPARE(Shift(window), 0.0);
        PressSlider(window, Qt::Key_Right, 2);
        window.Click("okButton");
        QCOMPARE(main_->Log("1").Find(codes::kCaesura, caesura.EventId())->start(), 4 * kBar + 2 * kBeat + 10);
        // Song 1 has no caesura of its own, so a count of 1 means that this one was moved and not
        // copied.
        QCOMPARE(main_->Log("1").GetCaesuras().size(), std::size_t(1));
    }

    // As with the marker, both requests name a bar that doesn't exist. Each reports one error, and
    // the caesura stays on 3840.
    void caesura_unresolved_position_sends_nothing()
    {
        cmn::KivoEvent caesura = AddCaesura(2 * kBar, 0);
        auto tool = MakeTool<CaesuraToolController>([&](CaesuraToolController& t) { t.onCaesuraEdit(&caesura); });
        QSignalSpy errors(tool.get(), &kivo::qt::QmlController::error);
        tool->onCaesuraCreationRequest(QStringLiteral("99"), 1, 0.0);
        tool->onCaesuraChangeRequest(QStringLiteral("99"), 1, 0.0);
        QCOMPARE(errors.count(), 2);
        QCOMPARE(main_->Log("1").GetCaesuras().size(), std::size_t(1));
        QCOMPARE(main_->Log("1").Find(codes::kCaesura, caesura.EventId())->start(), 2 * kBar);
    }

    // Only the very same tick counts as taken. The caesuras in the way are at 4320 and 4810. Row 1
    // without a step is 4320 and row 2 with two steps is 4810, both refused; 4325 and 4805 lie 5
    // ticks off and are accepted.
    void second_caesura_on_a_spot_refused_data()
    {
        QTest::addColumn<bool>("change");
        // the beat row and slider steps chosen before OK; the caesuras in the
        // way lie on 3.2 and 3.3 + 10
        QTest::addColumn<int>("beatRow");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("refused");
        QTest::newRow("new on a caesura's beat") << false << 1 << 0 << "button" << true;
        QTest::newRow("new on a caesura's beat, Return") << false << 1 << 0 << "return" << true;
        QTest::newRow("new on a caesura after a beat") << false << 2 << 2 << "button" << true;
        QTest::newRow("new after a caesura's beat") << false << 1 << 1 << "button" << false;
        QTest::newRow("moved onto a caesura") << true << 1 << 0 << "button" << true;
        QTest::newRow("moved onto a caesura after a beat") << true << 2 << 2 << "button" << true;
        QTest::newRow("moved next to a caesura") << true << 2 << 1 << "button" << false;
    }

    // One spot takes one caesura: a second there is refused in the window,
    // which stays open, and the first is kept.
    void second_caesura_on_a_spot_refused()
    {
        QFETCH(bool, change);
        QFETCH(int, beatRow);
        QFETCH(int, steps);
        QFETCH(QString, how);
        QFETCH(bool, refused);
        const cmn::KivoEvent first = AddCaesura(2 * kBar + kBeat, 0);
        const cmn::KivoEvent second = AddCaesura(2 * kBar + 2 * kBeat + 10, 0);
        // The one to be moved lies in bar 6, well away from the other two, so it isn't in the way
        // of a new caesura either.
        cmn::KivoEvent held = AddCaesura(5 * kBar, 0);
        QVERIFY(first.EventId() && second.EventId() && held.EventId());
        // A new caesura opens on the first beat of bar 3, which is free, so the clash comes from
        // the choices made below.
        auto tool = change ? MakeTool<CaesuraToolController>([&](CaesuraToolController& t) { t.onCaesuraEdit(&held); })
                           : NewCaesura(2 * kBar);
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        QVERIFY(window.Choose("inBarInput", "3"));
        QVERIFY(window.ChooseRow("inBeatInput", beatRow));
        PressSlider(window, Qt::Key_Right, steps);
        // After PressSlider the slider has the focus; it goes back to the beat picker so that
        // Return is pressed there. For the button the focus doesn't matter.
        if (how == QLatin1String("return"))
            window.Find("inBeatInput")->property("comboControl").value<QQuickItem*>()->forceActiveFocus();
        // A moved caesura keeps its own id, while a new one is saved under the id the window
        // proposes.
        const QString id = change ? QString::number(held.EventId()) : window.Property("eventId").toString();
        const std::vector<cmn::KivoEvent> before = Events("1");
        QSignalSpy closing(tool.get(), SIGNAL(caesuraToolClosing()));
        QSignalSpy updated(tool.get(), &kivo::qt::EditToolController::valuesUpdated);
        QSignalSpy errors(main_->Edit(), &kivo::qt::EditController::error);
        Confirm(window, how);

        if (!refused) {
            QTRY_COMPARE_WITH_TIMEOUT(closing.count(), 1, kWaitMs);
            const cmn::KivoEvent* sent = Find(main_->Log("1"), codes::kCaesura, id);
            QVERIFY(sent);
            // Bar 3 starts at 3840; a beat row adds 480 and a slider step adds 5. Row 2 with one
            // step gives 4805.
            QCOMPARE(sent->start(), 2 * kBar + std::uint32_t(beatRow) * kBeat + std::uint32_t(steps) * 5);
            return;
        }
        QCOMPARE(Message(window), kTaken);
        // The message must fit the window in full, not end in an ellipsis.
        QVERIFY(!window.Get("toolMessage", "truncated").toBool());
        QVERIFY(window.Window()->isVisible());
        QCOMPARE(closing.count(), 0);
        QCOMPARE(updated.count(), 0);
        QCOMPARE(errors.count(), 0);
        QVERIFY(Events("1") == before);
        QVERIFY(window.SaveScreenshot(QStringLiteral("CaesuraToolTaken")));

        // Another beat clears the message and is taken.
        QVERIFY(window.ChooseRow("inBeatInput", 3));
        QCOMPARE(Message(window), QString());
        window.Click("okButton");
        QTRY_COMPARE_WITH_TIMEOUT(closing.count(), 1, kWaitMs);
        // The new choice has also reset the shift, so the caesura lands on the beat itself, at
        // 3840 + 1440 = 5280, whatever steps were taken before.
        QCOMPARE(Find(main_->Log("1"), codes::kCaesura, id)->start(), 2 * kBar + 3 * kBeat);
        QCOMPARE(main_->Log("1").Find(codes::kCaesura, first.EventId())->start(), first.start());
        QCOMPARE(main_->Log("1").Find(codes::kCaesura, second.EventId())->start(), second.start());
    }

    // Rows count from 0, so row 12 is bar 13, the first in 3/4, and row 13 is bar 14. Each row
    // changes one end of the range through a different picker, and each picker must renew the list
    // of click counts.
    void click_values_after_each_picker_data()
    {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<int>("row");
        // From bar 1 to bar 2 in 4/4; bars 13 on are in 3/4.
        QTest::newRow("in bar") << "inBarInput" << 12;
        QTest::newRow("in beat") << "inBeatInput" << 2;
        QTest::newRow("out bar") << "outBarInput" << 13;
        QTest::newRow("out beat") << "outBeatInput" << 3;
    }

    void click_values_after_each_picker()
    {
        QFETCH(QString, picker);
        QFETCH(int, row);
        auto tool = NewClick(0, kBar);
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        QCOMPARE(window.Property("title").toString(), QStringLiteral("Change Click Resolution"));
        QCOMPARE(window.Property("clickCountModel").toList(), (QVariantList{1, 2, 4, 8}));
        QCOMPARE(window.Property("clickCountIndex").toInt(), 0);
        QCOMPARE(window.Property("intValue").toInt(), 1);
        // Moves the choice off the first entry, so that its return to index 0 after the picker
        // changes can be seen.
        QVERIFY(window.ChooseRow("clickValueInput", 2));
        QCOMPARE(window.Property("intValue").toInt(), 4);

        QVERIFY(window.ChooseRow(picker.toLatin1().constData(), row));
        // Taken from the texts shown after the choice, so it fits the range the window has then,
        // including the end that wasn't picked here.
        const QVariantList expected = ExpectedClickValues(window);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(window.Property("clickCountModel").toList(), expected);
        QCOMPARE(window.Property("clickCountIndex").toInt(), 0);
        // The count that OK would send must follow the new list too, and not keep the 4 chosen
        // from the old one.
        QCOMPARE(window.Property("intValue").toInt(), expected.front().toInt());
    }

    void click_created_data()
    {
        QTest::addColumn<QString>("song");
        QTest::addColumn<uint>("startTick");
        QTest::addColumn<uint>("pressedStart");
        QTest::addColumn<int>("outBarRow");
        QTest::addColumn<int>("valueRow");
        QTest::addColumn<uint>("expectedStart");
        QTest::addColumn<uint>("expectedEnd");
        QTest::addColumn<int>("count");
        // Out row 3 is the start of bar 4, at 5760, and value row 2 of 1, 2, 4, 8 is 4 clicks.
        QTest::newRow("within the song") << "1" << 0u << kBar << 3 << 2 << kBar << 3 * kBar << 4;
        // Song 2 from 700: the selection starts on the lead-in beat at 480.
        QTest::newRow("before the start tick") << "2" << 700u << 700u << 2 << 1 << 700u << 480 + 2 * kBar << 2;
    }

    void click_created()
    {
        QFETCH(QString, song);
        QFETCH(uint, startTick);
        QFETCH(uint, pressedStart);
        QFETCH(int, outBarRow);
        QFETCH(int, valueRow);
        QFETCH(uint, expectedStart);
        QFETCH(uint, expectedEnd);
        QFETCH(int, count);
        // The song begins there, its music too: no pick-up before it.
        if (startTick)
            main_->Player()->startTick = main_->Player()->minStartTick = startTick;
        QVERIFY(main_->LoadSong(song.toStdString()));
        const std::size_t clicksBefore = main_->Log(song.toStdString()).GetClicks().size();
        // Opened with the same tick for both ends; the end is then picked in the window, as a
        // single press on the timeline gives no range.
        auto tool = NewClick(pressedStart, pressedStart);
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        QVERIFY(window.ChooseRow("outBarInput", outBarRow));
        QVERIFY(window.ChooseRow("clickValueInput", valueRow));
        const QString id = window.Property("eventId").toString();
        QSignalSpy closing(tool.get(), &ClickToolController::clickToolClosing);
        window.Click("okButton");
        QTRY_COMPARE_WITH_TIMEOUT(closing.count(), 1, kWaitMs);
        const CL::SongLog& log = main_->Log(song.toStdString());
        QCOMPARE(log.GetClicks().size(), clicksBefore + 1);
        const cmn::KivoEvent* click = Find(log, codes::kClick, id);
        QVERIFY(click);
        // The start, the end and the count are compared separately, since moving the start up must
        // not shift the end along with it.
        QCOMPARE(click->start(), expectedStart);
        QCOMPARE(click->end(), expectedEnd);
        QCOMPARE(click->int_value(), count);
    }

    // shownIndex is the entry the window opens on. A stored 3 is found at index 1 of 1, 3, 6. A
    // stored 7 is not in the list, so the window falls back to index 0, and OK saves 1 even though
    // nothing was picked.
    void click_opened_for_editing_data()
    {
        QTest::addColumn<int>("storedCount");
        QTest::addColumn<int>("valueRow");
        QTest::addColumn<int>("shownIndex");
        QTest::addColumn<int>("expectedCount");
        // The demo's click covers bars 13 and 14, in 3/4: 1, 3 or 6 clicks.
        QTest::newRow("allowed count, unchanged") << 3 << -1 << 1 << 3;
        QTest::newRow("allowed count, another picked") << 3 << 2 << 1 << 6;
        QTest::newRow("count no longer allowed") << 7 << -1 << 0 << 1;
    }

    void click_opened_for_editing()
    {
        QFETCH(int, storedCount);
        QFETCH(int, valueRow);
        QFETCH(int, shownIndex);
        QFETCH(int, expectedCount);
        // Copied before the count is altered; the start and end are compared with it at the end.
        const cmn::KivoEvent demo = *main_->Log("1").Find(codes::kClick, 7);
        main_->Editor().EditEventIntValue(demo, storedCount);
        // Fetched again, because the tool must open on the event with the stored count and the
        // copy above still has the old one.
        cmn::KivoEvent click = *main_->Log("1").Find(codes::kClick, 7);
        QCOMPARE(click.int_value(), storedCount);

        auto tool = MakeTool<ClickToolController>([&](ClickToolController& t) { t.onClickEdit(&click); });
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        QCOMPARE(window.Property("title").toString(), QStringLiteral("Edit Click Resolution"));
        QCOMPARE(window.Text("inBarInput"), QStringLiteral("13"));
        // The end is exclusive: a click over bars 13 and 14 ends on the first beat of bar 15, and
        // that is the bar shown.
        QCOMPARE(window.Text("outBarInput"), QStringLiteral("15"));
        QCOMPARE(window.Property("clickCountModel").toList(), (QVariantList{1, 3, 6}));
        QCOMPARE(window.Property("clickCountIndex").toInt(), shownIndex);
        QCOMPARE(window.Property("eventId").toString(), QStringLiteral("7"));
        if (valueRow >= 0)
            QVERIFY(window.ChooseRow("clickValueInput", valueRow));

        QSignalSpy updated(tool.get(), &kivo::qt::EditToolController::valuesUpdated);
        window.Click("okButton");
        QCOMPARE(updated.count(), 1);
        const cmn::KivoEvent* changed = main_->Log("1").Find(codes::kClick, 7);
        // Picking another count must leave the range alone, to the tick.
        QCOMPARE(changed->start(), demo.start());
        QCOMPARE(changed->end(), demo.end());
        QCOMPARE(changed->int_value(), expectedCount);
    }
};

QTEST_MAIN(TestPointTools)
#include "tst_point_tools.moc"
