/*
 * Filters a window's UpdateRequest events so that it draws at most once per screen frame.
 * eventFilter either lets a request through and notes its frame, or swallows it and arms a
 * one-shot timer, whose DrawDeferred sends the request again. The two share drawnFrameMs_, and
 * drawing_ marks the resent request.
 */
#include "frame_pacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace kivo::qt {

namespace {

constexpr double kFallbackHz = 60.0;

} // namespace

void FramePacer::Install(QQuickWindow* window)
{
    const QSGRendererInterface* renderer = window ? window->rendererInterface() : nullptr;
    if (!renderer || renderer->graphicsApi() != QSGRendererInterface::Software)
        return;
    window->installEventFilter(new FramePacer(window));
}

double FramePacer::FrameMs(const QWindow* window)
{
    const QScreen* screen = window ? window->screen() : nullptr;
    const double hz = screen ? screen->refreshRate() : 0.0;
    // A screen that reports no rate, or one no screen has.
    return 1000.0 / (hz >= 20.0 && hz <= 500.0 ? hz : kFallbackHz);
}

FramePacer::FramePacer(QQuickWindow* window)
    : QObject(window)
    , window_(window)
{
    setObjectName(QStringLiteral("framePacer"));
    clock_.start();
    deferred_.setSingleShot(true);
    deferred_.setTimerType(Qt::PreciseTimer);
    connect(&deferred_, &QTimer::timeout, this, &FramePacer::DrawDeferred);
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::UpdateRequest || watched != window_ || drawing_)
        return QObject::eventFilter(watched, event);
    const double frameMs = FrameMs(window_);
    const double nowMs = clock_.nsecsElapsed() / 1e6;
    // Frames are counted from the clock's start: at 60 Hz, 40 ms lies in the frame that began at
    // 33.3 ms.
    const double frameStartMs = std::floor(nowMs / frameMs) * frameMs;
    // Half a frame of slack keeps rounding from making one frame look like two.
    if (frameStartMs > drawnFrameMs_ + frameMs / 2) {
        drawnFrameMs_ = frameStartMs;
        return false;
    }
    // The scene graph still holds its update as pending; it is drawn at the
    // start of the next screen frame.
    if (!deferred_.isActive())
        deferred_.start(std::max(0, static_cast<int>(std::ceil(drawnFrameMs_ + frameMs - nowMs))));
    return true;
}

void FramePacer::DrawDeferred()
{
    if (!window_)
        return;
    const double frameMs = FrameMs(window_);
    drawnFrameMs_ = std::floor(clock_.nsecsElapsed() / 1e6 / frameMs) * frameMs;
    // sendEvent runs the filter at once. Without this flag the filter would find the frame already
    // drawn and defer the request again, without end.
    drawing_ = true;
    QEvent update(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window_, &update);
    drawing_ = false;
}

} // namespace kivo::qt
