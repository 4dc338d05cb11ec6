#pragma once

#include "permissions.h"
#include "qml_controller.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>

class Interface;
class QQmlEngine;

namespace cmn {
class KivoEvent;
}

namespace kivo {
class ShowManager;
}

namespace kivo::qt {

class EditModel;

// Drives the main window's timeline strip: the playhead and the view's
// following of it, the zoom, a click that seeks to the nearest bar or beat,
// and the song's items with the bars-and-beats ruler. Relays the selection,
// double-click and drag of an item to the main window controller. Wraps the
// view (a TimeLine) without owning it. GUI thread only.
class TimelineController : public QmlController
{
    Q_OBJECT

public:
    TimelineController(QObject* timelineControl, QQmlEngine* engine, std::shared_ptr<Interface> player,
                       std::shared_ptr<kivo::ShowManager> showManager, std::shared_ptr<EditModel> editModel,
                       bool audioFadeRegions, const Permissions* permissions, bool oscEnabled);
    ~TimelineController() override;

    void Connect_(bool audioFadeRegions);

    // Takes the song the player loaded: scale 1.0, the song's log selected
    // for editing, fresh bars and beats, the strip's width and every item.
    // When the bars and beats cannot be built it throws and the song shown
    // before stays, in the edit model too.
    void OnSongLoaded(const std::string& songNumber);
    void SetPlayheadTick(int tick);
    void RebuildRegions();
    void ResetRegions();
    // Drops the view's following of the playhead for a while; a pause that
    // is running is not extended.
    void PauseViewFollow(int milliseconds);

    int ViewStartTick() const;
    int ViewEndTick() const;
    void SetBaseWidth(std::uint32_t endTick);
    void SetViewScale(double scale);
    double GetViewScale() const { return viewScale_; }
    // The main window controller overwrites the copy when the edit
    // permission changes; the next rebuild reads it.
    void SetPermissions(const Permissions& permissions) { permissions_ = permissions; }
    bool IsFollowingView() const { return static_cast<bool>(followConnection_); }

public slots:
    void ViewScaleChanged_(double val, bool initializing);
    void TimelineClicked_(int x);

signals:
    // A scroll request in base pixels, carried to the view while it follows.
    void SetViewStart_(int val);
    void EditSelectedSignal(const cmn::KivoEvent* event);
    void EditDoubleClickedSignal();
    void EditDraggedSignal(const cmn::KivoEvent* event, int start, int end, bool adjustLeft, bool adjustRight);
    void timelineClicked();

private:
    QObject* View() const { return GetQmlObject(); }
    QObject* ReadItem(const char* name) const;
    void ConnectFollow();
    // Scrolls the view at once, also while its following is paused: for
    // what the user asked to see.
    void ScrollViewTo(int basePixel);
    void OnMarkerListSelected(void* payload);
    void Rebuild(bool initializing);

    std::shared_ptr<Interface> player_;
    Permissions permissions_;
    QPointer<QObject> keyMarkersBar_;
    QPointer<QObject> tempoMarkersBar_;
    QPointer<QObject> meterMarkersBar_;
    QPointer<QObject> markersBar_;
    QPointer<QObject> editsBar_;
    QPointer<QObject> effectBar_;
    QPointer<QObject> barsRegion_;
    QPointer<QObject> playhead_;
    double viewScale_ = 1.0;
    bool oscEnabled_ = false;
    std::shared_ptr<kivo::ShowManager> showManager_;
    std::shared_ptr<EditModel> editModel_;
    QMetaObject::Connection followConnection_;
    // Ends a follow pause; dropped with the controller.
    QTimer followPause_;
};

} // namespace kivo::qt
