/*
 * Turns a song's bars and beats into line records and decides, for the current scale and view,
 * which lines and labels show. A layout rebuilds the records along with arrays of plain figures
 * (position, width, kind) that share their index. The collision pass reads only those arrays and
 * leaves one decision per line. The decisions are then applied to the lines near the view, after a
 * layout, a change of scale or a move of the view. The drawing item reads the same line vector, so
 * each such step ends by giving it a range and a refresh.
 */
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

#include <algorithm>
#include <cmath>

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
    // Without a region no item is made, and LayoutSong stops once it has cleared the lines.
    if (!barsRegion_)
        return;
    // A region without this property gives null, which WriteAudioRegions checks for.
    fadeBox_ = barsRegion_->property("audioFadeBoxControl").value<QQuickItem*>();
    rulerItem_ = new BarsBeatsRulerItem(barsRegion_);
    rulerItem_->SetLines(&lines_);
    connect(rulerItem_, &BarsBeatsRulerItem::viewportFollowed, this, &BarsBeatsViewController::FollowView);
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
    // The item points at the vector itself, so clearing it leaves that pointer good; the empty
    // range and the refresh below take the old lines off the screen.
    lines_.clear();
    basePositions_.clear();
    widths_.clear();
    kinds_.clear();
    decisions_.clear();
    laidBegin_ = laidEnd_ = 0;
    widest_ = 0;
    inOrder_ = true;
    if (rulerItem_) {
        rulerItem_->SetLaidOut(0, 0);
        rulerItem_->Refresh();
    }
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
    basePositions_.reserve(specs.size());
    widths_.reserve(specs.size());
    kinds_.reserve(specs.size());
    for (const ruler::LineSpec& spec : specs) {
        const QString label = QString::fromStdString(spec.label);
        auto line = std::make_unique<BarController>(label, spec.basePosition, spec.isBar, viewScale_,
                                                    labelWidths_.Of(label));
        line->SetEndBar(spec.isEndBar);
        line->SetPickup(spec.isPickup);
        // Equal positions count as in order. A single step backwards turns off the binary search
        // in InView until the next layout.
        inOrder_ = inOrder_ && (basePositions_.empty() || basePositions_.back() <= spec.basePosition);
        basePositions_.push_back(spec.basePosition);
        // Stored in 16 bits, so the width is clamped first; a plain cast would wrap 65536 to 0.
        // The widest width is kept unclamped.
        widths_.push_back(static_cast<std::uint16_t>(std::clamp(line->Width(), 0, 65535)));
        widest_ = std::max(widest_, line->Width());
        kinds_.push_back(static_cast<std::uint8_t>((spec.isBar ? 1 : 0) | (spec.isPickup ? 2 : 0)));
        lines_.push_back(std::move(line));
    }

    WriteAudioRegions(rulerItem_ ? static_cast<int>(rulerItem_->z()) : 0, songLength, audioEnd, startTick);
    ResolveCollisions(true);
}

void BarsBeatsViewController::WriteAudioRegions(int linesZ, std::uint32_t songLength, std::uint32_t audioEnd,
                                                std::uint32_t startTick)
{
    // Either the fade or the out figures are filled in. The other pair is written too, as 0, so
    // that nothing of the song before stays shaded.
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
    // Set before the pass below, since LayoutInView reads it to decide whether beats coming into
    // view may show.
    if (!initializing)
        zoomedSinceLayout_ = true;
    ResolveCollisions(initializing);
}

void BarsBeatsViewController::ResolveCollisions(bool initializing)
{
    if (initializing)
        zoomedSinceLayout_ = false;
    const double scale = viewScale_;
    ruler::ResolveCollisionsOf(
        lines_.size(),
        [this, scale](std::size_t i) {
            // Only the position scales; a label keeps its size in pixels. A line at 100 with a
            // width of 30 spans 50 to 80 at scale 0.5 and 200 to 230 at scale 2.
            const int x = qRound(basePositions_[i] * scale);
            return ruler::LineGeometry{(kinds_[i] & 1) != 0, x, x + widths_[i], (kinds_[i] & 2) != 0};
        },
        labelGap_, scale >= BarController::kFadeThreshold, decisions_);
    LayoutInView(initializing);
}

void BarsBeatsViewController::FollowView()
{
    LayoutInView(false);
}

std::pair<std::size_t, std::size_t> BarsBeatsViewController::InView() const
{
    // The search needs sorted positions and the division a positive scale; failing either, or
    // without an item, all lines are laid out.
    if (!rulerItem_ || !inOrder_ || viewScale_ <= 0)
        return {0, lines_.size()};
    // Beside the view as far as a line's label reaches, and a margin, so
    // that a line coming into view on a scroll has been laid out already.
    constexpr double kMargin = 256;
    // View pixels are divided by the scale to compare with base positions. With the item at 1000,
    // 800 wide, a widest label of 44 and scale 2, the range runs from (1000 - 256 - 44) / 2 = 350
    // to (1000 + 800 + 256) / 2 = 1028, both included.
    const double left = (rulerItem_->x() - kMargin - widest_) / viewScale_;
    const double right = (rulerItem_->x() + rulerItem_->width() + kMargin) / viewScale_;
    const auto first = std::lower_bound(basePositions_.begin(), basePositions_.end(), std::floor(left),
                                        [](int position, double at) { return position < at; });
    const auto last = std::upper_bound(first, basePositions_.end(), std::ceil(right),
                                       [](double at, int position) { return at < position; });
    return {static_cast<std::size_t>(first - basePositions_.begin()),
            static_cast<std::size_t>(last - basePositions_.begin())};
}

// Lines that stay in view fade as before; those that come into it take the
// scale and their decision at once.
void BarsBeatsViewController::LayoutInView(bool initializing)
{
    // LayoutSong fills the lines before it has decisions for them; a move of the view reported in
    // between has nothing to apply yet.
    if (decisions_.size() != lines_.size())
        return;
    const auto [begin, end] = InView();
    // One time for the whole pass, so that fades begun here run in step.
    const std::int64_t now = BarController::Now();
    for (std::size_t i = begin; i < end; ++i) {
        BarController& line = *lines_[i];
        // Compared with the range of the last pass: after [10, 40), a new range [30, 60) lets 30
        // to 39 fade and sets 40 to 59 at once.
        const bool entering = initializing || i < laidBegin_ || i >= laidEnd_;
        line.SetViewScale(viewScale_, entering, now);
        const ruler::LineDecision& decision = decisions_[i];
        // A bar line hidden when its turn comes stays Unchanged: it goes whole, so its label needs
        // no change.
        if (decision.label != ruler::Label::Unchanged)
            line.SetShowLabel(decision.label == ruler::Label::Shown);
        // A beat coming into view below the fade threshold stays hidden, as
        // the zoom there faded it; after a new layout, until the next zoom,
        // those that fit show wherever the view goes.
        if (entering)
            line.ShowNow(decision.visible
                         && (!zoomedSinceLayout_ || line.IsBar() || viewScale_ >= BarController::kFadeThreshold));
        else if (decision.visible)
            line.FadeIn(now);
        else
            line.FadeOut(now);
    }
    // Stored only after the loop, which still compares with the old range.
    laidBegin_ = begin;
    laidEnd_ = end;
    if (rulerItem_) {
        rulerItem_->SetLaidOut(begin, end);
        rulerItem_->Refresh();
    }
}

} // namespace kivo::qt
