/*
 * Decodes sound effect files on one background thread and hands the results to readers through
 * atomics in each effect's slot. Load queues indices under mutex_; Run takes them one at a time,
 * waits for the output's rate and calls Read with the lock released. Read publishes either the
 * audio or the failed flag, then counts the file and passes on a warning if there is one. Stop
 * ends the thread and drops what is still queued.
 */
#include "effects/effect_bank.h"

#include "stems/stem_reader.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace kivo::player {

namespace {
constexpr auto rateWait = std::chrono::milliseconds(250);

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// The reader names the full path first; the user knows the file by its name in the show.
std::string Reason(const std::string& what, const std::string& path)
{
    const std::string prefix = path + ": ";
    return what.compare(0, prefix.size(), prefix) == 0 ? what.substr(prefix.size()) : what;
}
} // namespace

EffectBank::EffectBank(std::vector<SoundEffectData> effects, std::string showFolder, std::function<unsigned()> rate,
                       Warn warn)
    : effects_(std::move(effects))
    , showFolder_(std::move(showFolder))
    , rateOf_(std::move(rate))
    , warn_(std::move(warn))
    , slots_(std::make_unique<Slot[]>(effects_.size()))
{
    // Started in the body, when every member Run uses is ready.
    thread_ = std::thread([this] { Run(); });
}

EffectBank::~EffectBank()
{
    Stop();
}

int EffectBank::IndexOf(const std::string& name) const
{
    for (size_t i = 0; i < effects_.size(); ++i)
        if (effects_[i].name == name)
            return static_cast<int>(i);
    return -1;
}

void EffectBank::Load(const std::vector<size_t>& indices)
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // asked is never cleared, so a file is read at most once, even after a failure; indices
        // past the end are ignored.
        for (size_t i : indices)
            if (i < effects_.size() && !slots_[i].asked) {
                slots_[i].asked = true;
                queue_.push_back(i);
            }
    }
    cv_.notify_all();
}

void EffectBank::Stop()
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        quit_ = true;
        queue_.clear();
    }
    cv_.notify_all();
    // A thread cannot join itself, and warn_ runs on the reader thread. From elsewhere this waits
    // until a file being read is finished.
    if (thread_.joinable() && std::this_thread::get_id() != thread_.get_id())
        thread_.join();
}

unsigned EffectBank::WaitForRate(std::unique_lock<std::mutex>& lock)
{
    // A device reports its rate with its first callback, a moment after it opens.
    for (;;) {
        // rateOf_ is called with mutex_ held, so it must not call Load or Stop.
        const unsigned rate = rateOf_ ? rateOf_() : 0;
        if (rate != 0)
            return rate;
        // The wait counts from the bank's construction, not from this call: once 250 ms have
        // passed, a rate still at 0 gives 48000 at once.
        if (quit_ || std::chrono::steady_clock::now() - made_ > rateWait)
            return 48000;
        cv_.wait_for(lock, std::chrono::milliseconds(10));
    }
}

void EffectBank::Run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        cv_.wait(lock, [this] { return quit_ || !queue_.empty(); });
        if (quit_)
            return;
        const unsigned rate = WaitForRate(lock);
        // WaitForRate gives up the lock between tries, so Stop may have emptied the queue; front()
        // on it would then be undefined.
        if (quit_)
            return;
        const size_t index = queue_.front();
        queue_.pop_front();
        lock.unlock();
        Read(index, rate);
        lock.lock();
    }
}

void EffectBank::Read(size_t index, unsigned rate)
{
    const SoundEffectData& effect = effects_[index];
    Slot& slot = slots_[index];
    const std::string path =
        QDir(QString::fromStdString(showFolder_)).filePath(QString::fromStdString(effect.audioFile)).toStdString();
    std::string warning;
    try {
        if (effect.audioFile.empty())
            throw std::runtime_error("no file is given");
        StemReader reader(path, rate);
        auto audio = std::make_unique<EffectAudio>();
        audio->rate = rate;
        audio->channels = reader.Channels();
        // At 48000 the limit is 45 * 48000 = 2160000 frames.
        const size_t limit = static_cast<size_t>(maxSeconds * rate);
        audio->frames = std::min(reader.Frames(), limit);
        audio->samples = std::make_unique<float[]>((audio->frames + 1) * audio->channels);
        // One frame of silence after the last, so that interpolation never reads past the end.
        reader.Read(0, audio->samples.get(), audio->frames);
        std::fill(audio->samples.get() + audio->frames * audio->channels,
                  audio->samples.get() + (audio->frames + 1) * audio->channels, 0.0f);
        if (reader.Frames() > limit)
            warning = "The sound effect " + Quoted(effect.name) + " (" + Quoted(effect.audioFile) + ") is longer than "
                      + std::to_string(static_cast<int>(maxSeconds)) + " seconds; only its first "
                      + std::to_string(static_cast<int>(maxSeconds)) + " seconds are played.";
        slot.owned = std::move(audio);
        // The release store comes after the samples are filled, so a renderer that loads the
        // pointer with acquire sees them whole.
        slot.audio.store(slot.owned.get(), std::memory_order_release);
    } catch (const std::exception& e) {
        slot.failed.store(true, std::memory_order_release);
        warning = "The sound effect " + Quoted(effect.name) + " cannot be played: its file " + Quoted(effect.audioFile)
                  + " cannot be read (" + Reason(e.what(), path) + ").";
    }
    filesDone.fetch_add(1, std::memory_order_acq_rel);
    if (!warning.empty() && warn_)
        warn_(warning);
}

} // namespace kivo::player
