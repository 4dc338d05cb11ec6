/*
 * Checks the ruler of bar and beat lines against a demo show: which lines are laid out, how they
 * are stacked, and which ones stay visible as the scale changes. The show and edit model are
 * loaded once and shared, while each test gets a new window and a new ruler that has already been
 * laid out. Tests then call ScaleChanged() or Layout() and count visible lines, polling where a
 * fade takes time. Expected positions come from the same planning functions the test calls itself,
 * so the layout test covers the transfer into views rather than the planning.
 */
#include "main_window_fixture.h"

#include "bar_controller.h"
#include "bars_beats_event_sequence.h"
#include "bars_beats_view_controller.h"
#include "edit_model.h"
#include "qml_engine_setup.h"
#include "ruler_layout.h"
#include "show_manager.h"

#include "kivo_player_core/interface.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using namespace kivo::qt;

namespace {

// The ruler item as the timeline view holds it, with its fade box.
const char* const kWindow = R"(
import QtQuick
Window {
    width: 1600; height: 240; visible: true; color: "black"
    property alias bars: theBars
    Item {
        id: theBars
        objectName: "bars"
        property alias audioFadeBoxControl: fadeBox
        property int audioFadeRegionWidth: 0
        property int audioFadeRegionPos: 0
        property int audioInRegionWidth: 0
        property int audioInRegionPos: 0
        property int audioOutRegionWidth: 0
        property int audioOutRegionPos: 0
        property bool shiftRegion: true
        property int doubleBarIndicatorWidth: 4
        width: 60000; height: 200
        Rectangle { id: fadeBox; height: parent.height; color: "#2b2b2b" }
    }
}
)";

QQuickItem* View(const BarController& line)
{
    return qobject_cast<QQuickItem*>(line.GetQmlObject());
}

// The fade is read from this child's opacity, not from that of the whole view.
QQuickItem* LineOf(const BarController& line)
{
    return View(line)->findChild<QQuickItem*>("line");
}

} // namespace

class TestBarsBeatsViewController : public QObject
{
    Q_OBJECT

private:
    QQmlEngine engine_;
    // The order of these members matters: they are destroyed from the last to the first, so the
    // ruler goes before the window and model it was given, and the show before its folder.
    std::unique_ptr<fixture::UserFolder> folder_;
    std::shared_ptr<kivo::ShowManager> show_;
    std::unique_ptr<EditModel> model_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<BarsBeatsViewController> ruler_;

    QQuickItem* Bars() const { return window_->property("bars").value<QQuickItem*>(); }

    // Counts bars for true and beats for false. A line that is still fading counts as shown until
    // its view becomes invisible, which is how the tests tell a running fade from a finished one.
    int CountShown(bool bars) const
    {
        int count = 0;
        for (const auto& line : ruler_->Lines())
            if (line->IsBar() == bars && View(*line)->isVisible())
                ++count;
        return count;
    }

    // Counts beat lines whether visible or not, as the total to compare CountShown(false) with.
    int CountBeats() const
    {
        int count = 0;
        for (const auto& line : ruler_->Lines())
            count += line->IsBar() ? 0 : 1;
        return count;
    }

private slots:
    void initTestCase()
    {
        kivo::qt::AddModuleImportPath(engine_);
        folder_ = std::make_unique<fixture::UserFolder>();
        // The demo show must be in the folder before the player is created from it.
        folder_->InstallDemoShow();
        fixture::QuietPlayerFactory factory;
        show_ = std::make_shared<kivo::ShowManager>(
            std::shared_ptr<Interface>(factory.CreatePlayer(folder_->ShowFolder(), nullptr)));
        // Built once because loading is independent of the ruler; the tests change the scale and
        // layout of the ruler, not the song.
        model_ = std::make_unique<EditModel>(show_, false);
        QVERIFY(model_->GetBarsBeats());
        // Guards the later tests, which need enough bars for some to be hidden and for first and
        // last to differ.
        QVERIFY(model_->GetBarsBeats()->BarCount() > 4);
    }

