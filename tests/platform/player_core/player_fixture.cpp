#include "player_fixture.h"

#include <QDir>

#include <chrono>
#include <cmath>
#include <sstream>

bool PulledOutput::Start(const std::string&, kivo::player::RenderFunction render)
{
    std::lock_guard<std::mutex> guard(mutex_);
    render_ = std::move(render);
    // The first Pull after a Start does not wait for the engine.
    pulled_ = false;
    return true;
}

void PulledOutput::Stop()
{
    std::lock_guard<std::mutex> guard(mutex_);
    render_ = nullptr;
}

void PulledOutput::PreferRate(unsigned rate)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (takesPreferredRate && rate != 0)
        rate_ = rate;
}

bool PulledOutput::Started()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return render_ != nullptr;
}

bool PulledOutput::WaitFilled()
{
    // Without a probe there is nothing to wait for, which counts as ready. The limit below is real
    // time, not the virtual clock's, so a stuck engine cannot hang the test.
    if (!filled_)
        return true;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!filled_()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    return true;
}

bool PulledOutput::Pull(float* frames, unsigned count)
{
    // Held through the render call, so a Stop from another thread returns only after the callback
    // has ended. The render function must not call Start, Stop or Started on this output, as the
    // mutex is not recursive.
    std::lock_guard<std::mutex> guard(mutex_);
    if (!render_)
        return false;
    // A late engine does not prevent the callback: the frames are rendered anyway and only the
    // result tells.
    const bool ready = !pulled_ || !waitsForEngine || WaitFilled();
    pulled_ = true;
    if (aroundCallback)
        aroundCallback(true);
    render_(frames, count, rate_, -1.0);
    if (aroundCallback)
        aroundCallback(false);
    return ready;
}

bool PulledOutput::Stream(kivo::player::VirtualClock& clock, double seconds, unsigned count, std::vector<float>& out,
                          int64_t stepNs)
{
    std::vector<float> block(2 * count);
    // Rounded to whole callbacks: one second at 48000 in blocks of 512 is 93.75, so 94 are pulled.
    const long blocks = std::lround(seconds * rate_ / count);
    bool ok = true;
    const auto start = std::chrono::steady_clock::now();
    for (long b = 0; b < blocks; ++b) {
        // Each wait is reckoned from the start, so that oversleeping once does not delay all later
        // blocks.
        if (speedLimit > 0)
            std::this_thread::sleep_until(start + std::chrono::nanoseconds(static_cast<int64_t>(
                                                      1e9 * b * count / rate_ / speedLimit)));
        ok = Pull(block.data(), count) && ok;
        out.insert(out.end(), block.begin(), block.end());
        // The clock moves by whole nanoseconds and never drifts from the samples.
        const double ns = 1e9 * clockPerDeviceSecond * count / rate_;
        // Takes the difference of two rounded totals instead of rounding each step. Blocks of 512
        // at 48000 move the clock by 10666667, 10666666 and 10666667 ns, exactly 32 ms together.
        const int64_t from = std::llround(ns * b);
        const int64_t to = std::llround(ns * (b + 1));
        ok = clock.Advance(to - from, stepNs > 0 ? stepNs : to - from) && ok;
    }
    return ok;
}

float PulledOutput::Peak()
{
    std::vector<float> frames(2 * 480);
    float peak = 0.0f;
    // Past what was queued before the call (the render thread keeps over
    // 100 ms ahead), and past the ramp after it.
    for (int block = 0; block < 16; ++block) {
        // 16 blocks of 480 frames are 160 ms at 48000. The peak starts over with each block, so
        // only the last one counts.
        Pull(frames.data(), 480);
        peak = 0.0f;
        for (float f : frames)
            peak = std::max(peak, std::abs(f));
    }
    return peak;
}

kivo::player::ShowData FixtureShow()
{
    using namespace kivo::player;
    ShowData show;
    show.name = "Fixture";
    auto song = [](std::string number, std::string name, uint32_t pickup) {
        SongData s;
        s.number = number;
        s.name = name;
        s.startTick = pickup;
        // The pick-up comes on top of the four bars: song 2 is 480 + 7680 = 8160 ticks long.
        s.length = pickup + 4 * 1920;
        s.audioStartTick = 0;
        s.audioEndTick = s.length;
        s.tempoMap = {{0, 120.0}};
        s.meterMap = {{0, 4, 4}};
        s.keyMap = {{0, 0, 0}};
        s.tracks = {{1, "Piano", false, 0, 100, 64, ""}, {2, "Voice", true, 52, 100, 64, ""}};
        return s;
    };
    show.songs = {song("1", "One", 0), song("2", "Two", 480), song("3", "Three", 0)};
    // 3840 ticks are two bars of 1920, so the second entry falls in the middle of the song.
    show.songs[0].pages = {{1, 0}, {2, 3840}};
    show.songs[1].pages = {{3, 0}};
    show.songs[2].pages = {{4, 0}};
    return show;
}

