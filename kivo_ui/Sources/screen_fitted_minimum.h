#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>

class QScreen;
class QWindow;

namespace kivo::qt {

// Keeps a top-level window's minimum size within the room its screen leaves
// (the available area less the window frame): the designed minimum where
// the screen has room for it, else as much as fits, so that the title bar
// and the bottom of the window stay on screen. Only the minimum follows the
// screen; the size stays the user's.
class ScreenFittedMinimum : public QObject
{
    Q_OBJECT

public:
    // Takes the window's minimum as the designed one and fits the minimum
    // and the size at once; made before the window is first shown, so that
    // the window manager places it at the fitted size.
    explicit ScreenFittedMinimum(QWindow* window);

    static QSize Fitted(const QSize& designed, const QSize& room);

    QSize Designed() const { return designed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void ScreenChanged(QScreen* screen);
    void Refit();

private:
    void WatchScreen(QScreen* screen);
    void Apply(const QSize& minimum);

    QPointer<QWindow> window_;
    QPointer<QScreen> screen_;
    QSize designed_;
};

} // namespace kivo::qt
