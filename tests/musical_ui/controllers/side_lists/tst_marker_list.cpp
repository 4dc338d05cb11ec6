/*
 * Checks MarkerListModel alone first, then together with MarkerListController, the edit model and
 * the drawn view. The model keeps markers sorted by tick, changes only the rows that differ when
 * it is refilled, and finds the last marker at or before a tick, the passed row. The controller
 * fills the model from the edit model and holds the passed index, which it writes to the view. The
 * view's current row is separate: a refresh clears it but keeps the passed index. With a view, the
 * order is show, view, controller, so the controller is destroyed first.
 */
#include "side_list_fixture.h"

#include "marker_list_controller.h"
#include "marker_list_model.h"

#include "kivo_core/event_kinds.h"
#include "kivo_core/kivo_event.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

// Without these references the linker could drop the static plugins, and the view would fail to
// load.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::MarkerListController;
using kivo::qt::MarkerListModel;

namespace {

// The location is the same for all of them, so only name and tick tell these items apart.
MarkerInfoItem Item(const char* name, int tick) { return MarkerInfoItem{name, "loc", tick}; }

// A list written as letters: each letter is a marker on a tick of its own in
// alphabetical order; a lower-case letter is the same marker with another
// location, as after a change of the bars and beats.
std::vector<MarkerInfoItem> Items(const QString& letters)
{
    std::vector<MarkerInfoItem> items;
    for (const QChar letter : letters) {
        const char upper = letter.toUpper().toLatin1();
        // The tick comes from the upper-case form: "C" gives {"C", "loc", 200} and "c" gives {"C",
        // "moved", 200}. Upper and lower case thus share name and tick and differ in location
        // only.
        items.push_back(MarkerInfoItem{std::string(1, upper), letter.isUpper() ? "loc" : "moved", (upper - 'A') * 100});
    }
    return items;
}

} // namespace

class TestMarkerList : public QObject
{
    Q_OBJECT

private slots:
    void passedIndex_data()
    {
        // The rows after sorting are A at 100, B and C at 200 and D at 300. The answer is the last
        // row whose tick is not above the given one: 299 still gives row 2, and 50 gives -1
        // because no marker has been reached.
        QTest::addColumn<int>("tick");
        QTest::addColumn<int>("passed");
        QTest::newRow("before the first marker") << 50 << -1;
        QTest::newRow("on the first marker") << 100 << 0;
        QTest::newRow("between markers") << 150 << 0;
        QTest::newRow("two on one tick: the later row") << 200 << 2;
        QTest::newRow("just before the last") << 299 << 2;
        QTest::newRow("after the last") << 100000 << 3;
    }

    void passedIndex()
    {
        QFETCH(int, tick);
        QFETCH(int, passed);
        MarkerListModel model;
        // Given out of order: the model sorts them, keeping same-tick order.
        model.ReplaceItems({Item("D", 300), Item("B", 200), Item("A", 100), Item("C", 200)});
        // B was given before C at the same tick and has to stay before it. An unstable sort could
        // swap them, and the later row would then name another marker.
        QCOMPARE(model.Items()[1].name, std::string("B"));
        QCOMPARE(model.Items()[2].name, std::string("C"));
        QCOMPARE(model.PassedIndexForTick(static_cast<std::uint32_t>(tick)), passed);
    }

