#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QQuickWindow;
class QWindow;

namespace kivo::qt {

// Holds a window on the software scene graph to the screen's frame rate.
// That scene graph draws as soon as anything changed, a few milliseconds
// after the change, with no vertical sync to wait for; changes that come
// apart (an animation's step, a report from the player) each get a frame of
// their own, more frames than the screen shows. Time is cut into screen
// frames, and the window draws at most once in each: an update asked for in
// a frame already drawn waits for the next one, and takes every change made
// meanwhile with it.
class FramePacer : public QObject
{
public:
    // Paces `window` when it draws on the software scene graph; other scene
    // graphs keep to the screen's rate themselves. The pacer is the window's
    // child.
    static void Install(QQuickWindow* window);

    // One frame of the screen `window` is on, in milliseconds (60 Hz when
    // the screen does not say).
    static double FrameMs(const QWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FramePacer(QQuickWindow* window);
    void DrawDeferred();

    QPointer<QQuickWindow> window_;
    QElapsedTimer clock_;
    // Where the screen frame last drawn in began, in milliseconds on clock_.
    double drawnFrameMs_ = -1e9;
    QTimer deferred_;
    bool drawing_ = false;
};

} // namespace kivo::qt
