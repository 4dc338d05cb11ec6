#include "native_window_background.h"

#include <QColor>
#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#if defined(KIVO_HAVE_XCB) && QT_CONFIG(xcb)
#define KIVO_USE_XCB_BACKGROUND
#include <xcb/xcb.h>
#endif

namespace kivo::qt {

void SetNativeWindowBackground(QWindow* window, const QColor& color)
{
    if (!window || !color.isValid())
        return;
#if defined(KIVO_USE_XCB_BACKGROUND)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    window->create();
    const auto id = static_cast<xcb_window_t>(window->winId());
    // The server keeps as many low bits as the window is deep: the colour
    // in the usual red, green and blue layout of true-colour visuals.
    const quint32 pixel = color.rgba();
    xcb_change_window_attributes(connection, id, XCB_CW_BACK_PIXEL, &pixel);
    // A window already on screen takes the colour now as well.
    xcb_clear_area(connection, 0, id, 0, 0, 0, 0);
    xcb_flush(connection);
#endif
}

} // namespace kivo::qt
