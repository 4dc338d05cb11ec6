/*
 * Turns short text steps into real input sent through the X server and waits until the application
 * shows the effect. RunStep splits a step and hands it to one helper, which finds its target in
 * the QML object tree, clicks or types through XDesktop and, on failure, writes the reason into
 * the caller's string. Steps that start in the main window bring it to the front first, while
 * typed text goes to another window that already has the focus. The helpers share only the pointer
 * to the main window, which must be alive while a step runs.
 */
#include "desktop_user.h"

#include "quick_scan.h"
#include "x_desktop.h"

#include <QGuiApplication>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <algorithm>

namespace fixture {

namespace scan = quick_scan;

// Adds the item's centre in its window's scene to the client area's top left corner as the X
// server reports it. An 80 by 20 item at scene position (10, 30) has its centre at (50, 40); with
// the client area at (100, 50) the click lands at (150, 90).
bool DesktopUser::ClickItem(QQuickItem* item) const
{
    QQuickWindow* window = item ? item->window() : nullptr;
    if (!window)
        return false;
    const XWindowState state = XDesktop::State(window->winId());
    if (!state.viewable)
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    return XDesktop::ClickAt(state.client.topLeft() + centre.toPoint());
}

// The window manager grants the focus some time after the request, so success means that Qt itself
// reports the main window as focused. A window that already has the focus gets no new request.
bool DesktopUser::ActivateMain() const
{
    if (QGuiApplication::focusWindow() == main_)
        return true;
    XDesktop::Activate(main_->winId());
    return QTest::qWaitFor([this] { return QGuiApplication::focusWindow() == main_; }, kDesktopWaitMs);
}

bool DesktopUser::RunStep(const QString& step, QString* why) const
{
    const QString kind = step.section(QLatin1Char(':'), 0, 0);
    // Takes everything after the first colon, so "type:a:b" gives the kind "type" and the text
    // "a:b".
    const QString argument = step.section(QLatin1Char(':'), 1);
    if (kind == QLatin1String("atStart"))
        return true;
    if (kind == QLatin1String("menu"))
        return ChooseMenu(argument, why);
    if (kind == QLatin1String("key"))
        return PressKeys(argument, why);
    if (kind == QLatin1String("bar"))
        return PressEditBarButton(argument, why);
    if (kind == QLatin1String("button"))
        return PressButton(argument, why);
    if (kind == QLatin1String("song"))
        return ChooseSong(argument, why);
    if (kind == QLatin1String("type"))
        return TypeText(argument, why);
    *why = QStringLiteral("unknown step ") + step;
    return false;
}

QObject* DesktopUser::MainMenu() const
{
    return main_->findChild<QObject*>(QStringLiteral("mainMenu"));
}

// Calls itemAt by name through the meta-object, so no C++ menu type is needed. A row stays null
// when the call yields nothing and is then skipped; the first match wins.
QQuickItem* DesktopUser::MenuRow(QObject* menu, const std::function<bool(QQuickItem*)>& match)
{
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, i));
        if (row && match(row))
            return row;
    }
    return nullptr;
}

// "File/Export Event Log...": the menu button, the submenu's row and the
// entry, each clicked.
bool DesktopUser::ChooseMenu(const QString& path, QString* why) const
{
    const QString title = path.section(QLatin1Char('/'), 0, 0);
    const QString entry = path.section(QLatin1Char('/'), 1);
    QObject* menu = MainMenu();
    auto* button = main_->property("menu").value<QQuickItem*>();
    if (!menu || !button || !ActivateMain()) {
        *why = QStringLiteral("the main window has no menu button or cannot be put in front");
        return false;
    }
    // An open menu is left alone, since the click is there only to open it.
    if (!scan::IsOpen(menu)
        && (!ClickItem(button) || !QTest::qWaitFor([menu] { return scan::IsOpen(menu); }, kDesktopWaitMs))) {
        *why = QStringLiteral("the menu did not open on a click on its button");
        return false;
    }
    // Submenu rows are recognised by the title of the submenu they carry; a plain entry has none
    // and cannot match.
    QQuickItem* titleRow = MenuRow(menu, [&title](QQuickItem* row) {
        const QObject* sub = row->property("subMenu").value<QObject*>();
        return sub && sub->property("title").toString() == title;
    });
    QObject* sub = titleRow ? titleRow->property("subMenu").value<QObject*>() : nullptr;
    // Pending layout is finished before the click, because ClickItem computes its point from the
    // current geometry. The second polish does the same for the submenu's rows once it is open.
    if (!sub || !QQuickTest::qWaitForPolish(main_, kDesktopWaitMs) || !ClickItem(titleRow)
        || !QTest::qWaitFor([sub] { return scan::IsOpen(sub); }, kDesktopWaitMs)
        || !QQuickTest::qWaitForPolish(main_, kDesktopWaitMs)) {
        *why = QStringLiteral("the submenu %1 did not open").arg(title);
        return false;
    }
    QQuickItem* entryRow = MenuRow(sub, [&entry](QQuickItem* row) { return row->property("text").toString() == entry; });
    if (!entryRow || !QTest::qWaitFor([entryRow] { return entryRow->isEnabled(); }, kDesktopWaitMs)) {
        *why = QStringLiteral("no enabled entry %1 in the submenu %2").arg(entry, title);
        return false;
    }
    if (!ClickItem(entryRow)) {
        *why = XDesktop::LastFailure();
        return false;
    }
    return true;
}

