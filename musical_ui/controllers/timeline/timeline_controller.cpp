/*
 * Runs the timeline strip: it turns the loaded song's log and timeline into entries, deals these
 * out to six rows and passes the user's clicks and drags on as seeks and edit signals. Entries are
 * owned by the lists here, while rows hold plain pointers to them, and the entries of edits point
 * to events in songLog_. A rebuild therefore empties the rows first, then retires the old log,
 * makes new entries and hands them out. Scale changes pass through ViewScaleChanged_, which lays
 * out the labels before the rows are updated. Scrolling along with the playhead runs over a
 * connection that can be cut for a while.
 */
#include "timeline_controller.h"

#include "bars_beats_event_sequence.h"
#include "bars_beats_ruler_item.h"
#include "bars_beats_view_controller.h"
#include "checked_connect.h"
#include "edit_model.h"
#include "event_info_item.h"
#include "kivo_event_controller.h"
#include "marker_info_item.h"
#include "marker_list_selection.h"
#include "show_manager.h"
#include "time_region_controller.h"
#include "timeline_drag.h"
#include "timeline_entry.h"
#include "timeline_follow.h"
#include "timeline_label_layout.h"
#include "timeline_row.h"
#include "timeline_row_item.h"
#include "timeline_seek.h"
#include "timeline_units.h"

#include "kivo_core/callback_dispatcher.h"
#include "kivo_core/key_names.h"
#include "kivo_core/song_log.h"
#include "kivo_core/timeline.h"
#include "kivo_player_core/interface.h"

#include <QFontMetricsF>
#include <QQuickItem>
#include <QVariant>

#include <algorithm>
#include <charconv>
#include <exception>
#include <iterator>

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

// Two decimals in the classic locale. Without a stream: a song may have a
// hundred thousand tempo points.
QString TempoLabel(const TL::Tempo& tempo)
{
    // Room for the largest double written out whole.
    char text[400];
    // The largest double has 309 digits before the point; with sign, point and two decimals that
    // makes 313 characters, so the buffer suffices. A tempo of 120 reads "120.00".
    const std::to_chars_result written =
        std::to_chars(std::begin(text), std::end(text), tempo.bpm(24), std::chars_format::fixed, 2);
    return Label(std::string(text, written.ptr));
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
    // Serves for lengths as well as positions: MakeItems also uses it for a region's width.
    return timeline::TickToBasePixel(static_cast<double>(tick));
}

using Entries = TimelineController::Entries;

// The labels of a row as laid out at a scale, in whole pixels as the views
// report them.
std::vector<timeline::LabelSpan> Spans(const Entries& row, double scale)
{
    std::vector<timeline::LabelSpan> spans;
    spans.reserve(row.size());
    for (const auto& entry : row)
        spans.push_back({qRound(entry->X(scale)), qRound(entry->labelWidth)});
    return spans;
}

void ApplyLabels(const Entries& row, double scale)
{
    // The flags come back in the order of the row, so index i means the same label in both.
    const std::vector<bool> shown = timeline::LabelsShown(Spans(row, scale));
    for (std::size_t i = 0; i < shown.size(); ++i)
        row[i]->labelVisible = shown[i];
}

// Markers are the user's: two may stand on one bar, and both stay readable.
void StackMarkerLabels(const Entries& row, double scale)
{
    const std::vector<timeline::LabelPlace> places = timeline::StackLabels(Spans(row, scale));
    for (std::size_t i = 0; i < places.size(); ++i) {
        row[i]->lane = places[i].lane;
        row[i]->labelVisible = places[i].shown;
    }
}

// Adds borrowed pointers; the entries stay owned by their list, which must outlive the row's use
// of them.
void AddTo(std::vector<TimelineEntry*>& row, const Entries& entries)
{
    for (const auto& entry : entries)
        row.push_back(entry.get());
}

} // namespace

template <typename Visit>
void TimelineController::ForEachEventItem(Visit visit) const
{
    // The lists whose entries carry an event. Keys, tempos and meters are left out, so selection
    // does not touch them.
    for (const Entries* list : {&regions_, &caesuras_, &markers_, &glyphs_}) {
        for (const auto& entry : *list)
            visit(*entry);
    }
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
    // One pause ends in one ConnectFollow, which joins the playhead's scrolling to the view again.
    followPause_.setSingleShot(true);
    connect(&followPause_, &QTimer::timeout, this, &TimelineController::ConnectFollow);
    Connect_(audioFadeRegions);
}

