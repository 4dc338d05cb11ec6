/*
 * Checks what a click tool window puts on the screen, by grabbing the window and counting
 * near-white pixels. A controller gets a player and a range, its view signals are connected, and a
 * ToolWindow then shows its view for clicks, keys and property reads. The tests share one QML
 * engine and two players, the demo show and one that turns from 4/4 to 5/4; the meter test makes
 * its own player. The value list is reached from its box through the popup, so its model, size and
 * rows can be compared with what is expected.
 */
#include "point_tool_fixture.h"

#include "click_counts_fixture.h"
#include "click_tool_controller.h"
#include "qml_engine_setup.h"

#include <QImage>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using fixture::kWaitMs;
using fixture::ToolWindow;
using kivo::qt::ClickToolController;

// The click tool's note heads and numbers as they are drawn: the pictures
// are recoloured by a shader effect, so this runs on a virtual X display
// rather than offscreen.
class TestClickToolPictures : public QObject
{
    Q_OBJECT

private:
    // Declared before the players so that it is destroyed after them: the shows they opened lie in
    // its folders.
    std::unique_ptr<fixture::UserFolder> folder_;
    std::shared_ptr<Interface> player_;
    // Bars 1 to 4 in 4/4, bars 5 to 8 in 5/4.
    std::shared_ptr<Interface> fiveFour_;
    QQmlEngine engine_;

    // Near-white pixels where the item is drawn.
    static int BrightPixels(const ToolWindow& window, QQuickItem* item)
    {
        // The grab is in device pixels while item geometry is in logical ones, so each point is
        // scaled before the lookup: at a ratio of 2, point (10, 5) reads pixel (20, 10). One pixel
        // is read for each logical point, so the count does not grow with the ratio.
        const QImage shot = window.Window()->grabWindow();
        const qreal ratio = shot.devicePixelRatio();
        const QRect area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toRect();
        int bright = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(shot.pixel(QPoint(x, y) * ratio)) > 200)
                    ++bright;
        return bright;
    }

    // Bars 1 to 2 of the overture, in 4/4: 1, 2, 4 or 8 clicks.
    std::unique_ptr<ClickToolController> OpenTool() { return OpenTool(player_); }

    // Ticks run at 480 to the beat, so 1920 is the start of bar 2 in both shared shows, which open
    // in 4/4. The caller owns the tool and must keep it alive as long as the ToolWindow that shows
    // its view.
    std::unique_ptr<ClickToolController> OpenTool(const std::shared_ptr<Interface>& player)
    {
        auto tool = std::make_unique<ClickToolController>(&engine_, player, nullptr, nullptr);
        tool->onClickButtonClicked(player->GetBarBeatByTick(0, false, true),
                                   player->GetBarBeatByTick(1920, false, true));
        tool->ConnectViewSignals();
        return tool;
    }

    static QObject* Popup(const ToolWindow& window, const char* box)
    {
        return window.Find(box)->property("choices").value<QObject*>();
    }
    static QQuickItem* List(const ToolWindow& window, const char* box)
    {
        return Popup(window, box)->property("contentItem").value<QQuickItem*>();
    }

    // Whether the box's list holds the delegate model the box has now; the
    // pointers are compared, never followed.
    static bool ListFollowsBox(const ToolWindow& window, const char* box)
    {
        // A box without a delegate model gives false, so two null pointers do not count as a
        // match.
        QQuickItem* control = window.Find(box)->property("comboControl").value<QQuickItem*>();
        auto* boxModel = control->property("delegateModel").value<QObject*>();
        return boxModel && List(window, box)->property("model").value<QObject*>() == boxModel;
    }

    // Opens the box's list with a click on the box, as a mouse user does.
    static bool ClickOpen(const ToolWindow& window, const char* box)
    {
        window.ClickItem(window.Find(box)->property("comboControl").value<QQuickItem*>());
        return QTest::qWaitFor([&] { return window.ListOpen(box); }, kWaitMs);
    }

    // Opens the box's list with the mouse and clicks the row.
    static bool ClickRow(const ToolWindow& window, const char* box, int row)
    {
        if (!ClickOpen(window, box))
            return false;
        QQuickItem* list = List(window, box);
        // A list view makes items only for rows near its visible part, and itemAtIndex gives null
        // for the rest. Mode 0 is ListView.Beginning, which scrolls the row to the top so that its
        // item gets made and can be clicked.
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 0));
        QQuickItem* item = nullptr;
        const bool made = QTest::qWaitFor([&] {
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, row));
            return item != nullptr;
        }, kWaitMs);
        if (!made)
            return false;
        window.ClickItem(item);
        return QTest::qWaitFor([&] { return !window.ListOpen(box); }, kWaitMs)
               && window.Get(box, "currentIndex").toInt() == row;
    }

    // The values the player allows between the shown In and Out positions.
    QVariantList Allowed(const ToolWindow& window) const
    {
        // The positions are read from the window's texts, not from the rows a test clicked, so the
        // expected values match whatever range the tool ended up showing.
        const auto tick = [&](const char* bar, const char* beat) {
            const std::uint32_t b = window.Text(bar).toUInt();
            // Four 4/4 bars of 1920 ticks precede bar 5, and each 5/4 bar after that adds 5 * 480
            // = 2400. Beat 3 of bar 6 is 7680 + 2400 + 960 = 11040. Labels count from 1, so bar
            // and beat are both reduced by one.
            const std::uint32_t start = b <= 5 ? (b - 1) * 1920 : 4 * 1920 + (b - 5) * 2400;
            return start + (window.Text(beat).toUInt() - 1) * 480;
        };
        QVariantList values;
        for (int value : fiveFour_->GetClickValues(tick("inBarInput", "inBeatInput"),
                                                   tick("outBarInput", "outBeatInput")))
            values.append(value);
        return values;
    }

