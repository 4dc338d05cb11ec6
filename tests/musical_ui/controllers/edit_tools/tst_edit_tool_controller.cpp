/*
 * Exercises the shared base of the edit tools through ProbeTool, a subclass that adds nothing but
 * opens up helpers. A small QML view is written to a temporary file once; tests build a probe on
 * it, call the helpers and read the results back from the view. Tests that depend on the song load
 * song 1 first, so that they start from the same one. The last tests turn to the tool rows: a row
 * lacking a field must be refused when the tool is made, and a code without a row when it is
 * looked up.
 */
#include "main_window_fixture.h"

#include "bar_list_model.h"
#include "edit_tool_controller.h"
#include "edit_tool_kind.h"
#include "qml_engine_setup.h"
#include "range_tool_controller.h"

#include "kivo_core/editor.h"
#include "kivo_core/event_codes.h"
#include "kivo_player_core/interface.h"

#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>
#include <memory>
#include <stdexcept>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)

using namespace kivo::qt;

namespace {

// A tool window as the tool views build one.
const char* const kToolView = R"(
import QtQuick
import com.velmoraworks.kivo_ui
EditTool {
    id: tool
    property int intValue: 0
    property int value: 0
    property string strValue: ""
    property int inShiftMin: 0
    width: 420
    height: 300
    BarAndBeatPanel {
        objectName: "barAndBeatPanel"
        anchors.top: tool.topSpacer.bottom
        onInBarInputChanged: tool.inBarChanged()
        onInBeatInputChanged: tool.inBeatChanged()
    }
}
)";

// The base with nothing of a tool's own, its helpers opened up.
class ProbeTool : public EditToolController
{
public:
    using EditToolController::EditToolController;
    using EditToolController::FindViewObject;
    using EditToolController::SetBarInputs;
    using EditToolController::SetBeatInputs;
    using EditToolController::SetInShiftMinimum;
    using EditToolController::SetIntValue;
    using EditToolController::SetStrValue;
    using EditToolController::ResolveShiftedTick;
};

// The probe's row: its window's requests are never connected.
EditToolKind Row(char code)
{
    // The view file, the range event and the Out pickers stay at their defaults. The probe gets
    // its QML as a URL, and the base accepts a row with just these four fields.
    EditToolKind kind;
    kind.code = code;
    kind.viewName = "Probe";
    kind.slotName = "Probe";
    kind.arguments = "()";
    return kind;
}

using Beats = QVariantList;

} // namespace