TimelineController::~TimelineController()
{
    playhead_ = nullptr;
    // The registered callback captures this object, so it has to go before the object does.
    notify::callbackDispatcher.RemoveCallbacksForTarget(this);
    // The ruler reads the edit model: it goes first.
    barsBeatsView_.reset();
    showManager_.reset();
    editModel_.reset();
    // The rows' items stop drawing the records before these go.
    rows_.clear();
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

void TimelineController::Connect_(bool audioFadeRegions)
{
    QObject* view = View();
    if (view) {
        CheckedConnect(view, SIGNAL(timelineScaleChanged(double, bool)), this, SLOT(ViewScaleChanged_(double, bool)));
        CheckedConnect(view, SIGNAL(timelineClicked(int)), this, SLOT(TimelineClicked_(int)));
        ConnectFollow();
    }

    barsRegion_ = ReadItem("barsRegion");
    playhead_ = ReadItem("playheadItem");
    rows_.clear();
    // The order of the names gives each row its index in rows_, and HandRowsTheirItems relies on
    // it when it fills kKeyRow, kTempoRow and the others.
    for (const char* name :
         {"keyMarkersBar", "tempoMarkersBar", "meterMarkersBar", "markersBar", "editsBar", "effectBar"}) {
        rows_.push_back(std::make_unique<TimelineRow>(ReadItem(name), engine_));
        // Event signals are connected when a row makes an item controller, not when its entry is
        // made.
        connect(rows_.back().get(), &TimelineRow::LiveItemMade, this, &TimelineController::ConnectItem);
    }

    barsBeatsView_.reset();
    if (barsRegion_) {
        barsBeatsView_ = std::make_unique<BarsBeatsViewController>(barsRegion_, editModel_.get(),
                                                                   timeline::kTicksPerBasePixel, audioFadeRegions);
    }

    notify::callbackDispatcher.AddCallback(this, MarkerListSelection::kNotification,
                                           [this](void* payload) { OnMarkerListSelected(payload); });
}

QQuickItem* TimelineController::ReadItem(const char* name) const
{
    // Gives null when there is no view, no such property or an object that is not a QQuickItem;
    // callers check for that.
    return View() ? qobject_cast<QQuickItem*>(View()->property(name).value<QObject*>()) : nullptr;
}

void TimelineController::ConnectFollow()
{
    // An existing connection is kept, as a second one would deliver each scroll twice.
    if (!View() || followConnection_)
        return;
    followConnection_ = CheckedConnect(this, SIGNAL(SetViewStart_(int)), View(), SIGNAL(setViewStart(int)));
}

void TimelineController::ScrollViewTo(int basePixel)
{
    // Calls the view directly instead of emitting SetViewStart_, so it scrolls even while
    // following is paused.
    if (View())
        QMetaObject::invokeMethod(View(), "setViewStart", Q_ARG(int, basePixel));
}

void TimelineController::OnMarkerListSelected(void* payload)
{
    // The dispatcher hands over an untyped pointer, so whoever sends this notification must pass a
    // MarkerListSelection.
    const auto* selection = static_cast<const MarkerListSelection*>(payload);
    if (!selection || selection->playing)
        return;
    // Choosing a marker also pauses the following (its selection changes),
    // yet the user asked to see it: scroll to it directly.
    SetPlayheadTick(selection->tick);
    if (const auto start = timeline::FollowViewStart(selection->tick, ViewStartTick(), ViewEndTick()))
        ScrollViewTo(*start);
}

// Switches the edit model and the editor to the song, then rebuilds the strip from it. If the
// switch fails, both are put back to the previous song, the old items stay and the exception goes
// on to the caller.
void TimelineController::OnSongLoaded(const std::string& songNumber)
{
    // A zoom still animating would take the old song's scale on over the new one.
    if (View()) {
        if (QObject* zoom = View()->findChild<QObject*>(QStringLiteral("zoomAnimation")))
            QMetaObject::invokeMethod(zoom, "stop");
    }
    SetViewScale(1.0);
    const std::string previous = editModel_->GetSongNumber();
    editModel_->SetSongNumber(songNumber);
    try {
        showManager_->SelectSongLogForEditing(songNumber);
        editModel_->RefreshBarsBeats();
    } catch (...) {
        // The items of the song before stay: so must the song the edit
        // model and the editor work on, or an edit would land in the new
        // song's log over the old song's items.
        editModel_->SetSongNumber(previous);
        // A failure while going back is swallowed, so that the caller gets the exception that
        // started it.
        try {
            if (!previous.empty())
                showManager_->SelectSongLogForEditing(previous);
        } catch (...) {
        }
        throw;
    }
    // The strip reaches to the later of the two ends, so audio that outlasts the song still has
    // room.
    SetBaseWidth(std::max(showManager_->GetSongLength(songNumber), editModel_->GetSongAudioEndTick()));
    Rebuild(true);
}

void TimelineController::SetPlayheadTick(int tick)
{
    if (!playhead_)
        return;
    CheckedSetProperty(playhead_, "basePos", timeline::PlayheadBasePixel(tick));
    // Scrolls only if a new view start is returned, and through the signal, so a paused connection
    // leaves the view where it is.
    if (const auto start = timeline::FollowViewStart(tick, ViewStartTick(), ViewEndTick()))
        emit SetViewStart_(*start);
}

void TimelineController::RebuildRegions()
{
    Rebuild(false);
}

// The order matters: old entries leave the rows before new ones are made, the new ones are handed
// out when all lists are filled, and the scale comes last because it works on the rows' final
// entries.
void TimelineController::Rebuild(bool initializing)
{
    // A song's own labels change only with the song.
    RetireItems(initializing);
    if (barsBeatsView_)
        barsBeatsView_->Layout();
    SetViewScale(viewScale_);
    // A rebuild without a song change keeps the labels, which spares measuring them again. The
    // comparison catches a song that changed without OnSongLoaded.
    if (initializing || labelsSong_ != player_->GetCurrentSongNumber())
        MakeTimelineLabels();
    MakeItems();
    HandRowsTheirItems();
    // Called directly, so that new entries get their label layout even if the view sees no change
    // of scale.
    ViewScaleChanged_(viewScale_, initializing);
}

// Takes the edits, markers and glyphs off the strip without making new ones; keys, tempos and
// meters are handed back to their rows.
void TimelineController::ResetRegions()
{
    RetireItems(false);
    HandRowsTheirItems();
    if (barsBeatsView_)
        barsBeatsView_->Layout();
}

TimelineRow* TimelineController::RowOf(const TimelineEntry& entry) const
{
    for (const auto& row : rows_) {
        const auto& entries = row->Entries();
        // Compares addresses, so an entry with equal contents is not mistaken for this one.
        if (std::find(entries.begin(), entries.end(), &entry) != entries.end())
            return row.get();
    }
    return nullptr;
}

// Clears the event entries, and the song's own labels too if timelineLabels is set. Item
// controllers and the log they point into are put aside instead of deleted, because this may run
// inside a signal that one of those controllers is sending.
void TimelineController::RetireItems(bool timelineLabels)
{
    // No row draws a record that goes, and their item views wait for the
    // event loop.
    for (const auto& row : rows_) {
        if (std::unique_ptr<KivoEventController> live = row->SetEntries({})) {
            // A retired controller lives on for a while; cutting it off here keeps its late
            // signals from reaching this object.
            QObject::disconnect(live.get(), nullptr, this, nullptr);
            retiredItems_.push_back(std::move(live));
        }
    }
    // Safe only after the loop above, when no row points to these entries any longer.
    for (Entries* list : {&regions_, &caesuras_, &markers_, &glyphs_})
        list->clear();
    if (timelineLabels) {
        keys_.clear();
        tempos_.clear();
        meters_.clear();
    }
    if (songLog_)
        retiredLogs_.push_back(std::move(songLog_));
    // One queued call clears whatever has gathered by the time it runs, so a second is not queued
    // while one is waiting.
    if (retiringScheduled_ || (retiredItems_.empty() && retiredLogs_.empty()))
        return;
    retiringScheduled_ = true;
    // From the event loop no signal of a retired item is running any more.
    QMetaObject::invokeMethod(
        this,
        [this] {
            retiringScheduled_ = false;
            // Items go before the logs that hold their events.
            retiredItems_.clear();
            retiredLogs_.clear();
        },
        Qt::QueuedConnection);
}

void TimelineController::MakeItems()
{
    // The entries made below keep pointers into this log, so it must be held as long as they are;
    // RetireItems puts it aside together with their controllers.
    songLog_ = std::make_unique<CL::SongLog>(player_->GetSongLog());
    const CL::SongLog& log = *songLog_;
    const bool editable = permissions_.edit;
    // The returned reference stays valid as the list grows, since the list moves its unique_ptrs
    // and not the entries themselves.
    const auto entry = [&](TimelineEntry::Kind kind, const cmn::KivoEvent* event, Entries& list) -> TimelineEntry& {
        auto made = std::make_unique<TimelineEntry>();
        made->kind = kind;
        made->event = event;
        made->editable = editable;
        made->basePosition = BasePosition(event->abs_time());
        list.push_back(std::move(made));
        return *list.back();
    };
    const auto region = [&](const cmn::KivoEvent* event, int type) {
        TimelineEntry& made = entry(TimelineEntry::Kind::Region, event, regions_);
        made.baseWidth = BasePosition(event->GetLengthTicks());
        made.regionType = type;
    };

    // Fermatas are shown as regions of the skip type and so share its colour. The order of these
    // loops is also the order of drawing within a row.
    for (const cmn::KivoEvent* event : log.GetFermatas())
        region(event, TimeRegionController::kSkip);
    for (const cmn::KivoEvent* event : log.GetVamps())
        region(event, TimeRegionController::kVamp);
    for (const cmn::KivoEvent* event : log.GetCuts())
        region(event, TimeRegionController::kCut);
    for (const cmn::KivoEvent* event : log.GetRepeats())
        region(event, TimeRegionController::kRepeat);
    for (const cmn::KivoEvent* event : log.GetDisplayCaesurasRef())
        entry(TimelineEntry::Kind::Caesura, event, caesuras_);
    for (const cmn::KivoEvent* event : log.GetMarkers()) {
        TimelineEntry& made = entry(TimelineEntry::Kind::Label, event, markers_);
        made.label = Label(event->value());
        made.labelWidth = LabelWidth(made.label);
    }
    for (const cmn::KivoEvent* event : log.GetTranspositions())
        region(event, TimeRegionController::kTransposition);
    for (const cmn::KivoEvent* event : log.GetClicks())
        region(event, TimeRegionController::kClickChange);
    for (const cmn::KivoEvent* event : log.GetTempoScales())
        region(event, TimeRegionController::kTempoScale);
    for (const cmn::KivoEvent* event : log.GetOscs()) {
        TimelineEntry& made = entry(TimelineEntry::Kind::Glyph, event, glyphs_);
        made.glyphPath = QString::fromLatin1(kOscGlyph);
        made.enableOsc = oscEnabled_;
    }
}

// Makes the key, tempo and meter labels from the player's timeline and notes which song they
// belong to, so that Rebuild can tell when they are out of date.
void TimelineController::MakeTimelineLabels()
{
    keys_.clear();
    tempos_.clear();
    meters_.clear();
    labelsSong_ = player_->GetCurrentSongNumber();
    const TL::Timeline timeline = player_->GetTimeline();
    const auto label = [this](Entries& list, std::uint32_t tick, const QString& text) {
        // The event stays unset, by which ConnectItem recognises entries that cannot be selected
        // or moved.
        auto made = std::make_unique<TimelineEntry>();
        made->basePosition = BasePosition(tick);
        made->label = text;
        made->labelWidth = LabelWidth(text);
        list.push_back(std::move(made));
    };
    for (const TL::KeySignature& key : timeline.GetKeys())
        label(keys_, key.tick, KeyLabel(key));
    for (const TL::Tempo& tempo : timeline.GetTempos())
        label(tempos_, tempo.tick, TempoLabel(tempo));
    for (const TL::Meter& meter : timeline.GetMeters())
        label(meters_, meter.tick, MeterLabel(meter));
}

// What a label view measures: its text with a blank after it, and 5 pixels.
double TimelineController::LabelWidth(const QString& label)
{
    // Widths are kept by text, so a label that occurs a thousand times is measured once.
    auto found = labelWidths_.constFind(label);
    if (found != labelWidths_.constEnd())
        return *found;
    const QFontMetricsF metrics(BarsBeatsRulerItem::LabelFont());
    return *labelWidths_.insert(label, metrics.horizontalAdvance(label + QLatin1Char(' ')) + 5);
}

// Each row draws its records in the order the item views were once made,
// which decides between items of one stacking order.
void TimelineController::HandRowsTheirItems()
{
    // The code below indexes rows by fixed numbers, so it needs the full set that Connect_ makes.
    if (rows_.size() != kRowCount)
        return;
    std::vector<std::vector<TimelineEntry*>> rows(kRowCount);
    for (const auto& entry : regions_) {
        switch (entry->regionType) {
        case TimeRegionController::kTransposition:
            rows[kKeyRow].push_back(entry.get());
            break;
        case TimeRegionController::kClickChange:
            rows[kMeterRow].push_back(entry.get());
            break;
        case TimeRegionController::kTempoScale:
            rows[kTempoRow].push_back(entry.get());
            break;
        default:
            // Skips, vamps, cuts and repeats share the edits row.
            rows[kEditRow].push_back(entry.get());
            break;
        }
    }
    // Labels were made before the regions of their rows.
    const auto labelsFirst = [&rows](RowIndex index, const Entries& labels) {
        // Puts the labels in front by building a new row: labels first, then the regions already
        // collected for that index.
        std::vector<TimelineEntry*> row;
        AddTo(row, labels);
        row.insert(row.end(), rows[index].begin(), rows[index].end());
        rows[index] = std::move(row);
    };
    labelsFirst(kKeyRow, keys_);
    labelsFirst(kTempoRow, tempos_);
    labelsFirst(kMeterRow, meters_);
    // Caesuras come after the regions of the edits row, so their order there is regions first.
    AddTo(rows[kEditRow], caesuras_);
    AddTo(rows[kMarkerRow], markers_);
    AddTo(rows[kEffectRow], glyphs_);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // A row that gives up its item controller hands over ownership; it is retired as in
        // RetireItems and not deleted at once.
        if (std::unique_ptr<KivoEventController> live = rows_[i]->SetEntries(std::move(rows[i]))) {
            QObject::disconnect(live.get(), nullptr, this, nullptr);
            retiredItems_.push_back(std::move(live));
        }
    }
}

