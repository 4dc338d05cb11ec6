#pragma once

#include "kivo_core/player_event_kind.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

namespace kivo::qt {

// The player reports where it is (playhead, bar and beat, level) many times a
// second, each report on its own; the window shows one of each per frame. A
// report of that kind is held until the next frame, only the latest of its
// kind kept, and all held ones are handed on together, at most once per
// frame. Any other report first hands on those held before it, so the
// window sees the reports in the order the player made them.
class PlayerEventCoalescer : public QObject
{
public:
    using Dispatch = std::function<void(notify::PlayerEventKind kind, int value, QString text)>;
    // The length of a frame, in milliseconds, asked at each report.
    using FrameMs = std::function<double()>;

    PlayerEventCoalescer(Dispatch dispatch, FrameMs frameMs, QObject* parent = nullptr);

    // On the GUI thread, in the order the player reported.
    void Receive(notify::PlayerEventKind kind, int value, QString text);

    static bool HeldForTheFrame(notify::PlayerEventKind kind);

private:
    struct Held
    {
        notify::PlayerEventKind kind;
        int value;
        QString text;
    };

    void HandOn();

    Dispatch dispatch_;
    FrameMs frameMs_;
    std::vector<Held> held_;
    QTimer frame_;
    QElapsedTimer sinceHandedOn_;
};

} // namespace kivo::qt
