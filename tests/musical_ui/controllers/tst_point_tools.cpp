/*
 * Drives the marker tool as a user would, through clicks and key presses in its real window, and
 * then checks the song log. Each test loads a song, makes the tool through MakeTool, which opens
 * it on a position or an event and only then connects it, and presses OK or Cancel. OK must add or
 * change exactly one marker with the picked tick and typed text, while Cancel must leave the
 * number of markers alone. One test skips the window's pickers and sends a bar the song lacks
 * straight to the controller, which has to report an error and change nothing.
 */
#include "point_tool_fixture.h"

#include "marker_tool_controller.h"

#include "kivo_core/event_kinds.h"

#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using fixture::kWaitMs;
using fixture::ToolWindowDriver;
using kivo::qt::MarkerToolController;

namespace {

constexpr std::uint32_t kBeat = 480;
// Four beats of 480 ticks, so 1920; the expected ticks below count in these two units.
constexpr std::uint32_t kBar = 4 * kBeat;

// The window gives ids as text. Text that is not a number becomes 0 here, so a test checks that
// the id is not empty before it relies on this.
const cmn::KivoEvent* Find(const CL::SongLog& log, codes::EventCode code, const QString& id)
{
    return log.Find(code, id.toUInt());
}

} // namespace

class TestPointTools : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<fixture::PointToolWindow> main_;

    // Made, opened and connected in the order the main window keeps.
    template <class Tool, class Open>
    std::unique_ptr<Tool> MakeTool(Open open)
    {
        // The tool gets raw pointers into main_, so it must be destroyed before main_. The tests
        // see to that by holding it in a local.
        auto tool = std::make_unique<Tool>(main_->Engine(), main_->SharedPlayer(), main_->Edit(), main_->RootItem());
        open(*tool);
        tool->ConnectViewSignals();
        // Stands in for the main window's refresh after an edit. With the edit controller as
        // context object the connection ends when that controller is destroyed, so the lambda
        // cannot run on a dead pointer.
        connect(tool.get(), &kivo::qt::EditToolController::valuesUpdated, main_->Edit(),
                [edit = main_->Edit()] { edit->RefreshAfterEdit({}, false); });
        return tool;
    }

    // Selects and deletes what the field holds, then types key by key, so the field's own input
    // handling takes part. Empty text leaves the field cleared. Only Latin-1 characters work, as
    // toLatin1 gives 0 for others. Returns whether the field ended up with exactly the text.
    bool TypeInto(const ToolWindowDriver& window, const char* field, const QString& text)
    {
        window.Click(field);
        QTest::keyClick(window.Window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window.Window(), Qt::Key_Backspace);
        for (const QChar character : text)
            QTest::keyClick(window.Window(), character.toLatin1());
        return window.Item(field)->property("text").toString() == text;
    }

