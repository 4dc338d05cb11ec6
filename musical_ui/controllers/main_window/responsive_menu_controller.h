/*
 * Passes traffic between the QML menu and the rest of the application in both directions: menu
 * choices leave as signals, and the permission, undo and save states come in through slots. The
 * requests carry no data except for the changelog export, which hands on a path as a QUrl.
 */
#pragma once

#include "qml_controller.h"

#include <QString>

#include <memory>

namespace kivo::qt {

// Drives the main window's menu: product-dependent entries, the undo, redo,
// save and share availability, and the menu's requests as signals.
class ResponsiveMenuController : public QmlController
{
    Q_OBJECT

public:
    // Three of the arguments are bare bools of unlike meaning, in the order audio manager, OSC,
    // performance essentials; exchanging two of them still compiles.
    ResponsiveMenuController(QObject* menuItem, QQmlEngine* engine, bool showAudioManager,
                             const QString& applicationName, bool oscEnabled, bool showPerformanceEssentials);
    ~ResponsiveMenuController() override;

    void ConnectView();

signals:
    void performanceEssentialsClicked();
    void midiCommandsClicked();
    void oscManagerClicked();
    void audioManagerClicked();
    void PlayPauseRequested();
    void StopRequested();
    void ContinuePlayRequested();
    void SeekNextMarkerRequested();
    void SeekPrevMarkerRequested();
    void SeekNextBarRequested();
    void SeekPrevBarRequested();
    void ZoomInRequested();
    void ZoomOutRequested();
    void DeleteRequested();
    void UndoRequested();
    void RedoRequested();
    void getLatestChangelogClicked();
    void saveRequested();
    void shareRequested();
    void selectAllRequested();
    void JumpToBarStartRequested();
    void ViewPastLogsRequested();
    void ExportChangelogClicked(QUrl path);

public slots:
    void AboutClicked_();
    void SetAdminPermission(bool admin);
    // All four states travel together, so a caller passes the unchanged ones too.
    void UpdateUndoRedoState(bool canUndo, bool canRedo, bool canSave, bool canShare);

private slots:
    void OpenLinkFailed_(const QString& url);

private:
    void ConnectMenuView(QObject* view);

    // A companion menu bar; this product has none.
    std::unique_ptr<QmlController> companion_;
    QString applicationName_;
};

} // namespace kivo::qt
