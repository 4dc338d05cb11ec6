#pragma once

class QQuickWindow;

namespace bench {

// The window a bench measures: the application's main window, or the bare
// window the application is compared with.
bool IsMeasuredWindow(const QQuickWindow* window);

} // namespace bench
