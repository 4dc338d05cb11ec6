#pragma once

#include <QString>

#include <cstdint>

namespace kivo::qt {

// One bar or beat line of the bars-and-beats ruler with its label: where it
// lies, whether it and its label are shown and how far it has faded. Beat
// lines fade out below the fade threshold of the scale; bar lines never do.
// A plain record: the ruler draws every line with one item.
class BarController
{
public:
    // Position in base pixels; the label's natural width in pixels.
    BarController(const QString& label, int basePosition, bool isBar, double initialScale, double labelWidth);

    // Initializing shows or hides at once; otherwise the line fades. Each
    // takes the ruler's clock read once for all lines of a layout.
    void SetViewScale(double scale, bool initializing, std::int64_t nowMs);
    void SetViewScale(double scale, bool initializing) { SetViewScale(scale, initializing, Now()); }
    // Shows or hides the line at once.
    void ShowNow(bool visible);
    // Each is asked for on every scale step of a zoom; a fade already
    // running the asked way goes on.
    void FadeIn(std::int64_t nowMs);
    void FadeOut(std::int64_t nowMs);
    void FadeIn() { FadeIn(Now()); }
    void FadeOut() { FadeOut(Now()); }

    bool IsBar() const { return isBar_; }
    bool IsEndBar() const { return isEndBar_; }
    void SetEndBar(bool isEndBar) { isEndBar_ = isEndBar; }
    // The bar line of the beats before the first bar.
    bool IsPickup() const { return isPickup_; }
    void SetPickup(bool isPickup) { isPickup_ = isPickup; }
    const QString& Label() const { return label_; }
    int BasePosition() const { return basePosition_; }
    double ViewScale() const { return viewScale_; }
    bool ShowsLabel() const { return showLabel_; }
    void SetShowLabel(bool showLabel) { showLabel_ = showLabel; }

    // In view pixels, rounded: the line and its label, with 4 pixels
    // beside the label; what the collision test measures.
    double ExactX() const { return basePosition_ * viewScale_; }
    int GetX() const;
    int Width() const;
    int GetRightEdge() const { return GetX() + Width(); }

    // Now, on the ruler's clock.
    bool IsVisible() const { return IsVisibleAt(Now()); }
    double Opacity() const { return OpacityAt(Now()); }
    bool IsFading() const { return IsFadingAt(Now()); }
    bool IsVisibleAt(std::int64_t nowMs) const;
    double OpacityAt(std::int64_t nowMs) const;
    bool IsFadingAt(std::int64_t nowMs) const;

    // Milliseconds of a steady clock.
    static std::int64_t Now();

    static constexpr double kFadeThreshold = 1.0;
    static constexpr std::int64_t kFadeMs = 500;

private:
    void FadeTo(double opacity, std::int64_t now);

    double viewScale_ = 1.0;
    bool isBar_ = true;
    bool isEndBar_ = false;
    bool isPickup_ = false;
    QString label_;
    int basePosition_ = 0;
    double labelWidth_ = 0;
    double fadeThreshold_ = kFadeThreshold;
    bool showLabel_ = true;
    // The line as it stands when no fade runs.
    bool visible_ = true;
    double opacity_ = 1.0;
    // A running fade, from the opacity the line had when it began.
    bool fading_ = false;
    double fadeFrom_ = 1.0;
    std::int64_t fadeStart_ = 0;
};

} // namespace kivo::qt
