#pragma once

// What a user needs of a window on the desktop, measured as the window
// manager has it: on the screen with its title bar, in front, at least as
// large as its content (also in the limits it gives the window manager),
// every control in sight, drop-downs that open and choose by mouse, and a
// button that closes it on a click. Each check adds what it finds wrong to a
// list of problems, in words that name the part.
#include "desktop_user.h"
#include "x_desktop.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRect>
#include <QRectF>
#include <QStringList>

#include <functional>

namespace fixture {

class WindowChecks
{
public:
    WindowChecks(const QRect& screen, const DesktopUser& user) : screen_(screen), user_(user) {}

    static QString Describe(const QRect& rect);
    static QString Describe(const QSize& size);

    // A window of its own.
    void Window(QQuickWindow* window, const XWindowState& state, QStringList& problems) const;
    // A popup item inside the window the X state is of.
    void Popup(QQuickItem* popupItem, const XWindowState& state, QStringList& problems) const;
    // No other window of the application lies over the window.
    static void InFront(WId window, const XWindowState& state, QStringList& problems);
    void DropDowns(QQuickWindow* window, const XWindowState& state, QStringList& problems) const;

    // A click on the button of this text under `root`, or on the title bar's
    // close button for an empty text, after which `closed` must come true.
    void ClosedByMouse(QQuickItem* root, const QString& buttonText, const XWindowState& state,
                       const std::function<bool()>& closed, QStringList& problems) const;

private:
    // The part of the window a user sees, in its own coordinates.
    QRectF VisiblePart(const XWindowState& state) const;
    static void Controls(QQuickItem* root, const QRectF& area, QStringList& problems);
    static QQuickItem* OtherRow(QObject* list, int current, const QRectF& area);

    QRect screen_;
    const DesktopUser& user_;
};

} // namespace fixture