void TimelineController::ConnectItem(KivoEventController* item)
{
    // Keys, tempos and meters have no event to select or move.
    if (!item->GetEvent())
        return;
    connect(item, &KivoEventController::SelectedSignal, this, &TimelineController::onEditRegionSelected);
    connect(item, &KivoEventController::DoubleClickedSignal, this, &TimelineController::onEditRegionDoubleClicked);
    connect(item, &KivoEventController::DraggedSignal, this, &TimelineController::onEditRegionDragged);
}

void TimelineController::ApplyLabelVisibility()
{
    // Markers are spread over lanes, while the other rows hide labels that do not fit. Both depend
    // on the scale, so this has to run again after each change of it.
    StackMarkerLabels(markers_, viewScale_);
    ApplyLabels(keys_, viewScale_);
    ApplyLabels(tempos_, viewScale_);
    ApplyLabels(meters_, viewScale_);
}

void TimelineController::RefreshRows()
{
    for (const auto& row : rows_)
        row->Refresh();
}

void TimelineController::HighlightEventItem(const EventInfoItem& row)
{
    bool found = false;
    ForEachEventItem([&](TimelineEntry& entry) {
        // The event is converted to the list's own row type and compared as a whole. Entries that
        // do not match are deselected in the same pass.
        entry.selected = entry.event && MakeEventInfoItem(*entry.event) == row;
        found = found || entry.selected;
    });
    RefreshRows();
    // The edit controller pauses the following for the selection this row
    // makes; the user still asked to see the event.
    if (found)
        ScrollViewTo(timeline::TickToBasePixel(row.in));
}

