/*
 * Drives the controllers of timeline items (regions, caesuras, markers, glyphs) with synthetic
 * mouse input in a real window and checks both the QML view and the signals that come back. A test
 * builds a controller on the row of a fresh window, reads the geometry of its view, presses, moves
 * and releases at scene points, and then inspects signal spies. Dragged positions are reported in
 * base units, the view geometry divided by the view scale, so tests that set a scale expect halved
 * numbers. The engine and one event are shared by the tests, while the window is rebuilt around
 * them.
 */
#include "qml_engine_setup.h"
#include "timeline_caesura_controller.h"
#include "timeline_glyph_controller.h"
#include "timeline_marker_controller.h"
#include "time_region_controller.h"

#include "kivo_core/kivo_event.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// The QML modules are linked statically here, and these macros pull their plugin classes into the
// executable. They have to stand at global scope, before any namespace is opened.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using namespace kivo::qt;

namespace {

// The row lies 80 pixels down, so scene and row coordinates differ in y and points have to be
// mapped. The alias on the root makes the row readable as a plain property from C++. The window
// shows itself, which the wait for exposure in init() relies on.
const char* const kWindow = R"(
import QtQuick
Window {
    width: 1200; height: 200; visible: true; color: "black"
    property alias row: theRow
    Item { id: theRow; y: 80; width: 1200; height: 16 }
}
)";

// Scene coordinates equal window coordinates here, which is what the QTest mouse functions expect.
// The result is rounded to whole pixels.
QPoint ScenePoint(QQuickItem* item, qreal localX, qreal localY)
{
    return item->mapToScene(QPointF(localX, localY)).toPoint();
}

// Uses the geometry at the moment of the call, so a point taken before a scale change or a drag no
// longer hits the middle afterwards.
QPoint Centre(QQuickItem* item)
{
    return ScenePoint(item, item->width() / 2, item->height() / 2);
}

// Searches the whole subtree by objectName and gives null when nothing matches. The tests use the
// result directly, so renaming an object in QML breaks them here.
QQuickItem* Child(QObject* view, const char* name)
{
    return view->findChild<QQuickItem*>(name);
}

// Reported drag: start, end, adjustLeft, adjustRight.
struct DragReport
{
    // The value -1 marks "nothing reported"; it differs from the positions the drag tests expect,
    // so a missing report fails the comparison.
    int start = -1;
    int end = -1;
    bool adjustLeft = false;
    bool adjustRight = false;
};

} // namespace

class TestTimelineItems : public QObject
{
    Q_OBJECT

private:
    // Declared before the window, so that it is destroyed after it: objects made from QML must not
    // outlive their engine.
    QQmlEngine engine_;
    std::unique_ptr<QQuickWindow> window_;
    // The controllers get its address and the tests compare that pointer in the signals. As a
    // member it outlives the controllers, even one that is deleted late.
    cmn::KivoEvent event_{'M', 2500, 4500, 7};

    // Reads the alias from the current window, so it may be called only between init() and
    // cleanup().
    QQuickItem* Row() const { return window_->property("row").value<QQuickItem*>(); }
    // Gives null when the controller has no view or the view is no visual item.
    static QQuickItem* View(const QmlController& controller)
    {
        return qobject_cast<QQuickItem*>(controller.GetQmlObject());
    }

    // Presses at from, moves the pointer in two steps by dx and releases.
    void Drag(QPoint from, int dx)
    {
        // The points are fixed in window coordinates and do not follow the item as it moves. A dx
        // of 60 takes the pointer to 30 and then 60 pixels from the start; the halfway stop gives
        // the drag a chance to begin before the final position arrives.
        QTest::mousePress(window_.get(), Qt::LeftButton, {}, from);
        QTest::mouseMove(window_.get(), from + QPoint(dx / 2, 0));
        QTest::mouseMove(window_.get(), from + QPoint(dx, 0));
        QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, from + QPoint(dx, 0));
    }

    // Clicks far apart in time, so that two of them never make a double click.
    void Click(QPoint at)
    {
        // The last argument is a delay in milliseconds before the click.
        QTest::mouseClick(window_.get(), Qt::LeftButton, {}, at, 1000);
    }

    // Argument 0 of the signal is the event pointer, so the report starts at argument 1. Without a
    // signal the defaults come back instead of an out-of-range access.
    static DragReport LastDrag(const QSignalSpy& spy)
    {
        if (spy.isEmpty())
            return {};
        const QList<QVariant>& args = spy.last();
        return {args.at(1).toInt(), args.at(2).toInt(), args.at(3).toBool(), args.at(4).toBool()};
    }

