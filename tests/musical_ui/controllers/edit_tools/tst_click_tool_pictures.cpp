#include "point_tool_fixture.h"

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

// The click tool's note heads as they are drawn: recoloured by a shader
// effect, so this runs on a virtual X display rather than offscreen.
class TestClickToolPictures : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<fixture::UserFolder> folder_;
    std::shared_ptr<Interface> player_;
    QQmlEngine engine_;

    // Near-white pixels where the item is drawn.
    static int BrightPixels(const ToolWindow& window, QQuickItem* item)
    {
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
    std::unique_ptr<ClickToolController> OpenTool()
    {
        auto tool = std::make_unique<ClickToolController>(&engine_, player_, nullptr, nullptr);
        tool->onClickButtonClicked(player_->GetBarBeatByTick(0, false, true),
                                   player_->GetBarBeatByTick(1920, false, true));
        tool->ConnectViewSignals();
        return tool;
    }

private slots:
    void initTestCase()
    {
        folder_ = std::make_unique<fixture::UserFolder>();
        folder_->InstallDemoShow();
        fixture::QuietPlayerFactory factory;
        player_ = std::shared_ptr<Interface>(factory.CreatePlayer(folder_->ShowFolder(), nullptr));
        player_->LoadSong("1");
        kivo::qt::AddModuleImportPath(engine_);
    }

    void cleanupTestCase() { player_.reset(); }

    void chosen_value_drawn_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("value");
        QTest::newRow("1") << 0 << 1;
        QTest::newRow("2") << 1 << 2;
        QTest::newRow("4") << 2 << 4;
        QTest::newRow("8") << 3 << 8;
    }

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
        QTRY_VERIFY_WITH_TIMEOUT(BrightPixels(window, picture) > 10, kWaitMs);
        if (value == 8)
            QVERIFY(window.SaveScreenshot(QStringLiteral("ClickTool")));
    }

    void every_picture_in_the_resources_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("drawn");
        for (int value : {1, 2, 3, 4, 6, 7, 8, 12, 14, 16, 24, 28, 30, 31, 32})
            QTest::newRow(qPrintable(QString::number(value))) << value << true;
        QTest::newRow("5, without a picture") << 5 << false;
        QTest::newRow("64, without a picture") << 64 << false;
    }

    void every_picture_in_the_resources()
    {
        QFETCH(int, value);
        QFETCH(bool, drawn);
        auto tool = OpenTool();
        ToolWindow window(tool->GetQmlObject());
        QVERIFY(window.ShownActive());
        // The view as the controller fills it, with a list of one value.
        window.Window()->setProperty("clickCountModel", QVariantList{value});
        window.Window()->setProperty("clickCountIndex", 0);
        QCOMPARE(window.Property("intValue").toInt(), value);
        QQuickItem* picture = window.Find("clickValuePicture");
        if (drawn)
            QTRY_VERIFY_WITH_TIMEOUT(BrightPixels(window, picture) > 10, kWaitMs);
        else
            QTRY_COMPARE_WITH_TIMEOUT(BrightPixels(window, picture), 0, kWaitMs);
    }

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

QTEST_MAIN(TestClickToolPictures)
#include "tst_click_tool_pictures.moc"
