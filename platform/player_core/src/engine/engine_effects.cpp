#include "kivo_player_core/engine.h"

#include "effects/effect_bank.h"
#include "effects/effect_cues.h"

#include <algorithm>

namespace kivo::player {

uint64_t Engine::EffectFilesDone()
{
    return EffectBank::filesDone.load();
}

// Each song's effect events as the renderer plays them; an effect the show
// does not list is said once and left out.
void Engine::PlanEffectsLocked()
{
    effectCues_.assign(show_.songs.size(), nullptr);
    std::vector<size_t> used;
    auto indexOf = [&](const PlanEffect& e) {
        const int index = effectBank_->IndexOf(e.name);
        if (index < 0) {
            if (unknownEffects_.insert(e.name).second)
                QueueLocked(Warning, 0, "The sound effect \"" + e.name + "\" is not in the show; it is not played.");
        } else {
            used.push_back(static_cast<size_t>(index));
        }
        return index;
    };
    for (size_t song = 0; song < show_.songs.size() && song < plans_.size(); ++song) {
        auto cues = std::make_shared<EffectCues>();
        cues->bank = effectBank_.get();
        cues->version = ++effectCuesVersion_;
        for (const PlanEffect& e : plans_[song].pointEffects) {
            const int index = indexOf(e);
            if (index >= 0)
                cues->points.push_back({e.start, static_cast<uint32_t>(index)});
        }
        for (const PlanEffect& e : plans_[song].rangeEffects) {
            const int index = indexOf(e);
            if (index >= 0 && e.end > e.start)
                cues->ranges.push_back({e.start, e.end, static_cast<uint32_t>(index)});
        }
        std::stable_sort(cues->points.begin(), cues->points.end(),
                         [](const EffectCues::Point& a, const EffectCues::Point& b) { return a.tick < b.tick; });
        effectCues_[song] = std::move(cues);
    }
    effectBank_->Load(used);
}

} // namespace kivo::player
