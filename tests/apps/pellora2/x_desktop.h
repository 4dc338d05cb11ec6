#pragma once

// The X server's and the window manager's view of a window, and the mouse
// and keyboard of the display, through the standard X tools (xwininfo, xprop,
// xdotool, import). Input goes through the X server like a user's, so the
// window manager sees it too. Every tool call is bounded.
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWindow>

namespace fixture {

struct XWindowState
{
    bool exists = false;
    bool viewable = false;
    // The client area, in screen coordinates.
    QRect client;
    // The window manager's decoration around it, once it has framed it.
    bool framed = false;
    QMargins frame;
    // WM_NORMAL_HINTS, empty where the window sets none.
    QSize minimumSize;
    QSize maximumSize;

    QRect FrameRect() const { return client.marginsAdded(frame); }
};

class XDesktop
{
public:
    static constexpr int kToolTimeoutMs = 15000;

    // Whether a window manager names itself on the root window.
    static bool WindowManagerRunning();
    static XWindowState State(WId window);
    // The managed windows, bottom first (_NET_CLIENT_LIST_STACKING).
    static QList<WId> StackingOrder();

    static bool MoveTo(const QPoint& global);
    static bool ClickAt(const QPoint& global);
    // An xdotool key sequence such as "ctrl+shift+m" or "Escape".
    static bool Key(const QString& keys);
    // Types the text into the window that has the keys.
    static bool Type(const QString& text);
    // Asks the window manager to put the window in front.
    static bool Activate(WId window);
    // The centre of the close button at the right end of the title bar.
    static QPoint TitleBarCloseButton(const XWindowState& state);
    // The whole screen, as a PNG.
    static bool Screenshot(const QString& path);

    // Runs an X tool; its standard output, or false when it failed or ran out
    // of time. The last failure is kept for messages.
    static bool Run(const QString& program, const QStringList& arguments, QString* output = nullptr);
    static QString LastFailure();
};

} // namespace fixture
