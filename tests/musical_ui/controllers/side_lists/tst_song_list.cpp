/*
 * Tests the song list at three levels: the model's rows and status texts, the QML view's icons and
 * titles, and the controller that joins the view to a player. Where all three are needed, a test
 * builds a show, a view and a controller in that order and drives them with simulated clicks or
 * direct calls; two tests pass a null view and look at controller and model alone. A state travels
 * from the player's number to a text and on to an icon. A click on the icon changes the list and
 * emits a signal, while an ordinary click on a row loads that song unless it is already loaded.
 */
#include "side_list_fixture.h"

#include "song_list_controller.h"
#include "song_list_model.h"

#include "kivo_player_core/interface.h"

#include <QQmlComponent>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>
#include <iostream>
#include <sstream>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::SongListController;
using kivo::qt::SongListModel;

namespace {

// Collects what is written to a standard stream while it lives.
class StreamCapture
{
public:
    // Depends on member order: buffer_ is declared before previous_, so it already exists when the
    // initialiser of previous_ installs it in the stream and keeps the buffer that was there.
    explicit StreamCapture(std::ostream& stream) : stream_(stream), previous_(stream.rdbuf(buffer_.rdbuf())) {}
    // Puts the old buffer back before buffer_ is destroyed; otherwise the stream would write to a
    // dead object. Captures of one stream must therefore end in reverse order, as nested scopes
    // do.
    ~StreamCapture() { stream_.rdbuf(previous_); }
    // Returns everything written so far and does not clear it.
    QString Text() const { return QString::fromStdString(buffer_.str()); }

private:
    std::ostream& stream_;
    std::ostringstream buffer_;
    // Borrowed from the stream, not owned.
    std::streambuf* previous_;
};

// Asks through data() and the role, as a delegate does, so it sees the text and not the stored
// number.
QString Status(const SongListController& controller, int row)
{
    const SongListModel& model = *controller.Model();
    return model.data(model.index(row), SongListModel::StatusRole).toString();
}

// The state icon sits centred in the 60-wide column after the 45-wide number.
constexpr int kStateIconX = 45 + 30;

} // namespace

