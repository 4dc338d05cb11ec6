/*
 * Inspects real windows on an X desktop and collects what is wrong with them as readable lines in
 * a caller's list, so one pass can report several problems. Geometry comes from two sides, the
 * window manager's XWindowState in screen coordinates and the Qt Quick scene in window
 * coordinates, and VisiblePart() and the client area's corner convert between them. Window(),
 * Popup() and InFront() only look; DropDowns() and ClosedByMouse() also click, and wait for the
 * effect.
 */
#include "window_checks.h"

#include "quick_scan.h"

#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <cmath>

namespace fixture {

namespace scan = quick_scan;

namespace {

// Problems listed per kind before the rest are counted.
constexpr int kListed = 4;
// A window goes within this of the click that closes it, also on a busy
// machine; a window that stays costs no more.
constexpr int kCloseMs = 10000;

QSize Rounded(const QSizeF& size)
{
    return QSize(static_cast<int>(std::ceil(size.width() - 0.5)), static_cast<int>(std::ceil(size.height() - 0.5)));
}

// Both dimensions must fit, and equal sizes count as covering.
bool Covers(const QSize& outer, const QSize& inner)
{
    return outer.width() >= inner.width() && outer.height() >= inner.height();
}

// Within half a pixel, for fractional layouts.
bool Inside(const QRectF& inner, const QRectF& outer)
{
    return outer.adjusted(-0.5, -0.5, 0.5, 0.5).contains(inner);
}

// Picks the name a reader will recognise most easily: the visible text in quotes, else the object
// name, else the class name.
QString NameOf(const QQuickItem* item)
{
    const QString text = item->property("text").toString();
    if (!text.isEmpty())
        return QLatin1Char('"') + text + QLatin1Char('"');
    if (!item->objectName().isEmpty())
        return item->objectName();
    return QString::fromLatin1(item->metaObject()->className());
}

// Adds at most one line, and none for an empty list. With six findings it names the first four and
// ends with "and 2 more".
void ListSome(const QStringList& found, const QString& heading, QStringList& problems)
{
    if (found.isEmpty())
        return;
    QString line = heading + found.mid(0, kListed).join(QStringLiteral("; "));
    if (found.size() > kListed)
        line += QStringLiteral(" and %1 more").arg(found.size() - kListed);
    problems << line;
}

} // namespace

QString WindowChecks::Describe(const QRect& rect)
{
    return QStringLiteral("%1x%2 at (%3, %4)").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

QString WindowChecks::Describe(const QSize& size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// The part of the client area that is on the screen, in the window's own coordinates. On a screen
// 1366 wide, a 200x100 client area at (1300, 100) leaves 66x100 at (0, 0), which can be compared
// directly with scene rectangles.
QRectF WindowChecks::VisiblePart(const XWindowState& state) const
{
    return QRectF(state.client.intersected(screen_).translated(-state.client.topLeft()));
}

// The area must be in scene coordinates, like the rectangles it is compared with. A control that
// is only partly inside is reported as well.
void WindowChecks::Controls(QQuickItem* root, const QRectF& area, QStringList& problems)
{
    QStringList outside;
    for (QQuickItem* control : scan::Controls(root)) {
        const QRectF rect = scan::SceneRect(control);
        if (!Inside(rect, area))
            outside << NameOf(control) + QLatin1Char(' ') + Describe(rect.toAlignedRect());
    }
    ListSome(outside, QStringLiteral("controls out of sight (visible part %1): ").arg(Describe(area.toAlignedRect())),
             problems);
}

void WindowChecks::Window(QQuickWindow* window, const XWindowState& state, QStringList& problems) const
{
    const QRect frame = state.FrameRect();
    if (!screen_.contains(frame))
        problems << QStringLiteral("not on the screen: with its title bar %1 on the %2 screen")
                        .arg(Describe(frame), Describe(screen_.size()));
    const QSize content = Rounded(scan::ContentSize(window));
    if (!Covers(state.client.size(), content))
        problems << QStringLiteral("the window manager's window %1 is smaller than its content %2")
                        .arg(Describe(state.client.size()), Describe(content));
    // The size hint is optional: an invalid size means there is no maximum to compare.
    if (state.maximumSize.isValid() && !Covers(state.maximumSize, content))
        problems << QStringLiteral("WM_NORMAL_HINTS maximum %1 is below its content %2")
                        .arg(Describe(state.maximumSize), Describe(content));
    Controls(window->contentItem(), VisiblePart(state), problems);
}

void WindowChecks::Popup(QQuickItem* popupItem, const XWindowState& state, QStringList& problems) const
{
    const QRectF rect = scan::SceneRect(popupItem);
    // Moves the scene rectangle by the client area's corner to get screen coordinates. The screen
    // check needs these, while the check against the window below stays in scene coordinates.
    const QRect global = rect.translated(state.client.topLeft()).toAlignedRect();
    if (!screen_.contains(global))
        problems << QStringLiteral("not on the screen: %1 on the %2 screen").arg(Describe(global), Describe(screen_.size()));
    if (!Inside(rect, QRectF(QPointF(0, 0), state.client.size())))
        problems << QStringLiteral("reaches outside its window: %1 in %2")
                        .arg(Describe(rect.toAlignedRect()), Describe(state.client.size()));
    // The size the popup asks for is read from the popup object, not from the item that draws it,
    // and compared with the size it was given.
    const QObject* popup = scan::PopupOf(popupItem);
    const QSize content =
        Rounded(QSizeF(popup->property("implicitWidth").toReal(), popup->property("implicitHeight").toReal()));
    if (!Covers(Rounded(rect.size()), content))
        problems << QStringLiteral("%1 is smaller than its content %2").arg(Describe(Rounded(rect.size())), Describe(content));
    // Controls have to lie within the popup and also within the part of the window that is on the
    // screen.
    Controls(popupItem, rect.intersected(VisiblePart(state)), problems);
}

void WindowChecks::InFront(WId window, const XWindowState& state, QStringList& problems)
{
    const QList<WId> stacking = XDesktop::StackingOrder();
    const qsizetype at = stacking.indexOf(window);
    if (at < 0) {
        problems << QStringLiteral("the window manager does not list it: ") + XDesktop::LastFailure();
        return;
    }
    QStringList over;
    // The list is read from bottom to top, so the entries after this window are those above it.
    // Only windows that VisibleWindows() returns can be reported, and one counts when its frame,
    // title bar included, overlaps this window's client area.
    for (WId above : stacking.mid(at + 1)) {
        for (QQuickWindow* other : scan::VisibleWindows()) {
            if (other->winId() != above || !XDesktop::State(above).FrameRect().intersects(state.client))
                continue;
            const QString title = other->property("title").toString();
            over << (title.isEmpty() ? QString::fromLatin1(other->metaObject()->className()) : title);
        }
    }
    ListSome(over, QStringLiteral("covered by: "), problems);
}

// The last row of the open list, other than the current one, that the list
// and the window show from top to bottom, with its middle in sight.
QQuickItem* WindowChecks::OtherRow(QObject* list, int current, const QRectF& area)
{
    // Two steps down: the popup's content item is the view, and the view's own content item holds
    // the rows. If either is missing there is no row to offer, and the result is null.
    auto* view = list->property("contentItem").value<QQuickItem*>();
    auto* rows = view ? view->property("contentItem").value<QQuickItem*>() : nullptr;
    if (!rows)
        return nullptr;
    const QRectF shown = scan::SceneRect(view).intersected(area);
    QQuickItem* chosen = nullptr;
    for (QQuickItem* row : rows->childItems()) {
        const QVariant index = row->property("index");
        const QRectF rect = scan::SceneRect(row);
        // Children without an index are not rows and are skipped. The half pixel allows for
        // fractional layouts, and each match replaces the one before, so the last remains.
        if (scan::Shown(row) && index.isValid() && index.toInt() != current && shown.contains(rect.center())
            && rect.top() >= shown.top() - 0.5 && rect.bottom() <= shown.bottom() + 0.5)
            chosen = row;
    }
    return chosen;
}

// A click opens each list inside the window; a click on another row chooses
// that row and closes the list.
void WindowChecks::DropDowns(QQuickWindow* window, const XWindowState& state, QStringList& problems) const
{
    const QRectF area = VisiblePart(state);
    QStringList dead;
    QStringList outside;
    QStringList unchosen;
    for (QQuickItem* box : scan::DropDowns(window->contentItem())) {
        auto* control = box->property("comboControl").value<QQuickItem*>();
        QObject* list = box->property("choices").value<QObject*>();
        if (!control || !list)
            continue;
        const QString name = NameOf(box);
        // A list that does not open is recorded and left, as the later checks need its rows on
        // screen.
        if (!user_.ClickItem(control) || !QTest::qWaitFor([list] { return scan::IsOpen(list); }, kDesktopWaitMs)) {
            dead << name;
            continue;
        }
        (void)QQuickTest::qWaitForPolish(window, kDesktopWaitMs);
        for (QQuickItem* item : scan::OpenPopupItems(window)) {
            const QRectF rect = scan::SceneRect(item);
            if (scan::PopupOf(item) == list && !Inside(rect, area))
                outside << name + QStringLiteral(" list ") + Describe(rect.toAlignedRect());
        }
        // With a single entry there is no other row to choose, so only opening and position are
        // checked.
        if (box->property("count").toInt() > 1) {
            QQuickItem* row = OtherRow(list, box->property("currentIndex").toInt(), area);
            const int wanted = row ? row->property("index").toInt() : -1;
            // Both must hold: the list has closed and the index is the clicked row's. The
            // properties are read afresh each time qWaitFor calls this.
            const auto chosen = [&] { return !scan::IsOpen(list) && box->property("currentIndex").toInt() == wanted; };
            if (!row)
                unchosen << name + QStringLiteral(" shows no other whole row");
            else if (!user_.ClickItem(row) || !QTest::qWaitFor(chosen, kDesktopWaitMs))
                unchosen << QStringLiteral("%1 row %2").arg(name).arg(wanted);
        }
        // An open list could take the click meant for the next drop-down. Escape is tried first,
        // and close() is called directly if that has no effect in time.
        if (scan::IsOpen(list)) {
            XDesktop::Key(QStringLiteral("Escape"));
            if (!QTest::qWaitFor([list] { return !scan::IsOpen(list); }, kDesktopWaitMs))
                QMetaObject::invokeMethod(list, "close");
        }
    }
    ListSome(dead, QStringLiteral("drop-downs that do not open on a click: "), problems);
    ListSome(outside,
             QStringLiteral("drop-down lists outside the window (%1): ").arg(Describe(area.toAlignedRect())), problems);
    ListSome(unchosen, QStringLiteral("drop-downs where a click does not choose a row: "), problems);
}

// An empty buttonText means the title bar's close button; otherwise the button is looked up by its
// text below root. The caller's closed function decides when the window counts as gone.
void WindowChecks::ClosedByMouse(QQuickItem* root, const QString& buttonText, const XWindowState& state,
                                 const std::function<bool()>& closed, QStringList& problems) const
{
    QPoint point;
    QString what;
    if (buttonText.isEmpty()) {
        point = XDesktop::TitleBarCloseButton(state);
        what = QStringLiteral("the title bar's close button");
        // Reported, but the click is still tried, so the list can show both the bad position and
        // its consequence.
        if (!screen_.contains(point))
            problems << what + QStringLiteral(" is off the screen");
    } else {
        QQuickItem* button = scan::ButtonWithText(root, buttonText);
        what = QStringLiteral("its \"%1\" button").arg(buttonText);
        if (!button) {
            problems << QStringLiteral("no \"%1\" button").arg(buttonText);
            return;
        }
        const QRectF rect = scan::SceneRect(button);
        if (!Inside(rect, VisiblePart(state)))
            problems << what + QStringLiteral(" lies out of sight at ") + Describe(rect.toAlignedRect());
        // From scene to screen: with the client area at (100, 50) and the button's centre at (30,
        // 20), the click goes to (130, 70).
        point = state.client.topLeft() + rect.center().toPoint();
    }
    if (!XDesktop::ClickAt(point)) {
        problems << XDesktop::LastFailure();
        return;
    }
    // Returns as soon as closed() is true, so the long limit is used up only by a window that
    // stays.
    if (!QTest::qWaitFor(closed, kCloseMs))
        problems << QStringLiteral("a mouse click on %1 did not close it").arg(what);
}

} // namespace fixture