    void init()
    {
        QQmlComponent component(&engine_);
        component.setData(kWindow, QUrl("qrc:/test/ruler_window.qml"));
        window_.reset(qobject_cast<QQuickWindow*>(component.create()));
        QVERIFY2(window_, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // The layout test passes the same 25.0 to the planning functions, so the two must be
        // changed together. Lines are examined only after Layout() has been called.
        ruler_ = std::make_unique<BarsBeatsViewController>(Bars(), &engine_, model_.get(), 25.0, true);
        ruler_->Layout();
    }

    void cleanup()
    {
        // Goes before the window, because its views are children of an item in that window.
        ruler_.reset();
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void cleanupTestCase()
    {
        // Released against the order of creation: the model holds the show, and the show's player
        // works on the folder.
        model_.reset();
        show_.reset();
        folder_.reset();
    }

    void layout_draws_the_song_in_order()
    {
        const std::uint32_t songLength = show_->GetSongLength(model_->GetSongNumber());
        const std::vector<ruler::LineSpec> plan = ruler::PlanLines(model_->GetBarsBeats().get(), songLength, 25.0);
        const auto& lines = ruler_->Lines();
        // Comes first so that indexing the plan with the line number stays in range.
        QCOMPARE(lines.size(), plan.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            QQuickItem* view = View(*lines[i]);
            QCOMPARE(view->parentItem(), Bars());
            QCOMPARE(view->property("barLabel").toString(), QString::fromStdString(plan[i].label));
            QCOMPARE(view->property("basePos").toInt(), plan[i].basePosition);
            QCOMPARE(view->property("isBar").toBool(), plan[i].isBar);
            QCOMPARE(view->property("isEndBar").toBool(), plan[i].isEndBar);
            QCOMPARE(view->height(), Bars()->height());
            // earlier lines lie on top, each one below the one before
            QCOMPARE(view->z(), -qreal(i));
        }
        QQuickItem* fadeBox = Bars()->property("audioFadeBoxControl").value<QQuickItem*>();
        // The box lies one below the last line. With 10 lines the last z is -9 and the box gets
        // -10, so it is covered by the lines and not the reverse.
        QCOMPARE(fadeBox->z(), View(*lines.back())->z() - 1);
        QVERIFY(View(*lines.back())->findChild<QQuickItem*>("endMark")->isVisible());
        QCOMPARE(View(*lines.back())->width(), 4.0); // no label

        // Takes the length, audio end and start tick from the same show and model as the ruler, so
        // both sides start from equal input.
        const ruler::AudioRegions regions =
            ruler::PlanAudioRegions(songLength, model_->GetSongAudioEndTick(),
                                    show_->GetPlayer()->GetCurrentStartTickIndex(), true, 25.0);
        QCOMPARE(Bars()->property("audioFadeRegionWidth").toInt(), regions.fadeWidth);
        QCOMPARE(Bars()->property("audioFadeRegionPos").toInt(), regions.fadePosition);
        QCOMPARE(Bars()->property("audioOutRegionWidth").toInt(), regions.outWidth);
        QCOMPARE(Bars()->property("audioOutRegionPos").toInt(), regions.outPosition);
        QCOMPARE(Bars()->property("audioInRegionWidth").toInt(), regions.inWidth);
    }

    void line_width_is_what_the_collision_test_measures()
    {
        const BarController& first = *ruler_->Lines().front();
        QQuickItem* label = View(first)->findChild<QQuickItem*>("label");
        // The width is the label's implicit width plus 4, rounded as a sum: a label of 21.3 gives
        // 25.3 and so 25. If the view were wider than this, neighbouring labels could overlap
        // without being noticed.
        QCOMPARE(first.GetRightEdge() - first.GetX(), qRound(label->implicitWidth() + 4));
    }

    // The limit lies just below 1: at 0.9 the beats go, at exactly 1.0 they come back. Visibility
    // returns before the fade has ended, so the opacity is awaited separately.
    void beats_fade_out_below_one_and_back()
    {
        const int beats = CountBeats();
        QVERIFY(beats > 0);
        QCOMPARE(CountShown(false), beats);

        ruler_->ScaleChanged(0.9, false);
        // fading, not gone at once
        QCOMPARE(CountShown(false), beats);
        QTRY_COMPARE_WITH_TIMEOUT(CountShown(false), 0, 3000);

        ruler_->ScaleChanged(1.0, false);
        QTRY_COMPARE_WITH_TIMEOUT(CountShown(false), beats, 3000);
        for (const auto& line : ruler_->Lines())
            QTRY_COMPARE_WITH_TIMEOUT(LineOf(*line)->opacity(), 1.0, 3000);
    }

    void fade_can_turn_back_half_way()
    {
        const int beats = CountBeats();
        ruler_->ScaleChanged(0.9, false);
        // Long enough to be inside the fade-out but not to rely on its end.
        QTest::qWait(150);
        ruler_->ScaleChanged(1.2, false);
        // Leaves time for a hide left over from the first fade to strike; the count below would
        // then be too low.
        QTest::qWait(600);
        QCOMPARE(CountShown(false), beats);
        QTRY_COMPARE_WITH_TIMEOUT(LineOf(*ruler_->Lines()[1])->opacity(), 1.0, 3000);
    }

    // Layout() brings beats back even at scale 0.9. The step from 0.9 to 0.8 does not cross 1, yet
    // it must hide them again, so the ruler cannot react to crossings alone.
    void layout_below_one_shows_beats_that_fit_until_the_next_scale_change()
    {
        ruler_->ScaleChanged(0.9, false);
        QTRY_COMPARE_WITH_TIMEOUT(CountShown(false), 0, 3000);
        ruler_->Layout(); // after an edit while zoomed out
        QVERIFY(CountShown(false) > 0);
        ruler_->ScaleChanged(0.8, false);
        QTRY_COMPARE_WITH_TIMEOUT(CountShown(false), 0, 3000);
    }

    void zoomed_far_out_bars_make_room_but_the_end_line_stays()
    {
        int bars = 0;
        for (const auto& line : ruler_->Lines())
            bars += line->IsBar() ? 1 : 0;
        QCOMPARE(CountShown(true), bars);
        ruler_->ScaleChanged(0.15, false);
        // How many bars remain depends on the label widths, so the test asks just for fewer. First
        // and last are checked by name because they must survive the thinning.
        QTRY_VERIFY_WITH_TIMEOUT(CountShown(true) < bars, 3000);
        QVERIFY(View(*ruler_->Lines().back())->isVisible());
        QVERIFY(View(*ruler_->Lines().front())->isVisible());
    }

    void views_go_with_the_controller()
    {
        // Collected before the reset, since the list of lines disappears with the ruler. The
        // guarded pointers turn null once the views are deleted, which may take an event loop
        // turn.
        QList<QPointer<QObject>> views;
        for (const auto& line : ruler_->Lines())
            views << line->GetQmlObject();
        ruler_.reset();
        for (const QPointer<QObject>& view : views)
            QTRY_VERIFY_WITH_TIMEOUT(!view, 2000);
    }
};

// The window and QML engine need the application object that this main creates before the slots
// run.
QTEST_MAIN(TestBarsBeatsViewController)
#include "tst_bars_beats_view_controller.moc"