void TimelineController::HighlightMarkerItem(const MarkerInfoItem& row)
{
    for (const auto& entry : markers_) {
        bool selected = false;
        if (entry->event) {
            const MarkerInfoItem own = MakeMarkerInfoItem(*entry->event);
            // Name and tick together identify a marker, so two markers of one name at different
            // ticks are told apart.
            selected = own.name == row.name && own.tick == row.tick;
        }
        entry->selected = selected;
    }
    RefreshRows();
}

// Stops the view from following the playhead for the given time. If it is already paused,
// disconnect returns false and the running timer is left as it is, so a second call neither
// extends nor shortens the pause.
void TimelineController::PauseViewFollow(int milliseconds)
{
    if (!disconnect(followConnection_))
        return;
    followConnection_ = {};
    followPause_.start(milliseconds);
}

int TimelineController::ViewStartTick() const
{
    // The view reports base pixels; the follow logic compares ticks. Without a view both ends are
    // 0.
    return View() ? timeline::BasePixelToTick(View()->property("viewStart").toInt()) : 0;
}

int TimelineController::ViewEndTick() const
{
    return View() ? timeline::BasePixelToTick(View()->property("viewEnd").toInt()) : 0;
}

void TimelineController::SetBaseWidth(std::uint32_t endTick)
{
    if (View())
        CheckedSetProperty(View(), "baseWidth", static_cast<int>(timeline::StripBaseWidth(endTick)));
}

