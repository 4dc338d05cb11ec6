/*
 * Keeps six buttons of a QML bar in step with the edit model, the editor's history and the
 * permission. State is pulled, not watched: whoever changes the selection or the history must call
 * the matching refresh afterwards. One refresh covers history and saving, the other the selection,
 * and the setters here store their value before refreshing because the refresh reads it back.
 */
#include "timeline_edit_controller.h"

#include "checked_connect.h"
#include "edit_model.h"
#include "show_manager.h"

#include "kivo_core/callback_dispatcher.h"
#include "kivo_core/editor.h"

#include <QVariant>

namespace kivo::qt {

TimelineEditController::TimelineEditController(std::shared_ptr<EditModel> editModel, QObject* editBar,
                                               QQmlEngine* engine, bool admin)
    : QmlController(editBar, engine)
    , editModel_(std::move(editModel))
    , admin_(admin)
{
    edit_ = ReadButton("editButtonControl");
    delete_ = ReadButton("deleteButtonControl");
    undo_ = ReadButton("undoButtonControl");
    redo_ = ReadButton("redoButtonControl");
    save_ = ReadButton("saveControl");
    share_ = ReadButton("shareControl");
    // Undo, Redo, Save and Share keep the state the view gave them until RefreshButtons first
    // runs.
    RefreshEditButtons();

    if (QObject* view = GetQmlObject()) {
        CheckedConnect(view, SIGNAL(editButton()), this, SLOT(OnEditButton_()));
        CheckedConnect(view, SIGNAL(deleteButton()), this, SIGNAL(DeleteRequested()));
        CheckedConnect(view, SIGNAL(undoButton()), this, SIGNAL(UndoRequested()));
        CheckedConnect(view, SIGNAL(redoButton()), this, SIGNAL(RedoRequested()));
        CheckedConnect(view, SIGNAL(saveButton()), this, SLOT(OnSaveButton_()));
        CheckedConnect(view, SIGNAL(shareButton()), this, SLOT(OnSaveAndUploadButton_()));
    }
}

TimelineEditController::~TimelineEditController()
{
    notify::CallbackDispatcher::RemoveCallbacksForTarget(this);
}

QQuickItem* TimelineEditController::ReadButton(const char* property) const
{
    QObject* view = GetQmlObject();
    // A missing property or one of another type converts to null, which SetEnabled later skips.
    return view ? view->property(property).value<QQuickItem*>() : nullptr;
}

void TimelineEditController::SetEnabled(QQuickItem* button, bool enabled)
{
    if (button)
        button->setEnabled(enabled);
}

void TimelineEditController::RefreshButtons()
{
    if (!editModel_ || !editModel_->GetShowManager())
        return;
    const CL::Editor* editor = editModel_->GetShowManager()->GetEditor();
    if (!editor)
        return;
    // A running request holds back only saving and sharing: with the permission, unsaved changes
    // and a request under way, canSave is false while canUndo still follows the history.
    const bool canRedo = editor->CanRedo() && admin_;
    const bool canUndo = editor->CanUndo() && admin_;
    const bool canSave = editModel_->NeedsSave() && admin_ && !requestRunning_;
    const bool canShare = editModel_->NeedsUpload() && admin_ && !requestRunning_;
    SetEnabled(redo_, canRedo);
    SetEnabled(undo_, canUndo);
    SetEnabled(save_, canSave);
    SetEnabled(share_, canShare);
    emit UndoRedoStateUpdated(canUndo, canRedo, canSave, canShare);
}

void TimelineEditController::RefreshEditButtons()
{
    const bool enabled = admin_ && editModel_ && editModel_->GetSelectedEvent();
    SetEnabled(edit_, enabled);
    SetEnabled(delete_, enabled);
}

void TimelineEditController::SetSaveEnabled(bool enabled)
{
    // Lasts only until the next RefreshButtons, which works Save out from the flags again.
    SetEnabled(save_, enabled);
}

void TimelineEditController::SetChangeLogChanged()
{
    editModel_->SetNeedsSave(true);
    editModel_->SetNeedsUpload(true);
    RefreshButtons();
}

void TimelineEditController::SetChangeLogSaved()
{
    // Needs-upload stays as it was, so a log saved but not yet shared still offers Share.
    editModel_->SetNeedsSave(false);
    RefreshButtons();
}

void TimelineEditController::SetChangeLogShared()
{
    editModel_->SetNeedsSave(false);
    editModel_->SetNeedsUpload(false);
    RefreshButtons();
}

void TimelineEditController::SetRequestRunning(bool running)
{
    // Ending a request does not touch the flags, so after a failed save Save comes back enabled if
    // needs-save is still set.
    requestRunning_ = running;
    RefreshButtons();
}

void TimelineEditController::OnAdminPermissionSet(bool admin)
{
    admin_ = admin;
    RefreshButtons();
    RefreshEditButtons();
}

void TimelineEditController::OnEditButton_()
{
    // Emits null when nothing is selected, so receivers must accept it.
    emit EditButtonSignal(editModel_ ? editModel_->GetSelectedEvent() : nullptr);
}

void TimelineEditController::OnSaveButton_()
{
    // Saving belongs to the main window controller; a second click must not
    // start a second save meanwhile.
    SetEnabled(save_, false);
}

void TimelineEditController::OnSaveAndUploadButton_()
{
    SetEnabled(save_, false);
}

} // namespace kivo::qt