// Shows, views and controllers are local to each test, so the tests share no objects and do not
// depend on their order.
class TestSongList : public QObject
{
    Q_OBJECT

private slots:
    void statusText_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("status");
        QTest::newRow("plays") << 0 << "plays";
        QTest::newRow("continue") << 1 << "continue";
        QTest::newRow("skipped") << 2 << "x";
        // 3 lies outside the states 0 to 2 that attaccaCycle steps through; the conversion has to
        // answer for it too.
        QTest::newRow("unknown") << 3 << "";
    }

    void statusText()
    {
        QFETCH(int, state);
        QFETCH(QString, status);
        QCOMPARE(SongListModel::StatusText(static_cast<std::uint8_t>(state)), status);
    }

    void stateIcons_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("plays") << "plays" << "qrc:/images/check.svg" << "Play song when cued";
        QTest::newRow("continue") << "continue" << "qrc:/images/down.svg" << "Auto-play next song (attacca)";
        QTest::newRow("skipped") << "x" << "qrc:/images/x.svg" << "Skip song";
        QTest::newRow("unknown shows the check") << "" << "qrc:/images/check.svg" << "";
    }

    void stateIcons()
    {
        QFETCH(QString, status);
        QFETCH(QString, icon);
        QFETCH(QString, toolTip);
        fixture::ViewWindow view("SongListView.qml");
        QVERIFY(view.Ready());
        QVariant result;
        // An untyped QML function takes and returns QVariant, so both sides are wrapped here. With
        // other types invokeMethod would not find it and would return false.
        QVERIFY(QMetaObject::invokeMethod(view.Root(), "stateIcon", Q_RETURN_ARG(QVariant, result),
                                          Q_ARG(QVariant, status)));
        QCOMPARE(result.toString(), icon);
        // mid(3) drops "qrc" and leaves ":/images/check.svg", the form in which QFile reads
        // resources. This shows that the icon is really built in, since the view only hands out a
        // name.
        QVERIFY(QFile::exists(icon.mid(3)));
        QVERIFY(QMetaObject::invokeMethod(view.Root(), "stateToolTip", Q_RETURN_ARG(QVariant, result),
                                          Q_ARG(QVariant, status)));
        QCOMPARE(result.toString(), toolTip);
    }

    void rowsOfTheDemoShow()
    {
        fixture::DemoShow demo;
        fixture::ViewWindow view("SongListView.qml");
        QVERIFY(view.Ready());
        SongListController controller(view.Root(), demo.player, true);
        const SongListModel& model = *controller.Model();
        QCOMPARE(model.rowCount(), 3);
        const QStringList numbers{"1", "2", "3"};
        const QStringList names{"Overture", "Opening Number", "Finale"};
        const QStringList statuses{"plays", "continue", "plays"};
        for (int row = 0; row < 3; ++row) {
            // 257 is Qt::UserRole + 1, and the number, status and name follow each other from
            // there. Written as plain numbers, these checks fail if the roles are renumbered.
            QCOMPARE(model.data(model.index(row), 257).toString(), numbers[row]);
            QCOMPARE(model.data(model.index(row), 258).toString(), statuses[row]);
            QCOMPARE(model.data(model.index(row), 259).toString(), names[row]);
        }
        // One past the three roles must give an invalid QVariant.
        QVERIFY(!model.data(model.index(0), 260).isValid());
        QTRY_COMPARE_WITH_TIMEOUT(view.Child("songList")->property("count").toInt(), 3, 5000);
        controller.SelectLoadedSong("2");
        // qWait keeps the event loop running, so the selection can be drawn before the picture is
        // taken.
        QTest::qWait(300);
        view.SaveScreenshot(QStringLiteral("song_list.png"));
    }

    // A name longer than its column ends in an ellipsis, and the pointer
    // over it shows the whole name; a short one reads whole.
    void longNameEndsInAnEllipsisWithATooltip()
    {
        fixture::ViewWindow view("SongListView.qml");
        QVERIFY(view.Ready());
        const QString longName = QStringLiteral("A Song Whose Name Goes On Well Past The Room Of Its Column");
        // A ListModel written in QML stands in for the controller's model, so no show is needed.
        // It must offer the role names the delegate reads, and it is created in the window's own
        // engine so that view and model share one.
        QQmlComponent component(view.window.engine());
        component.setData(QStringLiteral("import QtQuick\nListModel {\n"
                                         "ListElement { song_number: \"1\"; status: \"plays\"; song_name: \"%1\" }\n"
                                         "ListElement { song_number: \"2\"; status: \"plays\"; song_name: \"Finale\" }\n}")
                              .arg(longName)
                              .toUtf8(),
                          QUrl());
        // create() passes ownership to the caller; the view only refers to the model.
        std::unique_ptr<QObject> model(component.create());
        QVERIFY2(model, qPrintable(component.errorString()));
        view.Root()->setProperty("model", QVariant::fromValue(model.get()));
        QTRY_COMPARE_WITH_TIMEOUT(view.Child("songList")->property("count").toInt(), 2, 5000);

        QList<QQuickItem*> names;
        // Items made by a list hang in the visual tree and need not be found through QObject
        // children, so the search follows childItems. The std::function gives the lambda a name by
        // which it can call itself.
        const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            if (item->objectName() == QLatin1String("songName"))
                names << item;
            for (QQuickItem* child : item->childItems())
                collect(child);
        };
        // The comma expression empties the list before each new search; otherwise items from an
        // earlier try would be counted again.
        QTRY_VERIFY_WITH_TIMEOUT((names.clear(), collect(view.Root()), names.size() == 2), 5000);
        // The tree need not hold the rows in display order. Sorted by height in the scene,
        // names[0] is the upper row, which has the long name.
        std::sort(names.begin(), names.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
        });
        QQuickItem* cut = names[0];
        QCOMPARE(cut->property("text").toString(), longName);
        QVERIFY(cut->property("truncated").toBool());
        QVERIFY(!names[1]->property("truncated").toBool());

        QObject* tip = nullptr;
        // The tooltip's class is private to Qt, so it is recognised by class name instead of a
        // cast.
        for (QObject* child : cut->children())
            if (child->inherits("QQuickToolTip"))
                tip = child;
        QVERIFY(tip);
        QVERIFY(!tip->property("visible").toBool());
        // The point is mapped from the item to the scene, which is what mouseMove on a window
        // expects. 20 pixels in and half the height down lies on the text.
        QTest::mouseMove(&view.window, cut->mapToScene(QPointF(20, cut->height() / 2)).toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(tip->property("visible").toBool(), 3000);
        QCOMPARE(tip->property("text").toString(), longName);
        // The model is declared after the view and so is destroyed first; the view has to let go
        // of it while it still exists.
        view.Root()->setProperty("model", QVariant());
    }

    // Forty songs: each row shows its title on one line inside the list,
    // one longer than the list is wide cut short with an ellipsis, others
    // whole.
    void titlesOfTheVariedShow_data()
    {
        using Varied = kivo::demo::VariedShowWriter;
        QTest::addColumn<QString>("song");
        QTest::addColumn<bool>("cutShort");
        QTest::newRow("long title") << Varied::longTitle << true;
        QTest::newRow("non-Latin title, wider than the list") << Varied::nonLatin << true;
        QTest::newRow("the fortieth song") << "40" << false;
    }

    void titlesOfTheVariedShow()
    {
        QFETCH(QString, song);
        QFETCH(bool, cutShort);
        fixture::DemoShow varied(fixture::FixtureShow::Varied);
        fixture::ViewWindow view("SongListView.qml");
        QVERIFY(view.Ready());
        SongListController controller(view.Root(), varied.player, true);
        QCOMPARE(controller.Model()->rowCount(), kivo::demo::VariedShowWriter::songCount);
        // at() throws for a number the player does not know, so a wrong data row cannot pass
        // unnoticed.
        const QString name = QString::fromStdString(varied.player->GetSongNamesBySongNumber().at(song.toStdString()));
        QQuickItem* list = view.Child("songList");
        QVERIFY(list);
        QTRY_COMPARE_WITH_TIMEOUT(list->property("count").toInt(), kivo::demo::VariedShowWriter::songCount, 5000);
        // Rows count from 0 and songs from 1, so song 40 is row 39. A ListView creates items only
        // near its visible part, so a distant row must be scrolled in before its title can be
        // found. Mode 0 is ListView.Beginning.
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, song.toInt() - 1), Q_ARG(int, 0));

        QQuickItem* title = nullptr;
        // Looks through the rows that exist at the moment and is asked again until the wanted one
        // appears. Hidden rows can still carry a title, so only a visible row counts.
        const auto found = [&] {
            for (QQuickItem* row : list->property("contentItem").value<QQuickItem*>()->childItems())
                for (QQuickItem* cell : row->findChildren<QQuickItem*>())
                    if (cell->objectName() == QLatin1String("songName")
                        && cell->property("text").toString() == name && row->isVisible())
                        title = cell;
            return title != nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(found(), 5000);
        // The box is measured in the list's coordinates, because a title could be marked as
        // truncated and still stick out of the list.
        const QRectF inList = title->mapRectToItem(list, title->boundingRect());
        QVERIFY2(inList.left() >= 0 && inList.right() <= list->width(),
                 qPrintable(QStringLiteral("%1 to %2 in a list %3 wide").arg(inList.left()).arg(inList.right())
                                .arg(list->width())));
        QCOMPARE(title->property("lineCount").toInt(), 1);
        QCOMPARE(title->property("truncated").toBool(), cutShort);
        view.SaveScreenshot(QStringLiteral("varied_song_list_%1.png").arg(song));
    }

    // Clicks the icon of song 1 three times, starting from state 0. The expected state is (click +
    // 1) % 3, so the clicks give 1, 2 and then 0 again.
    void attaccaCycle()
    {
        fixture::DemoShow demo;
        fixture::ViewWindow view("SongListView.qml");
        QVERIFY(view.Ready());
        SongListController controller(view.Root(), demo.player, true);
        QSignalSpy changed(&controller, &SongListController::AttaccaStateChanged);
        QSignalSpy clicked(view.Root(), SIGNAL(itemClicked(int)));

        const QStringList expected{"continue", "x", "plays"};
        for (int click = 0; click < 3; ++click) {
            // A new capture for each click, so the text checked below cannot come from an earlier
            // one.
            StreamCapture out(std::cout);
            view.ClickRow(0, kStateIconX);
            QCOMPARE(changed.count(), click + 1);
            QCOMPARE(changed.last().at(0).value<std::string>(), std::string("1"));
            QCOMPARE(static_cast<int>(changed.last().at(1).value<std::uint8_t>()), (click + 1) % 3);
            QCOMPARE(Status(controller, 0), expected[click]);
            QVERIFY2(out.Text().contains("New state = " + expected[click] + "\n"), qPrintable(out.Text()));
        }
        // The icon neither changes the current row nor asks for the song.
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(view.Root()->property("currentIndex").toInt(), -1);
        // The list only asks; the player's state is set by whoever receives the signal.
        QCOMPARE(static_cast<int>(demo.player->GetAttacca("1")), 0);
    }

    void attaccaRefusedWithoutEditPermission()
    {
        fixture::DemoShow demo;
        fixture::ViewWindow view("SongListView.qml");
        QVERIFY(view.Ready());
        SongListController controller(view.Root(), demo.player, false);
        QSignalSpy changed(&controller, &SongListController::AttaccaStateChanged);

        // Row 1 is song 2, which starts at "continue". The refused click leaves it there, and the
        // same click with permission moves it on to "x".
        view.ClickRow(1, kStateIconX);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(Status(controller, 1), QStringLiteral("continue"));

        controller.OnAdminPermissionSet(true);
        view.ClickRow(1, kStateIconX);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(Status(controller, 1), QStringLiteral("x"));

        controller.OnAdminPermissionSet(false);
        // Called directly, past the view, so the refusal has to come from the controller and not
        // just from the QML.
        controller.AttaccaStateChanged_(QStringLiteral("1"));
        QCOMPARE(changed.count(), 1);
    }

    void attaccaOfAnUnknownSongChangesNothing()
    {
        // Taken before the player starts and kept until it is gone: its
        // threads write their own lines, which are left out below.
        StreamCapture err(std::cerr);
        fixture::DemoShow demo;
        SongListController controller(nullptr, demo.player, true);
        QSignalSpy changed(&controller, &SongListController::AttaccaStateChanged);
        controller.AttaccaStateChanged_(QStringLiteral("9"));
        // "1" and "01" are different songs: byte-for-byte comparison.
        controller.AttaccaStateChanged_(QStringLiteral("01"));
        // The text ends in a newline, so split gives a blank last piece and join restores the
        // final newline.
        QStringList lines = err.Text().split('\n');
        lines.removeIf([](const QString& line) { return line.startsWith(QLatin1String("Audio: ")); });
        QCOMPARE(lines.join('\n'), QStringLiteral("Invalid index for attacca state change.\n"
                                                  "Invalid index for attacca state change.\n"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(Status(controller, 0), QStringLiteral("plays"));
    }

    void clickLoadsAnotherSongOnly()
    {
        fixture::DemoShow demo;
        fixture::ViewWindow view("SongListView.qml");
        QVERIFY(view.Ready());
        SongListController controller(view.Root(), demo.player, false);
        QCOMPARE(demo.player->GetCurrentSongNumber(), std::string("1"));
        // Moved away from the start, since a needless reload of song 1 could not be noticed at
        // position 0.
        demo.player->Seek(1920);
        QTRY_COMPARE_WITH_TIMEOUT(demo.player->GetTickIndex(), 1920u, 5000);

        {
            StreamCapture out(std::cout);
            view.ClickRow(0);
            QCOMPARE(out.Text(), QStringLiteral("Index Changed: 0\n"));
        }
        QCOMPARE(view.Root()->property("currentIndex").toInt(), 0);
        // Loading nothing: the position stays.
        QCOMPARE(demo.player->GetCurrentSongNumber(), std::string("1"));
        QCOMPARE(demo.player->GetTickIndex(), 1920u);

        // Permission plays no part in choosing a song.
        view.ClickRow(2);
        // Polled, because the new song may be in place only some time after the click returns.
        QTRY_COMPARE_WITH_TIMEOUT(demo.player->GetCurrentSongNumber(), std::string("3"), 5000);
        QCOMPARE(view.Root()->property("currentIndex").toInt(), 2);
    }

    void selectLoadedSong()
    {
        fixture::DemoShow demo;
        fixture::ViewWindow view("SongListView.qml");
        QVERIFY(view.Ready());
        SongListController controller(view.Root(), demo.player, true);
        QSignalSpy clicked(view.Root(), SIGNAL(itemClicked(int)));
        {
            StreamCapture out(std::cout);
            // Makes the list follow a song that is already loaded. The row moves without
            // itemClicked, which would otherwise ask for that song again.
            controller.SelectLoadedSong("2");
            QCOMPARE(out.Text(), QStringLiteral("Setting to New Index!\n"));
        }
        QCOMPARE(view.Root()->property("currentIndex").toInt(), 1);
        {
            StreamCapture out(std::cout);
            controller.SelectLoadedSong("2");
            QCOMPARE(out.Text(), QStringLiteral("Already at loaded song index\n"));
        }
        // A song the list lacks: the row after the last.
        controller.SelectLoadedSong("7");
        QCOMPARE(view.Root()->property("currentIndex").toInt(), 3);
        QCOMPARE(clicked.count(), 0);
    }

    void reloadAttaccaStates()
    {
        fixture::DemoShow demo;
        SongListController controller(nullptr, demo.player, true);
        QSignalSpy dataChanged(controller.Model(), &QAbstractItemModel::dataChanged);
        // The model took its states from the player at construction, so nothing differs yet and no
        // row is reported.
        QVERIFY(controller.ReloadAttaccaStates().empty());
        QCOMPARE(dataChanged.count(), 0);

        demo.player->SetAttacca("3", 2);
        demo.player->SetAttacca("2", 0);
        // Returns the rows whose state differed, in row order and not in the order of the calls
        // above: song 2 is row 1, song 3 is row 2. Each of them causes one dataChanged.
        QCOMPARE(controller.ReloadAttaccaStates(), (std::vector<int>{1, 2}));
        QCOMPARE(dataChanged.count(), 2);
        QCOMPARE(Status(controller, 1), QStringLiteral("plays"));
        QCOMPARE(Status(controller, 2), QStringLiteral("x"));
    }
};

QTEST_MAIN(TestSongList)
#include "tst_song_list.moc"