// Stores the scale and passes it to the view. Rows, labels and playhead get it from
// ViewScaleChanged_.
void TimelineController::SetViewScale(double scale)
{
    viewScale_ = scale;
    if (View())
        CheckedSetProperty(View(), "viewScale", scale);
}

void TimelineController::ViewScaleChanged_(double val, bool initializing)
{
    Q_UNUSED(initializing);
    viewScale_ = val;
    // Decided from the new viewScale_, before the rows take the scale on.
    ApplyLabelVisibility();
    for (const auto& row : rows_)
        row->SetViewScale(val);
    if (playhead_)
        CheckedSetProperty(playhead_, "viewScale", val);
    if (barsBeatsView_)
        barsBeatsView_->ScaleChanged(val, false);
    // Hands the view its own start again, converted to ticks and back, so that it can place itself
    // at the new scale. While following is paused this does not reach the view.
    emit SetViewStart_(timeline::TickToBasePixel(ViewStartTick()));
}

void TimelineController::TimelineClicked_(int x)
{
    emit timelineClicked();
    try {
        // Held in a local variable so that the object lives until the seek tick has been worked
        // out from it.
        const auto barsBeats = editModel_->GetBarsBeats();
        const std::uint32_t songLength = player_->GetSongLength(player_->GetCurrentSongNumber());
        player_->Seek(timeline::ClickSeekTick(x, songLength, barsBeats.get()));
    } catch (const std::exception& exception) {
        emit error(exception.what(), kSeekFailedTitle);
    }
}

