#include "bars_beats_view_controller.h"

#include "bar_controller.h"
#include "bars_beats_event_sequence.h"
#include "bars_beats_ruler_item.h"
#include "checked_connect.h"
#include "edit_model.h"
#include "ruler_layout.h"

#include "kivo_player_core/interface.h"

#include <QQuickItem>
#include <QVariant>

namespace kivo::qt {

BarsBeatsViewController::BarsBeatsViewController(QQuickItem* barsRegion, EditModel* editModel,
                                                 double ticksPerPixel, bool audioFadeEnabled)
    : QObject(nullptr)
    , barsRegion_(barsRegion)
    , editModel_(editModel)
    , ticksPerPixel_(ticksPerPixel)
    , audioFadeEnabled_(audioFadeEnabled)
    , labelWidths_(BarsBeatsRulerItem::LabelFont())
{
    if (!barsRegion_)
        return;
    fadeBox_ = barsRegion_->property("audioFadeBoxControl").value<QQuickItem*>();
    rulerItem_ = new BarsBeatsRulerItem(barsRegion_);
    rulerItem_->SetLines(&lines_);
}

BarsBeatsViewController::~BarsBeatsViewController()
{
    // The item reads the lines: it goes first.
    delete rulerItem_.data();
    ReleaseLines();
}

BarsBeatsRulerItem* BarsBeatsViewController::RulerItem() const
{
    return rulerItem_;
}

void BarsBeatsViewController::ReleaseLines()
{
    lines_.clear();
    if (rulerItem_)
        rulerItem_->Refresh();
}

void BarsBeatsViewController::Layout()
{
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
    ReleaseLines();
    if (!barsRegion_)
        return;

    const std::vector<ruler::LineSpec> specs = ruler::PlanLines(bars, songLength, ticksPerPixel_);
    lines_.reserve(specs.size());
    for (const ruler::LineSpec& spec : specs) {
        const QString label = QString::fromStdString(spec.label);
        auto line = std::make_unique<BarController>(label, spec.basePosition, spec.isBar, viewScale_,
                                                    labelWidths_.Of(label));
        line->SetEndBar(spec.isEndBar);
        line->SetPickup(spec.isPickup);
        lines_.push_back(std::move(line));
    }

    WriteAudioRegions(rulerItem_ ? static_cast<int>(rulerItem_->z()) : 0, songLength, audioEnd, startTick);
    ResolveCollisions(true);
}

void BarsBeatsViewController::WriteAudioRegions(int linesZ, std::uint32_t songLength, std::uint32_t audioEnd,
                                                std::uint32_t startTick)
{
    const ruler::AudioRegions regions =
        ruler::PlanAudioRegions(songLength, audioEnd, startTick, audioFadeEnabled_, ticksPerPixel_);
    CheckedSetProperty(barsRegion_, "audioFadeRegionWidth", regions.fadeWidth);
    CheckedSetProperty(barsRegion_, "audioFadeRegionPos", regions.fadePosition);
    // Every audio box lies below every line.
    if (fadeBox_)
        fadeBox_->setZ(linesZ - 1);
    CheckedSetProperty(barsRegion_, "audioOutRegionWidth", regions.outWidth);
    CheckedSetProperty(barsRegion_, "audioOutRegionPos", regions.outPosition);
    CheckedSetProperty(barsRegion_, "audioInRegionWidth", regions.inWidth);
    CheckedSetProperty(barsRegion_, "audioInRegionPos", regions.inPosition);
}

void BarsBeatsViewController::ScaleChanged(double scale, bool initializing)
{
    if (scale == viewScale_)
        return;
    viewScale_ = scale;
    for (const auto& line : lines_)
        line->SetViewScale(scale, initializing);
    ResolveCollisions(initializing);
}

void BarsBeatsViewController::ResolveCollisions(bool initializing)
{
    std::vector<ruler::LineGeometry> geometry;
    geometry.reserve(lines_.size());
    for (const auto& line : lines_)
        geometry.push_back({line->IsBar(), line->GetX(), line->GetRightEdge(), line->IsPickup()});

    const std::vector<ruler::LineDecision> decisions =
        ruler::ResolveCollisions(geometry, labelGap_, viewScale_ >= BarController::kFadeThreshold);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        BarController& line = *lines_[i];
        if (decisions[i].label != ruler::Label::Unchanged)
            line.SetShowLabel(decisions[i].label == ruler::Label::Shown);
        if (initializing)
            line.ShowNow(decisions[i].visible);
        else if (decisions[i].visible)
            line.FadeIn();
        else
            line.FadeOut();
    }
    if (rulerItem_)
        rulerItem_->Refresh();
}

} // namespace kivo::qt