    // The view keeps the delegates of the rows a refresh leaves: no reset,
    // rows inserted or removed only for the difference.
    void replaceItemsChangesOnlyWhatDiffers_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // The first row inserted or removed; -1 where neither happens.
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::newRow("the same rows") << "ABCD" << "ABCD" << -1 << 0 << 0;
        // A and B match from the start and D from the end, which leaves C to be inserted at row 2.
        QTest::newRow("a marker added") << "ABD" << "ABCD" << 2 << 1 << 0;
        QTest::newRow("a marker deleted") << "ABCD" << "ABD" << 2 << 0 << 1;
        QTest::newRow("one location changed") << "ABCD" << "AbCD" << -1 << 0 << 0;
        // Nothing matches, so rows that exist on both sides are rewritten in place and only the
        // surplus is removed: from four rows to three, row 3 goes. In the next case rows 0 and 1
        // are rewritten and rows 2 and 3 inserted.
        QTest::newRow("another song, fewer markers") << "ABCD" << "EFG" << 3 << 0 << 1;
        QTest::newRow("another song, more markers") << "AB" << "EFGH" << 2 << 2 << 0;
        QTest::newRow("the first markers") << "" << "ABC" << 0 << 3 << 0;
        QTest::newRow("the last marker deleted") << "A" << "" << 0 << 0 << 1;
    }

    void replaceItemsChangesOnlyWhatDiffers()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, first);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        MarkerListModel model;
        // Filled before the spies exist, so they count only the second call.
        model.ReplaceItems(Items(before));
        // Watches the model's signals and reports as a test failure when, for example, a row count
        // does not fit the rows announced.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy insertions(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

        model.ReplaceItems(Items(after));

        // A reset would make the view throw away its delegates.
        QCOMPARE(resets.count(), 0);
        QCOMPARE(insertions.count(), inserted > 0 ? 1 : 0);
        QCOMPARE(removals.count(), removed > 0 ? 1 : 0);
        if (inserted > 0) {
            QCOMPARE(insertions.at(0).at(1).toInt(), first);
            // The signal carries the parent, the first and the last row, the last one included:
            // two rows inserted at 2 are reported as 2 to 3.
            QCOMPARE(insertions.at(0).at(2).toInt(), first + inserted - 1);
        }
        if (removed > 0) {
            QCOMPARE(removals.at(0).at(1).toInt(), first);
            QCOMPARE(removals.at(0).at(2).toInt(), first + removed - 1);
        }
        // The signals could be right while the contents are not, so the rows are compared as a
        // whole too.
        QVERIFY(model.Items() == Items(after));
        QCOMPARE(model.rowCount(), after.size());
        for (int row = 0; row < model.rowCount(); ++row) {
            QCOMPARE(model.data(model.index(row), MarkerListModel::LocationRole).toString(),
                     QString::fromStdString(Items(after)[static_cast<std::size_t>(row)].location));
        }
        // Every row left is announced, its text may have changed.
        QCOMPARE(changes.count(), after.isEmpty() ? 0 : 1);
        if (!after.isEmpty()) {
            // One announcement covers the whole range, from row 0 to the last row. An empty list
            // has no valid index to announce.
            QCOMPARE(changes.at(0).at(0).value<QModelIndex>().row(), 0);
            QCOMPARE(changes.at(0).at(1).value<QModelIndex>().row(), model.rowCount() - 1);
        }
        // The highest tick used is 700, for H, so 100000 lies after every marker. For an empty
        // list the expected value becomes 0 - 1 = -1.
        QCOMPARE(model.PassedIndexForTick(100000), model.rowCount() - 1);
    }

    void passedIndexOfEmptyList()
    {
        // With no markers even tick 0 has passed nothing.
        MarkerListModel model;
        QCOMPARE(model.PassedIndexForTick(0), -1);
        QCOMPARE(model.PassedIndexForTick(5000), -1);
    }

    void findRowComparesNameAndTick()
    {
        MarkerListModel model;
        model.ReplaceItems({Item("Verse", 100), Item("Verse", 200), Item("Verse", 200), Item("verse", 300)});
        // Rows 1 and 2 are equal in name and tick; the first one wins. The location is ignored, so
        // an item still finds its row after its location text has changed.
        QCOMPARE(model.FindRow(MarkerInfoItem{"Verse", "", 200}), 1);
        QCOMPARE(model.FindRow(MarkerInfoItem{"Verse", "other", 100}), 0);
        // The name is compared with its case: tick 300 belongs to "verse", so "Verse" is not found
        // there.
        QCOMPARE(model.FindRow(MarkerInfoItem{"Verse", "", 300}), -1);
        QCOMPARE(model.FindRow(MarkerInfoItem{"verse", "", 300}), 3);
        // A row outside the list gives a default item, both past the end and for -1, so callers
        // need no range check of their own.
        QCOMPARE(model.ItemAt(7), MarkerInfoItem());
        QCOMPARE(model.ItemAt(-1), MarkerInfoItem());
    }

    void modelRoles()
    {
        MarkerListModel model;
        // The accented letter takes two bytes in UTF-8. It comes back as one character only if the
        // model decodes the name as UTF-8.
        model.ReplaceItems({MarkerInfoItem{"Intro \u00e9", "1.1", 0}});
        QCOMPARE(model.roleNames().value(257), QByteArray("name"));
        QCOMPARE(model.roleNames().value(258), QByteArray("location"));
        QCOMPARE(model.data(model.index(0), 257).toString(), QStringLiteral("Intro \u00e9"));
        QCOMPARE(model.data(model.index(0), 258).toString(), QStringLiteral("1.1"));
        // 259 follows the last role, and the display role is not served either: the delegates read
        // the named roles.
        QVERIFY(!model.data(model.index(0), 259).isValid());
        QVERIFY(!model.data(model.index(0), Qt::DisplayRole).isValid());
    }

    void rowsOfTheDemoShow()
    {
        fixture::DemoShow demo;
        fixture::ViewWindow view("MarkerListView.qml");
        QVERIFY(view.Ready());
        // Must exist before the controller, or a notification sent during the first fill would be
        // missed.
        fixture::RowNotifications notified(MarkerListController::kSelectedNotification);
        MarkerListController controller(view.Root(), demo.editModel);
        // Filling the view picks no row.
        QVERIFY(notified.rows.empty());

        const auto& items = controller.Model()->Items();
        QCOMPARE(items.size(), std::size_t(2));
        QCOMPARE(items[0].name, std::string("Intro"));
        QCOMPARE(items[0].location, demo.show->GetBarString(0));
        QCOMPARE(items[0].tick, 0);
        QCOMPARE(items[1].name, std::string("Theme"));
        QCOMPARE(items[1].location, demo.show->GetBarString(static_cast<std::uint32_t>(items[1].tick)));
        // Rules out that the comparison above held merely because both strings were empty.
        QVERIFY(!items[1].location.empty());
        // The rows follow the edit model's markers one to one.
        QCOMPARE(demo.editModel->GetMarkerEvents().size(), items.size());
        QCOMPARE(static_cast<int>(demo.editModel->GetMarkerEvents()[1]->abs_time()), items[1].tick);

        QQuickItem* list = view.Child("markerList");
        QVERIFY(list);
        QTRY_COMPARE_WITH_TIMEOUT(list->property("count").toInt(), 2, 5000);
        QCOMPARE(view.Root()->property("currentIndex").toInt(), -1);
        // The passed row 0 and the clicked row 1 differ, so the picture shows both markings at
        // once.
        controller.SetPassedIndex(0);
        view.ClickRow(1);
        QTest::qWait(300);
        view.SaveScreenshot(QStringLiteral("marker_list.png"));
        controller.SetCurrentIndex(-1);

        // Another song: the list follows it and clears its row.
        demo.EditSong("3");
        // Puts the current row on 0 first; the row was -1 before, so without this the last check
        // could not show that the refresh cleared it.
        controller.SetCurrentIndex(0);
        controller.RefreshMarkers();
        QCOMPARE(controller.Model()->Items().size(), std::size_t(1));
        QCOMPARE(controller.Model()->Items()[0].name, std::string("Coda"));
        QCOMPARE(view.Root()->property("currentIndex").toInt(), -1);
    }

    void doubleClickAsksForTheEditor()
    {
        fixture::DemoShow demo;
        fixture::ViewWindow view("MarkerListView.qml");
        QVERIFY(view.Ready());
        MarkerListController controller(view.Root(), demo.editModel);
        // The signal is declared in QML and has no C++ member to point to, so it is named by the
        // string form.
        QSignalSpy edit(view.Root(), SIGNAL(editSelectedItem()));
        view.DoubleClickRow(0);
        QCOMPARE(edit.count(), 1);
        // The double click also makes its row the current one, so the editor can open on that row.
        QCOMPARE(view.Root()->property("currentIndex").toInt(), 0);
    }

    void rebuildIsNotRelayedAndKeepsThePassedIndex()
    {
        fixture::DemoShow demo;
        fixture::ViewWindow view("MarkerListView.qml");
        QVERIFY(view.Ready());
        MarkerListController controller(view.Root(), demo.editModel);
        // Gives the refresh a current row to clear.
        view.ClickRow(1);
        // The tick of the marker in row 1 counts as passed, so the lookup gives 1.
        controller.SetPassedIndex(controller.PassedIndexForTick(static_cast<std::uint32_t>(
            controller.Model()->Items()[1].tick)));
        QCOMPARE(controller.PassedIndex(), 1);
        QCOMPARE(view.Root()->property("passedIndex").toInt(), 1);

        // Both recorders start after the click, so what they count can come only from the refresh.
        fixture::RowNotifications notified(MarkerListController::kSelectedNotification);
        QSignalSpy relayed(&controller, &MarkerListController::CurrentItemChangedSignal);
        controller.RefreshMarkers();
        // The row is cleared, but without a signal or notification: listeners must not take a
        // rebuild for a choice of the user.
        QCOMPARE(view.Root()->property("currentIndex").toInt(), -1);
        QCOMPARE(relayed.count(), 0);
        QVERIFY(notified.rows.empty());
        QCOMPARE(controller.PassedIndex(), 1);
        QCOMPARE(view.Root()->property("passedIndex").toInt(), 1);
    }

    void samePassedIndexWritesNothing()
    {
        fixture::DemoShow demo;
        fixture::ViewWindow view("MarkerListView.qml");
        QVERIFY(view.Ready());
        MarkerListController controller(view.Root(), demo.editModel);
        // The first marker sits on tick 0, so it counts as passed from the very start.
        QCOMPARE(controller.PassedIndexForTick(0), 0);

        controller.setProperty("passedIndex", 1);
        QCOMPARE(view.Root()->property("passedIndex").toInt(), 1);
        // Writes 5 behind the controller's back as a probe. Setting 1 again must leave the 5 in
        // place, because the controller compares with its own value and skips an equal one. The
        // change to -1 is a real one and does reach the view.
        view.Root()->setProperty("passedIndex", 5);
        controller.setProperty("passedIndex", 1);
        QCOMPARE(view.Root()->property("passedIndex").toInt(), 5);
        controller.setProperty("passedIndex", -1);
        QCOMPARE(view.Root()->property("passedIndex").toInt(), -1);
        QCOMPARE(controller.property("passedIndex").toInt(), -1);
    }

    void passedRowIsTintedUnlessCurrent()
    {
        fixture::DemoShow demo;
        fixture::ViewWindow view("MarkerListView.qml");
        QVERIFY(view.Ready());
        MarkerListController controller(view.Root(), demo.editModel);
        // darker(130) divides the brightness by 1.3, so grey 54 becomes a grey of about 41.
        const QColor tint = QColor(54, 54, 54).darker(130);
        // Collects the colours anew at each call, in row order, so a comparison sees the present
        // state.
        auto colours = [&view] {
            QList<QColor> list;
            for (QQuickItem* background : view.RowItems("markerList", "passedBackground"))
                list << background->property("color").value<QColor>();
            return list;
        };
        // Waits for both delegates to exist. The later comparisons need no wait, because the
        // colours have to follow a changed index at once.
        QTRY_COMPARE_WITH_TIMEOUT(colours().size(), 2, 5000);
        QCOMPARE(colours(), (QList<QColor>{Qt::transparent, Qt::transparent}));

        controller.SetPassedIndex(1);
        QCOMPARE(colours(), (QList<QColor>{Qt::transparent, tint}));
        // The current row shows its highlight instead.
        controller.SetCurrentIndex(1);
        QCOMPARE(colours(), (QList<QColor>{Qt::transparent, Qt::transparent}));
        // Moving the current row away brings the tint back on row 1, so the passed index was only
        // covered and not lost.
        controller.SetCurrentIndex(0);
        QCOMPARE(colours(), (QList<QColor>{Qt::transparent, tint}));
    }

    void withoutViewNothingBreaks()
    {
        fixture::DemoShow demo;
        // A null view is allowed: the model is still filled from the edit model.
        MarkerListController controller(nullptr, demo.editModel);
        QCOMPARE(controller.Model()->rowCount(), 2);
        controller.SetPassedIndex(1);
        controller.SelectMarker(CL::Marker(0, "Intro", 1));
        controller.SetCurrentIndex(0);
        // The controller keeps the passed index itself, so it can be read back without a view.
        QCOMPARE(controller.PassedIndex(), 1);
    }
};

// Supplies main() with the application object that the windows need.
QTEST_MAIN(TestMarkerList)
#include "tst_marker_list.moc"
