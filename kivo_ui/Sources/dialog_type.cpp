/*
 * Turns what callers hold, a type number or a plain object, into what a dialog window takes. A
 * null parent fails both casts and gives no item.
 */
#include "dialog_type.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace kivo::qt {

QString DialogTypeName(int type)
{
    switch (type) {
    case 0:
        return QStringLiteral("error");
    case 1:
        return QStringLiteral("warning");
    default:
        return QStringLiteral("info");
    }
}

QQuickItem* DialogParentItem(QObject* parent)
{
    if (auto* item = qobject_cast<QQuickItem*>(parent))
        return item;
    if (auto* window = qobject_cast<QQuickWindow*>(parent))
        return window->contentItem();
    return nullptr;
}

} // namespace kivo::qt
