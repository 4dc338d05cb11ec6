// The OSC cue tool's window on the real main window and player core over
// the demo show, whose song 2 holds a cue (id 2, tick 480) for the
// destination "net-1".
#include "point_tool_fixture.h"

#include "edit_model.h"
#include "edit_tool_dispatch.h"
#include "network_list_model.h"
#include "osc_tool_controller.h"

#include "kivo_core/event_kinds.h"

#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Needed where the QML plugin is linked statically: the macro refers to the plugin class, so its
// types are registered before any QML that imports them loads.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using fixture::kWaitMs;
using fixture::ToolWindow;
using kivo::qt::OscToolController;

namespace {

// 480 ticks to a quarter note, so a 4/4 bar has 1920 and 480 + 2 * kBar is tick 4320.
constexpr std::uint32_t kBeat = 480;
constexpr std::uint32_t kBar = 4 * kBeat;
constexpr std::uint32_t kDemoCueId = 2;

} // namespace

// The tests share one main window. init() loads song 2 anew before each of them, and cleanup()
// takes back their edits and the network list, so they don't depend on each other's results.
class TestOscTool : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<fixture::PointToolWindow> main_;
    // The destinations as they were at the start. cleanup() puts them back because one test
    // empties the list.
    CL::NetworkPathVectorT demoNetworks_;

    // The tool is opened before its view signals are connected. open gets the tool by reference
    // and runs at once, so it may capture locals of the test.
    template <class Open>
    std::unique_ptr<OscToolController> MakeTool(Open open)
    {
        auto tool =
            std::make_unique<OscToolController>(main_->Engine(), main_->SharedPlayer(), main_->Edit(), main_->RootItem());
        open(*tool);
        tool->ConnectViewSignals();
        // Stands in for the main window's own wiring: a change made through the tool refreshes the
        // edit page.
        connect(tool.get(), &kivo::qt::EditToolController::valuesUpdated, main_->Edit(),
                [edit = main_->Edit()] { edit->RefreshAfterEdit({}, false); });
        return tool;
    }

    // A copy, so a test can alter it without touching the log. Find's result is used unchecked, so
    // the cue must be there. The tools get a pointer to the copy, which the tests declare before
    // the tool so that it outlives it.
    cmn::KivoEvent DemoCue() const { return *main_->Log("2").Find(codes::kOsc, kDemoCueId); }

