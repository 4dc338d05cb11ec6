#pragma once

#include <QGuiApplication>
#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWindow>

namespace kivo::test {

// An item of a window or view by its object name.
inline QQuickItem* FindItem(QObject* root, const char* name)
{
    return root ? root->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
}

// A real mouse click in the middle of an item.
inline void Click(QQuickItem* item, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QVERIFY(item);
    QVERIFY(item->window());
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, modifiers, centre.toPoint());
}

// Waits until a window is shown and has the keyboard.
inline bool ShowAndActivate(QObject* object)
{
    auto* window = qobject_cast<QWindow*>(object);
    if (!window || !window->isVisible())
        return false;
    window->requestActivate();
    return QTest::qWaitForWindowActive(window, 5000);
}

inline int VisibleTopLevelWindows()
{
    int count = 0;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        count += window->isVisible() ? 1 : 0;
    return count;
}

} // namespace kivo::test
