// The "Downloading Show" window on a real X server (the test runs on a
// virtual display of its own): from the moment it is mapped, before the
// scene has drawn anything, the screen shows its themed background and not
// what lay under it. The screen is read on a connection of the test's own
// while the GUI thread is held, so no frame can have been drawn yet.
#include "show_downloader_controller.h"

#include "qml_engine_setup.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>
#include <QThread>
#include <QtGui/qguiapplication_platform.h>
#include <QtQml/qqmlextensionplugin.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

namespace {

// What lies under the window: nothing of the theme is this green.
constexpr quint32 kRootColor = 0x00ff00;
constexpr int kWaitMs = 10000;

// The colour the screen shows at a point, as 0xRRGGBB, or -1.
long ScreenPixel(xcb_connection_t* connection, xcb_window_t root, int x, int y)
{
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(x),
                                  static_cast<int16_t>(y), 1, 1, ~0u),
        nullptr);
    if (!image)
        return -1;
    long pixel = -1;
    if (xcb_get_image_data_length(image) >= 4) {
        quint32 value = 0;
        std::memcpy(&value, xcb_get_image_data(image), 4);
        pixel = value & 0xffffff;
    }
    std::free(image);
    return pixel;
}

bool Viewable(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
}

} // namespace

class TestShowDownloaderBackground : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQmlEngine> engine_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display (the test runs on a virtual one of its own)");
        connection_ = xcb_connect(nullptr, nullptr);
        QVERIFY(connection_ && !xcb_connection_has_error(connection_));
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        xcb_change_window_attributes(connection_, root_, XCB_CW_BACK_PIXEL, &kRootColor);
        xcb_clear_area(connection_, 0, root_, 0, 0, 0, 0);
        xcb_flush(connection_);
        QCOMPARE(ScreenPixel(connection_, root_, 5, 5), long(kRootColor));
        engine_ = std::make_unique<QQmlEngine>();
        kivo::qt::AddModuleImportPath(*engine_);
    }

    void cleanupTestCase()
    {
        engine_.reset();
        if (connection_)
            xcb_disconnect(connection_);
    }

    void window_shows_its_background_before_its_first_frame()
    {
        kivo::qt::ShowDownloaderController controller(engine_.get(), nullptr, 2);
        auto* window = qobject_cast<QQuickWindow*>(controller.GetQmlObject());
        QVERIFY(window);
        bool drawn = false;
        connect(window, &QQuickWindow::frameSwapped, this, [&drawn] { drawn = true; });

        // The controller shows it at once; here the event loop does not run.
        QVERIFY(window->isVisible());
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        QVERIFY(x11);
        xcb_flush(x11->connection());
        const auto id = static_cast<xcb_window_t>(window->winId());
        QElapsedTimer clock;
        clock.start();
        while (!Viewable(connection_, id) && clock.elapsed() < kWaitMs)
            QThread::msleep(10);
        QVERIFY(Viewable(connection_, id));

        // A point of the window's own background, above its panel.
        xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, id, root_, static_cast<int16_t>(window->width() / 2), 5),
            nullptr);
        QVERIFY(place);
        const long pixel = ScreenPixel(connection_, root_, place->dst_x, place->dst_y);
        std::free(place);
        QVERIFY(!drawn);
        QVERIFY2(pixel != long(kRootColor), "the screen under the window shows through");
        QCOMPARE(QString::number(pixel, 16), QString::number(window->color().rgb() & 0xffffff, 16));

        // And the scene then draws over it as usual.
        QTRY_VERIFY_WITH_TIMEOUT(drawn, kWaitMs);
    }
};

QTEST_MAIN(TestShowDownloaderBackground)
#include "tst_show_downloader_background.moc"
