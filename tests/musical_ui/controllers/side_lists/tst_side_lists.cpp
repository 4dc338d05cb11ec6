/*
 * Runs the same three checks over two side lists, events and markers, each a QML view driven by a
 * controller. The checks are templates on the controller type; ListOf supplies what differs
 * between the lists, and the data rows pick the instantiation by the name "events" or "markers".
 * Each check builds a demo show, then a view, then a controller on the view's root, and watches
 * two outlets: a notification that carries a row and a Qt signal that carries an item. A click
 * must reach both, while a row chosen by code must reach the notification alone.
 */
#include "side_list_fixture.h"

#include "event_list_controller.h"
#include "event_list_model.h"
#include "marker_list_controller.h"
#include "marker_list_model.h"

#include "kivo_core/event_kinds.h"
#include "kivo_core/kivo_event.h"

#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// A statically linked plugin needs this reference from the program. Without it the linker may drop
// the plugin, and the QML module could not be imported at run time.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::EventListController;
using kivo::qt::MarkerListController;

namespace {

// What a test needs of one list: its view, an event that matches a row as
// the timeline holds one, one that matches none, its rebuild and the item a
// row was made from.
template <class Controller>
struct ListOf;

template <>
struct ListOf<EventListController>
{
    static constexpr const char* kView = "EventListView.qml";

    // Returns an equal event at another address, so the controller can find the row only by
    // comparing contents, not pointers. The row is used as an index unchecked and must exist.
    static std::unique_ptr<cmn::KivoEvent> Matching(const fixture::DemoShow& demo, const EventListController&,
                                                    int row)
    {
        return CL::CopyKivoEvent(*demo.editModel->GetChangeLogPanelEvents()[static_cast<std::size_t>(row)]);
    }
    static std::unique_ptr<cmn::KivoEvent> Unmatched(const fixture::DemoShow& demo,
                                                     const EventListController& list, int row)
    {
        auto event = Matching(demo, list, row);
        // A difference of one in the end must already be enough to lose the match.
        event->end(event->end() + 1);
        return event;
    }
    // Select and Refresh put one name on calls that the two controllers name differently, so the
    // templates can use either.
    static void Select(EventListController& list, const cmn::KivoEvent& event) { list.SelectEvent(event); }
    static void Refresh(EventListController& list) { list.RefreshEvents(); }
    // What the row shows of the relayed item: its type.
    static QString Shown(const QVariant& relayed)
    {
        return kivo::qt::EventListModel::TypeText(relayed.value<EventInfoItem>().code);
    }
    // The item the row was made from, as the edit model has it.
    static bool IsRowItem(const fixture::DemoShow& demo, const QVariant& relayed, int row)
    {
        // QVariant::value gives a default item when the variant holds something it cannot convert,
        // so a wrong payload fails the comparison instead of crashing.
        return relayed.value<EventInfoItem>()
               == MakeEventInfoItem(*demo.editModel->GetChangeLogPanelEvents()[static_cast<std::size_t>(row)]);
    }
};

// Matching and Unmatched take their data from the controller's own model and ignore the show.
// IsRowItem goes back to the edit model, so a relayed item is checked against the source and not
// against the list that relayed it.
template <>
struct ListOf<MarkerListController>
{
    static constexpr const char* kView = "MarkerListView.qml";

