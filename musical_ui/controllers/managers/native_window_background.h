#pragma once

class QColor;
class QWindow;

namespace kivo::qt {

// Has the window system fill the window with the colour wherever the scene
// has not drawn yet: from the moment it is mapped until its first frame,
// which takes a while on a busy machine, it shows its own background and
// not black. Creates the native window when there is none yet; does nothing
// on a window system without such a background.
void SetNativeWindowBackground(QWindow* window, const QColor& color);

} // namespace kivo::qt
