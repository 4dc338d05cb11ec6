/*
 * The request runs on a worker thread while the calling thread turns a nested event loop under an
 * application-wide filter that swallows user input. The worker ends by queueing the loop's quit,
 * whether the request returned or threw. The caller then removes the filter, joins the thread and
 * rethrows a stored exception.
 */
#include "service_wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>

#include <exception>
#include <thread>

namespace kivo::qt {

namespace {

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

} // namespace

void ServiceWait::Run(const std::function<void()>& request)
{
    std::exception_ptr failure;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            request();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued, so a request that finishes before exec starts still ends the loop: the quit
        // waits as an event until the loop runs.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    ServiceWait filter;
    QCoreApplication::instance()->installEventFilter(&filter);
    // Ends early only when the application is quitting; the request is
    // bounded by the service's timeouts, so joining then is bounded too.
    loop.exec();
    QCoreApplication::instance()->removeEventFilter(&filter);
    // Joining comes before failure is read, so the worker's write to it is complete.
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

bool ServiceWait::eventFilter(QObject* watched, QEvent* event)
{
    if (!IsUserInput(event->type()))
        return QObject::eventFilter(watched, event);
    event->ignore();
    return true;
}

} // namespace kivo::qt
