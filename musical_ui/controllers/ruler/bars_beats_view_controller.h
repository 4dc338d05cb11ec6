#pragma once

#include "ruler_label_widths.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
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
    // The item that draws the lines; null without a ruler item.
    BarsBeatsRulerItem* RulerItem() const;

private:
    void ReleaseLines();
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
    RulerLabelWidths labelWidths_;
};

} // namespace kivo::qt
