#pragma once

#include <QString>

class QObject;
class QQuickItem;

namespace kivo::qt {

// The window type text of a dialog type number: 0 error, 1 warning, anything
// else information.
QString DialogTypeName(int type);

// The item a dialog window hangs from: the object itself when it is an item,
// the content item when it is a window, else none.
QQuickItem* DialogParentItem(QObject* parent);

} // namespace kivo::qt
