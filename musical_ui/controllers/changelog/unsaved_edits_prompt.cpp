/*
 * The constructor builds the dialog, sets its texts and connects its window's three signals to one
 * slot each. The slots translate the signal into an answer and pass it to Give, which emits only
 * the first. The destructor cuts the connections before it hides the window and leaves its
 * deletion to the event loop.
 */
#include "unsaved_edits_prompt.h"

#include "checked_connect.h"
#include "input_dialog_controller.h"

#include <QVariant>

namespace kivo::qt {

namespace {

constexpr int kWarningType = 1;

} // namespace

UnsavedEditsPrompt::UnsavedEditsPrompt(QQmlEngine* engine)
{
    dialog_ = std::make_unique<InputDialogController>(kMessage, kTitle, kWarningType, nullptr, engine,
                                                      InputDialogController::AcceptedCallback(), false);
    window_ = dialog_->GetQmlObject();
    // Without a window nothing is connected, so no answer is ever emitted and GetWindow returns
    // null.
    if (!window_)
        return;
    dialog_->SetConfirmationPreamble(QStringLiteral("Unsaved Changes Detected:"));
    dialog_->SetProperty(QStringLiteral("acceptButtonText"), QStringLiteral("Save First"));
    dialog_->SetProperty(QStringLiteral("cancelButtonText"), QStringLiteral("Discard Changes"));
    dialog_->SetProperty(QStringLiteral("negateButtonText"), QStringLiteral("Cancel"));
    dialog_->SetProperty(QStringLiteral("showNegateButton"), true);
    dialog_->SetProperty(QStringLiteral("showInputField"), false);
    dialog_->SetProperty(QStringLiteral("escToNegate"), true);
    CheckedConnect(window_, SIGNAL(accepted()), this, SLOT(Accepted()));
    CheckedConnect(window_, SIGNAL(cancelled()), this, SLOT(Cancelled()));
    CheckedConnect(window_, SIGNAL(negated()), this, SLOT(Negated()));
    dialog_->SetProperty(QStringLiteral("visible"), true);
}

UnsavedEditsPrompt::~UnsavedEditsPrompt()
{
    // The window may still be emitting the answer.
    if (window_) {
        // Disconnected before hiding, so a signal caused by the hiding can't reach a prompt that
        // is being destroyed.
        window_->disconnect(this);
        CheckedSetProperty(window_, "visible", false);
        window_->deleteLater();
    }
}

void UnsavedEditsPrompt::Accepted()
{
    Give(SaveFirst);
}

void UnsavedEditsPrompt::Cancelled()
{
    // The cancel button carries the text "Discard Changes", so the window's cancelled signal means
    // Discard; the Cancel answer comes from negated.
    Give(Discard);
}

void UnsavedEditsPrompt::Negated()
{
    Give(Cancel);
}

void UnsavedEditsPrompt::Give(Answer answer)
{
    if (answered_)
        return;
    // Set before the emit, so a further signal raised while receivers run is already ignored.
    answered_ = true;
    emit answered(answer);
}

} // namespace kivo::qt