private slots:
    void initTestCase()
    {
        folder_ = std::make_unique<fixture::UserFolder>();
        folder_->InstallDemoShow();
        fixture::QuietPlayerFactory factory;
        player_ = std::shared_ptr<Interface>(factory.CreatePlayer(folder_->ShowFolder(), nullptr));
        player_->LoadSong("1");
        const QString fiveFour = QDir(folder_->UserDataFolder()).filePath(QStringLiteral("shows/five"));
        fixture::WriteFiveFourShow(fiveFour);
        fiveFour_ = std::shared_ptr<Interface>(factory.CreatePlayer(fiveFour, nullptr));
        fiveFour_->LoadSong("1");
        kivo::qt::AddModuleImportPath(engine_);
    }

    void cleanupTestCase()
    {
        player_.reset();
        fiveFour_.reset();
    }

    void chosen_value_drawn_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("value");
        QTest::newRow("1") << 0 << 1;
        QTest::newRow("2") << 1 << 2;
        QTest::newRow("4") << 2 << 4;
        QTest::newRow("8") << 3 << 8;
    }

    // The image source and the number's text show only what the view was asked to draw; the pixel
    // count then proves that the recoloured image really appears.
    void chosen_value_drawn()
    {
        QFETCH(int, row);
        QFETCH(int, value);
        auto tool = OpenTool();
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        QVERIFY(window.ChooseRow("clickValueInput", row));
        QCOMPARE(window.Property("intValue").toInt(), value);
        QQuickItem* picture = window.Find("clickValuePicture");
        QVERIFY(picture);
        auto* image = picture->findChild<QQuickItem*>(QStringLiteral("noteHeadImage"));
        QVERIFY(image);
        QCOMPARE(image->property("source").toUrl(),
                 QUrl(QStringLiteral("qrc:/images/notehead-%1.svg").arg(value)));
        auto* number = picture->findChild<QQuickItem*>(QStringLiteral("clickCountText"));
        QVERIFY(number);
        QCOMPARE(number->property("text").toString(), QString::number(value));
        QTRY_VERIFY_WITH_TIMEOUT(BrightPixels(window, image) > 10, kWaitMs);
        if (value == 8)
            QVERIFY(window.SaveScreenshot(QStringLiteral("ClickTool")));
    }

    // Whatever the meter, the value the tool can offer shows its note head
    // and its number.
    void every_offered_count_drawn_data()
    {
        QTest::addColumn<int>("value");
        for (int value : fixture::OfferedClickCounts())
            QTest::newRow(qPrintable(QString::number(value))) << value;
    }

    // Bypasses the player's choice of values: a list of one entry is put straight into the view,
    // so counts can be drawn that the 4/4 range would not offer.
    void every_offered_count_drawn()
    {
        QFETCH(int, value);
        auto tool = OpenTool();
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        // The view as the controller fills it, with a list of one value.
        window.Window()->setProperty("clickCountModel", QVariantList{value});
        window.Window()->setProperty("clickCountIndex", 0);
        QCOMPARE(window.Property("intValue").toInt(), value);
        QQuickItem* picture = window.Find("clickValuePicture");
        auto* image = picture->findChild<QQuickItem*>(QStringLiteral("noteHeadImage"));
        auto* number = picture->findChild<QQuickItem*>(QStringLiteral("clickCountText"));
        QVERIFY(image && number);
        // A count whose note head file is lacking or broken does not reach Ready and fails here by
        // timeout, before any pixels are counted.
        QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 1, kWaitMs); // Image.Ready
        QTRY_VERIFY_WITH_TIMEOUT(BrightPixels(window, image) > 10, kWaitMs);
        QCOMPARE(number->property("text").toString(), QString::number(value));
        QVERIFY(BrightPixels(window, number) > 5);
    }

    // The range picked by mouse between the value list's openings, into and
    // out of the 5/4 bars, so the list's values change under it again and
    // again: each opening lists the values of the range picked then, and
    // the list never holds a model its box has deleted.
    void value_list_follows_the_range()
    {
        auto tool = OpenTool(fiveFour_);
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        // A failing QVERIFY in the lambda returns from the lambda only, not from the test, so the
        // loop below asks currentTestFailed before each round.
        const auto openValues = [&](int round) {
            const QVariantList allowed = Allowed(window);
            QVERIFY(!allowed.isEmpty());
            // Once made, the list follows each new model of its box.
            if (round >= 0)
                QVERIFY2(ListFollowsBox(window, "clickValueInput"), qPrintable(QString::number(round)));
            QVERIFY(ClickOpen(window, "clickValueInput"));
            QVERIFY2(ListFollowsBox(window, "clickValueInput"), qPrintable(QString::number(round)));
            QCOMPARE(window.Property("clickCountModel").toList(), allowed);
            QTRY_COMPARE_WITH_TIMEOUT(List(window, "clickValueInput")->property("count").toInt(),
                                      int(allowed.size()), kWaitMs);
            // The closing is waited for because the next pick clicks another box, and an open
            // popup could take that click instead.
            QTest::keyClick(window.Window(), Qt::Key_Escape);
            QVERIFY(QTest::qWaitFor([&] { return !window.ListOpen("clickValueInput"); }, kWaitMs));
        };
        // Round -1 is the first opening: the list may not be made yet, so the check before the
        // click is left out.
        openValues(-1);
        // Rows: bars 1 to 8, the 5/4 bars from row 4.
        for (int round = 0; round < 12 && !QTest::currentTestFailed(); ++round) {
            QVERIFY(ClickRow(window, "outBarInput", 4 + round % 4));
            openValues(round);
            // Steps of 3 modulo 8 give rows 0, 3, 6, 1, 4, 7, 2, 5, so the first eight rounds
            // reach each bar while Out cycles through bars 5 to 8. In round 5 Out takes row 5 and
            // In row 7, which picks In after Out.
            QVERIFY(ClickRow(window, "inBarInput", (round * 3) % 8));
            openValues(round);
        }
    }

    // The list of a range in each meter opens inside the small tool window
    // with every row whole; 24 and 30 beats give the longest lists.
    void every_value_shows_whole_in_the_window_data()
    {
        QTest::addColumn<uint>("numerator");
        QTest::addColumn<uint>("denominator");
        QTest::addColumn<int>("values");
        QTest::newRow("4/4") << 4u << 4u << 4;
        QTest::newRow("12/8") << 12u << 8u << 7;
        QTest::newRow("24/16") << 24u << 16u << 9;
        QTest::newRow("30/8") << 30u << 8u << 9;
    }

    void every_value_shows_whole_in_the_window()
    {
        QFETCH(uint, numerator);
        QFETCH(uint, denominator);
        QFETCH(int, values);
        const QString show = QDir(folder_->UserDataFolder())
                                 .filePath(QStringLiteral("shows/meter%1-%2").arg(numerator).arg(denominator));
        fixture::WriteOneMeterShow(show, numerator, denominator);
        fixture::QuietPlayerFactory factory;
        const std::shared_ptr<Interface> player(factory.CreatePlayer(show, nullptr));
        player->LoadSong("1");
        auto tool = std::make_unique<ClickToolController>(&engine_, player, nullptr, nullptr);
        // A whole note is 1920 ticks, so 12/8 gives 12 * 240 = 2880 and 30/8 gives 30 * 240 =
        // 7200. Dividing first loses nothing for the denominators used: 4, 8 and 16.
        const std::uint32_t bar = numerator * (1920 / denominator);
        tool->onClickButtonClicked(player->GetBarBeatByTick(0, false, true),
                                   player->GetBarBeatByTick(bar, false, true));
        tool->ConnectViewSignals();
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        QVERIFY(ClickOpen(window, "clickValueInput"));
        QQuickItem* list = List(window, "clickValueInput");
        QTRY_COMPARE_WITH_TIMEOUT(list->property("count").toInt(), values, kWaitMs);
        auto* popup = Popup(window, "clickValueInput");
        // Waits for the opening transition to end, since the list's place and size may still be
        // changing until then.
        QTRY_VERIFY_WITH_TIMEOUT(!popup->property("opening").toBool(), kWaitMs);
        QVERIFY(window.SaveScreenshot(QStringLiteral("ClickToolList%1-%2").arg(numerator).arg(denominator)));

        const QRectF inside(QPointF(0, 0), window.Window()->size());
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        QVERIFY2(inside.contains(shown), qPrintable(QStringLiteral("list at %1,%2 %3x%4 in a window of %5x%6")
                                                        .arg(shown.x()).arg(shown.y()).arg(shown.width())
                                                        .arg(shown.height()).arg(inside.width()).arg(inside.height())));
        // Every row lies inside the list as it stands, unscrolled.
        QCOMPARE(list->property("contentY").toReal(), list->property("originY").toReal());
        // The check above rules out rows scrolled off the top; originY is used there because a
        // list view's content need not start at 0. Content no taller than the list means that no
        // row is cut at the bottom.
        QVERIFY2(list->property("contentHeight").toReal() <= list->height(),
                 qPrintable(QStringLiteral("rows %1 high in a list of %2")
                                .arg(list->property("contentHeight").toReal()).arg(list->height())));
    }

    // Works the list by keyboard alone: Space opens it, Down moves from the first row to row 1,
    // and Return takes that row, whose value is 2. The pixels are read in between, while the list
    // is open.
    void list_rows_drawn()
    {
        auto tool = OpenTool();
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        QQuickItem* box = window.Find("clickValueInput");
        QObject* popup = box->property("choices").value<QObject*>();
        box->property("comboControl").value<QQuickItem*>()->forceActiveFocus();
        QTest::keyClick(window.Window(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(popup->property("opened").toBool(), kWaitMs);
        QTest::keyClick(window.Window(), Qt::Key_Down);
        auto* list = popup->property("contentItem").value<QQuickItem*>();
        QVERIFY(list);
        QTRY_COMPARE_WITH_TIMEOUT(list->property("count").toInt(), 4, kWaitMs);
        QVERIFY(window.SaveScreenshot(QStringLiteral("ClickToolList")));
        // Each row's note head shows; the rows sit one under the other.
        const QImage shot = window.Window()->grabWindow();
        const QRectF rows = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        for (int row = 0; row < 4; ++row) {
            int bright = 0;
            // Rows are taken as 40 logical pixels high, so row 2 covers 80 to 119 below the list's
            // top. If the view's row height changes, this must change too, or a band would mix two
            // rows.
            const int top = int(rows.top()) + row * 40;
            for (int y = top; y < top + 40; ++y)
                for (int x = int(rows.left()); x < int(rows.right()); ++x)
                    if (qGray(shot.pixel(QPoint(x, y) * shot.devicePixelRatio())) > 200)
                        ++bright;
            QVERIFY2(bright > 10, qPrintable(QStringLiteral("row %1").arg(row)));
        }
        QTest::keyClick(window.Window(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(window.Property("intValue").toInt(), 2, kWaitMs);
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output is included below, after the full
// class is known.
QTEST_MAIN(TestClickToolPictures)
#include "tst_click_tool_pictures.moc"