EventLog::EventLog()
{
    observer_.SetCallbackFunc(
        [this](int id, int value, const char* text, void*) {
            std::lock_guard<std::mutex> guard(mutex_);
            // A null text is stored as an empty string. The thread is taken here, inside the
            // callback, so it is the one the event was delivered on.
            entries_.push_back({id, value, text ? text : "", std::this_thread::get_id()});
        },
        nullptr);
    for (int k = 0; k < notify::kPlayerEventKindCount; ++k)
        observer_.Register(static_cast<notify::PlayerEventKind>(k), k);
}

std::vector<EventLog::Entry> EventLog::Entries() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Returns a copy, so that Count and Format can walk it without holding the lock.
    return entries_;
}

void EventLog::Clear()
{
    std::lock_guard<std::mutex> guard(mutex_);
    entries_.clear();
}

int EventLog::Count(int id) const
{
    int n = 0;
    for (const Entry& e : Entries())
        n += e.id == id;
    return n;
}

std::string EventLog::Format(const std::vector<int>& keep) const
{
    std::ostringstream out;
    bool first = true;
    for (const Entry& e : Entries()) {
        // keep only filters: the output follows the order of arrival, whatever the order of the
        // ids in keep.
        if (std::find(keep.begin(), keep.end(), e.id) == keep.end())
            continue;
        if (!first)
            out << ' ';
        first = false;
        out << e.id;
        if (e.id == 4)
            out << ':' << e.text << ':' << e.value;
        else if (e.id == 14 || e.id == 15)
            out << ':' << e.text;
        else if (e.id == 11 || e.id == 12 || e.id == 16 || e.id == 17)
            out << ':' << e.value;
    }
    return out.str();
}

void WriteChangeLog(const std::string& file, const std::vector<std::shared_ptr<cmn::KivoEvent>>& song1Events,
                    std::optional<uint8_t> song1Attacca, std::optional<uint8_t> song2Attacca)
{
    if (song1Events.empty() && !song1Attacca && !song2Attacca)
        return;
    CL::ChangeLogData data;
    data.version = cmn::KIVOVersion(1, 0);
    CL::SongLog one("1");
    for (const auto& e : song1Events)
        one.Add(*e);
    // Song 1 gets an entry even when only song 2's setting is given; song 2 gets one only for a
    // setting of its own.
    one.SetAttacca(song1Attacca);
    data.songs["1"] = one;
    if (song2Attacca) {
        CL::SongLog two("2");
        two.SetAttacca(song2Attacca);
        data.songs["2"] = two;
    }
    CL::ChangeLogFile::Write(file, data);
}

PlayerRig::PlayerRig(const std::vector<std::shared_ptr<cmn::KivoEvent>>& song1Events,
                     std::optional<uint8_t> song1Attacca, std::optional<uint8_t> song2Attacca)
    : PlayerRig(FixtureShow(), song1Events, song1Attacca, song2Attacca)
{
}

PlayerRig::PlayerRig(const kivo::player::ShowData& show,
                     const std::vector<std::shared_ptr<cmn::KivoEvent>>& song1Events,
                     std::optional<uint8_t> song1Attacca, std::optional<uint8_t> song2Attacca)
{
    const std::string dir = folder.path().toStdString();
    // The files are written before the player is made, because it is told only the folder.
    kivo::player::ShowFile::Write(dir + "/show.json", show);
    WriteChangeLog(dir + "/fixture-1.0.logdata", song1Events, song1Attacca, song2Attacca);
    kivo::player::PlayerOptions options;
    options.clock = clock;
    options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
    auto fake = std::make_unique<FakeMidi>();
    // Ownership moves on with the options, so this plain pointer is for sending messages while the
    // player lives.
    midi = fake.get();
    options.midi = std::move(fake);
    player = std::make_unique<kivo::Pellora2Interface>(dir, dir, nullptr, std::move(options));
    clock->Settle();
}

PlayerRig::~PlayerRig()
{
    // Members are destroyed in reverse order, the log before the player. Shutting down here ends
    // the player's work while the log still exists.
    player->Shutdown();
}
