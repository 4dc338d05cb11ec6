/*
 * Show either puts a dialog up at once through Hold or, for a notice behind a visible error,
 * queues its maker. Hold watches an error's window, and when that is hidden a queued call lets the
 * waiting notices through in order of arrival.
 */
#include "message_dialog_holder.h"

#include "dialog_controller.h"

#include <QMetaObject>
#include <QVariant>
#include <QWindow>

namespace kivo::qt {

MessageDialogHolder::MessageDialogHolder() = default;

// Defined here because deleting the held dialog needs the complete DialogController type.
MessageDialogHolder::~MessageDialogHolder() = default;

void MessageDialogHolder::Show(Kind kind, MakeDialog make)
{
    if (kind == Kind::Notice && ErrorOnScreen()) {
        waiting_.push_back(std::move(make));
        return;
    }
    // An error never waits: it replaces even a visible error, and queued notices stay queued.
    Hold(kind, make());
}

bool MessageDialogHolder::ErrorOnScreen() const
{
    if (!current_ || currentKind_ != Kind::Error)
        return false;
    const QObject* window = current_->GetQmlObject();
    return window && window->property("visible").toBool();
}

void MessageDialogHolder::Hold(Kind kind, std::unique_ptr<DialogController> dialog)
{
    // The new one first, then the old one goes with its window.
    std::unique_ptr<DialogController> previous = std::move(current_);
    current_ = std::move(dialog);
    currentKind_ = kind;
    previous.reset();

    if (kind != Kind::Error || !current_)
        return;
    if (auto* window = qobject_cast<QWindow*>(current_->GetQmlObject()))
        connect(window, &QWindow::visibleChanged, this, &MessageDialogHolder::CurrentWindowVisibilityChanged);
}

void MessageDialogHolder::CurrentWindowVisibilityChanged(bool visible)
{
    if (visible || waiting_.empty())
        return;
    // Not from inside the window's own signal: the next dialog replaces it.
    QMetaObject::invokeMethod(this, &MessageDialogHolder::ShowWaitingNotices, Qt::QueuedConnection);
}

void MessageDialogHolder::ShowWaitingNotices()
{
    // Checked again because another error may have appeared since this call was queued; the
    // notices then wait for that one.
    while (!waiting_.empty() && !ErrorOnScreen()) {
        MakeDialog make = std::move(waiting_.front());
        // Taken off the queue before make runs, so a maker that throws isn't called again.
        waiting_.pop_front();
        Hold(Kind::Notice, make());
    }
}

} // namespace kivo::qt
