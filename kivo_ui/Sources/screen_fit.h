#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWindow;

namespace kivo::qt {

// The frame the window manager puts around a top-level window. It is known
// only once a window has been framed; until then another framed window of
// the application tells, and failing that an allowance as big as common
// title bars and borders.
QMargins ExpectedFrameMargins(const QWindow* window);

// The available area (screen less panels) of the window's screen, or of the
// primary screen when the window has none.
QRect AvailableArea(const QWindow* window);

// The largest client size whose frame fits the available area.
QSize ClientRoom(const QRect& available, const QMargins& frame);

// The client position that centres a window of this client size and frame
// on the anchor, moved as little as needed to keep the frame inside the
// available area; where it cannot fit, its top left stays inside, so that
// the title bar can still be reached.
QPoint CentredClientPosition(const QSize& client, const QMargins& frame, const QRect& anchor,
                             const QRect& available);

} // namespace kivo::qt
