#pragma once

// Finds the parts of the application's Qt Quick windows a user sees and
// works: the windows shown, their buttons by their text, their drop-downs and
// popups, and the room their content asks for.
#include <QGuiApplication>
#include <QMetaMethod>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSizeF>

#include <algorithm>
#include <functional>

namespace fixture::quick_scan {

inline void Walk(QQuickItem* item, const std::function<void(QQuickItem*)>& visit)
{
    if (!item)
        return;
    visit(item);
    for (QQuickItem* child : item->childItems())
        Walk(child, visit);
}

// The application's Qt Quick windows that are shown.
inline QList<QQuickWindow*> VisibleWindows()
{
    QList<QQuickWindow*> windows;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && quick->isVisible())
            windows << quick;
    return windows;
}

inline bool IsOpen(const QObject* popup)
{
    return popup && popup->property("opened").toBool();
}

inline QRectF SceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Shown: it and all its parents visible, with an area.
inline bool Shown(const QQuickItem* item)
{
    return item && item->isVisible() && item->width() > 0 && item->height() > 0 && item->opacity() > 0;
}

// Inside a list or scroll view, where lying outside the view is scrolling.
inline bool InFlickable(const QQuickItem* item)
{
    for (const QQuickItem* up = item->parentItem(); up; up = up->parentItem())
        if (up->inherits("QQuickFlickable"))
            return true;
    return false;
}

inline bool HasClickedSignal(const QQuickItem* item)
{
    return item->metaObject()->indexOfSignal("clicked()") >= 0;
}

// A control a user clicks: a Qt Quick Controls button, or one of our own
// items that carries a text and a clicked() signal.
inline bool IsButton(const QQuickItem* item)
{
    if (item->inherits("QQuickAbstractButton"))
        return !item->inherits("QQuickMenuItem");
    return HasClickedSignal(item) && item->metaObject()->indexOfProperty("text") >= 0;
}

// Our drop-down: a box with its list popup.
inline bool IsDropDown(const QQuickItem* item)
{
    const QMetaObject* meta = item->metaObject();
    return meta->indexOfProperty("choices") >= 0 && meta->indexOfProperty("comboControl") >= 0;
}

inline QQuickItem* ButtonWithText(QQuickItem* under, const QString& text)
{
    QQuickItem* found = nullptr;
    Walk(under, [&](QQuickItem* item) {
        if (!found && IsButton(item) && Shown(item) && item->property("text").toString() == text)
            found = item;
    });
    return found;
}

inline QList<QQuickItem*> Controls(QQuickItem* under)
{
    QList<QQuickItem*> controls;
    Walk(under, [&](QQuickItem* item) {
        if ((IsButton(item) || IsDropDown(item)) && Shown(item) && !InFlickable(item))
            controls << item;
    });
    return controls;
}

inline QList<QQuickItem*> DropDowns(QQuickItem* under)
{
    QList<QQuickItem*> boxes;
    Walk(under, [&](QQuickItem* item) {
        if (IsDropDown(item) && Shown(item) && item->isEnabled() && !InFlickable(item))
            boxes << item;
    });
    return boxes;
}

// The room the window's items ask for: each child of the content item needs
// its implicit size past where it starts plus its margins on the far side.
inline QSizeF ContentSize(QQuickWindow* window)
{
    QSizeF need(window->minimumWidth(), window->minimumHeight());
    for (QQuickItem* child : window->contentItem()->childItems()) {
        if (!child->isVisible())
            continue;
        const QObject* anchors = child->property("anchors").value<QObject*>();
        const auto margin = [anchors](const char* name) { return anchors ? anchors->property(name).toReal() : 0.0; };
        const qreal left = std::max(child->x(), margin("leftMargin"));
        const qreal top = std::max(child->y(), margin("topMargin"));
        need.setWidth(std::max(need.width(), left + child->implicitWidth() + margin("rightMargin")));
        need.setHeight(std::max(need.height(), top + child->implicitHeight() + margin("bottomMargin")));
    }
    return need;
}

// The popup that owns this item of a window's overlay, if any.
inline QObject* PopupOf(QQuickItem* popupItem)
{
    return popupItem && popupItem->inherits("QQuickPopupItem") ? popupItem->parent() : nullptr;
}

// The open popups of a window, menus and tool tips left out.
inline QList<QQuickItem*> OpenPopupItems(QQuickWindow* window)
{
    QList<QQuickItem*> items;
    // The overlay is a child of the window's content item.
    for (QQuickItem* layer : window->contentItem()->childItems()) {
        if (!layer->inherits("QQuickOverlay"))
            continue;
        for (QQuickItem* item : layer->childItems()) {
            QObject* popup = PopupOf(item);
            if (!popup || !popup->property("opened").toBool() || popup->inherits("QQuickMenu")
                || popup->inherits("QQuickToolTip"))
                continue;
            items << item;
        }
    }
    return items;
}

} // namespace fixture::quick_scan
