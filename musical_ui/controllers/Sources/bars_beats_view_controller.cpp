/*
 * Fills the ruler region of the timeline with a line controller for each planned bar or beat, and
 * decides which lines and labels stay visible. A layout drops the old lines, builds new ones from
 * the plan for the current song, writes the audio regions to the QML region item and then resolves
 * collisions without fading. A scale change keeps the lines, hands them the new scale and resolves
 * collisions again. The ruler functions do the planning; this class holds the lines and the scale
 * between calls.
 */
#include "bars_beats_view_controller.h"

#include "bar_controller.h"
#include "bars_beats_event_sequence.h"
#include "edit_model.h"
#include "ruler_layout.h"

#include "kivo_player_core/interface.h"

#include <QQuickItem>
#include <QVariant>

namespace kivo::qt {

BarsBeatsViewController::BarsBeatsViewController(QQuickItem* barsRegion, QQmlEngine* engine, EditModel* editModel,
                                                 double ticksPerPixel, bool audioFadeEnabled)
    : QObject(nullptr)
    , engine_(engine)
    , barsRegion_(barsRegion)
    , editModel_(editModel)
    , ticksPerPixel_(ticksPerPixel)
    , audioFadeEnabled_(audioFadeEnabled)
{
    // A property that is absent or of another type reads as null, which WriteAudioRegions checks
    // before it sets the z.
    if (barsRegion_)
        fadeBox_ = barsRegion_->property("audioFadeBoxControl").value<QQuickItem*>();
}

BarsBeatsViewController::~BarsBeatsViewController()
{
    ReleaseLines();
}

void BarsBeatsViewController::ReleaseLines()
{
    // The views go with a deferred delete; out of sight at once.
    for (const auto& line : lines_) {
        if (auto* view = qobject_cast<QQuickItem*>(line->GetQmlObject()))
            view->setVisible(false);
    }
    lines_.clear();
}

void BarsBeatsViewController::Layout()
{
    // Without a model there is no song to plan, so the lines of the last layout must not stay on
    // screen.
    if (!editModel_) {
        ReleaseLines();
        return;
    }
    const std::shared_ptr<ShowManager>& show = editModel_->GetShowManager();
    // Kept for the whole layout: a refresh replaces the sequence, never changes it.
    const std::shared_ptr<BarsBeatsEventSequence> bars = editModel_->GetBarsBeats();
    LayoutSong(bars.get(), show->GetSongLength(editModel_->GetSongNumber()), editModel_->GetSongAudioEndTick(),
               show->GetPlayer()->GetCurrentStartTickIndex());
}

void BarsBeatsViewController::LayoutSong(const BarsBeatsEventSequence* bars, std::uint32_t songLength,
                                         std::uint32_t audioEnd, std::uint32_t startTick)
{
    // Comes before the region check, so the old lines are gone even when no new ones can be built.
    ReleaseLines();
    if (!barsRegion_)
        return;

    const std::vector<ruler::LineSpec> specs = ruler::PlanLines(bars, songLength, ticksPerPixel_);
    lines_.reserve(specs.size());
    // Z falls by one after each line except an end bar. Two lines and an end bar get 0, -1 and -2;
    // z then stays at -2 and the fade box goes to -3.
    int z = 0;
    for (const ruler::LineSpec& spec : specs) {
        auto line = std::make_unique<BarController>(QString::fromStdString(spec.label), spec.basePosition,
                                                    spec.isBar, viewScale_, engine_, barsRegion_);
        line->SetZ(z);
        if (spec.isEndBar)
            line->SetEndBar(true);
        else
            --z;
        lines_.push_back(std::move(line));
    }

    WriteAudioRegions(z, songLength, audioEnd, startTick);
    // New lines have no earlier state to fade from, so they show or hide at once. Lines must all
    // exist by now, because each decision depends on the neighbours.
    ResolveCollisions(true);
}

void BarsBeatsViewController::WriteAudioRegions(int endLineZ, std::uint32_t songLength, std::uint32_t audioEnd,
                                                std::uint32_t startTick)
{
    const ruler::AudioRegions regions =
        ruler::PlanAudioRegions(songLength, audioEnd, startTick, audioFadeEnabled_, ticksPerPixel_);
    barsRegion_->setProperty("audioFadeRegionWidth", regions.fadeWidth);
    barsRegion_->setProperty("audioFadeRegionPos", regions.fadePosition);
    // Every audio box lies below every line.
    if (fadeBox_)
        fadeBox_->setZ(endLineZ - 1);
    barsRegion_->setProperty("audioOutRegionWidth", regions.outWidth);
    barsRegion_->setProperty("audioOutRegionPos", regions.outPosition);
    barsRegion_->setProperty("audioInRegionWidth", regions.inWidth);
    barsRegion_->setProperty("audioInRegionPos", regions.inPosition);
}

void BarsBeatsViewController::ScaleChanged(double scale, bool initializing)
{
    // A layout builds its lines with viewScale_, so an equal scale finds them up to date already.
    if (scale == viewScale_)
        return;
    viewScale_ = scale;
    for (const auto& line : lines_)
        line->SetViewScale(scale, initializing);
    ResolveCollisions(initializing);
}

void BarsBeatsViewController::ResolveCollisions(bool initializing)
{
    // Decisions are matched to lines by index. A line without a view therefore still gets an
    // entry, with zero edges; leaving it out would shift the decisions of the lines after it.
    std::vector<ruler::LineGeometry> geometry;
    geometry.reserve(lines_.size());
    for (const auto& line : lines_) {
        if (line->GetQmlObject())
            geometry.push_back({line->IsBar(), line->GetX(), line->GetRightEdge()});
        else
            geometry.push_back({line->IsBar(), 0, 0});
    }

    // The flag turns true at exactly the threshold: a scale of 1.0 passes true, 0.99 false.
    const std::vector<ruler::LineDecision> decisions =
        ruler::ResolveCollisions(geometry, labelGap_, viewScale_ >= BarController::kFadeThreshold);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        BarController& line = *lines_[i];
        if (!line.GetQmlObject())
            continue;
        if (decisions[i].label != ruler::Label::Unchanged)
            line.SetShowLabel(decisions[i].label == ruler::Label::Shown);
        if (initializing)
            line.ShowNow(decisions[i].visible);
        else if (decisions[i].visible)
            line.FadeIn();
        else
            line.FadeOut();
    }
}

} // namespace kivo::qt
