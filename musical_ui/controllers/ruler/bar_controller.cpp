/*
 * Holds one ruler line's place and its fade as a function of time. Nothing ticks here: a fade is
 * just a start opacity, a target and a start time, and the At queries work out the state for the
 * moment they are given. Scale changes pick the direction, and FadeTo records it.
 */
#include "bar_controller.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>

namespace kivo::qt {

BarController::BarController(const QString& label, int basePosition, bool isBar, double initialScale,
                             double labelWidth)
    : isBar_(isBar)
    , label_(label)
    , basePosition_(basePosition)
    , labelWidth_(labelWidth)
{
    SetViewScale(initialScale, true, 0);
}

std::int64_t BarController::Now()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int BarController::GetX() const
{
    return qRound(ExactX());
}

int BarController::Width() const
{
    return qRound(labelWidth_ + 4);
}

void BarController::SetViewScale(double scale, bool initializing, std::int64_t nowMs)
{
    // An initial scale of 1.0 returns here too, leaving the member defaults, which already show
    // the line.
    if (scale == viewScale_)
        return;
    viewScale_ = scale;
    if (isBar_)
        return;
    const bool shown = scale >= fadeThreshold_;
    if (initializing)
        ShowNow(shown);
    else if (shown)
        FadeIn(nowMs);
    else
        FadeOut(nowMs);
}

void BarController::ShowNow(bool visible)
{
    fading_ = false;
    visible_ = visible;
    // Full even when hiding, so a later FadeIn shows the line at once instead of fading.
    opacity_ = 1.0;
}

void BarController::FadeIn(std::int64_t now)
{
    if (viewScale_ < fadeThreshold_ && !isBar_)
        return;
    if (!IsVisibleAt(now)) {
        // Faded out to the end: the fade-in starts from nothing.
        if (fading_)
            opacity_ = 0.0;
        fading_ = false;
    }
    visible_ = true;
    FadeTo(1.0, now);
}

void BarController::FadeOut(std::int64_t now)
{
    if (!IsVisibleAt(now))
        return;
    FadeTo(0.0, now);
}

void BarController::FadeTo(double opacity, std::int64_t now)
{
    // Restarting on each zoom step would keep pushing the end of the fade away.
    if (fading_ && opacity_ == opacity && now - fadeStart_ < kFadeMs)
        return;
    // A reversal starts from the opacity reached: 200 ms into a fade-out that is 0.6, and the way
    // back to 1.0 again takes 500 ms.
    const double current = OpacityAt(now);
    if (current == opacity) {
        fading_ = false;
        opacity_ = opacity;
        visible_ = opacity > 0.0;
        return;
    }
    fadeFrom_ = current;
    opacity_ = opacity;
    fadeStart_ = now;
    fading_ = true;
}

bool BarController::IsFadingAt(std::int64_t nowMs) const
{
    return fading_ && nowMs - fadeStart_ < kFadeMs;
}

bool BarController::IsVisibleAt(std::int64_t nowMs) const
{
    // visible_ stays true after a fade-out, so its end is read from the clock.
    if (fading_ && opacity_ == 0.0 && nowMs - fadeStart_ >= kFadeMs)
        return false;
    return visible_;
}

double BarController::OpacityAt(std::int64_t nowMs) const
{
    if (!IsFadingAt(nowMs))
        return opacity_;
    const double done = std::clamp(static_cast<double>(nowMs - fadeStart_) / kFadeMs, 0.0, 1.0);
    return fadeFrom_ + (opacity_ - fadeFrom_) * done;
}

} // namespace kivo::qt
