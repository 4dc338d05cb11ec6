/*
 * Builds and maintains the timeline strip of a song: regions, caesuras, markers, keys, tempos,
 * meters and glyphs, each a controller on a row of the QML view, plus the ruler. A rebuild retires
 * the old items, creates new ones from a private copy of the song log and then applies scale and
 * labels. Event items point into that log copy, so a log has to outlive its items. Clicks,
 * selections and drags come back as signals and become seeks or requests to the owner. The view
 * follows the playhead through a single signal connection, which can be dropped for a while.
 */
#include "timeline_controller.h"

#include "bars_beats_event_sequence.h"
#include "bars_beats_view_controller.h"
#include "edit_model.h"
#include "event_info_item.h"
#include "marker_info_item.h"
#include "marker_list_selection.h"
#include "show_manager.h"
#include "time_line_caesura_controller.h"
#include "time_line_glyph_controller.h"
#include "time_line_marker_controller.h"
#include "time_region_controller.h"
#include "timeline_drag.h"
#include "timeline_follow.h"
#include "timeline_label_layout.h"
#include "timeline_seek.h"
#include "timeline_units.h"

#include "kivo_core/callback_dispatcher.h"
#include "kivo_core/key_names.h"
#include "kivo_core/song_log.h"
#include "kivo_core/timeline.h"
#include "kivo_player_core/interface.h"

#include <QQuickItem>
#include <QVariant>

#include <algorithm>
#include <exception>
#include <iomanip>
#include <sstream>

