#pragma once

// Finds, measures and clicks items of the main window the way a user meets
// them: menus are opened by clicking their rows.
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <functional>

namespace fixture {

class MainWindowProbe
{
public:
    explicit MainWindowProbe(QQuickWindow* window) : window_(window) {}

    QQuickWindow* Window() const { return window_; }

    QObject* Find(const char* name) const
    {
        QObject* object = window_->findChild<QObject*>(QLatin1String(name));
        if (!object)
            object = window_->contentItem()->findChild<QObject*>(QLatin1String(name));
        return object;
    }
    QQuickItem* Item(const char* name) const { return qobject_cast<QQuickItem*>(Find(name)); }

    // Items are searched in the item tree, which also holds the delegates
    // of repeaters and lists and the popups of the overlay.
    QQuickItem* SceneRoot() const { return window_->contentItem(); }
    static void FindItems(QQuickItem* item, const std::function<bool(QQuickItem*)>& match, QList<QQuickItem*>& found)
    {
        if (!item)
            return;
        if (match(item))
            found << item;
        for (QQuickItem* child : item->childItems())
            FindItems(child, match, found);
    }
    static QList<QQuickItem*> ItemsNamed(QQuickItem* under, const QString& name)
    {
        QList<QQuickItem*> found;
        FindItems(under, [&name](QQuickItem* item) { return item->objectName() == name; }, found);
        return found;
    }

    static QRectF SceneRect(const QQuickItem* item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    // Within half a pixel, for fractional layouts.
    static bool Inside(const QRectF& inner, const QRectF& outer)
    {
        return inner.left() >= outer.left() - 0.5 && inner.top() >= outer.top() - 0.5
            && inner.right() <= outer.right() + 0.5 && inner.bottom() <= outer.bottom() + 0.5;
    }
    static bool InsideHorizontally(const QRectF& inner, const QRectF& outer)
    {
        return inner.left() >= outer.left() - 0.5 && inner.right() <= outer.right() + 0.5;
    }

    bool Click(QQuickItem* item) const
    {
        if (!item || !item->isVisible() || !item->isEnabled())
            return false;
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, centre);
        return true;
    }

    // Puts the main window in front with the keyboard, past the notices
    // opened at start.
    bool Activate() const
    {
        if (!QTest::qWaitForWindowExposed(window_, 5000))
            return false;
        window_->requestActivate();
        return QTest::qWaitFor([this] { return QGuiApplication::focusWindow() == window_; }, 5000);
    }

    QObject* MainMenu() const { return Find("mainMenu"); }

    static int RowCount(QObject* menu) { return menu->property("count").toInt(); }
    static QQuickItem* Row(QObject* menu, int index)
    {
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
        return row;
    }
    static QObject* SubMenuOf(QQuickItem* row) { return row ? row->property("subMenu").value<QObject*>() : nullptr; }
    static bool IsOpen(QObject* popup) { return popup && popup->property("opened").toBool(); }

    bool OpenMainMenu() const
    {
        QObject* menu = MainMenu();
        if (!menu || !Click(window_->property("menu").value<QQuickItem*>()))
            return false;
        return QTest::qWaitFor([menu] { return IsOpen(menu); }, 3000) && Settled();
    }

    // Layouts and the menus' widths settle over more than one polish.
    bool Settled() const { return QQuickTest::qWaitForPolish(window_, 3000); }

    // Opens the main menu and the submenu with this title; null when either
    // does not open.
    QObject* OpenSubMenu(const QString& title) const
    {
        if (!IsOpen(MainMenu()) && !OpenMainMenu())
            return nullptr;
        QObject* menu = MainMenu();
        for (int i = 0; i < RowCount(menu); ++i) {
            QObject* sub = SubMenuOf(Row(menu, i));
            if (!sub || sub->property("title").toString() != title)
                continue;
            if (!IsOpen(sub) && !Click(Row(menu, i)))
                return nullptr;
            return QTest::qWaitFor([sub] { return IsOpen(sub); }, 3000) && Settled() ? sub : nullptr;
        }
        return nullptr;
    }

    // Clicks the row of this text in the submenu of this title.
    bool Choose(const QString& subMenuTitle, const QString& entry) const
    {
        QObject* sub = OpenSubMenu(subMenuTitle);
        if (!sub)
            return false;
        for (int i = 0; i < RowCount(sub); ++i) {
            QQuickItem* row = Row(sub, i);
            if (row && row->property("text").toString() == entry)
                return Click(row);
        }
        return false;
    }

    void CloseMenus() const
    {
        QObject* menu = MainMenu();
        if (IsOpen(menu))
            QMetaObject::invokeMethod(menu, "dismiss");
        (void)QTest::qWaitFor([menu] { return !menu->property("visible").toBool(); }, 3000);
    }

private:
    QQuickWindow* window_;
};

} // namespace fixture
