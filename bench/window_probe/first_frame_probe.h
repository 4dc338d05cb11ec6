#pragma once

#include <QObject>

namespace bench {

// Installed on the application object of the process it measures: prints,
// for the measured window's first frame, when it came (monotonic clock) and
// the peak memory by then, then the peak memory settleMs later, and closes
// that window. Lines, for the bench that started the process:
//   FIRST_FRAME_NS n / FIRST_FRAME_RSS_KB n / PEAK_RSS_KB n
class FirstFrameProbe : public QObject
{
public:
    explicit FirstFrameProbe(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool watching_ = false;
};

} // namespace bench
