#pragma once

#include "permissions.h"
#include "qml_controller.h"
// Complete: the item lists hand out its records.
#include "timeline_entry.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QString>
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
class TimelineRow;

// Drives the main window's timeline strip: the song's edits, caesuras,
// markers, key, tempo and meter labels and OSC cues as records in the view's
// rows (each row draws its own and gives the one under the pointer an item
// view), the bars-and-beats ruler, the playhead and the view's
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
    // Makes every item of the change log again, for an edit, undo, redo or
    // delete; the song's key, tempo and meter labels stay.
    void RebuildRegions();
    // Lets every item of the change log go and lays the ruler out again.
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

    using Entries = std::vector<std::unique_ptr<TimelineEntry>>;
    // The items, for those who look at the strip.
    const Entries& Regions() const { return regions_; }
    const Entries& Caesuras() const { return caesuras_; }
    const Entries& Markers() const { return markers_; }
    const Entries& Keys() const { return keys_; }
    const Entries& Tempos() const { return tempos_; }
    const Entries& Meters() const { return meters_; }
    const Entries& Glyphs() const { return glyphs_; }
    // The rows: key, tempo, meter, markers, edits and effects.
    const std::vector<std::unique_ptr<TimelineRow>>& Rows() const { return rows_; }
    // The row that shows an item; null for none.
    TimelineRow* RowOf(const TimelineEntry& entry) const;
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
    enum RowIndex { kKeyRow, kTempoRow, kMeterRow, kMarkerRow, kEditRow, kEffectRow, kRowCount };

    void Rebuild(bool initializing);
    void MakeItems();
    void MakeTimelineLabels();
    void HandRowsTheirItems();
    void ConnectItem(KivoEventController* item);
    void RetireItems(bool timelineLabels);
    void ApplyLabelVisibility();
    void RefreshRows();
    double LabelWidth(const QString& label);
    template <typename Visit>
    void ForEachEventItem(Visit visit) const;

    std::shared_ptr<Interface> player_;
    Permissions permissions_;
    QPointer<QQuickItem> barsRegion_;
    QPointer<QObject> playhead_;
    double viewScale_ = 1.0;
    bool oscEnabled_ = false;
    Entries regions_;
    Entries caesuras_;
    Entries markers_;
    Entries keys_;
    Entries tempos_;
    Entries meters_;
    Entries glyphs_;
    std::vector<std::unique_ptr<TimelineRow>> rows_;
    // The song whose key, tempo and meter labels the rows show.
    std::string labelsSong_;
    // Label widths by text: tempo labels repeat.
    QHash<QString, double> labelWidths_;
    std::unique_ptr<BarsBeatsViewController> barsBeatsView_;
    std::shared_ptr<kivo::ShowManager> showManager_;
    std::shared_ptr<EditModel> editModel_;
    // The player hands out copies of the song log: the items point into
    // this one, kept until the next rebuild.
    std::unique_ptr<CL::SongLog> songLog_;
    // Item views and song logs let go while one of their signals may still be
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
