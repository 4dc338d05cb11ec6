#include "screen_fitted_minimum.h"

#include "screen_fit.h"

#include <QEvent>
#include <QScreen>
#include <QWindow>


namespace kivo::qt {

ScreenFittedMinimum::ScreenFittedMinimum(QWindow* window)
    : QObject(window)
    , window_(window)
    , designed_(window->minimumSize())
{
    connect(window, &QWindow::screenChanged, this, &ScreenFittedMinimum::ScreenChanged);
    WatchScreen(window->screen());
    window->installEventFilter(this);
    const QSize minimum = Fitted(designed_, ClientRoom(AvailableArea(window), ExpectedFrameMargins(window)));
    Apply(minimum);
    window->resize(window->size().boundedTo(ClientRoom(AvailableArea(window), ExpectedFrameMargins(window)))
                       .expandedTo(minimum));
}

QSize ScreenFittedMinimum::Fitted(const QSize& designed, const QSize& room)
{
    return designed.boundedTo(room).expandedTo(QSize(1, 1));
}

bool ScreenFittedMinimum::eventFilter(QObject* watched, QEvent* event)
{
    // The real frame is known once the window manager has framed the
    // window. A frame thinner than the allowance leaves the minimum as it is,
    // so that the window does not grow past the place it was given.
    if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()
        && !window_->frameMargins().isNull()) {
        const QSize room = ClientRoom(AvailableArea(window_), window_->frameMargins());
        Apply(Fitted(window_->minimumSize(), room));
    }
    return QObject::eventFilter(watched, event);
}

void ScreenFittedMinimum::ScreenChanged(QScreen* screen)
{
    WatchScreen(screen);
    Refit();
}

void ScreenFittedMinimum::Refit()
{
    if (window_)
        Apply(Fitted(designed_, ClientRoom(AvailableArea(window_), ExpectedFrameMargins(window_))));
}

void ScreenFittedMinimum::WatchScreen(QScreen* screen)
{
    if (screen_)
        disconnect(screen_, nullptr, this, nullptr);
    screen_ = screen;
    if (screen_)
        connect(screen_, &QScreen::availableGeometryChanged, this, &ScreenFittedMinimum::Refit);
}

void ScreenFittedMinimum::Apply(const QSize& minimum)
{
    if (window_ && window_->minimumSize() != minimum)
        window_->setMinimumSize(minimum);
}

} // namespace kivo::qt
