#include "first_frame_probe.h"

#include "measured_window.h"
#include "process_figures.h"

#include <QEvent>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

namespace bench {

namespace {

// How long after the first frame the peak memory is still watched.
constexpr int kSettleMs = 3000;

} // namespace

FirstFrameProbe::FirstFrameProbe(QObject* parent)
    : QObject(parent)
{
}

bool FirstFrameProbe::eventFilter(QObject* watched, QEvent* event)
{
    // The event's type first: a window being destroyed is no longer a
    // QQuickWindow, and casting it then is undefined.
    auto* window = !watching_ && event->type() == QEvent::Expose ? qobject_cast<QQuickWindow*>(watched) : nullptr;
    if (IsMeasuredWindow(window)) {
        watching_ = true;
        QPointer<QQuickWindow> guarded(window);
        connect(
            window, &QQuickWindow::frameSwapped, this,
            [guarded] {
                std::printf("FIRST_FRAME_NS %lld\nFIRST_FRAME_RSS_KB %ld\n", MonotonicNs(), PeakRssKb());
                std::fflush(stdout);
                // The peak of the whole start: what the first seconds after
                // the first frame still load counts too.
                QTimer::singleShot(kSettleMs, guarded, [guarded] {
                    std::printf("PEAK_RSS_KB %ld\n", PeakRssKb());
                    std::fflush(stdout);
                    if (guarded)
                        guarded->close();
                });
            },
            Qt::SingleShotConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace bench
