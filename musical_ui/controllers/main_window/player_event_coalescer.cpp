/*
 * Thins out frequent player reports before they reach the dispatch function. Receive keeps one
 * entry per held kind and arms a single-shot timer whose timeout runs HandOn. Other kinds run
 * HandOn themselves and are then dispatched at once.
 */
#include "player_event_coalescer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kivo::qt {

PlayerEventCoalescer::PlayerEventCoalescer(Dispatch dispatch, FrameMs frameMs, QObject* parent)
    : QObject(parent)
    , dispatch_(std::move(dispatch))
    , frameMs_(std::move(frameMs))
{
    frame_.setSingleShot(true);
    frame_.setTimerType(Qt::PreciseTimer);
    connect(&frame_, &QTimer::timeout, this, &PlayerEventCoalescer::HandOn);
}

bool PlayerEventCoalescer::HeldForTheFrame(notify::PlayerEventKind kind)
{
    using notify::PlayerEventKind;
    return kind == PlayerEventKind::Playhead || kind == PlayerEventKind::BarBeat
        || kind == PlayerEventKind::StatusVolume;
}

void PlayerEventCoalescer::Receive(notify::PlayerEventKind kind, int value, QString text)
{
    if (!HeldForTheFrame(kind)) {
        HandOn();
        dispatch_(kind, value, std::move(text));
        return;
    }
    // Handed on in the order each kind first came since the last frame.
    const auto same = std::find_if(held_.begin(), held_.end(), [kind](const Held& held) { return held.kind == kind; });
    if (same != held_.end())
        *same = Held{kind, value, std::move(text)};
    else
        held_.push_back(Held{kind, value, std::move(text)});
    if (frame_.isActive())
        return;
    const double frameMs = frameMs_();
    // With a 16 ms frame and 5.5 ms since the last hand-on, the timer gets 10.5 rounded up, 11 ms.
    // Before the first hand-on a full frame counts as passed, so it gets 0.
    const double sinceMs = sinceHandedOn_.isValid() ? sinceHandedOn_.nsecsElapsed() / 1e6 : frameMs;
    frame_.start(sinceMs >= frameMs ? 0 : static_cast<int>(std::ceil(frameMs - sinceMs)));
}

void PlayerEventCoalescer::HandOn()
{
    frame_.stop();
    if (held_.empty())
        return;
    sinceHandedOn_.start();
    // Swapped out first, so a dispatch that leads back into Receive fills the emptied held_ and
    // not the vector being walked.
    std::vector<Held> held;
    held.swap(held_);
    for (Held& report : held)
        dispatch_(report.kind, report.value, std::move(report.text));
}

} // namespace kivo::qt