    // A copy; the location plays no part.
    static std::unique_ptr<cmn::KivoEvent> Matching(const fixture::DemoShow&, const MarkerListController& list,
                                                    int row)
    {
        const MarkerInfoItem& item = list.Model()->Items()[static_cast<std::size_t>(row)];
        // The 99 does not come from the row, so the match has to rest on tick and name.
        return std::make_unique<CL::Marker>(static_cast<std::uint32_t>(item.tick), item.name, 99);
    }
    // The name on another tick.
    static std::unique_ptr<cmn::KivoEvent> Unmatched(const fixture::DemoShow&, const MarkerListController& list,
                                                     int row)
    {
        const MarkerInfoItem& item = list.Model()->Items()[static_cast<std::size_t>(row)];
        // The same name one tick later must not match, so the name alone does not decide.
        return std::make_unique<CL::Marker>(static_cast<std::uint32_t>(item.tick) + 1, item.name, 4);
    }
    static void Select(MarkerListController& list, const cmn::KivoEvent& marker) { list.SelectMarker(marker); }
    static void Refresh(MarkerListController& list) { list.RefreshMarkers(); }
    static QString Shown(const QVariant& relayed)
    {
        return QString::fromStdString(relayed.value<MarkerInfoItem>().name);
    }
    static bool IsRowItem(const fixture::DemoShow& demo, const QVariant& relayed, int row)
    {
        const auto item = relayed.value<MarkerInfoItem>();
        const auto& markers = demo.editModel->GetMarkerEvents();
        return item.name == markers[static_cast<std::size_t>(row)]->value()
               && item.tick == static_cast<int>(markers[static_cast<std::size_t>(row)]->abs_time());
    }
};

// Gives -1 when no row is current. A missing property would read as 0 and pass for the first row.
int CurrentIndex(const fixture::ViewWindow& view) { return view.Root()->property("currentIndex").toInt(); }

} // namespace

// The shared checks are plain member templates because moc does not accept templates as slots. A
// failed QCOMPARE returns from the template only, which is enough since the slots do nothing after
// the call.
class TestSideLists : public QObject
{
    Q_OBJECT

private:
    template <class Controller>
    void UserPickIsAnnouncedAndRelayed(int row, const QString& shown, const char* clickSignal)
    {
        // Locals are destroyed in reverse, so the controller goes first, while its view and show
        // still exist.
        fixture::DemoShow demo;
        fixture::ViewWindow view(ListOf<Controller>::kView);
        QVERIFY(view.Ready());
        Controller controller(view.Root(), demo.editModel);
        // Recording starts once the controller is built, so anything reported during construction
        // is not counted.
        fixture::RowNotifications notified(Controller::kSelectedNotification);
        QSignalSpy relayed(&controller, &Controller::CurrentItemChangedSignal);
        std::unique_ptr<QSignalSpy> clicked;
        // Without a signal name the spy stays null, and the click counts below are skipped.
        if (*clickSignal)
            clicked = std::make_unique<QSignalSpy>(view.Root(), clickSignal);

        view.ClickRow(row);
        QCOMPARE(CurrentIndex(view), row);
        if (clicked)
            QCOMPARE(clicked->count(), 1);
        // The row change and the click each report the row.
        QCOMPARE(notified.rows, (std::vector<int>{row, row}));
        QCOMPARE(relayed.count(), 2);
        // at(1) is the second of the two reports, at(0) the signal's first argument.
        QVERIFY(ListOf<Controller>::IsRowItem(demo, relayed.at(1).at(0), row));
        QCOMPARE(ListOf<Controller>::Shown(relayed.at(1).at(0)), shown);

        // The current row clicked again still reports, so the player seeks again.
        view.ClickRow(row);
        if (clicked)
            QCOMPARE(clicked->count(), 2);
        QCOMPARE(notified.rows, (std::vector<int>{row, row, row}));
        QCOMPARE(relayed.count(), 3);
    }

    // The steps share one controller and counts that add up, so their order matters. For events,
    // with rows 3 and 4, the current row goes 3, -1, 4, then 1 by the click and -1 by the rebuild,
    // while the notified rows grow from {3} to {3, 4}.
    template <class Controller>
    void SelectionMadeElsewhereIsNotRelayed(int matchedRow, int setRow)
    {
        using List = ListOf<Controller>;
        fixture::DemoShow demo;
        fixture::ViewWindow view(List::kView);
        QVERIFY(view.Ready());
        Controller controller(view.Root(), demo.editModel);
        fixture::RowNotifications notified(Controller::kSelectedNotification);
        QSignalSpy relayed(&controller, &Controller::CurrentItemChangedSignal);

        List::Select(controller, *List::Matching(demo, controller, matchedRow));
        QCOMPARE(CurrentIndex(view), matchedRow);
        QCOMPARE(notified.rows, std::vector<int>{matchedRow});
        QCOMPARE(relayed.count(), 0);

        // An event that matches no row clears the row.
        List::Select(controller, *List::Unmatched(demo, controller, matchedRow));
        QCOMPARE(CurrentIndex(view), -1);
        // Clearing adds no entry: the notification is not sent with -1.
        QCOMPARE(notified.rows, std::vector<int>{matchedRow});
        QCOMPARE(relayed.count(), 0);

        // Following the edit page's selection is not relayed either.
        controller.SetCurrentIndex(setRow);
        QCOMPARE(CurrentIndex(view), setRow);
        QCOMPARE(notified.rows, (std::vector<int>{matchedRow, setRow}));
        QCOMPARE(relayed.count(), 0);

        // The signals are not left blocked.
        view.ClickRow(1);
        // Kept as the baseline for the rebuild below; the exact number does not matter there, only
        // that it does not rise.
        const int relayedByClick = relayed.count();
        QVERIFY(relayedByClick > 0);

        // A rebuild clears the row without relaying it.
        List::Refresh(controller);
        QCOMPARE(CurrentIndex(view), -1);
        QCOMPARE(relayed.count(), relayedByClick);
    }