private slots:
    void init()
    {
        main_ = std::make_unique<fixture::PointToolWindow>();
        QVERIFY(main_->Edit());
        QVERIFY(main_->LoadSong("1"));
    }

    void cleanup()
    {
        main_.reset();
        // Runs the pending deleteLater calls of this test before the next one builds its window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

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
        // Picker rows count from 0: row 4 is bar 5, starting at 7680, and beat row 2 is its third
        // beat, 960 further on. The marker is expected at 8640, not at the pressed 4320.
        QTest::newRow("another bar and beat") << "1" << 0u << 2 * kBar + kBeat << 4 << 2 << "Chorus"
                                              << 4 * kBar + 2 * kBeat;
        QTest::newRow("empty text") << "1" << 0u << 3 * kBar << -1 << -1 << "" << 3 * kBar;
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
        // Set before the song is loaded, so that the load already starts from it. A 0 in the row
        // skips this.
        if (startTick)
            main_->Player()->startTick = startTick;
        QVERIFY(main_->LoadSong(song.toStdString()));
        // Taken after the load and before the tool opens; the later check allows exactly one
        // marker more.
        const std::size_t markersBefore = main_->Log(song.toStdString()).GetMarkers().size();

        auto tool = MakeTool<MarkerToolController>(
            [&](MarkerToolController& t) { t.onMarkerButtonClicked(main_->Player()->GetBarBeatByTick(pressedTick)); });
        ToolWindowDriver window(tool->GetQmlObject());
        QVERIFY(window.Shown());
        QCOMPARE(window.Property("title").toString(), QStringLiteral("Create Marker"));
        if (barRow >= 0)
            QVERIFY(window.Pick("inBarInput", barRow));
        if (beatIndex >= 0)
            QVERIFY(window.Pick("inBeatInput", beatIndex));
        QVERIFY(TypeInto(window, "markerTextInput", text));
        // Read after the picks and just before OK, because this is the id the new marker is looked
        // up by.
        const QString id = window.Property("eventId").toString();
        QVERIFY(!id.isEmpty());

        // The spy has to exist before the click, as it records only signals sent after it was
        // made.
        QSignalSpy closing(tool.get(), &MarkerToolController::markerToolClosing);
        window.Click("okButton");
        QTRY_COMPARE_WITH_TIMEOUT(closing.count(), 1, kWaitMs);
        const CL::SongLog& log = main_->Log(song.toStdString());
        QCOMPARE(log.GetMarkers().size(), markersBefore + 1);
        const cmn::KivoEvent* marker = Find(log, codes::kMarker, id);
        QVERIFY(marker);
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
        // Beat row 2 adds 960 to bar 9's start at 15360, giving 16320.
        QTest::newRow("moved and renamed") << 2 << "Reprise" << 8 * kBar + 2 * kBeat;
        QTest::newRow("text cleared") << -1 << "" << 8 * kBar;
    }

    void marker_changed()
    {
        QFETCH(int, beatIndex);
        QFETCH(QString, text);
        QFETCH(uint, expectedTick);
        const cmn::KivoEvent theme = *main_->Log("1").Find(codes::kMarker, 4);
        const std::size_t markersBefore = main_->Log("1").GetMarkers().size();
        // The tool is given a pointer to this copy. It is declared before the tool and so outlives
        // it.
        cmn::KivoEvent held = theme;
        auto tool = MakeTool<MarkerToolController>([&](MarkerToolController& t) { t.onMarkerEdit(&held); });
        ToolWindowDriver window(tool->GetQmlObject());
        QVERIFY(window.Shown());
        QCOMPARE(window.Property("title").toString(), QStringLiteral("Edit Marker"));
        QCOMPARE(window.Text("inBarInput"), QStringLiteral("9"));
        QCOMPARE(window.Text("inBeatInput"), QStringLiteral("1"));
        QCOMPARE(window.Property("strValue").toString(), QStringLiteral("Theme"));
        QCOMPARE(window.Property("eventId").toString(), QStringLiteral("4"));

        if (beatIndex >= 0)
            QVERIFY(window.Pick("inBeatInput", beatIndex));
        // The id stays the event's own whatever is picked.
        QCOMPARE(window.Property("eventId").toString(), QStringLiteral("4"));
        QVERIFY(TypeInto(window, "markerTextInput", text));
        QSignalSpy updated(tool.get(), &kivo::qt::EditToolController::valuesUpdated);
        window.Click("okButton");
        // Compared without waiting: the signal must have been sent by the time the click returns.
        QCOMPARE(updated.count(), 1);
        const CL::SongLog& log = main_->Log("1");
        // The number stays the same, so the change must alter marker 4 and not add a second one
        // beside it.
        QCOMPARE(log.GetMarkers().size(), markersBefore);
        const cmn::KivoEvent* marker = log.Find(codes::kMarker, 4);
        QVERIFY(marker);
        QCOMPARE(marker->start(), expectedTick);
        QCOMPARE(QString::fromStdString(marker->value()), text);
    }

    void marker_cancel_changes_nothing()
    {
        const std::size_t markersBefore = main_->Log("1").GetMarkers().size();
        auto tool = MakeTool<MarkerToolController>(
            [&](MarkerToolController& t) { t.onMarkerButtonClicked(main_->Player()->GetBarBeatByTick(kBar)); });
        ToolWindowDriver window(tool->GetQmlObject());
        QVERIFY(window.Shown());
        // Something is typed first, so Cancel has input to throw away.
        QVERIFY(TypeInto(window, "markerTextInput", "Never"));
        QSignalSpy closing(tool.get(), &MarkerToolController::markerToolClosing);
        window.Click("cancelButton");
        QTRY_COMPARE_WITH_TIMEOUT(closing.count(), 1, kWaitMs);
        QVERIFY(!window.Window()->isVisible());
        QCOMPARE(main_->Log("1").GetMarkers().size(), markersBefore);
    }

    void marker_unresolved_position_sends_nothing()
    {
        const std::size_t markersBefore = main_->Log("1").GetMarkers().size();
        cmn::KivoEvent held = *main_->Log("1").Find(codes::kMarker, 4);
        auto tool = MakeTool<MarkerToolController>([&](MarkerToolController& t) { t.onMarkerEdit(&held); });
        QSignalSpy errors(tool.get(), &kivo::qt::QmlController::error);
        // Called on the controller directly, since the window's picker offers no bar 99. Both the
        // create and the change path must refuse it, which makes two errors.
        tool->onMarkerCreationRequest(QStringLiteral("99"), 1, QStringLiteral("Lost"));
        tool->onMarkerChangeRequest(QStringLiteral("99"), 1, QStringLiteral("Lost"));
        QCOMPARE(errors.count(), 2);
        // Argument 1 of the error signal is the title and argument 0 the message, which has to
        // name the bar that was not found.
        QCOMPARE(errors.at(0).at(1).value<std::string>(), std::string("Edit Failed"));
        QVERIFY(QString::fromStdString(errors.at(0).at(0).value<std::string>()).contains(QStringLiteral("Bar 99")));
        QCOMPARE(main_->Log("1").GetMarkers().size(), markersBefore);
        // The change request named another text and position; marker 4 must keep its old text and
        // its tick 15360.
        QCOMPARE(main_->Log("1").Find(codes::kMarker, 4)->value(), std::string("Theme"));
        QCOMPARE(main_->Log("1").Find(codes::kMarker, 4)->start(), 8 * kBar);
    }

    void marker_screenshot()
    {
        auto tool = MakeTool<MarkerToolController>(
            [&](MarkerToolController& t) { t.onMarkerButtonClicked(main_->Player()->GetBarBeatByTick(kBar)); });
        ToolWindowDriver window(tool->GetQmlObject());
        QVERIFY(window.Shown());
        // Fills the field first, so that the picture shows the tool in use.
        QVERIFY(TypeInto(window, "markerTextInput", "Bridge"));
        QVERIFY(window.SaveScreenshot(QStringLiteral("MarkerTool")));
    }

};

QTEST_MAIN(TestPointTools)
#include "tst_point_tools.moc"
