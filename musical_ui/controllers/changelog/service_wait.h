#pragma once

#include <QObject>

#include <functional>

class QEvent;

namespace kivo::qt {

// Runs a web-service request off the GUI thread and waits for it there
// without freezing the windows: they still repaint and a wait indicator
// turns, while the user's clicks, keys and window closes are dropped until
// the request has returned, so nothing else starts meanwhile. The request's
// exception comes out of Run. GUI thread only.
class ServiceWait : public QObject
{
    Q_OBJECT

public:
    static void Run(const std::function<void()>& request);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ServiceWait() = default;
};

} // namespace kivo::qt
