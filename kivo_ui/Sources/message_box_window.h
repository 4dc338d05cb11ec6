#pragma once

#include <QString>

class QQmlEngine;
class QQuickView;

namespace kivo::qt {

// Opens a top-level window with the component module's message box showing
// text, centred over the window that has the focus or else the main window
// (on the screen when there is neither), and never bigger than the screen
// can show. Nobody keeps the window, so it deletes itself once the user
// closes it. Without an engine the view brings its own.
QQuickView* OpenMessageBoxWindow(const QString& text, QQmlEngine* engine = nullptr);

} // namespace kivo::qt
