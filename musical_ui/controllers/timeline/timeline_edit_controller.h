#pragma once

#include "qml_controller.h"

#include "kivo_core/kivo_event.h"

#include <QPointer>
#include <QQuickItem>

#include <memory>

namespace kivo::qt {

class EditModel;

// The edit bar: decides which of Edit, Delete, Undo, Redo, Save and Share
// are enabled from the edit permission, the selection, the undo history and
// the edit model's needs-save and needs-upload flags, writes those flags,
// and turns the Edit, Delete, Undo and Redo buttons into signals.
class TimelineEditController : public QmlController
{
    Q_OBJECT

public:
    TimelineEditController(std::shared_ptr<EditModel> editModel, QObject* editBar, QQmlEngine* engine,
                           bool admin);
    ~TimelineEditController() override;

    // Undo, Redo, Save and Share from the history, the flags and the
    // permission; emits UndoRedoStateUpdated. Nothing without an editor.
    void RefreshButtons();
    // Edit and Delete: enabled while editing is permitted and an event is
    // selected.
    void RefreshEditButtons();
    // Sets Save directly, leaving the flags alone (an output path changed).
    void SetSaveEnabled(bool enabled);

    void SetChangeLogChanged();
    void SetChangeLogSaved();
    void SetChangeLogShared();
    // While a save goes to the web service, Save and Share stay disabled so
    // that no second one starts.
    void SetRequestRunning(bool running);

    bool GetAdmin() const { return admin_; }

signals:
    void EditButtonSignal(const cmn::KivoEvent* kivoEvent);
    void UndoRedoStateUpdated(bool canUndo, bool canRedo, bool canSave, bool canShare);
    void DeleteRequested();
    void UndoRequested();
    void RedoRequested();

public slots:
    void OnAdminPermissionSet(bool admin);
    void OnEditButton_();
    void OnSaveButton_();
    void OnSaveAndUploadButton_();

private:
    QQuickItem* ReadButton(const char* property) const;
    static void SetEnabled(QQuickItem* button, bool enabled);

    std::shared_ptr<EditModel> editModel_;
    bool admin_ = false;
    bool requestRunning_ = false;
    // Guarded: the buttons belong to the view, which may go first.
    QPointer<QQuickItem> edit_;
    QPointer<QQuickItem> delete_;
    QPointer<QQuickItem> undo_;
    QPointer<QQuickItem> redo_;
    QPointer<QQuickItem> save_;
    QPointer<QQuickItem> share_;
};

} // namespace kivo::qt
