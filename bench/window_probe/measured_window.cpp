#include "measured_window.h"

#include <QQuickWindow>

namespace bench {

bool IsMeasuredWindow(const QQuickWindow* window)
{
    // The main window is the one with the report's export name.
    return window
        && (window->property("exportBaseName").isValid() || window->objectName() == QLatin1String("bareWindow"));
}

} // namespace bench