    // Destroys the controller before the view, the reverse of the other checks. The final click
    // has no comparison after it: getting through it without a crash is the test.
    template <class Controller>
    void ViewOutlivesTheController(int rows, const char* listName)
    {
        fixture::DemoShow demo;
        fixture::ViewWindow view(ListOf<Controller>::kView);
        QVERIFY(view.Ready());
        auto controller = std::make_unique<Controller>(view.Root(), demo.editModel);
        QQuickItem* list = view.Child(listName);
        // The view may need turns of the event loop to take up the rows, so the count is polled.
        // After the reset it is read at once, so the list must empty without waiting for the event
        // loop.
        QTRY_COMPARE_WITH_TIMEOUT(list->property("count").toInt(), rows, 5000);
        controller.reset();
        QCOMPARE(list->property("count").toInt(), 0);
        view.ClickRow(0);
    }

private slots:
    void userPickIsAnnouncedAndRelayed_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("shown");
        // a signal of the view's own for every click, or none
        QTest::addColumn<QByteArray>("clickSignal");
        QTest::newRow("events: the transposition") << "events" << 2 << "Transpose" << QByteArray();
        QTest::newRow("markers: the theme") << "markers" << 1 << "Theme" << QByteArray(SIGNAL(itemClicked()));
    }

    void userPickIsAnnouncedAndRelayed()
    {
        QFETCH(QString, list);
        QFETCH(int, row);
        QFETCH(QString, shown);
        // constData of a default QByteArray points to a terminator and is not null, so the
        // template may dereference it.
        QFETCH(QByteArray, clickSignal);
        if (list == "events")
            UserPickIsAnnouncedAndRelayed<EventListController>(row, shown, clickSignal.constData());
        else
            UserPickIsAnnouncedAndRelayed<MarkerListController>(row, shown, clickSignal.constData());
    }

    void selectionMadeElsewhereIsNotRelayed_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("matchedRow");
        QTest::addColumn<int>("setRow");
        // The two rows differ, so each entry in the notified rows can be traced to the call that
        // made it.
        QTest::newRow("events") << "events" << 3 << 4;
        QTest::newRow("markers") << "markers" << 1 << 0;
    }

    void selectionMadeElsewhereIsNotRelayed()
    {
        QFETCH(QString, list);
        QFETCH(int, matchedRow);
        QFETCH(int, setRow);
        if (list == "events")
            SelectionMadeElsewhereIsNotRelayed<EventListController>(matchedRow, setRow);
        else
            SelectionMadeElsewhereIsNotRelayed<MarkerListController>(matchedRow, setRow);
    }

    void viewOutlivesTheController_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("rows");
        // The full count is checked first, since a list that was empty all along would also read 0
        // after the reset.
        QTest::newRow("events") << "events" << 5;
        QTest::newRow("markers") << "markers" << 2;
    }

    void viewOutlivesTheController()
    {
        QFETCH(QString, list);
        QFETCH(int, rows);
        if (list == "events")
            ViewOutlivesTheController<EventListController>(rows, "eventList");
        else
            ViewOutlivesTheController<MarkerListController>(rows, "markerList");
    }
};

// QTEST_MAIN creates the application object that windows need. The .moc include has to follow
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestSideLists)
#include "tst_side_lists.moc"
