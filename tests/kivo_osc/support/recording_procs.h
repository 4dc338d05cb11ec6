/*
 * Stands in for the player behind the OSC command interface and writes down what it is asked to
 * do. Operations with a show and a second name go through Add, which joins the words; SetVolume,
 * StopAllSfx, Error and MessageReceived have other arguments and build their line themselves. The
 * lines go to a list the test owns, in the order of the calls, so a test can compare the whole
 * list at once.
 */
#pragma once

#include "osc_proc_interface.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

// Records every call of the OSC command interface as one line:
// the operation's name and its arguments, separated by '|'.
class RecordingProcs : public kivo::osc::OscProcInterface
{
public:
    // The list is borrowed, not copied, so it must outlive this object.
    explicit RecordingProcs(QStringList* calls) : calls_(calls) {}

    // Makes Play throw, as a failing player would.
    bool playThrows = false;

    void Stop(const std::string& show, const std::string& song) override { Add("Stop", show, song); }
    void Play(const std::string& show, const std::string& song) override
    {
        // Noted before the throw, so the list shows the attempt even when the player fails.
        Add("Play", show, song);
        if (playThrows)
            throw std::runtime_error("the player failed");
    }
    void FadeOut(const std::string& show, const std::string& song, float seconds) override
    {
        Add("FadeOut", show, song, {Number(seconds)});
    }
    void FadeTo(const std::string& show, const std::string& song, float seconds, float target,
                bool gotoNextSong) override
    {
        // Show "demo", song "1", 3 seconds, target 0.5 and true give "FadeTo|demo|1|3|0.5|true".
        Add("FadeTo", show, song, {Number(seconds), Number(target), gotoNextSong ? "true" : "false"});
    }
    void NextSong(const std::string& show, const std::string& song) override { Add("NextSong", show, song); }
    void PrevSong(const std::string& show, const std::string& song) override { Add("PrevSong", show, song); }
    void PrevMarker(const std::string& show, const std::string& song) override { Add("PrevMarker", show, song); }
    void NextMarker(const std::string& show, const std::string& song) override { Add("NextMarker", show, song); }
    void PrevBar(const std::string& show, const std::string& song) override { Add("PrevBar", show, song); }
    void NextBar(const std::string& show, const std::string& song) override { Add("NextBar", show, song); }
    void PlayheadForward(const std::string& show, const std::string& song, int ticks) override
    {
        Add("PlayheadForward", show, song, {QString::number(ticks)});
    }
    void PlayheadBack(const std::string& show, const std::string& song, int ticks) override
    {
        Add("PlayheadBack", show, song, {QString::number(ticks)});
    }
    // Has no show or song, so the line holds just the value: 0.25 gives "SetVolume|0.25".
    void SetVolume(float linear) override { calls_->append("SetVolume|" + Number(linear)); }
    void StepVolume(const std::string& show, const std::string& song, float stepDb) override
    {
        Add("StepVolume", show, song, {Number(stepDb)});
    }
    void Advance(const std::string& show, const std::string& song) override { Add("Advance", show, song); }
    void PauseToggle(const std::string& show, const std::string& song) override { Add("PauseToggle", show, song); }
    void AdvanceEvent(const std::string& show, const std::string& song, const std::string& id) override
    {
        // The id is kept as the text that arrived, so a malformed one can be seen in the list too.
        Add("AdvanceEvent", show, song, {QString::fromStdString(id)});
    }
    void Error(const std::string& detail, const std::string& context) override
    {
        calls_->append("Error|" + QString::fromStdString(detail) + "|" + QString::fromStdString(context));
    }
    // For the sound effect calls the second word is the effect's id instead of a song.
    void PlaySfx(const std::string& show, const std::string& id) override { Add("PlaySfx", show, id); }
    void StopSfx(const std::string& show, const std::string& id) override { Add("StopSfx", show, id); }
    void StopAllSfx(const std::string& show) override { calls_->append("StopAllSfx|" + QString::fromStdString(show)); }
    void MessageReceived(const kivo::osc::OscMessage& message) override
    {
        // Notes the address alone; the message's arguments do not appear in the list.
        calls_->append("MessageReceived|" + QString::fromStdString(message.address));
    }
    void FadeSfxTo(const std::string& show, const std::string& id, double target, float milliseconds) override
    {
        Add("FadeSfxTo", show, id, {Number(target), Number(milliseconds)});
    }

    // Five significant digits hide the rounding of a float widened to double: 0.1f is
    // 0.10000000149 as a double and prints as "0.1". Large values switch to an exponent, so
    // 1000000 prints as "1e+06".
    static QString Number(double value) { return QString::number(value, 'g', 5); }

private:
    // Empty names keep their place, so Stop without show and song gives "Stop||".
    void Add(const char* name, const std::string& first, const std::string& second, const QStringList& rest = {})
    {
        QStringList words{QString::fromLatin1(name), QString::fromStdString(first), QString::fromStdString(second)};
        calls_->append((words + rest).join(u'|'));
    }

    QStringList* calls_;
};