// Key presses go to whichever window has the focus, hence the activation before them.
bool DesktopUser::PressKeys(const QString& keys, QString* why) const
{
    if (!ActivateMain()) {
        *why = QStringLiteral("the main window cannot be put in front");
        return false;
    }
    if (!XDesktop::Key(keys)) {
        *why = XDesktop::LastFailure();
        return false;
    }
    return true;
}

bool DesktopUser::PressEditBarButton(const QString& name, QString* why) const
{
    auto* button = main_->findChild<QQuickItem*>(name);
    if (!button) {
        *why = QStringLiteral("no edit-bar button %1").arg(name);
        return false;
    }
    if (!ActivateMain()) {
        *why = QStringLiteral("the main window cannot be put in front");
        return false;
    }
    // The button must already exist, but it may still become visible or enabled as an effect of
    // the step before.
    if (!QTest::qWaitFor([button] { return scan::Shown(button) && button->isEnabled(); }, kDesktopWaitMs)) {
        *why = QStringLiteral("the edit-bar button %1 is not shown or not enabled").arg(name);
        return false;
    }
    if (!ClickItem(button)) {
        *why = XDesktop::LastFailure();
        return false;
    }
    return true;
}

bool DesktopUser::PressButton(const QString& text, QString* why) const
{
    QQuickItem* button = nullptr;
    // The condition stores what it finds, so the button is set as soon as the wait succeeds.
    if (!QTest::qWaitFor([&] { return (button = FrontButton(text)) != nullptr; }, kDesktopWaitMs)) {
        *why = QStringLiteral("no button %1 shown").arg(text);
        return false;
    }
    // Closing may destroy the window while events are processed in the waits below; the guarded
    // pointer then turns null instead of dangling.
    QPointer<QQuickWindow> window = button->window();
    if (!QTest::qWaitFor([&] { return window && XDesktop::State(window->winId()).viewable; }, kDesktopWaitMs)
        || !ClickItem(button)) {
        *why = QStringLiteral("the button %1 cannot be clicked: %2").arg(text, XDesktop::LastFailure());
        return false;
    }
    // A button that ends its window: the next step needs it gone.
    if (window != main_ && !QTest::qWaitFor([&] { return !window || !window->isVisible(); }, kDesktopWaitMs)) {
        *why = QStringLiteral("the window of the button %1 stayed open after the click").arg(text);
        return false;
    }
    return true;
}

bool DesktopUser::ChooseSong(const QString& number, QString* why) const
{
    QQuickItem* list = nullptr;
    // The object name alone is not enough: a match must also have the properties of a list view,
    // which the search below reads.
    for (QQuickItem* item : main_->findChildren<QQuickItem*>(QStringLiteral("songList")))
        if (item->property("count").isValid() && item->property("contentItem").isValid())
            list = item;
    if (!list) {
        *why = QStringLiteral("no song list in the main window");
        return false;
    }
    if (!ActivateMain()) {
        *why = QStringLiteral("the main window cannot be put in front");
        return false;
    }
    QQuickItem* row = nullptr;
    // A list view creates items only for rows in or near its visible part, so this search sees
    // just those and is repeated as the list scrolls.
    const auto findRow = [&] {
        for (QQuickItem* item : list->property("contentItem").value<QQuickItem*>()->childItems())
            if (item->property("song_number").toString() == number && scan::Shown(item))
                row = item;
        return row != nullptr;
    };
    const int count = list->property("count").toInt();
    // The search runs before the first scroll, so a row already in view is found without moving
    // the list.
    for (int index = 0; index < count && !findRow(); index += 5)
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 0));
    if (!row) {
        *why = QStringLiteral("the song list shows no song %1").arg(number);
        return false;
    }
    const QString name = row->property("song_name").toString();
    QObject* banner = main_->property("statusBannerControl").value<QObject*>();
    // A delivered click is not yet a loaded song; the step succeeds once the banner's title
    // contains the name read from the row.
    if (!ClickItem(row) || !banner
        || !QTest::qWaitFor([&] { return banner->property("songTitle").toString().contains(name); },
                            kDesktopWaitMs)) {
        *why = QStringLiteral("a click on song %1 did not load it: %2").arg(number, XDesktop::LastFailure());
        return false;
    }
    return true;
}

bool DesktopUser::TypeText(const QString& text, QString* why) const
{
    // No focused window at all counts as not ready, just like the main window.
    const auto front = [this] {
        QWindow* window = QGuiApplication::focusWindow();
        return window && window != main_;
    };
    if (!QTest::qWaitFor(front, kDesktopWaitMs)) {
        *why = QStringLiteral("no window but the main one has the keys");
        return false;
    }
    if (!XDesktop::Type(text)) {
        *why = XDesktop::LastFailure();
        return false;
    }
    return true;
}

QQuickItem* DesktopUser::FrontButton(const QString& text)
{
    QList<QQuickWindow*> windows = scan::VisibleWindows();
    QWindow* front = QGuiApplication::focusWindow();
    // Moves the focused window to the head and keeps the order of the others: A, B, C with C
    // focused becomes C, A, B. Without a focused window the order stays as it was.
    std::stable_partition(windows.begin(), windows.end(), [front](QQuickWindow* window) { return window == front; });
    for (QQuickWindow* window : windows) {
        QQuickItem* button = scan::ButtonWithText(window->contentItem(), text);
        // A disabled match does not end the search; the next window is tried.
        if (button && button->isEnabled())
            return button;
    }
    return nullptr;
}

} // namespace fixture
