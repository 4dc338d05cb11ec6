#pragma once

#include <QGuiApplication>

#include <exception>

namespace kivo::qt {

// The GUI application object. A standard exception that escapes an event
// handler or slot must not unwind through Qt's event loop: it is caught here,
// kept, and the loop is asked to end so start-up can log it.
class GuardedApplication : public QGuiApplication
{
    Q_OBJECT

public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Rethrows the exception caught during the event loop, if any.
    void RethrowPending();

private:
    std::exception_ptr pending_;
};

} // namespace kivo::qt