void TimelineController::onEditRegionSelected(const cmn::KivoEvent* event)
{
    // Events are compared by address, which works because the clicked item and the entries point
    // into the same songLog_. Other entries lose their selection.
    ForEachEventItem([event](TimelineEntry& entry) { entry.selected = entry.event == event; });
    RefreshRows();
    // Sent last, after entries and rows are up to date, since a receiver may rebuild the strip.
    emit EditSelectedSignal(event);
}

void TimelineController::onEditRegionDoubleClicked()
{
    emit EditDoubleClickedSignal();
}

void TimelineController::onEditRegionDragged(const cmn::KivoEvent* event, int start, int end, bool adjustLeft,
                                             bool adjustRight)
{
    if (!event)
        return;
    try {
        // The view reports whole base pixels, which drop up to 24 ticks of
        // each edge: the event moves by the drag and lands on a beat.
        const std::string song = editModel_->GetSongNumber();
        // As in TimelineClicked_, the local variable keeps the bars and beats alive while the raw
        // pointer is in use.
        const auto barsBeats = editModel_->GetBarsBeats();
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
    // Runs after a failed move too. It touches only this controller's own connection and timer, so
    // it does not matter if the item that was dragged has been retired.
    PauseViewFollow(100);
}

} // namespace kivo::qt