class TestEditToolController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        folder_ = std::make_unique<fixture::UserFolder>();
        folder_->InstallDemoShow();
        fixture::QuietPlayerFactory factory;
        player_ = std::shared_ptr<Interface>(factory.CreatePlayer(folder_->ShowFolder(), nullptr));
        AddModuleImportPath(engine_);
        // The view goes to a real file because the tool takes a URL. It is closed before use so
        // that the buffered text is on disk. If opening it fails, Qt Test runs none of the test
        // functions.
        QFile file(dir_.filePath(QStringLiteral("ProbeTool.qml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kToolView);
        file.close();
        url_ = QUrl::fromLocalFile(file.fileName());
    }

    void cleanupTestCase() { player_.reset(); }

    void pickers_from_positions_data()
    {
        // Bars are given by label, while the expected rows and indexes count from 0: bar 13, beat
        // 1 means row 12 and index 0.
        QTest::addColumn<QString>("startBar");
        QTest::addColumn<int>("startBeat");
        QTest::addColumn<QString>("endBar");
        QTest::addColumn<int>("endBeat");
        QTest::addColumn<int>("inBarRow");
        QTest::addColumn<Beats>("inBeats");
        QTest::addColumn<int>("inBeatIndex");
        QTest::addColumn<int>("outBarRow");
        QTest::addColumn<Beats>("outBeats");
        QTest::addColumn<int>("outBeatIndex");
        // Bars 13 on are in 3/4; the click of one over 13 and 14 leaves
        // their beats as the meter has them.
        const Beats four{1, 2, 3, 4};
        const Beats three{1, 2, 3};
        QTest::newRow("within a bar") << "3" << 2 << "3" << 4 << 2 << four << 1 << 2 << four << 3;
        QTest::newRow("first row to a later bar") << "1" << 3 << "13" << 1 << 0 << four << 2 << 12 << three << 0;
        QTest::newRow("later bar to a bar under a click") << "5" << 2 << "14" << 3 << 4 << four << 1 << 13 << three
                                                          << 2;
        // The out beats follow the start bar's, not the 4/4 end bar's.
        QTest::newRow("end before start") << "15" << 2 << "5" << 1 << 14 << three << 1 << 4 << three << 1;
        // A start bar the song lacks falls back to row 0, and both beat pickers to index 0
        // although beat 2 was asked for. The end bar is still found, at row 3.
        QTest::newRow("start bar not listed") << "99" << 2 << "4" << 2 << 0 << four << 0 << 3 << four << 0;
    }

    void pickers_from_positions()
    {
        QFETCH(QString, startBar);
        QFETCH(int, startBeat);
        QFETCH(QString, endBar);
        QFETCH(int, endBeat);
        QFETCH(int, inBarRow);
        QFETCH(Beats, inBeats);
        QFETCH(int, inBeatIndex);
        QFETCH(int, outBarRow);
        QFETCH(Beats, outBeats);
        QFETCH(int, outBeatIndex);
        player_->LoadSong("1");
        ProbeTool tool(&engine_, url_, Row('B'), nullptr, player_, nullptr);
        QVERIFY(tool.GetQmlObject());
        // The tick is 0 in both positions, whatever the bar, so the pickers have to be matched by
        // bar label and beat.
        const TL::BarsBeats start(0, startBar.toStdString(), std::uint32_t(startBeat));
        const TL::BarsBeats end(0, endBar.toStdString(), std::uint32_t(endBeat));
        tool.SetBarInputs(start, end);
        tool.SetBeatInputs(start, end);

        QCOMPARE(tool.FindViewObject("inBarInput")->property("currentIndex").toInt(), inBarRow);
        QCOMPARE(tool.FindViewObject("outBarInput")->property("currentIndex").toInt(), outBarRow);
        QCOMPARE(tool.FindViewObject("inBeatInput")->property("model").toList(), inBeats);
        QCOMPARE(tool.FindViewObject("inBeatInput")->property("currentIndex").toInt(), inBeatIndex);
        // When the end comes first, with start bar 15 beat 2 and end bar 5 beat 1, the out beat
        // picker takes the start bar's three beats and also the start's index 1. The out bar alone
        // keeps the end, at row 4.
        QCOMPARE(tool.FindViewObject("outBeatInput")->property("model").toList(), outBeats);
        QCOMPARE(tool.FindViewObject("outBeatInput")->property("currentIndex").toInt(), outBeatIndex);
    }

    void bar_choice_refills_its_beats()
    {
        player_->LoadSong("1");
        ProbeTool tool(&engine_, url_, Row('B'), nullptr, player_, nullptr);
        tool.SetBarInputs(TL::BarsBeats(0, "1", 1));
        tool.SetBeatInputs(TL::BarsBeats(0, "1", 1));
        // The request carries a row of the bar model, not a label: row 12 is bar 13 and row 13 is
        // bar 14, both in 3/4.
        tool.onOutBeatInputUpdateRequest(QVariant(12));
        QCOMPARE(tool.FindViewObject("outBeatInput")->property("model").toList(), (Beats{1, 2, 3}));
        tool.onInBeatInputUpdateRequest(QVariant(14));
        QCOMPARE(tool.FindViewObject("inBeatInput")->property("model").toList(), (Beats{1, 2, 3}));
        // A row outside the model leaves an empty list, not a read past it.
        tool.onInBeatInputUpdateRequest(QVariant(99));
        QCOMPARE(tool.FindViewObject("inBeatInput")->property("model").toList(), Beats{});
    }

    void event_id_suggested_only_for_a_new_event_data()
    {
        QTest::addColumn<bool>("isEdit");
        QTest::newRow("new event") << false;
        QTest::newRow("existing event") << true;
    }

    void event_id_suggested_only_for_a_new_event()
    {
        QFETCH(bool, isEdit);
        player_->LoadSong("1");
        ProbeTool tool(&engine_, url_, Row('B'), nullptr, player_, nullptr);
        QObject* view = tool.GetQmlObject();
        view->setProperty("isEdit", isEdit);
        view->setProperty("eventId", QStringLiteral("kept"));
        tool.SetBarInputs(TL::BarsBeats(0, "1", 1));
        tool.SetBeatInputs(TL::BarsBeats(0, "1", 1));
        // Set a second time because filling the pickers may itself have changed the id; from here
        // only the two picks below can replace it.
        view->setProperty("eventId", QStringLiteral("kept"));

        // Bar 3, beat 2: tick 4320.
        tool.FindViewObject("inBarInput")->setProperty("currentIndex", 2);
        tool.FindViewObject("inBeatInput")->setProperty("currentIndex", 1);
        const QString suggested =
            QString::number(player_->GetChangeLogEditor()->GetSuggestedEventIdAtTick(4320, 'B'));
        QCOMPARE(view->property("eventId").toString(), isEdit ? QStringLiteral("kept") : suggested);
    }

    void values_reach_the_view()
    {
        player_->LoadSong("1");
        ProbeTool tool(&engine_, url_, Row('D'), nullptr, player_, nullptr);
        tool.SetIntValue(-6);
        tool.SetStrValue("Theme");
        QObject* view = tool.GetQmlObject();
        QCOMPARE(view->property("intValue").toInt(), -6);
        QCOMPARE(view->property("value").toInt(), -6);
        QCOMPARE(view->property("strValue").toString(), QStringLiteral("Theme"));
    }

    void in_shift_minimum_data()
    {
        // The minimum is the distance from the lead-in, the last beat before a start that lies
        // between beats, to minimumStartTick, and is never below 0: 4400 - 4320 = 80.
        QTest::addColumn<quint32>("startTick");
        QTest::addColumn<quint32>("minimumStartTick");
        QTest::addColumn<int>("minimum");
        // Beats every 480 ticks from 0; a start of 4500 has the lead-in at 4320.
        QTest::newRow("minimum after the lead-in") << 4500u << 4400u << 80;
        QTest::newRow("minimum on the lead-in") << 4500u << 4320u << 0;
        QTest::newRow("minimum before the lead-in") << 4500u << 100u << 0;
        QTest::newRow("no lead-in") << 4320u << 4400u << 0;
    }

    void in_shift_minimum()
    {
        QFETCH(quint32, startTick);
        QFETCH(quint32, minimumStartTick);
        QFETCH(int, minimum);
        // Sixteen beats make four bars of 4/4: beat 9 gets tick 4320, bar 3 and beat 2. No show or
        // view is needed, as InShiftMinimum is static and is handed the model.
        std::vector<TL::BarsBeats> records;
        for (std::uint32_t beat = 0; beat < 16; ++beat)
            records.emplace_back(beat * 480, std::to_string(beat / 4 + 1), beat % 4 + 1);
        const TL::TimelineSequence<TL::BarsBeats> sequence(records);
        const BarListModel model(nullptr, &sequence, startTick);
        QCOMPARE(EditToolController::InShiftMinimum(model, minimumStartTick), minimum);
    }

    void in_shift_minimum_reaches_the_view()
    {
        player_->LoadSong("1");
        ProbeTool tool(&engine_, url_, Row('N'), nullptr, player_, nullptr);
        // Starts from 7 because the property's default is already 0; otherwise the final check
        // would pass even if nothing were written.
        tool.GetQmlObject()->setProperty("inShiftMin", 7);
        tool.SetInShiftMinimum(3000);
        // Song 1 starts on its first beat: no lead-in, no negative shift.
        QCOMPARE(tool.GetQmlObject()->property("inShiftMin").toInt(), 0);
    }

    void shifted_tick_data()
    {
        // The shift is in ticks and is cut toward zero before it is added: 37.9 counts as 37, and
        // -0.9 as 0 rather than -1.
        QTest::addColumn<QString>("bar");
        QTest::addColumn<double>("shift");
        QTest::addColumn<bool>("resolved");
        QTest::addColumn<uint>("tick");
        // Bar 3, beat 2: tick 4320.
        QTest::newRow("no shift") << "3" << 0.0 << true << 4320u;
        QTest::newRow("whole shift") << "3" << 37.0 << true << 4357u;
        QTest::newRow("fraction truncated") << "3" << 37.9 << true << 4357u;
        QTest::newRow("negative fraction toward zero") << "3" << -0.9 << true << 4320u;
        // 4320 - 5000 falls below zero and is held at tick 0.
        QTest::newRow("below the song's first tick") << "3" << -5000.0 << true << 0u;
        QTest::newRow("not a number") << "3" << std::nan("") << true << 4320u;
        QTest::newRow("a bar the song lacks") << "99" << 10.0 << false << 0u;
    }

    void shifted_tick()
    {
        QFETCH(QString, bar);
        QFETCH(double, shift);
        QFETCH(bool, resolved);
        QFETCH(uint, tick);
        player_->LoadSong("1");
        ProbeTool tool(&engine_, url_, Row('N'), nullptr, player_, nullptr);
        QSignalSpy errors(&tool, &QmlController::error);
        const std::optional<std::uint32_t> result = tool.ResolveShiftedTick(bar, 2, shift);
        QCOMPARE(result.has_value(), resolved);
        if (resolved)
            QCOMPARE(*result, tick);
        // Only a position that cannot be resolved is reported.
        QCOMPARE(errors.count(), resolved ? 0 : 1);
        if (!resolved)
            QCOMPARE(errors.at(0).at(1).value<std::string>(), std::string("Edit Failed"));
    }

    void forwarders_without_an_edit_controller()
    {
        player_->LoadSong("1");
        ProbeTool tool(&engine_, url_, Row('B'), nullptr, player_, nullptr);
        // This tool is made without an edit controller. Each forwarder called here must then
        // return false, which tells the caller that no edit was made.
        const cmn::KivoEvent event;
        QVERIFY(!tool.AddEvent(event));
        QVERIFY(!tool.EditEventStartEndValues(event, 0, 480));
        QVERIFY(!tool.EditEventStringValue(event, "x"));
        QVERIFY(!tool.EditEventIntValue(event, 1));
        QVERIFY(!tool.EditEventFloatValue(event, 1.0f));
        QVERIFY(!tool.EditEventSFXPropertyValues(event, CL::SfxProperties()));
        QVERIFY(!tool.EditEventOscPropertyValues(event, CL::OscProperties()));
    }

    void missing_view_is_harmless()
    {
        // The file does not exist, so the tool is made without a view object. The calls that
        // follow have no result to compare: returning at all is the test. inBarBeatChanged_ is
        // called directly, as there is no view to signal it.
        ProbeTool tool(&engine_, QUrl::fromLocalFile(dir_.filePath(QStringLiteral("Missing.qml"))), Row('B'),
                       nullptr, player_, nullptr);
        QVERIFY(!tool.GetQmlObject());
        tool.SetBarInputs(TL::BarsBeats(0, "1", 1));
        tool.SetBeatInputs(TL::BarsBeats(0, "1", 1));
        tool.SetIntValue(3);
        tool.SetInShiftMinimum(10);
        tool.inBarBeatChanged_();
    }

    void a_row_missing_a_field_is_refused_data()
    {
        // The missing column does two jobs: it picks the field to clear and is the text the
        // exception must contain. The tool column chooses whose constructor does the refusing; the
        // last three rows need a range tool.
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("missing");
        // A range tool of the cut's row but for what it lacks.
        QTest::newRow("no event code") << "probe" << "event code";
        QTest::newRow("no view name") << "probe" << "view name";
        QTest::newRow("empty slot name") << "probe" << "slot name";
        QTest::newRow("no request arguments") << "probe" << "request arguments";
        QTest::newRow("no view file") << "range" << "view file";
        QTest::newRow("range without its event") << "range" << "range event";
        QTest::newRow("range without Out pickers") << "range" << "Out pickers";
    }

    // A tool whose row lacks a field is not made: the dispatch shows why.
    void a_row_missing_a_field_is_refused()
    {
        QFETCH(QString, tool);
        QFETCH(QString, missing);
        player_->LoadSong("1");
        // Starts from the cut's full row, held in a local, so that one field alone is lacking. The
        // final else below takes whatever text is not named before it, so a new data row needs a
        // branch of its own.
        EditToolKind kind = EditToolKindOf(codes::kCut);
        if (missing == "event code")
            kind.code = 0;
        else if (missing == "view name")
            kind.viewName = nullptr;
        else if (missing == "slot name")
            kind.slotName = "";
        else if (missing == "request arguments")
            kind.arguments = nullptr;
        else if (missing == "view file")
            kind.viewFile = nullptr;
        else if (missing == "range event")
            kind.makeRange = nullptr;
        else
            kind.outPickers = false;
        // Stays empty if nothing is thrown, and the check at the end then fails because the
        // expected text is not in it.
        QString what;
        try {
            if (tool == "probe")
                ProbeTool(&engine_, url_, kind, nullptr, player_, nullptr);
            else
                RangeToolController(&engine_, kind, player_, nullptr, nullptr);
        } catch (const std::invalid_argument& refused) {
            what = QString::fromStdString(refused.what());
        }
        QVERIFY2(what.contains(missing), qPrintable(what));
    }

    void a_code_no_tool_edits_is_refused()
    {
        // First shows that the lookup works for a code with a row, so the exception for kSfx
        // concerns that code and not lookups in general.
        QCOMPARE(EditToolKindOf(codes::kOsc).code, char(codes::kOsc));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, EditToolKindOf(codes::kSfx));
    }

private:
    // Members are destroyed from last to first, so the engine goes before the player, and the
    // player before the folder that holds its show.
    std::unique_ptr<fixture::UserFolder> folder_;
    std::shared_ptr<Interface> player_;
    QQmlEngine engine_;
    QTemporaryDir dir_;
    QUrl url_;
};

QTEST_MAIN(TestEditToolController)
#include "tst_edit_tool_controller.moc"
