#pragma once

#include "ruler_label_widths.h"
#include "ruler_layout.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class QQuickItem;

namespace kivo::qt {

class BarController;
class BarsBeatsEventSequence;
class BarsBeatsRulerItem;
class EditModel;

// Lays out the bar and beat lines of the current song in the timeline's
// ruler item, shades the audio in, out and fade regions, and hides labels
// and lines that would run into each other at the current scale. The lines
// are records drawn by one item (BarsBeatsRulerItem), not views of their own.
// Only the lines in view and a margin beside it are laid out (scale, fades,
// labels); the collision pass, whose decisions depend on every line before,
// runs over plain figures of all lines.
class BarsBeatsViewController : public QObject
{
    Q_OBJECT

public:
    // The ruler item holds the audio region properties and the fade box
    // (audioFadeBoxControl); the edit model outlives this controller.
    BarsBeatsViewController(QQuickItem* barsRegion, EditModel* editModel, double ticksPerPixel = 25.0,
                            bool audioFadeEnabled = false);
    ~BarsBeatsViewController() override;

    // Rebuilds every line and the audio regions from the edit model.
    void Layout();
    // The same from the song's figures: bars and beats (none: only the end
    // line), length, end of the recorded audio and the player's start tick.
    void LayoutSong(const BarsBeatsEventSequence* bars, std::uint32_t songLength, std::uint32_t audioEnd,
                    std::uint32_t startTick);
    void ScaleChanged(double scale, bool initializing);
    void ResolveCollisions(bool initializing);

    double ViewScale() const { return viewScale_; }
    const std::vector<std::unique_ptr<BarController>>& Lines() const { return lines_; }
    // The lines laid out at the current scale and view, [first, second).
    std::pair<std::size_t, std::size_t> LaidOut() const { return {laidBegin_, laidEnd_}; }
    // The item that draws the lines; null without a ruler item.
    BarsBeatsRulerItem* RulerItem() const;

private slots:
    void FollowView();

private:
    void ReleaseLines();
    void LayoutInView(bool initializing);
    std::pair<std::size_t, std::size_t> InView() const;
    void WriteAudioRegions(int linesZ, std::uint32_t songLength, std::uint32_t audioEnd,
                           std::uint32_t startTick);

    double viewScale_ = 1.0;
    QPointer<QQuickItem> barsRegion_;
    QPointer<BarsBeatsRulerItem> rulerItem_;
    QPointer<QQuickItem> fadeBox_;
    EditModel* editModel_ = nullptr;
    double ticksPerPixel_ = 25.0;
    int labelGap_ = 20;
    bool audioFadeEnabled_ = false;
    std::vector<std::unique_ptr<BarController>> lines_;
    // Per line, what the collision pass reads, and its decisions at the
    // current scale.
    std::vector<int> basePositions_;
    std::vector<std::uint16_t> widths_;
    std::vector<std::uint8_t> kinds_;
    std::vector<ruler::LineDecision> decisions_;
    bool inOrder_ = true;
    int widest_ = 0;
    // Whether the scale changed, fading the beats below the threshold,
    // since the last layout, which shows the beats that fit at any scale.
    bool zoomedSinceLayout_ = false;
    std::size_t laidBegin_ = 0;
    std::size_t laidEnd_ = 0;
    RulerLabelWidths labelWidths_;
};

} // namespace kivo::qt