namespace kivo::qt {

namespace {

const char* const kSeekFailedTitle = "Seek Failed";
const char* const kMoveFailedTitle = "Edit Failed";
const char* const kOscGlyph = "qrc:/images/lan.svg";

// A label starts with a blank, so that it stands clear of its diamond.
QString Label(const std::string& text)
{
    return QStringLiteral(" ") + QString::fromStdString(text);
}

QString TempoLabel(const TL::Tempo& tempo)
{
    // Fixed notation with two decimals, so 120 reads 120.00 and labels keep one form.
    std::ostringstream text;
    text << std::fixed << std::setprecision(2) << tempo.bpm(24);
    return Label(text.str());
}

QString MeterLabel(const TL::Meter& meter)
{
    return Label(std::to_string(static_cast<int>(meter.numerator)) + "/"
                 + std::to_string(static_cast<int>(meter.denominator)));
}

QString KeyLabel(const TL::KeySignature& key)
{
    return Label(Keys::keyNameFromSig(key.sharpsFlats, key.mode));
}

int BasePosition(std::uint32_t tick)
{
    return timeline::TickToBasePixel(static_cast<double>(tick));
}

// Takes items out of use without destroying them, because one of them may be the sender of the
// signal that led here. Disconnecting from the receiver first keeps a retired item from reporting
// further selections or drags. Ownership moves to the retired list, which its owner empties later.
template <typename Item>
void RetireList(std::vector<std::unique_ptr<Item>>& list, QObject* receiver,
                std::vector<std::unique_ptr<QObject>>& retired)
{
    for (auto& item : list) {
        QObject::disconnect(item.get(), nullptr, receiver, nullptr);
        // Out of sight now; the view itself goes with its controller.
        if (QObject* view = item->GetQmlObject())
            view->setProperty("visible", false);
        retired.push_back(std::move(item));
    }
    // The moved pointers are null by now; clearing keeps later loops from meeting them.
    list.clear();
}

// The labels of a row as laid out now; none when one of them has no view.
std::vector<timeline::LabelSpan> Spans(const std::vector<std::unique_ptr<TimeLineMarkerController>>& row)
{
    std::vector<timeline::LabelSpan> spans;
    spans.reserve(row.size());
    for (const auto& item : row) {
        // Callers match results to the row by index, so leaving out a single item would put labels
        // on the wrong neighbours.
        if (!item->GetQmlObject())
            return {};
        spans.push_back({item->GetX(), item->GetRightEdge() - item->GetX()});
    }
    return spans;
}

void ApplyLabels(const std::vector<std::unique_ptr<TimeLineMarkerController>>& row)
{
    const std::vector<bool> shown = timeline::LabelsShown(Spans(row));
    // Counts over the result, not the row, since Spans may have come back empty for a row that has
    // items.
    for (std::size_t i = 0; i < shown.size(); ++i)
        row[i]->SetLabelVisible(shown[i]);
}

// Markers are the user's: two may stand on one bar, and both stay readable.
void StackMarkerLabels(const std::vector<std::unique_ptr<TimeLineMarkerController>>& row)
{
    const std::vector<timeline::LabelPlace> places = timeline::StackLabels(Spans(row));
    for (std::size_t i = 0; i < places.size(); ++i) {
        row[i]->SetLane(places[i].lane);
        row[i]->SetLabelVisible(places[i].shown);
    }
}

} // namespace

// Visits the items that stand for log events. Keys, tempos and meters are left out: they are built
// with a null event and cannot be selected or dragged.
template <typename Visit>
void TimelineController::ForEachEventItem(Visit visit) const
{
    for (const auto& item : regions_)
        visit(item.get());
    for (const auto& item : caesuras_)
        visit(item.get());
    for (const auto& item : markers_)
        visit(item.get());
    for (const auto& item : glyphs_)
        visit(item.get());
}

TimelineController::TimelineController(QObject* timelineControl, QQmlEngine* engine,
                                       std::shared_ptr<Interface> player,
                                       std::shared_ptr<kivo::ShowManager> showManager,
                                       std::shared_ptr<EditModel> editModel, bool audioFadeRegions,
                                       const Permissions* permissions, bool oscEnabled)
    : QmlController(timelineControl, engine)
    , player_(std::move(player))
    , permissions_(permissions ? *permissions : Permissions{})
    , oscEnabled_(oscEnabled)
    , showManager_(std::move(showManager))
    , editModel_(std::move(editModel))
{
    // Runs once for each pause, and its timeout restores the following.
    followPause_.setSingleShot(true);
    connect(&followPause_, &QTimer::timeout, this, &TimelineController::ConnectFollow);
    Connect_(audioFadeRegions);
}

// The order matters: callbacks that capture this object go before the members they use, the ruler
// before the edit model it reads through a raw pointer, and the items before the logs that own
// their events.
TimelineController::~TimelineController()
{
    playhead_ = nullptr;
    notify::callbackDispatcher.RemoveCallbacksForTarget(this);
    // The ruler reads the edit model: it goes first.
    barsBeatsView_.reset();
    showManager_.reset();
    editModel_.reset();
    regions_.clear();
    caesuras_.clear();
    markers_.clear();
    keys_.clear();
    tempos_.clear();
    meters_.clear();
    glyphs_.clear();
    retiredItems_.clear();
    // The events the items pointed to.
    songLog_.reset();
    retiredLogs_.clear();
    player_.reset();
}

// Looks up the rows and the playhead as properties of the view and connects the view's signals.
// Rows that the view lacks stay null, and the ruler is made only when its region exists, which is
// why its users test barsBeatsView_.
void TimelineController::Connect_(bool audioFadeRegions)
{
    QObject* view = View();
    if (view) {
        connect(view, SIGNAL(timelineScaleChanged(double, bool)), this, SLOT(ViewScaleChanged_(double, bool)));
        connect(view, SIGNAL(timelineClicked(int)), this, SLOT(TimelineClicked_(int)));
        ConnectFollow();
    }

    barsRegion_ = ReadItem("barsRegion");
    keyMarkersBar_ = ReadItem("keyMarkersBar");
    tempoMarkersBar_ = ReadItem("tempoMarkersBar");
    meterMarkersBar_ = ReadItem("meterMarkersBar");
    markersBar_ = ReadItem("markersBar");
    editsBar_ = ReadItem("editsBar");
    effectBar_ = ReadItem("effectBar");
    playhead_ = ReadItem("playheadItem");

    barsBeatsView_.reset();
    if (barsRegion_) {
        barsBeatsView_ = std::make_unique<BarsBeatsViewController>(barsRegion_, editModel_.get(),
                                                                   timeline::kTicksPerBasePixel, audioFadeRegions);
    }

    notify::callbackDispatcher.AddCallback(this, MarkerListSelection::kNotification,
                                           [this](void* payload) { OnMarkerListSelected(payload); });
}

// Gives null without a view, for an absent property and for an object that is not a QQuickItem.
QQuickItem* TimelineController::ReadItem(const char* name) const
{
    return View() ? qobject_cast<QQuickItem*>(View()->property(name).value<QObject*>()) : nullptr;
}

// Does nothing while a connection exists, so the timer and the setup may both call it. A second
// connection would deliver each scroll position twice.
void TimelineController::ConnectFollow()
{
    if (!View() || followConnection_)
        return;
    followConnection_ = connect(this, SIGNAL(SetViewStart_(int)), View(), SIGNAL(setViewStart(int)));
}

// Calls the view directly instead of going through SetViewStart_, so it works even while the
// following is paused.
void TimelineController::ScrollViewTo(int basePixel)
{
    if (View())
        QMetaObject::invokeMethod(View(), "setViewStart", Q_ARG(int, basePixel));
}

void TimelineController::OnMarkerListSelected(void* payload)
{
    const auto* selection = static_cast<const MarkerListSelection*>(payload);
    // Selections made while playing are ignored here, as is a null payload.
    if (!selection || selection->playing)
        return;
    // Choosing a marker also pauses the following (its selection changes),
    // yet the user asked to see it: scroll to it directly.
    SetPlayheadTick(selection->tick);
    if (const auto start = timeline::FollowViewStart(selection->tick, ViewStartTick(), ViewEndTick()))
        ScrollViewTo(*start);
}

// Switches the strip to another song. The model and editor are moved first, and the items are
// rebuilt only after both have succeeded. On failure the former song is selected again and the
// exception goes on to the caller.
void TimelineController::OnSongLoaded(const std::string& songNumber)
{
    // A zoom still animating would take the old song's scale on over the new one.
    if (View()) {
        if (QObject* zoom = View()->findChild<QObject*>(QStringLiteral("zoomAnimation")))
            QMetaObject::invokeMethod(zoom, "stop");
    }
    SetViewScale(1.0);
    const std::string previous = editModel_->GetSongNumber();
    // Set before RefreshBarsBeats, which asks the player for the model's own song number.
    editModel_->SetSongNumber(songNumber);
    try {
        showManager_->SelectSongLogForEditing(songNumber);
        editModel_->RefreshBarsBeats();
    } catch (...) {
        // The items of the song before stay: so must the song the edit
        // model and the editor work on, or an edit would land in the new
        // song's log over the old song's items.
        editModel_->SetSongNumber(previous);
        // A second failure is swallowed, so the caller receives the one that stopped the load.
        try {
            if (!previous.empty())
                showManager_->SelectSongLogForEditing(previous);
        } catch (...) {
        }
        throw;
    }
    // The strip covers whichever ends later: a song of 10000 ticks with audio up to 12000 gets the
    // width for 12000. The width is set before the items are placed on it.
    SetBaseWidth(std::max(showManager_->GetSongLength(songNumber), editModel_->GetSongAudioEndTick()));
    Rebuild(true);
}

// Moves the playhead and scrolls when the tick calls for a new view start. The signal reaches the
// view only while the following is connected, so during a pause the playhead moves and the view
// stays.
void TimelineController::SetPlayheadTick(int tick)
{
    if (!playhead_)
        return;
    playhead_->setProperty("basePos", timeline::PlayheadBasePixel(tick));
    if (const auto start = timeline::FollowViewStart(tick, ViewStartTick(), ViewEndTick()))
        emit SetViewStart_(*start);
}

void TimelineController::RebuildRegions()
{
    Rebuild(false);
}

// The steps build on each other: old items are retired and the ruler laid out, the view gets the
// current scale, new items are made, and labels are judged from the items' positions. The last
// call brings the new items to the scale, since they are created without it.
void TimelineController::Rebuild(bool initializing)
{
    ResetRegions();
    SetViewScale(viewScale_);
    MakeItems();
    ApplyLabelVisibility();
    ViewScaleChanged_(viewScale_, initializing);
}

void TimelineController::ResetRegions()
{
    RetireItems();
    if (barsBeatsView_)
        barsBeatsView_->Layout();
}

// Moves all items, and the log they point into, to the retired lists and has them destroyed later
// from the event loop. This lets a rebuild run inside a signal sent by one of these items.
void TimelineController::RetireItems()
{
    RetireList(regions_, this, retiredItems_);
    RetireList(caesuras_, this, retiredItems_);
    RetireList(markers_, this, retiredItems_);
    RetireList(keys_, this, retiredItems_);
    RetireList(tempos_, this, retiredItems_);
    RetireList(meters_, this, retiredItems_);
    RetireList(glyphs_, this, retiredItems_);
    // Moving the pointer leaves the log itself at its address, so the event pointers held by
    // retired items stay valid.
    if (songLog_)
        retiredLogs_.push_back(std::move(songLog_));
    // One queued call is enough: a second rebuild before it runs only adds to the lists, and the
    // same call clears both generations.
    if (retiringScheduled_ || (retiredItems_.empty() && retiredLogs_.empty()))
        return;
    retiringScheduled_ = true;
    // From the event loop no signal of a retired item is running any more.
    QMetaObject::invokeMethod(
        this,
        [this] {
            retiringScheduled_ = false;
            // Items before logs, as the items point to events the logs own.
            retiredItems_.clear();
            retiredLogs_.clear();
        },
        Qt::QueuedConnection);
}

// Creates the items of every row from the player's song log and timeline. Regions for
// transpositions, clicks and tempo scales share the rows of the keys, meters and tempos they
// affect, while cuts, vamps, repeats and fermatas go to the edits row.
void TimelineController::MakeItems()
{
    // The copy is kept in a member because the items hold raw pointers to its events long after
    // this function returns.
    songLog_ = std::make_unique<CL::SongLog>(player_->GetSongLog());
    const CL::SongLog& log = *songLog_;
    const bool editable = permissions_.edit;
    // Start and length are converted separately, each from ticks to base pixels. Whether the user
    // may edit comes from the permissions and is the same for all regions.
    const auto region = [&](const cmn::KivoEvent* event, int type, QQuickItem* row) {
        regions_.push_back(std::make_unique<TimeRegionController>(
            event, editable, BasePosition(event->abs_time()), BasePosition(event->GetLengthTicks()), type,
            engine_, row));
    };

    for (const cmn::KivoEvent* event : log.GetFermatas())
        region(event, TimeRegionController::kSkip, editsBar_);
    for (const cmn::KivoEvent* event : log.GetVamps())
        region(event, TimeRegionController::kVamp, editsBar_);
    for (const cmn::KivoEvent* event : log.GetCuts())
        region(event, TimeRegionController::kCut, editsBar_);
    for (const cmn::KivoEvent* event : log.GetRepeats())
        region(event, TimeRegionController::kRepeat, editsBar_);
    for (const cmn::KivoEvent* event : log.GetDisplayCaesurasRef()) {
        caesuras_.push_back(std::make_unique<TimeLineCaesuraController>(event, editable, BasePosition(event->abs_time()),
                                                                        engine_, editsBar_));
    }
    for (const cmn::KivoEvent* event : log.GetMarkers()) {
        markers_.push_back(std::make_unique<TimeLineMarkerController>(
            event, editable, Label(event->value()), BasePosition(event->abs_time()), engine_, markersBar_));
    }

    const TL::Timeline timeline = player_->GetTimeline();
    // These labels describe the score itself, so they carry no event and are not editable,
    // whatever the permissions say.
    for (const TL::KeySignature& key : timeline.GetKeys()) {
        keys_.push_back(std::make_unique<TimeLineMarkerController>(nullptr, false, KeyLabel(key),
                                                                   BasePosition(key.tick), engine_, keyMarkersBar_));
    }
    for (const cmn::KivoEvent* event : log.GetTranspositions())
        region(event, TimeRegionController::kTransposition, keyMarkersBar_);
    for (const TL::Tempo& tempo : timeline.GetTempos()) {
        tempos_.push_back(std::make_unique<TimeLineMarkerController>(
            nullptr, false, TempoLabel(tempo), BasePosition(tempo.tick), engine_, tempoMarkersBar_));
    }
    for (const TL::Meter& meter : timeline.GetMeters()) {
        meters_.push_back(std::make_unique<TimeLineMarkerController>(
            nullptr, false, MeterLabel(meter), BasePosition(meter.tick), engine_, meterMarkersBar_));
    }
    for (const cmn::KivoEvent* event : log.GetClicks())
        region(event, TimeRegionController::kClickChange, meterMarkersBar_);
    for (const cmn::KivoEvent* event : log.GetTempoScales())
        region(event, TimeRegionController::kTempoScale, tempoMarkersBar_);
    for (const cmn::KivoEvent* event : log.GetOscs()) {
        glyphs_.push_back(std::make_unique<TimeLineGlyphController>(event, editable, BasePosition(event->abs_time()),
                                                                    engine_, effectBar_, QString::fromLatin1(kOscGlyph),
                                                                    oscEnabled_));
    }

    // Done once at the end, when all lists are filled. Connecting inside the loops would need the
    // same calls in each of them.
    ForEachEventItem([this](KivoEventController* item) { ConnectItem(item); });
}

// This object is the receiver of all three connections, which is what lets RetireList cut them
// with a single disconnect.
void TimelineController::ConnectItem(KivoEventController* item)
{
    connect(item, &KivoEventController::SelectedSignal, this, &TimelineController::onEditRegionSelected);
    connect(item, &KivoEventController::DoubleClickedSignal, this, &TimelineController::onEditRegionDoubleClicked);
    connect(item, &KivoEventController::DraggedSignal, this, &TimelineController::onEditRegionDragged);
}

// User markers are stacked in lanes, while keys, tempos and meters only have labels shown or
// hidden. It depends on the items' current positions, so it has to run again after each change of
// scale.
void TimelineController::ApplyLabelVisibility()
{
    StackMarkerLabels(markers_);
    ApplyLabels(keys_);
    ApplyLabels(tempos_);
    ApplyLabels(meters_);
}

void TimelineController::HighlightEventItem(const EventInfoItem& row)
{
    bool found = false;
    // All items are visited even after a match, because the others must lose their selection. Rows
    // are compared by value, so two events with equal rows are both selected.
    ForEachEventItem([&](KivoEventController* item) {
        const bool selected = item->GetEvent() && MakeEventInfoItem(*item->GetEvent()) == row;
        item->SetSelected(selected);
        found = found || selected;
    });
    // The edit controller pauses the following for the selection this row
    // makes; the user still asked to see the event.
    if (found)
        ScrollViewTo(timeline::TickToBasePixel(row.in));
}

void TimelineController::HighlightMarkerItem(const MarkerInfoItem& row)
{
    for (const auto& item : markers_) {
        const cmn::KivoEvent* event = item->GetEvent();
        bool selected = false;
        if (event) {
            const MarkerInfoItem own = MakeMarkerInfoItem(*event);
            // Name and tick must both match: neither tells markers apart alone, as two may share a
            // tick or a name.
            selected = own.name == row.name && own.tick == row.tick;
        }
        item->SetSelected(selected);
    }
}

// Drops the connection that scrolls the view and restores it after the given time. A pause asked
// for during another changes nothing: with 100 ms running, a new call after 50 ms still ends at
// the first 100.
void TimelineController::PauseViewFollow(int milliseconds)
{
    // Fails when there is no connection, either because a pause is running or because there is no
    // view. The timer must not be restarted then.
    if (!disconnect(followConnection_))
        return;
    // Emptied so that ConnectFollow sees there is no connection and makes a new one.
    followConnection_ = {};
    followPause_.start(milliseconds);
}

// The view reports base pixels, converted here to ticks; without a view the start and end both
// read 0.
int TimelineController::ViewStartTick() const
{
    return View() ? timeline::BasePixelToTick(View()->property("viewStart").toInt()) : 0;
}

int TimelineController::ViewEndTick() const
{
    return View() ? timeline::BasePixelToTick(View()->property("viewEnd").toInt()) : 0;
}

void TimelineController::SetBaseWidth(std::uint32_t endTick)
{
    if (View())
        View()->setProperty("baseWidth", static_cast<int>(timeline::StripBaseWidth(endTick)));
}

// Tells only this object and the view. The items and the ruler get the scale from
// ViewScaleChanged_, which Rebuild calls at the end.
void TimelineController::SetViewScale(double scale)
{
    viewScale_ = scale;
    if (View())
        View()->setProperty("viewScale", scale);
}

// Passes a new scale to every item, the playhead and the ruler. It runs for each change the view
// reports and at the end of each rebuild.
void TimelineController::ViewScaleChanged_(double val, bool initializing)
{
    Q_UNUSED(initializing);
    viewScale_ = val;
    for (const auto& region : regions_)
        emit region->SetViewScale(val);
    for (const auto& item : caesuras_)
        item->ApplyViewScale(val);
    // Marker, key, tempo and meter rows hold the same controller type, so one loop serves all
    // four.
    for (const auto* row : {&markers_, &keys_, &tempos_, &meters_}) {
        for (const auto& item : *row)
            item->ApplyViewScale(val);
    }
    for (const auto& item : glyphs_)
        item->ApplyViewScale(val);
    // Has to follow the loops above, since label widths and positions are read back from the items
    // at their new scale.
    ApplyLabelVisibility();
    if (playhead_)
        playhead_->setProperty("viewScale", val);
    if (barsBeatsView_)
        barsBeatsView_->ScaleChanged(val, false);
    // Sends the view its own start again, converted to ticks and back. Like any follow scroll it
    // arrives only while the connection exists.
    emit SetViewStart_(timeline::TickToBasePixel(ViewStartTick()));
}

// The click is announced before the seek, so listeners hear of it even when the seek fails. A
// failure becomes an error signal instead of leaving the slot.
void TimelineController::TimelineClicked_(int x)
{
    emit timelineClicked();
    try {
        // Holds a share of the sequence, which stays intact if the model replaces its own during
        // the seek.
        const auto barsBeats = editModel_->GetBarsBeats();
        const std::uint32_t songLength = player_->GetSongLength(player_->GetCurrentSongNumber());
        player_->Seek(timeline::ClickSeekTick(x, songLength, barsBeats.get()));
    } catch (const std::exception& exception) {
        emit error(exception.what(), kSeekFailedTitle);
    }
}

void TimelineController::onEditRegionSelected(const cmn::KivoEvent* event)
{
    // Compared by address, as the sender's event is one of the log copy the items point into.
    // Every other item is deselected in the same pass.
    ForEachEventItem([event](KivoEventController* item) { item->SetSelected(item->GetEvent() == event); });
    emit EditSelectedSignal(event);
}

void TimelineController::onEditRegionDoubleClicked()
{
    emit EditDoubleClickedSignal();
}

// Turns a drag in the view into a request to move or resize the event; the item itself is not
// changed here. A null event returns before the following is paused.
void TimelineController::onEditRegionDragged(const cmn::KivoEvent* event, int start, int end, bool adjustLeft,
                                             bool adjustRight)
{
    if (!event)
        return;
    try {
        // The view reports whole base pixels, which drop up to 24 ticks of
        // each edge: the event moves by the drag and lands on a beat.
        const std::string song = editModel_->GetSongNumber();
        const auto barsBeats = editModel_->GetBarsBeats();
        // The span holds a start and a length while the signal carries start and end: a start of
        // 960 with a length of 480 goes out as 960 and 1440.
        const timeline::EventSpan span = timeline::DraggedEventSpan(
            {event->abs_time(), event->GetLengthTicks()}, start, end, adjustLeft, adjustRight,
            showManager_->GetSongLength(song), barsBeats.get());
        // The receiver may rebuild the strip, which retires the item that
        // sent this: nothing of it is touched afterwards.
        emit EditDraggedSignal(event, static_cast<int>(span.start), static_cast<int>(span.start + span.length),
                               adjustLeft, adjustRight);
    } catch (const std::exception& exception) {
        emit error(exception.what(), kMoveFailedTitle);
    }
    // Also reached after a failed move. It uses only members of this controller, so it is
    // unaffected when the dragged item has been retired.
    PauseViewFollow(100);
}

} // namespace kivo::qt
