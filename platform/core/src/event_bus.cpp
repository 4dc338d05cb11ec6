/*
 * Delivers player events by calling observers' callbacks on the publishing thread. A single
 * registry keeps one list of shared observer states per kind, guarded by its own mutex. Publishing
 * copies that list and releases the registry lock before it calls out, so a callback may register
 * or unregister without deadlock. Each callback runs under its state's callbackMutex, which is
 * what an observer's destructor waits on.
 */
#include "kivo_core/event_bus.h"

#include "event_bus_registry.h"

#include <algorithm>

namespace notify {
namespace bus_detail {

ObserverRegistry& ObserverRegistry::Instance()
{
    static ObserverRegistry registry;
    return registry;
}

// A state already in the list is not added again, so registering twice for a kind does not double
// the deliveries.
void ObserverRegistry::Add(PlayerEventKind kind, const std::shared_ptr<EventObserver::State>& state)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto& list = byKind_[static_cast<size_t>(kind)];
    if (std::find(list.begin(), list.end(), state) == list.end())
        list.push_back(state);
}

void ObserverRegistry::Remove(PlayerEventKind kind, const EventObserver::State* state)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto& list = byKind_[static_cast<size_t>(kind)];
    list.erase(std::remove_if(list.begin(), list.end(),
                              [state](const std::shared_ptr<EventObserver::State>& entry) {
                                  return entry.get() == state;
                              }),
               list.end());
}

std::vector<std::shared_ptr<EventObserver::State>> ObserverRegistry::ObserversOf(PlayerEventKind kind)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return byKind_[static_cast<size_t>(kind)];
}

bool ObserverRegistry::Any(PlayerEventKind kind)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return !byKind_[static_cast<size_t>(kind)].empty();
}

} // namespace bus_detail

void PublishPlayerEvent(PlayerEventKind kind, int value, const std::string& text)
{
    const int index = static_cast<int>(kind);
    if (index < 0 || index >= kPlayerEventKindCount)
        return;
    for (const auto& state : bus_detail::ObserverRegistry::Instance().ObserversOf(kind)) {
        std::lock_guard<std::recursive_mutex> lock(state->callbackMutex);
        // The list is a snapshot, so the observer may have been destroyed since it was taken. The
        // snapshot's shared_ptr still keeps the state itself valid.
        if (!state->alive || !state->callback)
            continue;
        int id = 0;
        {
            // The id is copied out and idsMutex released before the call, because the callback may
            // call Register or Unregister, which lock it too.
            std::lock_guard<std::mutex> idsLock(state->idsMutex);
            if (!state->registered[index])
                continue;
            id = state->ids[index];
        }
        state->callback(id, value, text.c_str(), state->user);
    }
}

bool HasPlayerEventObservers(PlayerEventKind kind)
{
    const int index = static_cast<int>(kind);
    if (index < 0 || index >= kPlayerEventKindCount)
        return false;
    return bus_detail::ObserverRegistry::Instance().Any(kind);
}

} // namespace notify
