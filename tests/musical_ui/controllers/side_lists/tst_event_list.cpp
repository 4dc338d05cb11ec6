/*
 * Checks the event list from the text of a type up to clicks in the drawn view. An
 * EventListController takes the change log panel events from the edit model, fills its
 * EventListModel with one row for each, and the QML list shows them; clicks travel the other way,
 * from the view through the controller to its signals and a dispatcher notification. The tests
 * create the show, then the view, then the controller, so the controller is destroyed before the
 * view it uses. After a change of song the list is refreshed by an explicit call.
 */
#include "side_list_fixture.h"

#include "event_list_controller.h"
#include "event_list_model.h"

#include "kivo_core/event_codes.h"
#include "kivo_core/event_kinds.h"
#include "kivo_core/kivo_event.h"

#include <QSignalSpy>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

#include <optional>

// The views are loaded from resources of statically linked modules, so both plugins must be kept
// by the linker.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::EventListController;
using kivo::qt::EventListModel;

namespace {

// Reads through data(), as the view does. An invalid value also turns into an empty string here,
// so tests that care about the difference call data() themselves.
QString Role(const EventListModel& model, int row, int role) { return model.data(model.index(row), role).toString(); }

// Gives the first match only; later rows of the same type are not found. -1 means that no row has
// the type.
int RowOfType(const EventListModel& model, const QString& type)
{
    for (int row = 0; row < model.rowCount(); ++row)
        if (Role(model, row, EventListModel::TypeRole) == type)
            return row;
    return -1;
}

// The first shown item of that name under `item` in the drawn tree.
QQuickItem* DrawnItem(QQuickItem* item, const char* name)
{
    // Depth first, the item itself before its children. It walks childItems() because list
    // delegates hang in the visual tree and need not be QObject children of the view, where
    // findChild() would look. isVisible() is also false when an ancestor is hidden.
    if (item->objectName() == QLatin1String(name) && item->isVisible())
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = DrawnItem(child, name))
            return found;
    return nullptr;
}

} // namespace

class TestEventList : public QObject
{
    Q_OBJECT

private slots:
    // The text depends on the code alone. A code without a type gives an empty text, and so does
    // the null character.
    void typeText_data()
    {
        QTest::addColumn<char>("code");
        QTest::addColumn<QString>("type");
        QTest::newRow("vamp") << '@' << "Vamp";
        QTest::newRow("skip, named Fermata") << 'M' << "Skip";
        QTest::newRow("tempo scale") << 'D' << "TempoScale";
        QTest::newRow("ambient sound effect") << 'R' << "Ambient Sfx";
        QTest::newRow("osc") << 'S' << "OSC";
        QTest::newRow("unknown code") << 'Z' << "";
        QTest::newRow("no code") << '\0' << "";
    }

    void typeText()
    {
        QFETCH(char, code);
        QFETCH(QString, type);
        QCOMPARE(EventListModel::TypeText(code), type);
    }

