/*
 * Works out how much room a window has on its screen and where to put it. The available area and
 * the expected frame come first; the client room and the centred position are then computed from
 * both.
 */
#include "screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace kivo::qt {

namespace {

// Covers the title bars and borders of the usual window managers.
const QMargins kFrameAllowance(4, 40, 4, 8);

bool IsFramed(const QWindow* window)
{
    return window && window->isTopLevel() && window->isVisible() && !window->frameMargins().isNull();
}

// Low wins when the range is empty: wanted 50, low 10, high 5 gives 10.
int Clamped(int wanted, int low, int high)
{
    return std::max(low, std::min(wanted, high));
}

} // namespace

QMargins ExpectedFrameMargins(const QWindow* window)
{
    if (IsFramed(window))
        return window->frameMargins();
    if (window && window->flags().testFlag(Qt::FramelessWindowHint))
        return {};
    for (const QWindow* other : QGuiApplication::topLevelWindows())
        if (IsFramed(other) && !other->flags().testFlag(Qt::FramelessWindowHint))
            return other->frameMargins();
    return kFrameAllowance;
}

QRect AvailableArea(const QWindow* window)
{
    const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize ClientRoom(const QRect& available, const QMargins& frame)
{
    // Held at zero, so a frame larger than the area never gives a negative size.
    return QSize(std::max(0, available.width() - frame.left() - frame.right()),
                 std::max(0, available.height() - frame.top() - frame.bottom()));
}

QPoint CentredClientPosition(const QSize& client, const QMargins& frame, const QRect& anchor,
                             const QRect& available)
{
    // A 400x200 client with the allowance frame is 408x248 outside. On a 1920x1080 area at 0,0
    // without an anchor the centre is 959,539, the frame goes to 755,415 and the client to
    // 759,455.
    const QSize outer = client.grownBy(frame);
    const QPoint centre = anchor.isValid() ? anchor.center() : available.center();
    // The upper bound falls back to the left edge when the frame is wider than the area, which
    // pins it there.
    const int left = Clamped(centre.x() - outer.width() / 2, available.left(),
                             std::max(available.left(), available.left() + available.width() - outer.width()));
    const int top = Clamped(centre.y() - outer.height() / 2, available.top(),
                            std::max(available.top(), available.top() + available.height() - outer.height()));
    return QPoint(left + frame.left(), top + frame.top());
}

} // namespace kivo::qt
