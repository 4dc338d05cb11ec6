/*
 * Tests the fitting and centring arithmetic on fixed rectangles, then its effect on live windows.
 * The table rows pass a screen area and frame margins through ClientRoom,
 * ScreenFittedMinimum::Fitted and CentredClientPosition, so their results do not depend on the
 * display. The last two tests attach a ScreenFittedMinimum to a QWindow and do use the actual
 * screen.
 */
#include "screen_fit.h"
#include "screen_fitted_minimum.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

using kivo::qt::AvailableArea;
using kivo::qt::CentredClientPosition;
using kivo::qt::ClientRoom;
using kivo::qt::ExpectedFrameMargins;
using kivo::qt::ScreenFittedMinimum;

// Where a window may lie on its screen: the room its frame leaves, the
// minimum that fits that room and the position that centres a window in it.
class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    // The expected minimum is, for width and height separately, the smaller of 1366 x 768 and the
    // area less its frame. Thin frame: 1366 - 1 - 1 = 1364 and 768 - 22 - 1 = 745. Second screen:
    // only the width is short, 1280 - 2 = 1278, while the height leaves 1001 for 768.
    void fittedMinimum_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QSize>("minimum");

        QTest::newRow("1366 x 768, no frame") << QRect(0, 0, 1366, 768) << QMargins() << QSize(1366, 768);
        QTest::newRow("1366 x 768, thin frame") << QRect(0, 0, 1366, 768) << QMargins(1, 22, 1, 1)
                                                << QSize(1364, 745);
        QTest::newRow("1366 x 768, panel and title bar") << QRect(0, 27, 1366, 741) << QMargins(0, 37, 0, 0)
                                                         << QSize(1366, 704);
        QTest::newRow("1920 x 1080") << QRect(0, 0, 1920, 1080) << QMargins(4, 30, 4, 4) << QSize(1366, 768);
        QTest::newRow("second screen") << QRect(1920, 0, 1280, 1024) << QMargins(1, 22, 1, 1)
                                       << QSize(1278, 768);
    }

    void fittedMinimum()
    {
        QFETCH(QRect, available);
        QFETCH(QMargins, frame);
        QFETCH(QSize, minimum);
        const QSize room = ClientRoom(available, frame);
        const QSize fitted = ScreenFittedMinimum::Fitted(QSize(1366, 768), room);
        QCOMPARE(fitted, minimum);
        QVERIFY(available.contains(QRect(available.topLeft(), fitted.grownBy(frame))));
    }

    // A null anchor centres on the screen. The position is the client's corner, not the frame's:
    // the centre, less half the frame, plus the left or top margin. The first row gives x = 682 -
    // 251 + 1 = 432 and y = 383 - 111 + 22 = 294.
    void centredPosition_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QPoint>("position");

        const QRect available(0, 0, 1366, 768);
        // The frame is 502 x 223 around a client of 500 x 200.
        QTest::newRow("on the screen") << QSize(500, 200) << QRect() << QPoint(682 - 251 + 1, 383 - 111 + 22);
        QTest::newRow("on a window") << QSize(500, 200) << QRect(100, 100, 600, 400)
                                     << QPoint(399 - 251 + 1, 299 - 111 + 22);
        // Centred on the anchor at (1249, 729), the frame would run from x = 998 to 1500, so it is
        // pushed back to start at 1366 - 502 = 864; the height is treated likewise.
        QTest::newRow("window at the bottom right") << QSize(500, 200) << QRect(1200, 700, 100, 60)
                                                    << QPoint(1366 - 502 + 1, 768 - 223 + 22);
        // A frame 923 high cannot fit into 768, so its top stays at 0, title bar in view, and the
        // bottom hangs over.
        QTest::newRow("taller than the screen") << QSize(500, 900) << QRect() << QPoint(682 - 251 + 1, 22);
    }

    void centredPosition()
    {
        QFETCH(QSize, client);
        QFETCH(QRect, anchor);
        QFETCH(QPoint, position);
        const QRect available(0, 0, 1366, 768);
        const QMargins frame(1, 22, 1, 1);
        const QPoint placed = CentredClientPosition(client, frame, anchor, available);
        QCOMPARE(placed, position);
        const QRect outer = QRect(placed, client).marginsAdded(frame);
        if (outer.height() <= available.height())
            QVERIFY(available.contains(outer));
        QVERIFY(available.contains(outer.topLeft()));
    }

    // A window designed for more than its screen holds gets a minimum and a
    // size that fit, frame and all; the user's later size is left alone.
    void windowFitsItsScreen()
    {
        QWindow window;
        window.setMinimumSize(QSize(4000, 3000));
        window.resize(4000, 3000);
        auto* fit = new ScreenFittedMinimum(&window);
        // The designed size is the minimum the window had at construction, so it must be set
        // before.
        QCOMPARE(fit->Designed(), QSize(4000, 3000));
        const QRect available = AvailableArea(&window);
        QVERIFY(available.isValid());
        const QSize room = ClientRoom(available, ExpectedFrameMargins(&window));
        // Holds only where the room is no larger than 4000 x 3000 either way.
        QCOMPARE(window.minimumSize(), room);
        QCOMPARE(window.size(), room);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Once shown, the window has its real frame, which replaces the expected margins used
        // above.
        const QMargins frame = window.frameMargins();
        QVERIFY(window.minimumWidth() + frame.left() + frame.right() <= available.width());
        QVERIFY(window.minimumHeight() + frame.top() + frame.bottom() <= available.height());
    }

    // On a screen with room to spare the designed minimum and size stay.
    void designedMinimumStays()
    {
        QWindow window;
        window.setMinimumSize(QSize(200, 150));
        window.resize(300, 200);
        new ScreenFittedMinimum(&window);
        QCOMPARE(window.minimumSize(), QSize(200, 150));
        QCOMPARE(window.size(), QSize(300, 200));
    }
};

QTEST_MAIN(TestScreenFit)
#include "tst_screen_fit.moc"