private slots:
    void initTestCase()
    {
        // Must happen before the first component is created, or the imports inside the item views
        // could not be resolved.
        AddModuleImportPath(engine_);
    }

    // Runs before each test function and again for each data row, so selection, position and hover
    // state cannot leak from one case to the next.
    void init()
    {
        QQmlComponent component(&engine_);
        component.setData(kWindow, QUrl("qrc:/test/items_window.qml"));
        window_.reset(qobject_cast<QQuickWindow*>(component.create()));
        // A QML error leaves the window null; the component's own message is then shown, and the
        // wait below is not reached with a null pointer.
        QVERIFY2(window_, qPrintable(component.errorString()));
        // Mouse events and hover need a window that is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    void cleanup()
    {
        window_.reset();
        // No event loop runs at this point, and deferred deletes are skipped unless asked for by
        // type. The null receiver covers all objects of this thread, so leftovers die before the
        // next window is made.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The kinds have a gap: 7 falls back to the same grey as a negative number, while 8 has a
    // colour of its own. A lookup that treats everything above 6 as unknown would fail the row
    // "8".
    void region_colours_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("colour");
        QTest::newRow("cut") << 0 << "#DC143C";
        QTest::newRow("skip") << 1 << "#6e3493";
        QTest::newRow("repeat") << 2 << "#DAA520";
        QTest::newRow("vamp") << 3 << "#00BFFF";
        QTest::newRow("tempo scale") << 4 << "#0d6d97";
        QTest::newRow("transposition") << 5 << "#FFFF00";
        QTest::newRow("click change") << 6 << "#3da893";
        QTest::newRow("no kind has 7") << 7 << "#cccccc";
        QTest::newRow("8") << 8 << "#FF66CC";
        QTest::newRow("negative") << -1 << "#cccccc";
    }

    void region_colours()
    {
        QFETCH(int, type);
        QFETCH(QString, colour);
        TimeRegionController region(&event_, false, 10, 20, type, &engine_, Row());
        QVERIFY(View(region));
        // Compared as colours rather than text, so the mixed upper and lower case of the hex
        // strings does not matter.
        QCOMPARE(View(region)->property("baseColor").value<QColor>(), QColor(colour));
    }

    // Position and width are stored in base units and multiplied by the scale. Both changes are
    // sent by emitting the controller's signals, and the view is read straight afterwards, so it
    // must follow without an event loop turn.
    void region_follows_position_and_scale()
    {
        TimeRegionController region(&event_, true, 100, 80, TimeRegionController::kVamp, &engine_, Row());
        QQuickItem* view = View(region);
        QCOMPARE(view->x(), 100.0);
        QCOMPARE(view->width(), 80.0);
        QCOMPARE(view->height(), 16.0);
        // The stacking order follows the position: a region at 100 gets z 100.
        QCOMPARE(view->z(), 100.0);
        QVERIFY(view->property("editable").toBool());

        emit region.SetViewScale(2.0);
        QCOMPARE(view->x(), 200.0);
        QCOMPARE(view->width(), 160.0);
        // The handle keeps its width of 3 pixels when the scale changes: 160 - 3 = 157.
        QCOMPARE(Child(view, "rightHandle")->x(), 157.0);
        // The scale of 2.0 stays in force, so base 50 lands at x 100.
        emit region.SetBasePosition(50);
        QCOMPARE(view->x(), 100.0);
        QCOMPARE(view->property("xPos").toReal(), 100.0);
    }

    // Start and end are base units, whereas dx and widthAfter are view pixels at scale 2.0. Moving
    // the body from base 100 by 100 pixels gives x 200 + 100 = 300, hence start 150; the width
    // stays 160 and the end is (300 + 160) / 2 = 230.
    void region_drags_data()
    {
        QTest::addColumn<int>("basePosition");
        QTest::addColumn<int>("baseWidth");
        QTest::addColumn<QString>("grip");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("adjustLeft");
        QTest::addColumn<bool>("adjustRight");
        QTest::addColumn<qreal>("widthAfter");
        // scale 2.0 throughout: view x 300 and width 160 are base 150 to 230
        QTest::newRow("body") << 100 << 80 << "bodyArea" << 100 << 150 << 230 << false << false << 160.0;
        // The left side stays at x 300 while the width grows from 100 to 160, so the end is 460 /
        // 2 = 230.
        QTest::newRow("right edge") << 150 << 50 << "rightHandle" << 60 << 150 << 230 << false << true << 160.0;
        // The left side moves from 200 to 240 and the right one stays at 360: width 120, base 120
        // to 180.
        QTest::newRow("left edge") << 100 << 80 << "leftHandle" << 40 << 120 << 180 << true << false << 120.0;
        // as far right as it goes: two handle widths stay, the start 3 base pixels before the end
        QTest::newRow("left edge to the end") << 100 << 80 << "leftHandle" << 400 << 177 << 180 << true << false
                                              << 6.0;
        // Stops at a width of 6, two handles of 3 pixels: the right side is at 206, so the end is
        // 103 and the region cannot turn inside out.
        QTest::newRow("right edge to the start") << 100 << 80 << "rightHandle" << -400 << 100 << 103 << false
                                                 << true << 6.0;
    }

    void region_drags()
    {
        QFETCH(int, basePosition);
        QFETCH(int, baseWidth);
        QFETCH(QString, grip);
        QFETCH(int, dx);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(bool, adjustLeft);
        QFETCH(bool, adjustRight);
        QFETCH(qreal, widthAfter);

        TimeRegionController region(&event_, true, basePosition, baseWidth, TimeRegionController::kSkip, &engine_,
                                    Row());
        // Comes before any point is computed, because the scale moves the view and its handles.
        emit region.SetViewScale(2.0);
        QSignalSpy dragged(&region, &KivoEventController::DraggedSignal);
        QSignalSpy selected(&region, &KivoEventController::SelectedSignal);
        QQuickItem* view = View(region);
        // The body has no child to look up; the view itself is what gets pressed.
        QQuickItem* gripItem = grip == "bodyArea" ? view : Child(view, qPrintable(grip));

        // 40 pixels in keeps clear of the handles at both edges, which would resize the region
        // instead of moving it.
        const QPoint from = grip == "bodyArea" ? ScenePoint(view, 40, 8) : Centre(gripItem);
        // Spelt out rather than calling Drag(), because the width has to be checked while the
        // button is still down.
        QTest::mousePress(window_.get(), Qt::LeftButton, {}, from);
        QTest::mouseMove(window_.get(), from + QPoint(dx / 2, 0));
        QTest::mouseMove(window_.get(), from + QPoint(dx, 0));
        QCOMPARE(view->width(), widthAfter);
        QVERIFY(dragged.isEmpty()); // reported on release only
        QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, from + QPoint(dx, 0));

        QCOMPARE(dragged.count(), 1);
        QCOMPARE(dragged.last().at(0).value<const cmn::KivoEvent*>(), &event_);
        const DragReport report = LastDrag(dragged);
        QCOMPARE(report.start, start);
        QCOMPARE(report.end, end);
        QCOMPARE(report.adjustLeft, adjustLeft);
        QCOMPARE(report.adjustRight, adjustRight);
        QVERIFY(selected.isEmpty()); // the release of a drag is no click
    }

    // Both clicks emit the selection signal, the one that deselects included, so a receiver must
    // ask IsSelected() for the new state.
    void region_click_toggles_selection()
    {
        TimeRegionController region(&event_, true, 100, 80, TimeRegionController::kCut, &engine_, Row());
        QSignalSpy selected(&region, &KivoEventController::SelectedSignal);
        QQuickItem* frame = Child(View(region), "selectionFrame");
        QVERIFY(!frame->isVisible());

        Click(Centre(View(region)));
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.last().at(0).value<const cmn::KivoEvent*>(), &event_);
        QVERIFY(region.IsSelected());
        QVERIFY(frame->isVisible());

        Click(Centre(View(region)));
        QCOMPARE(selected.count(), 2);
        QVERIFY(!region.IsSelected());
        QVERIFY(!frame->isVisible());
    }

    void non_editable_region_and_caesura_click_but_do_not_drag()
    {
        TimeRegionController region(&event_, false, 100, 80, TimeRegionController::kRepeat, &engine_, Row());
        // Base 400 keeps it clear of the region, which spans 100 to 180, so that a click on one
        // does not land on the other.
        TimeLineCaesuraController caesura(&event_, false, 400, &engine_, Row());
        for (KivoEventController* item : {static_cast<KivoEventController*>(&region),
                                          static_cast<KivoEventController*>(&caesura)}) {
            QSignalSpy selected(item, &KivoEventController::SelectedSignal);
            QSignalSpy doubleClicked(item, &KivoEventController::DoubleClickedSignal);
            QSignalSpy dragged(item, &KivoEventController::DraggedSignal);
            QQuickItem* view = View(*item);
            const qreal x = view->x();

            Click(Centre(view));
            // Checked before the double click, whose presses may add selections of their own.
            QCOMPARE(selected.count(), 1);
            QTest::mouseDClick(window_.get(), Qt::LeftButton, {}, Centre(view), 1000);
            // At least one, since the exact number is left open here, unlike for the marker.
            QVERIFY(doubleClicked.count() >= 1);
            Drag(Centre(view), 60);
            QCOMPARE(view->x(), x);
            QVERIFY(dragged.isEmpty());
        }
    }

    void caesura_drag_reports_its_width()
    {
        TimeLineCaesuraController caesura(&event_, true, 100, &engine_, Row());
        caesura.ApplyViewScale(2.0);
        QQuickItem* view = View(caesura);
        QCOMPARE(view->x(), 200.0);
        // For a caesura z equals the scaled x, here 200.
        QCOMPARE(view->z(), 200.0);
        QSignalSpy dragged(&caesura, &KivoEventController::DraggedSignal);

        Drag(Centre(view), 100);
        QCOMPARE(dragged.count(), 1);
        const DragReport report = LastDrag(dragged);
        // The view moved from 200 to 300, and 300 / 2 = 150. The width of 11 pixels is not scaled,
        // and the half in 155.5 is cut off for the end.
        QCOMPARE(report.start, 150);
        QCOMPARE(report.end, 155); // (300 + 11) / 2
        QVERIFY(!report.adjustLeft);
        QVERIFY(!report.adjustRight);

        // a new scale places it where its position says again
        caesura.ApplyViewScale(1.0);
        // The drag moved the view but not the stored base position, which is still 100; otherwise
        // scale 1.0 would give 150. Keeping the new place is up to whoever receives the signal.
        QCOMPARE(view->x(), 100.0);
    }

    // A label that cannot be edited still reports a double click, but neither a single click nor a
    // drag. The event is null here, so the controller has to work without one.
    void marker_label_and_non_editable_clicks()
    {
        TimeLineMarkerController marker(nullptr, false, " Verse", 100, &engine_, Row());
        QQuickItem* view = View(marker);
        QCOMPARE(view->property("labelText").toString(), QString(" Verse"));
        QCOMPARE(view->height(), 20.0);
        // Far above the z of regions and caesuras, which follows their x, so labels lie on top of
        // those within this window.
        QCOMPARE(view->z(), 16000.0);
        QVERIFY(view->width() > 5);
        QSignalSpy selected(&marker, &KivoEventController::SelectedSignal);
        QSignalSpy doubleClicked(&marker, &KivoEventController::DoubleClickedSignal);
        QSignalSpy dragged(&marker, &KivoEventController::DraggedSignal);

        Click(Centre(view));
        QVERIFY(selected.isEmpty());
        QTest::mouseDClick(window_.get(), Qt::LeftButton, {}, Centre(view), 1000);
        QCOMPARE(doubleClicked.count(), 1);
        Drag(Centre(view), 60);
        QVERIFY(dragged.isEmpty());
        QCOMPARE(view->x(), 100.0);
    }

    void editable_marker_drags_and_clicks()
    {
        TimeLineMarkerController marker(&event_, true, " Verse", 100, &engine_, Row());
        QQuickItem* view = View(marker);
        QSignalSpy selected(&marker, &KivoEventController::SelectedSignal);
        QSignalSpy dragged(&marker, &KivoEventController::DraggedSignal);

        Click(Centre(view));
        QCOMPARE(selected.count(), 1);
        Drag(Centre(view), 50);
        QCOMPARE(dragged.count(), 1);
        const DragReport report = LastDrag(dragged);
        QCOMPARE(report.start, 150);
        // The width depends on the font, so it is read from the view. At scale 1.0 nothing is
        // divided, and the fraction is cut off.
        QCOMPARE(report.end, int(150 + view->width()));
    }

    void hidden_marker_label_shows_diamond_and_tool_tip()
    {
        TimeLineMarkerController marker(nullptr, false, " 120.00", 300, &engine_, Row());
        QQuickItem* view = View(marker);
        QQuickItem* diamond = Child(view, "diamond");
        QVERIFY(!diamond->isVisible());

        // Hiding the label shrinks the view from 20 to 4 pixels in height and leaves the diamond
        // as the thing to hover and grab.
        marker.SetLabelVisible(false);
        QCOMPARE(view->height(), 4.0);
        QVERIFY(diamond->isVisible());
        QVERIFY(!Child(view, "label")->isVisible());
        // made only while the diamond is hovered
        QVERIFY(!view->findChild<QObject*>("toolTip"));

        // Has to follow the hiding of the label, since the hover is aimed at the diamond.
        QTest::mouseMove(window_.get(), Centre(diamond));
        QObject* toolTip = nullptr;
        // The lookup is part of the polled condition because the tool tip does not exist until the
        // hover takes effect. The null check comes first, so the property is not read from a
        // missing object.
        QTRY_VERIFY_WITH_TIMEOUT((toolTip = view->findChild<QObject*>("toolTip"))
                                     && toolTip->property("visible").toBool(),
                                 2000);
        QCOMPARE(toolTip->property("text").toString(), QString(" 120.00"));

        // the diamond of a label nobody may edit can be pulled but springs back
        QSignalSpy dragged(&marker, &KivoEventController::DraggedSignal);
        Drag(Centre(diamond), 40);
        QVERIFY(dragged.isEmpty());
        QCOMPARE(view->x(), 300.0);
    }

    // With its last argument false the glyph is dimmed to 0.3 and a double click merely selects.
    // It is 20 pixels wide, so a position of 100 puts its left edge at 90.
    void glyph_states()
    {
        TimeLineGlyphController glyph(&event_, true, 100, &engine_, Row(), "qrc:/images/lan.svg", false);
        QQuickItem* view = View(glyph);
        QQuickItem* image = Child(view, "glyphImage");
        QCOMPARE(view->x(), 90.0); // centred on its position
        QCOMPARE(view->z(), 5000.0);
        QCOMPARE(image->property("source").toUrl(), QUrl("qrc:/images/lan.svg"));
        // Loading may finish later than construction, so the status is polled.
        QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 1, 2000); // Image.Ready
        QCOMPARE(image->opacity(), 0.3);

        QSignalSpy selected(&glyph, &KivoEventController::SelectedSignal);
        QSignalSpy doubleClicked(&glyph, &KivoEventController::DoubleClickedSignal);
        QSignalSpy dragged(&glyph, &KivoEventController::DraggedSignal);
        QTest::mouseDClick(window_.get(), Qt::LeftButton, {}, Centre(view), 1000);
        QVERIFY(doubleClicked.isEmpty()); // OSC off: nothing to open
        QVERIFY(!selected.isEmpty());
        Drag(Centre(view), 40);
        // The left edge goes from 90 to 130. The start reported is the centre, 130 + 10 = 140, not
        // the left edge as for regions, and the end is 130 + 20 = 150.
        QCOMPARE(dragged.count(), 1);
        // its centre, where it was dropped, and its right edge
        QCOMPARE(LastDrag(dragged).start, 140);
        QCOMPARE(LastDrag(dragged).end, 150);
    }

    // Unlike a region or a caesura, a glyph that cannot be edited does not even report clicks.
    // With the last argument true it is drawn at full opacity.
    void non_editable_glyph_ignores_the_mouse()
    {
        TimeLineGlyphController glyph(&event_, false, 100, &engine_, Row(), "", true);
        QQuickItem* view = View(glyph);
        QCOMPARE(view->property("glyphPath").toString(), QString("qrc:/images/sfx.svg"));
        QCOMPARE(Child(view, "glyphImage")->opacity(), 1.0);
        QSignalSpy selected(&glyph, &KivoEventController::SelectedSignal);
        QSignalSpy doubleClicked(&glyph, &KivoEventController::DoubleClickedSignal);
        QSignalSpy dragged(&glyph, &KivoEventController::DraggedSignal);
        Click(Centre(view));
        QTest::mouseDClick(window_.get(), Qt::LeftButton, {}, Centre(view), 1000);
        Drag(Centre(view), 40);
        QVERIFY(selected.isEmpty());
        QVERIFY(doubleClicked.isEmpty());
        QVERIFY(dragged.isEmpty());
        QCOMPARE(view->x(), 90.0);
    }

    // Setting the view behind the controller's back makes a redundant write visible: if
    // SetEditable(false) wrote although its state was already false, the view would lose the true.
    // The two calls after it are real changes, so the last one does reach the view.
    void editable_state_is_written_only_when_it_changes()
    {
        TimeLineCaesuraController caesura(&event_, false, 100, &engine_, Row());
        QQuickItem* view = View(caesura);
        view->setProperty("editable", true); // the controller's state is still false
        caesura.SetEditable(false);
        QVERIFY(view->property("editable").toBool());
        caesura.SetEditable(true);
        caesura.SetEditable(false);
        QVERIFY(!view->property("editable").toBool());
        caesura.SetSelected(true);
        QVERIFY(view->property("selected").toBool());
    }

    // A drag whose receiver rebuilds the timeline: the item goes away from
    // inside its own signal, by a deferred delete, and takes its view along.
    void item_released_from_inside_its_own_drag()
    {
        // A plain pointer, because the region is deleted by its own slot; a smart pointer would
        // delete it twice.
        auto* region = new TimeRegionController(&event_, true, 100, 80, TimeRegionController::kCut, &engine_, Row());
        QPointer<QObject> view = region->GetQmlObject();
        QPointer<TimeRegionController> guard = region;
        // Must be deleteLater() and not delete: the controller is still inside its own emit when
        // this runs.
        connect(region, &KivoEventController::DraggedSignal, this, [region] { region->deleteLater(); });
        Drag(ScenePoint(qobject_cast<QQuickItem*>(view.data()), 40, 8), 50);
        // Polling runs the event loop, which carries out the deferred delete. The view is awaited
        // separately, as it may need a further turn.
        QTRY_VERIFY_WITH_TIMEOUT(!guard, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!view, 2000);
    }
};

// Sets up the application object that windows and QML need, then runs the slots. The moc include
// after it is required because the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestTimelineItems)
#include "tst_timeline_items.moc"
