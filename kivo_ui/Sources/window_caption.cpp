/*
 * Listens to events and fills in the title of a shown top-level window only when that title is
 * empty.
 */
#include "window_caption.h"

#include <QEvent>
#include <QWindow>

namespace kivo::qt {

WindowCaption::WindowCaption(QString caption, QObject* parent)
    : QObject(parent)
    , caption_(std::move(caption))
{
}

bool WindowCaption::eventFilter(QObject* watched, QEvent* event)
{
    // Only a QWindow passes isWindowType(), which makes the static_cast valid.
    if (event->type() == QEvent::Show && watched->isWindowType()) {
        auto* window = static_cast<QWindow*>(watched);
        if (window->isTopLevel() && window->title().isEmpty())
            window->setTitle(caption_);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kivo::qt