    // "Skip" and "Fermata" share one icon, and a type without an icon gives an empty string.
    void icons_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("icon");
        QTest::newRow("skip") << "Skip" << "qrc:/images/fermata_event.svg";
        QTest::newRow("fermata") << "Fermata" << "qrc:/images/fermata_event.svg";
        QTest::newRow("tempo scale") << "TempoScale" << "qrc:/images/tempo_event.svg";
        QTest::newRow("ambient") << "Ambient Sfx" << "qrc:/images/ambient_audio_event.svg";
        QTest::newRow("osc") << "OSC" << "qrc:/images/lan.svg";
        QTest::newRow("marker has none") << "Marker" << "";
    }

    void icons()
    {
        QFETCH(QString, type);
        QFETCH(QString, icon);
        fixture::ViewWindow view("EventListView.qml");
        QVERIFY(view.Ready());
        QVariant source;
        // A QML function with untyped parameters is seen from C++ as taking and returning
        // QVariant, so both arguments must be passed as QVariant or the call finds no match.
        QVERIFY(QMetaObject::invokeMethod(view.Root(), "getSourceImage", Q_RETURN_ARG(QVariant, source),
                                          Q_ARG(QVariant, type)));
        QCOMPARE(source.toString(), icon);
        // Cutting the first three characters turns "qrc:/images/lan.svg" into ":/images/lan.svg",
        // the form in which QFile opens a resource. An empty name has no file to look for.
        if (!icon.isEmpty())
            QVERIFY(QFile::exists(icon.mid(3)));
    }

    void rowsOfTheDemoShow()
    {
        fixture::DemoShow demo;
        fixture::ViewWindow view("EventListView.qml");
        QVERIFY(view.Ready());
        // Created before the controller, so that a notification sent while the list is filled
        // would be recorded.
        fixture::RowNotifications notified(EventListController::kSelectedNotification);
        EventListController controller(view.Root(), demo.editModel);
        // Filling the view picks no row.
        QVERIFY(notified.rows.empty());
        // This reference is used again after the refresh below, so the controller has to refill
        // the same model object and not replace it.
        const EventListModel& model = *controller.Model();

        // Song 1, in the player's order; the markers have their own list.
        const QStringList types{"Vamp", "Cut", "Transpose", "TempoScale", "Click"};
        const QStringList counts{"2x", "", "+2", "90%", "1"};
        QCOMPARE(model.rowCount(), types.size());
        const auto& events = demo.editModel->GetChangeLogPanelEvents();
        // Row and event share an index: the model keeps the order of the edit model's events.
        for (int row = 0; row < model.rowCount(); ++row) {
            QCOMPARE(Role(model, row, EventListModel::TypeRole), types[row]);
            QCOMPARE(Role(model, row, EventListModel::CountRole), counts[row]);
            const cmn::KivoEvent& event = *events[static_cast<std::size_t>(row)];
            QCOMPARE(Role(model, row, EventListModel::InRole),
                     QString::fromStdString(demo.show->GetBarString(event.start())));
            QCOMPARE(Role(model, row, EventListModel::OutRole),
                     QString::fromStdString(demo.show->GetBarString(event.end())));
            QCOMPARE(model.Items()[static_cast<std::size_t>(row)], MakeEventInfoItem(event));
        }
        // Custom roles start above Qt::UserRole, which is 256, so 257 is the first one. The QML
        // delegates bind to these names, so a renamed role would leave them without a value. 261
        // lies past the last role and gives an invalid value.
        QCOMPARE(model.roleNames().value(257), QByteArray("in"));
        QCOMPARE(model.roleNames().value(260), QByteArray("count"));
        QVERIFY(!model.data(model.index(0), 261).isValid());
        // The list takes up its rows when it is laid out, so the count is polled.
        QTRY_COMPARE_WITH_TIMEOUT(view.Child("eventList")->property("count").toInt(), types.size(), 5000);
        QCOMPARE(view.Root()->property("currentIndex").toInt(), -1);
        // Row 1 is hit at y = 35 + 2 + 25 + 12 = 74. The wait lets the window draw the selection
        // before the picture is taken.
        view.ClickRow(1);
        QTest::qWait(300);
        view.SaveScreenshot(QStringLiteral("event_list.png"));
        controller.SetCurrentIndex(-1);

        // Song 2: points show "-" as their end, the skip is named so.
        demo.EditSong("2");
        controller.RefreshEvents();
        // These rows are looked up by type, so the checks do not depend on their order.
        const int caesura = RowOfType(model, "Caesura");
        QVERIFY(caesura >= 0);
        QCOMPARE(Role(model, caesura, EventListModel::OutRole), QStringLiteral("-"));
        QCOMPARE(Role(model, caesura, EventListModel::CountRole), QString());
        const int osc = RowOfType(model, "OSC");
        QCOMPARE(Role(model, osc, EventListModel::OutRole), QStringLiteral("-"));
        QCOMPARE(Role(model, osc, EventListModel::CountRole), QStringLiteral("/lights/cue 1"));
        const int skip = RowOfType(model, "Skip");
        QVERIFY(skip >= 0);
        // In contrast to the points above, a skip covers a range and shows a real end.
        QVERIFY(Role(model, skip, EventListModel::OutRole) != QStringLiteral("-"));
        QCOMPARE(Role(model, RowOfType(model, "Sfx"), EventListModel::CountRole), QStringLiteral("Thunder"));
        QCOMPARE(Role(model, RowOfType(model, "Repeat"), EventListModel::CountRole), QStringLiteral("2x"));
        QCOMPARE(model.rowCount(), 6);
    }

    // A click resolution shows its note head and its number, as the click
    // tool offers it, whatever meter offered it.
    void clickValueShowsItsNoteAndNumber_data()
    {
        // The values are checked beyond what one meter offers, since the row must not depend on
        // the meter.
        QTest::addColumn<int>("clicks");
        QTest::newRow("1, of any meter") << 1;
        QTest::newRow("5, of 5/4") << 5;
        QTest::newRow("10, of 5/4") << 10;
        QTest::newRow("18, of 9/8") << 18;
        QTest::newRow("64, of 32/4") << 64;
    }

    void clickValueShowsItsNoteAndNumber()
    {
        QFETCH(int, clicks);
        fixture::DemoShow demo;
        demo.EditSong("1");
        // Holds a copy of the event, so the edit below does not work through a pointer from the
        // list that this loop walks.
        std::optional<cmn::KivoEvent> click;
        for (const auto& event : demo.show->GetChangeLogPanelEvents())
            if (event->code() == codes::kClick)
                click = *event;
        QVERIFY(click);
        // The edit comes before the controller is created, so its first fill already reads the new
        // value and no refresh is needed.
        demo.show->PauseAndGetEditor()->EditEventIntValue(*click, clicks);

        fixture::ViewWindow view("EventListView.qml");
        QVERIFY(view.Ready());
        EventListController controller(view.Root(), demo.editModel);
        const EventListModel& model = *controller.Model();
        QCOMPARE(Role(model, RowOfType(model, "Click"), EventListModel::CountRole), QString::number(clicks));
        // The delegate appears only once the list has been laid out, so the search is repeated for
        // up to five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(DrawnItem(view.Root(), "eventClickValue"), 5000);
        QQuickItem* value = DrawnItem(view.Root(), "eventClickValue");
        auto* number = value->findChild<QQuickItem*>(QStringLiteral("clickCountText"));
        auto* image = value->findChild<QQuickItem*>(QStringLiteral("noteHeadImage"));
        QVERIFY(number && image);
        QCOMPARE(number->property("text").toString(), QString::number(clicks));
        QVERIFY(number->isVisible());
        // The file name carries the number: 18 clicks need notehead-18.svg. A matching source does
        // not prove that such an image exists, which is why the status and width are checked as
        // well.
        QCOMPARE(image->property("source").toUrl(), QUrl(QStringLiteral("qrc:/images/notehead-%1.svg").arg(clicks)));
        QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 1, 5000); // Image.Ready
        QVERIFY(image->width() > 0);
    }

    void doubleClickOpensTheEditorUnlessOscIsOff()
    {
        fixture::DemoShow demo;
        demo.EditSong("2");
        fixture::ViewWindow view("EventListView.qml");
        QVERIFY(view.Ready());
        EventListController controller(view.Root(), demo.editModel);
        QSignalSpy edit(&controller, &EventListController::EditSelectedItem);
        QSignalSpy relayed(&controller, &EventListController::CurrentItemChangedSignal);
        const int osc = RowOfType(*controller.Model(), "OSC");
        // Any row but the OSC one will do: row 1 if OSC is in row 0, otherwise row 0.
        const int other = osc == 0 ? 1 : 0;

        view.DoubleClickRow(other);
        QCOMPARE(edit.count(), 1);

        // With OSC off the edit count must stay at 1 for the OSC row.
        view.Root()->setProperty("enableOsc", false);
        view.DoubleClickRow(osc);
        QCOMPARE(edit.count(), 1);
        // The click itself still moves and reports the row.
        QCOMPARE(view.Root()->property("currentIndex").toInt(), osc);
        // The last relayed signal carries the item of the row just clicked; 'S' is the code of an
        // OSC event.
        QCOMPARE(relayed.last().at(0).value<EventInfoItem>().code, 'S');

        view.Root()->setProperty("enableOsc", true);
        // The same double click now raises the count to 2, so the flag alone made the difference.
        view.DoubleClickRow(osc);
        QCOMPARE(edit.count(), 2);
    }

    void withoutViewNothingBreaks()
    {
        fixture::DemoShow demo;
        EventListController controller(nullptr, demo.editModel);
        QCOMPARE(controller.Model()->rowCount(), 5);
        controller.SelectEvent(*demo.editModel->GetChangeLogPanelEvents()[0]);
        controller.SetCurrentIndex(-1);
        // Row 9 lies past the five rows, 0 to 4, and must be tolerated, as must the calls above
        // that would otherwise reach the view.
        controller.CurrentItemChanged(9);
    }
};

// Creates the application object the views need, then runs the slots above.
QTEST_MAIN(TestEventList)
#include "tst_event_list.moc"
