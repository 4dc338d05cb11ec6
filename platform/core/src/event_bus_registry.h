#pragma once

#include "kivo_core/event_observer.h"

#include <array>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace notify {

// Shared between an observer and the bus. The callback runs under
// callbackMutex, which the observer's destructor takes to wait for a
// callback in flight (recursive, so a callback may destroy its own observer).
struct EventObserver::State {
    std::recursive_mutex callbackMutex;
    EventObserver::Callback callback;
    void* user = nullptr;
    bool alive = true;
    std::mutex idsMutex;
    std::array<int, kPlayerEventKindCount> ids{};
    std::array<bool, kPlayerEventKindCount> registered{};
};

namespace bus_detail {

// The observers registered per kind.
class ObserverRegistry {
public:
    static ObserverRegistry& Instance();

    void Add(PlayerEventKind kind, const std::shared_ptr<EventObserver::State>& state);
    void Remove(PlayerEventKind kind, const EventObserver::State* state);
    std::vector<std::shared_ptr<EventObserver::State>> ObserversOf(PlayerEventKind kind);
    bool Any(PlayerEventKind kind);

private:
    std::mutex mutex_;
    std::array<std::vector<std::shared_ptr<EventObserver::State>>, kPlayerEventKindCount> byKind_;
};

} // namespace bus_detail
} // namespace notify
