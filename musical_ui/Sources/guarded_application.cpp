/*
 * Stops exceptions at event delivery and hands them over once the loop has ended, through
 * RethrowPending().
 */
#include "guarded_application.h"

namespace kivo::qt {

GuardedApplication::GuardedApplication(int& argc, char** argv)
    : QGuiApplication(argc, argv)
{
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QGuiApplication::notify(receiver, event);
    } catch (const std::exception&) {
        // The first exception is kept; later ones, thrown while the loop winds down, are dropped.
        if (!pending_)
            pending_ = std::current_exception();
        exit(0);
        return false;
    }
}

void GuardedApplication::RethrowPending()
{
    if (pending_) {
        std::exception_ptr pending = pending_;
        pending_ = nullptr;
        std::rethrow_exception(pending);
    }
}

} // namespace kivo::qt
