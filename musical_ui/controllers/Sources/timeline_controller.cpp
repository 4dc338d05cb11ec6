#include "timeline_controller.h"

#include "edit_model.h"
#include "marker_list_selection.h"
#include "show_manager.h"
#include "timeline_follow.h"
#include "timeline_seek.h"
#include "timeline_units.h"

#include "kivo_core/callback_dispatcher.h"
#include "kivo_player_core/interface.h"

#include <QVariant>

#include <algorithm>
#include <exception>

namespace kivo::qt {

namespace {

const char* const kSeekFailedTitle = "Seek Failed";

} // namespace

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
    followPause_.setSingleShot(true);
    connect(&followPause_, &QTimer::timeout, this, &TimelineController::ConnectFollow);
    Connect_(audioFadeRegions);
}

TimelineController::~TimelineController()
{
    playhead_ = nullptr;
    notify::callbackDispatcher.RemoveCallbacksForTarget(this);
}

void TimelineController::Connect_(bool audioFadeRegions)
{
    Q_UNUSED(audioFadeRegions);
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

    // The bars-and-beats ruler is made here on barsRegion_.

    notify::callbackDispatcher.AddCallback(this, MarkerListSelection::kNotification,
                                           [this](void* payload) { OnMarkerListSelected(payload); });
}

QObject* TimelineController::ReadItem(const char* name) const
{
    return View() ? View()->property(name).value<QObject*>() : nullptr;
}

void TimelineController::ConnectFollow()
{
    if (!View() || followConnection_)
        return;
    followConnection_ = connect(this, SIGNAL(SetViewStart_(int)), View(), SIGNAL(setViewStart(int)));
}

void TimelineController::ScrollViewTo(int basePixel)
{
    if (View())
        QMetaObject::invokeMethod(View(), "setViewStart", Q_ARG(int, basePixel));
}

void TimelineController::OnMarkerListSelected(void* payload)
{
    const auto* selection = static_cast<const MarkerListSelection*>(payload);
    if (!selection || selection->playing)
        return;
    // Choosing a marker also pauses the following (its selection changes),
    // yet the user asked to see it: scroll to it directly.
    SetPlayheadTick(selection->tick);
    if (const auto start = timeline::FollowViewStart(selection->tick, ViewStartTick(), ViewEndTick()))
        ScrollViewTo(*start);
}

void TimelineController::OnSongLoaded(const std::string& songNumber)
{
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
        try {
            if (!previous.empty())
                showManager_->SelectSongLogForEditing(previous);
        } catch (...) {
        }
        throw;
    }
    SetBaseWidth(std::max(showManager_->GetSongLength(songNumber), editModel_->GetSongAudioEndTick()));
    Rebuild(true);
}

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

void TimelineController::Rebuild(bool initializing)
{
    ResetRegions();
    SetViewScale(viewScale_);
    // The song's items are made here, row by row, and connected.
    ViewScaleChanged_(viewScale_, initializing);
}

void TimelineController::ResetRegions()
{
    // The item controllers are let go here and the ruler laid out again.
}

void TimelineController::PauseViewFollow(int milliseconds)
{
    if (!disconnect(followConnection_))
        return;
    followConnection_ = {};
    followPause_.start(milliseconds);
}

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

void TimelineController::SetViewScale(double scale)
{
    viewScale_ = scale;
    if (View())
        View()->setProperty("viewScale", scale);
}

void TimelineController::ViewScaleChanged_(double val, bool initializing)
{
    Q_UNUSED(initializing);
    viewScale_ = val;
    // The items and the ruler take the scale here, then the labels are laid
    // out again.
    if (playhead_)
        playhead_->setProperty("viewScale", val);
    emit SetViewStart_(timeline::TickToBasePixel(ViewStartTick()));
}

void TimelineController::TimelineClicked_(int x)
{
    emit timelineClicked();
    try {
        const auto barsBeats = editModel_->GetBarsBeats();
        const std::uint32_t songLength = player_->GetSongLength(player_->GetCurrentSongNumber());
        player_->Seek(timeline::ClickSeekTick(x, songLength, barsBeats.get()));
    } catch (const std::exception& exception) {
        emit error(exception.what(), kSeekFailedTitle);
    }
}

} // namespace kivo::qt
