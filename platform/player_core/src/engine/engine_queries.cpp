#include "kivo_player_core/engine.h"

#include "engine/engine_views.h"
#include "stems/stem_streamer.h"

#include <algorithm>
#include <atomic>

namespace kivo::player {

// ---------------------------------------------------------------- publishing

Engine::PositionView Engine::PositionViewLocked() const
{
    PositionView v;
    v.advancing = transport_ == Transport::Playing && hold_ == Hold::None;
    v.tick = position_;
    v.anchorTick = anchorTick_;
    v.anchorNs = anchorNs_;
    return v;
}

void Engine::PublishPositionLocked()
{
    PositionView v = PositionViewLocked();
    v.timing = song_ < timings_.size() ? timings_[song_] : nullptr;
    const auto last = std::atomic_load(&positionView_);
    if (last && last->Same(v))
        return;
    std::atomic_store(&positionView_, std::shared_ptr<const PositionView>(std::make_shared<PositionView>(v)));
}

void Engine::PublishSettingsLocked()
{
    settingsDirty_ = false;
    auto v = std::make_shared<SettingsView>();
    v->tempoScale = tempoScale_;
    v->transposition = transposition_;
    v->volume = volume_;
    v->clickVolume = clickVolume_;
    v->outputDevice = outputDevice_;
    if (song_ < tracks_.size())
        v->tracks = tracks_[song_];
    if (song_ < plans_.size())
        for (const PlanPoint& m : plans_[song_].markers)
            v->markerTicks.push_back(m.tick);
    std::sort(v->markerTicks.begin(), v->markerTicks.end());
    v->timings.assign(timings_.begin(), timings_.end());
    v->attacca = attacca_;
    auto old = std::atomic_exchange(&settingsView_, std::shared_ptr<const SettingsView>(std::move(v)));
    // It may hold the last reference to timings rebuilt meanwhile: freed on the reader's thread.
    if (old)
        streamer_->Retire(std::move(old));
}

uint8_t Engine::AttaccaLocked(size_t songIndex) const
{
    return songIndex < attacca_.size() ? attacca_[songIndex] : 0;
}

// ---------------------------------------------------------------- queries

uint32_t Engine::TickIndex() const
{
    const auto v = std::atomic_load(&positionView_);
    if (!v)
        return 0;
    return v->timing ? v->At(*v->timing, clock_->NowNs()) : v->tick;
}

std::shared_ptr<const SongTiming> Engine::Timing(size_t songIndex) const
{
    const auto v = std::atomic_load(&settingsView_);
    return v && songIndex < v->timings.size() ? v->timings[songIndex] : nullptr;
}

std::vector<uint32_t> Engine::MarkerTicks() const
{
    const auto v = std::atomic_load(&settingsView_);
    return v ? v->markerTicks : std::vector<uint32_t>{};
}

uint8_t Engine::Attacca(size_t songIndex) const
{
    const auto v = std::atomic_load(&settingsView_);
    return v && songIndex < v->attacca.size() ? v->attacca[songIndex] : 0;
}

double Engine::GetTempoScale() const
{
    const auto v = std::atomic_load(&settingsView_);
    return v ? v->tempoScale : 1.0;
}

int Engine::GetTransposition() const
{
    const auto v = std::atomic_load(&settingsView_);
    return v ? v->transposition : 0;
}

double Engine::Volume() const
{
    const auto v = std::atomic_load(&settingsView_);
    return v ? v->volume : 1.0;
}

uint8_t Engine::ClickVolume() const
{
    const auto v = std::atomic_load(&settingsView_);
    return v ? v->clickVolume : 100;
}

std::string Engine::OutputDevice() const
{
    const auto v = std::atomic_load(&settingsView_);
    return v ? v->outputDevice : std::string();
}

std::vector<Engine::TrackState> Engine::Tracks() const
{
    const auto v = std::atomic_load(&settingsView_);
    return v ? v->tracks : std::vector<TrackState>{};
}

} // namespace kivo::player
