#pragma once

#include "permissions.h"
#include "qml_controller.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Interface;
class QQmlEngine;
class QQuickItem;
struct EventInfoItem;
struct MarkerInfoItem;

namespace CL {
class SongLog;
}

namespace cmn {
class KivoEvent;
}

namespace kivo {
class ShowManager;
}

namespace kivo::qt {

class BarsBeatsViewController;
class EditModel;
class KivoEventController;
class TimeLineCaesuraController;
class TimeLineGlyphController;
class TimeLineMarkerController;
class TimeRegionController;

// Drives the main window's timeline strip: the song's edits, caesuras,
// markers, key, tempo and meter labels and OSC cues as item controllers in
// the view's rows, the bars-and-beats ruler, the playhead and the view's
// following of it, the zoom, and a click that seeks to the nearest bar or
// beat. Relays the selection, double-click and drag of an item to the main
// window controller. Wraps the view (a TimeLine) without owning it. GUI
// thread only.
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
    // Makes every item again, for an edit, undo, redo or delete.
    void RebuildRegions();
    // Lets every item go and lays the ruler out again.
    void ResetRegions();
    // Selects the item of a change-log list row and scrolls to it.
    void HighlightEventItem(const EventInfoItem& row);
    // Selects the marker of a marker list row.
    void HighlightMarkerItem(const MarkerInfoItem& row);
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

    // The items, for those who look at the strip.
    const std::vector<std::unique_ptr<TimeRegionController>>& Regions() const { return regions_; }
    const std::vector<std::unique_ptr<TimeLineCaesuraController>>& Caesuras() const { return caesuras_; }
    const std::vector<std::unique_ptr<TimeLineMarkerController>>& Markers() const { return markers_; }
    const std::vector<std::unique_ptr<TimeLineMarkerController>>& Keys() const { return keys_; }
    const std::vector<std::unique_ptr<TimeLineMarkerController>>& Tempos() const { return tempos_; }
    const std::vector<std::unique_ptr<TimeLineMarkerController>>& Meters() const { return meters_; }
    const std::vector<std::unique_ptr<TimeLineGlyphController>>& Glyphs() const { return glyphs_; }
    BarsBeatsViewController* Ruler() const { return barsBeatsView_.get(); }

public slots:
    void ViewScaleChanged_(double val, bool initializing);
    void TimelineClicked_(int x);
    void onEditRegionSelected(const cmn::KivoEvent* event);
    void onEditRegionDoubleClicked();
    void onEditRegionDragged(const cmn::KivoEvent* event, int start, int end, bool adjustLeft, bool adjustRight);

signals:
    // A scroll request in base pixels, carried to the view while it follows.
    void SetViewStart_(int val);
    void EditSelectedSignal(const cmn::KivoEvent* event);
    void EditDoubleClickedSignal();
    void EditDraggedSignal(const cmn::KivoEvent* event, int start, int end, bool adjustLeft, bool adjustRight);
    void timelineClicked();

private:
    QObject* View() const { return GetQmlObject(); }
    QQuickItem* ReadItem(const char* name) const;
    void ConnectFollow();
    // Scrolls the view at once, also while its following is paused: for
    // what the user asked to see.
    void ScrollViewTo(int basePixel);
    void OnMarkerListSelected(void* payload);
    void Rebuild(bool initializing);
    void MakeItems();
    void MakeTimelineLabels();
    void ConnectItem(KivoEventController* item);
    void RetireItems();
    void ApplyLabelVisibility();
    template <typename Visit>
    void ForEachEventItem(Visit visit) const;

    std::shared_ptr<Interface> player_;
    Permissions permissions_;
    QPointer<QQuickItem> keyMarkersBar_;
    QPointer<QQuickItem> tempoMarkersBar_;
    QPointer<QQuickItem> meterMarkersBar_;
    QPointer<QQuickItem> markersBar_;
    QPointer<QQuickItem> editsBar_;
    QPointer<QQuickItem> effectBar_;
    QPointer<QQuickItem> barsRegion_;
    QPointer<QObject> playhead_;
    double viewScale_ = 1.0;
    bool oscEnabled_ = false;
    std::vector<std::unique_ptr<TimeRegionController>> regions_;
    std::vector<std::unique_ptr<TimeLineCaesuraController>> caesuras_;
    std::vector<std::unique_ptr<TimeLineMarkerController>> markers_;
    std::vector<std::unique_ptr<TimeLineMarkerController>> keys_;
    std::vector<std::unique_ptr<TimeLineMarkerController>> tempos_;
    std::vector<std::unique_ptr<TimeLineMarkerController>> meters_;
    std::vector<std::unique_ptr<TimeLineGlyphController>> glyphs_;
    std::unique_ptr<BarsBeatsViewController> barsBeatsView_;
    std::shared_ptr<kivo::ShowManager> showManager_;
    std::shared_ptr<EditModel> editModel_;
    // The player hands out copies of the song log: the items point into
    // this one, kept until the next rebuild.
    std::unique_ptr<CL::SongLog> songLog_;
    // Items and song logs let go while one of their signals may still be
    // running (a drag whose edit rebuilds the strip); deleted from the event
    // loop.
    std::vector<std::unique_ptr<QObject>> retiredItems_;
    std::vector<std::unique_ptr<CL::SongLog>> retiredLogs_;
    bool retiringScheduled_ = false;
    QMetaObject::Connection followConnection_;
    // Ends a follow pause; dropped with the controller.
    QTimer followPause_;
};

} // namespace kivo::qt
