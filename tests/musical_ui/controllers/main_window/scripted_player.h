/*
 * Stands in for a player by keeping a list of call texts and a set of answers behind one mutex.
 * Transport, seek and fade calls append to the list, while the getters return what the test last
 * set, so Play does not make GetIsPlaying true. Stop is the exception, as it also resets the
 * state. A fade's completion is held until the test takes it and runs it. The factory builds such
 * a player with a null audio output and no MIDI input.
 */
#pragma once

// A player over the demo show whose transport, seeks and fades only note the
// call and whose state the test sets, so that the main window's slots can be
// checked against every player state.
#include "main_window_fixture.h"

#include <QStringList>

#include <functional>
#include <mutex>

namespace fixture {

// The four flags are independent and nothing reconciles them. Setting only playing to true leaves
// stopped true as well, so a test for a running player must also clear stopped.
struct ScriptedState
{
    bool playing = false;
    bool paused = false;
    bool faded = false;
    bool stopped = true;
};

class ScriptedPlayer : public kivo::Pellora2Interface
{
public:
    using kivo::Pellora2Interface::Pellora2Interface;

    void SetState(ScriptedState state)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        state_ = state;
    }
    void SetTick(std::uint32_t tick)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        tick_ = tick;
    }
    void SetBarFound(bool found)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        barFound_ = found;
    }
    // Returns the calls noted so far and empties the list, so the next check sees only later
    // calls. Calls() leaves the list as it is.
    QStringList TakeCalls()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return std::exchange(calls_, {});
    }
    QStringList Calls() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return calls_;
    }
    // The completion handed with the last fade, as the player's thread would
    // call it.
    std::function<void()> TakeFadeDone()
    {
        // The completion is moved out under the lock but run by the caller after it is released,
        // so it may call back into the player. Without a pending fade the result is an empty
        // function, which must not be invoked.
        std::lock_guard<std::mutex> guard(mutex_);
        return std::exchange(fadeDone_, {});
    }

    void Play() override { Note("Play"); }
    void Pause(bool fadeCompleted) override { Note(QStringLiteral("Pause(%1)").arg(fadeCompleted ? "true" : "false")); }
    void Continue() override { Note("Continue"); }
    void Stop() override
    {
        // Locks here instead of using Note, so that the call and the reset appear together.
        // Calling Note with the mutex held would lock it twice, which std::mutex does not allow.
        std::lock_guard<std::mutex> guard(mutex_);
        calls_ << QStringLiteral("Stop");
        state_ = ScriptedState{};
    }
    void FlowControlExit() override { Note("FlowControlExit"); }
    bool NextSong() override { return Note("NextSong"), true; }
    bool PrevSong() override { return Note("PrevSong"), true; }
    bool GetIsPlaying() const override { return Read().playing; }
    bool GetIsPaused() const override { return Read().paused; }
    bool GetIsFaded() const override { return Read().faded; }
    bool IsStopped() const override { return Read().stopped; }

    void Fade(std::function<void()> done, float seconds) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        calls_ << QStringLiteral("Fade(%1)").arg(double(seconds));
        // A newer fade replaces a completion not yet taken, and CancelFade leaves it in place.
        fadeDone_ = std::move(done);
    }
    void FadeTo(std::function<void()> done, float seconds, float targetGain) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // FadeTo with 2 seconds and a gain of 0.5 is noted as "FadeTo(2, 0.5)".
        calls_ << QStringLiteral("FadeTo(%1, %2)").arg(double(seconds)).arg(double(targetGain));
        fadeDone_ = std::move(done);
    }
    void CancelFade() override { Note("CancelFade"); }

    std::uint32_t GetTickIndex() const override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return tick_;
    }
    void Seek(std::uint32_t tick) override { Note(QStringLiteral("Seek(%1)").arg(tick)); }
    bool SeekToBar(const std::string& bar) override
    {
        // Must come before the guard, since Note takes the same mutex.
        Note(QStringLiteral("SeekToBar(%1)").arg(QString::fromStdString(bar)));
        std::lock_guard<std::mutex> guard(mutex_);
        return barFound_;
    }
    void SeekToNextMeasure() override { Note("SeekToNextMeasure"); }
    void SeekToPreviousMeasure() override { Note("SeekToPreviousMeasure"); }
    void SeekRight() override { Note("SeekRight"); }
    void SeekLeft() override { Note("SeekLeft"); }
    void SetAttacca(const std::string& songNumber, std::uint8_t state) override
    {
        Note(QStringLiteral("SetAttacca(%1, %2)").arg(QString::fromStdString(songNumber)).arg(state));
    }

private:
    void Note(const QString& call)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        calls_ << call;
    }
    ScriptedState Read() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return state_;
    }

    // Guards all the fields below; mutable so that const getters can lock it.
    mutable std::mutex mutex_;
    ScriptedState state_;
    std::uint32_t tick_ = 0;
    bool barFound_ = true;
    QStringList calls_;
    std::function<void()> fadeDone_;
};

class ScriptedPlayerFactory : public QuietPlayerFactory
{
public:
    std::unique_ptr<Interface> CreatePlayer(const QString& showFolder,
                                            std::shared_ptr<kivo::PlayerOscCallback> oscCallback) override
    {
        kivo::player::PlayerOptions options;
        options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
        options.midi = std::make_unique<NoMidiInput>();
        return std::make_unique<ScriptedPlayer>(showFolder.toStdString(), dataDirectory().toStdString(),
                                                std::move(oscCallback), std::move(options));
    }
};

} // namespace fixture
