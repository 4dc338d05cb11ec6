/*
 * Connects the QML menu view, and a companion view when there is one, to the application. The
 * constructor sets the feature flags on the main view, and ConnectView then links the signals of
 * both views to this controller, which mostly re-emits them under its own names. In the other
 * direction, UpdateUndoRedoState and SetAdminPermission write state into view properties.
 */
#include "responsive_menu_controller.h"

#include "checked_connect.h"
#include "link_not_opened.h"

#include <QMetaObject>
#include <QVariant>

namespace kivo::qt {

ResponsiveMenuController::ResponsiveMenuController(QObject* menuItem, QQmlEngine* engine,
                                                   bool showAudioManager, const QString& applicationName,
                                                   bool oscEnabled, bool showPerformanceEssentials)
    : QmlController(menuItem, engine)
    , applicationName_(applicationName)
{
    if (QObject* view = GetQmlObject()) {
        CheckedSetProperty(view, "showAudioManager", showAudioManager);
        CheckedSetProperty(view, "oscEnabled", oscEnabled);
        CheckedSetProperty(view, "showPerformanceEssentials", showPerformanceEssentials);
    }
    ConnectView();
}

ResponsiveMenuController::~ResponsiveMenuController() = default;

void ResponsiveMenuController::ConnectView()
{
    if (QObject* view = GetQmlObject()) {
        CheckedSetProperty(view, "appName", applicationName_);
        ConnectMenuView(view);
    }
    if (companion_ && companion_->GetQmlObject())
        ConnectMenuView(companion_->GetQmlObject());
}

// Both views go through the same table, so a signal added here is looked up on each of them. The
// SIGNAL strings are matched at run time, so the compiler does not notice when a signal is renamed
// on one side only.
void ResponsiveMenuController::ConnectMenuView(QObject* view)
{
    // The view's signals, by signature, to this controller's.
    const std::pair<const char*, const char*> forwards[] = {
        {SIGNAL(performanceEssentialsClicked()), SIGNAL(performanceEssentialsClicked())},
        {SIGNAL(midiCommandsClicked()), SIGNAL(midiCommandsClicked())},
        {SIGNAL(oscManagerClicked()), SIGNAL(oscManagerClicked())},
        {SIGNAL(audioManagerClicked()), SIGNAL(audioManagerClicked())},
        {SIGNAL(playPause()), SIGNAL(PlayPauseRequested())},
        {SIGNAL(stop()), SIGNAL(StopRequested())},
        {SIGNAL(continuePlay()), SIGNAL(ContinuePlayRequested())},
        {SIGNAL(nextMarker()), SIGNAL(SeekNextMarkerRequested())},
        {SIGNAL(previousMarker()), SIGNAL(SeekPrevMarkerRequested())},
        {SIGNAL(nextBar()), SIGNAL(SeekNextBarRequested())},
        {SIGNAL(previousBar()), SIGNAL(SeekPrevBarRequested())},
        {SIGNAL(zoomIn()), SIGNAL(ZoomInRequested())},
        {SIGNAL(zoomOut()), SIGNAL(ZoomOutRequested())},
        {SIGNAL(deleteSelected()), SIGNAL(DeleteRequested())},
        {SIGNAL(undo()), SIGNAL(UndoRequested())},
        {SIGNAL(redo()), SIGNAL(RedoRequested())},
        {SIGNAL(getLatestLogClicked()), SIGNAL(getLatestChangelogClicked())},
        {SIGNAL(saveClicked()), SIGNAL(saveRequested())},
        {SIGNAL(shareClicked()), SIGNAL(shareRequested())},
        {SIGNAL(selectAll()), SIGNAL(selectAllRequested())},
    };
    // Signal is connected straight to signal, so playPause() in a view comes out as
    // PlayPauseRequested() with no slot between. The unique flag keeps a repeated pass over the
    // same view from emitting twice per click.
    for (const auto& [from, to] : forwards)
        CheckedConnect(view, from, this, to, Qt::UniqueConnection);
    CheckedConnect(view, SIGNAL(aboutClicked()), this, SLOT(AboutClicked_()), Qt::UniqueConnection);
    CheckedConnect(view, SIGNAL(linkNotOpened(QString)), this, SLOT(OpenLinkFailed_(QString)), Qt::UniqueConnection);
}

void ResponsiveMenuController::AboutClicked_()
{
    // The about window is looked up on the main view, even when the click came from the companion.
    QObject* view = GetQmlObject();
    if (!view)
        return;
    // A missing or empty property converts to a null pointer, and the click then does nothing.
    if (QObject* about = view->property("aboutWindow").value<QObject*>())
        QMetaObject::invokeMethod(about, "open");
}

void ResponsiveMenuController::OpenLinkFailed_(const QString& url)
{
    emit error(LinkNotOpened::Message(url), LinkNotOpened::kTitle);
}

void ResponsiveMenuController::SetAdminPermission(bool admin)
{
    // Only the companion receives this flag; without one the call has no effect and the value is
    // not remembered.
    if (companion_ && companion_->GetQmlObject())
        CheckedSetProperty(companion_->GetQmlObject(), "isAdmin", admin);
}

void ResponsiveMenuController::UpdateUndoRedoState(bool canUndo, bool canRedo, bool canSave, bool canShare)
{
    const auto apply = [&](QObject* view) {
        CheckedSetProperty(view, "canUndo", canUndo);
        CheckedSetProperty(view, "canRedo", canRedo);
        CheckedSetProperty(view, "canSave", canSave);
        CheckedSetProperty(view, "canShare", canShare);
    };
    // Each view is tested on its own, so either one is updated when the other is absent. The four
    // flags are not stored here, so a view that appears later needs another call to get them.
    if (companion_ && companion_->GetQmlObject())
        apply(companion_->GetQmlObject());
    if (QObject* view = GetQmlObject())
        apply(view);
}

} // namespace kivo::qt