private slots:
    void initTestCase()
    {
        main_ = std::make_unique<fixture::PointToolWindow>();
        QVERIFY(main_->Edit());
        demoNetworks_ = main_->Editor().GetNetworks();
        QCOMPARE(demoNetworks_.size(), std::size_t(1));
    }

    void cleanupTestCase()
    {
        // With no event loop left to run, objects waiting under deleteLater go only when their
        // DeferredDelete events are sent by hand.
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void init()
    {
        // Cleared before the load, so that the song isn't laid out from a start tick an earlier
        // test has set.
        main_->Player()->startTick.reset();
        QVERIFY(main_->LoadSong("2"));
    }

    void cleanup()
    {
        // The tool is gone by now, but what it left to deleteLater is not, and has to go before
        // the log changes under it. The networks are put back after the last undo, so that no undo
        // step follows them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        main_->Player()->startTick.reset();
        while (main_->Editor().CanUndo())
            main_->Editor().Undo();
        main_->Editor().UpdateNetworks(demoNetworks_);
        main_->Edit()->RefreshAfterEdit({}, true);
        QCOMPARE(main_->Log("2").Find(codes::kOsc, kDemoCueId)->start(), 480u);
    }

    void opened_on_the_demo_cue()
    {
        cmn::KivoEvent cue = DemoCue();
        auto tool = MakeTool([&](OscToolController& t) { t.onToolEdit(&cue, 0); });
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        QCOMPARE(window.Property("title").toString(), QStringLiteral("Edit OSC Command"));
        QCOMPARE(window.Property("strValue").toString(), QStringLiteral("/lights/cue 1"));
        QCOMPARE(window.Property("networkCurrentIndex").toInt(), 0);
        QCOMPARE(window.Text("networkPicker"), QStringLiteral("Lighting desk"));
        QCOMPARE(window.Property("eventId").toString(), QStringLiteral("2"));
        // The expected bar, beat and shift come from the player's own layout. The shift is the
        // distance from the beat at or before the cue to the cue itself.
        const TL::BarsBeats left = main_->Player()->GetBarBeatLeftByTick(480);
        QCOMPARE(window.Text("inBarInput"), QString::fromStdString(left.bar_number()));
        QCOMPARE(window.Text("inBeatInput"), QString::number(left.GetBeat()));
        QCOMPARE(window.Property("inShift").toDouble(), double(480 - left.GetTick()));
        QCOMPARE(window.Find("exampleCommands")->property("text").toString(),
                 QStringLiteral("/kivo/volume (-#db)\n/kivo/fadeout (#time)\n/kivo/fadeto (-#db) (#time)"));
        QVERIFY(window.SaveScreenshot(QStringLiteral("OscTool")));

        // OK with nothing changed hands the cue back as it was.
        QSignalSpy updated(tool.get(), &kivo::qt::EditToolController::valuesUpdated);
        // The count is compared straight after the click: valuesUpdated must have come by the time
        // Click returns.
        window.Click("okButton");
        QCOMPARE(updated.count(), 1);
        const cmn::KivoEvent* kept = main_->Log("2").Find(codes::kOsc, kDemoCueId);
        QCOMPARE(kept->start(), 480u);
        QCOMPARE(kept->osc_properties(), CL::OscProperties("/lights/cue 1", "net-1"));
    }

    void a_cue_for_an_unknown_network_has_none_chosen()
    {
        cmn::KivoEvent cue = DemoCue();
        // Changes the local copy only; the log still has the cue for net-1.
        cue.SetOscProperties(CL::OscProperties("/x", "gone"));
        auto tool = MakeTool([&](OscToolController& t) { t.onToolEdit(&cue, 0); });
        QCOMPARE(tool->GetQmlObject()->property("networkCurrentIndex").toInt(), -1);
        // The real destination is still in row 0, so the -1 above comes from a failed lookup and
        // not from an empty list.
        QCOMPARE(tool->NetworkRow("net-1"), 0);
    }

    void new_cue_without_destinations_has_no_network()
    {
        // Emptied before the tool is made, so that the tool finds no destination from the outset.
        main_->Editor().UpdateNetworks({});
        auto tool = MakeTool([&](OscToolController& t) {
            t.onToolButtonClicked(main_->Player()->GetBarBeatByTick(480 + 2 * kBar),
                                  main_->Player()->GetMinStartTickIndex());
        });
        QCOMPARE(tool->GetNetworkList()->rowCount(), 0);
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        QCOMPARE(window.Property("title").toString(), QStringLiteral("Create OSC Command"));
        QCOMPARE(window.Find("networkPicker")->property("count").toInt(), 0);
        QVERIFY(window.ClickAndType("oscCommandInput", QStringLiteral("/go 3")));
        // Read before OK: the new cue is saved under the id the window shows, and that is how it
        // is found afterwards.
        const QString id = window.Property("eventId").toString();
        window.Click("okButton");
        const cmn::KivoEvent* made = main_->Log("2").Find(codes::kOsc, id.toUInt());
        QVERIFY(made);
        QCOMPARE(made->start(), 480 + 2 * kBar);
        QCOMPARE(made->osc_properties(), CL::OscProperties("/go 3", ""));
    }

    void a_new_choice_resets_the_shift()
    {
        cmn::KivoEvent cue = DemoCue();
        auto tool = MakeTool([&](OscToolController& t) { t.onToolEdit(&cue, 0); });
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        // Any shift other than 0 would do; without one the reset below would prove nothing.
        tool->GetQmlObject()->setProperty("inShift", 120);
        QVERIFY(window.ChooseRow("inBarInput", 3));
        QCOMPARE(window.Property("inShift").toDouble(), 0.0);
    }

    void a_change_never_lands_before_the_start_tick()
    {
        // The song and its music begin at 600, between beats.
        main_->Player()->startTick = main_->Player()->minStartTick = 600;
        cmn::KivoEvent cue = DemoCue();
        auto tool = MakeTool([&](OscToolController& t) { t.onToolEdit(&cue, 0); });
        QSignalSpy updated(tool.get(), &kivo::qt::EditToolController::valuesUpdated);
        // With no shift this asks for the beat at or before 480, which lies ahead of the start at
        // 600. The cue must land on 600, not on the beat.
        const TL::BarsBeats left = main_->Player()->GetBarBeatLeftByTick(480);
        tool->onToolChangeRequest(QString::fromStdString(left.bar_number()), int(left.GetBeat()),
                                  QStringLiteral("/lights/cue 2"), QStringLiteral("net-1"), 0.0);
        QCOMPARE(updated.count(), 1);
        const cmn::KivoEvent* moved = main_->Log("2").Find(codes::kOsc, kDemoCueId);
        QCOMPARE(moved->start(), 600u);
        QCOMPARE(moved->osc_properties().Message(), std::string("/lights/cue 2"));
    }

    void a_refused_change_reports_and_leaves_the_flags()
    {
        cmn::KivoEvent cue = DemoCue();
        auto tool = MakeTool([&](OscToolController& t) { t.onToolEdit(&cue, 0); });
        // The cue goes while the tool holds it: nothing of the change can land.
        main_->Editor().SelectSongLogForEditing("2");
        main_->Editor().DeleteEvent(cue);
        main_->Edit()->RefreshAfterEdit({}, true);
        // Noted after the deletion, which is an edit itself, so that the comparison at the end
        // covers the refused change alone.
        const bool needsSave = main_->Main()->GetEditModel()->NeedsSave();
        QSignalSpy updated(tool.get(), &kivo::qt::EditToolController::valuesUpdated);
        QStringList titles;
        connect(main_->Edit(), &kivo::qt::QmlController::error, this,
                [&](std::string, std::string title) { titles << QString::fromStdString(title); });
        const TL::BarsBeats left = main_->Player()->GetBarBeatLeftByTick(480);
        tool->onToolChangeRequest(QString::fromStdString(left.bar_number()), int(left.GetBeat()), QStringLiteral("/x"),
                                  QStringLiteral("net-1"), 0.0);
        QCOMPARE(updated.count(), 0);
        QVERIFY(!titles.isEmpty());
        QCOMPARE(titles.front(), QStringLiteral("Edit Failed"));
        // The lambda refers to the local titles, so it must be disconnected before the test
        // returns. The tool's own connection to the edit page has another receiver and stays.
        disconnect(main_->Edit(), nullptr, this, nullptr);
        QCOMPARE(main_->Main()->GetEditModel()->NeedsSave(), needsSave);
    }

    void the_osc_button_is_not_connected_without_osc()
    {
        QObject* view = main_->Main()->GetQmlObject();
        // The check on invokeMethod shows that the view does have this member. A misspelt name
        // would also leave no tool held, and the next line would pass for the wrong reason.
        QVERIFY(QMetaObject::invokeMethod(view, "oscButtonPressed", Q_ARG(int, 480)));
        QVERIFY(!main_->Main()->GetEditTools()->HeldTool(codes::kOsc));
    }
};

// The Q_OBJECT class is declared in a .cpp file, so its moc output has to be included here, after
// the class.
QTEST_MAIN(TestOscTool)
#include "tst_osc_tool.moc"
