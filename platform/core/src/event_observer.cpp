/*
 * Connects an observer to the bus through a shared State, which the registry and running publishes
 * can hold beyond the observer's own life. Registering records the id and then lists the state;
 * the destructor unlists it, waits for a running callback and marks it dead.
 */
#include "kivo_core/event_observer.h"

#include "event_bus_registry.h"

namespace notify {

EventObserver::EventObserver() : state_(std::make_shared<State>()) {}

EventObserver::~EventObserver()
{
    UnregisterAll();
    // Wait for a callback in flight; later publishes see alive == false.
    std::lock_guard<std::recursive_mutex> lock(state_->callbackMutex);
    state_->alive = false;
}

void EventObserver::SetCallbackFunc(Callback callback, void* user)
{
    std::lock_guard<std::recursive_mutex> lock(state_->callbackMutex);
    state_->callback = std::move(callback);
    state_->user = user;
}

void EventObserver::Register(PlayerEventKind kind, int id)
{
    const int index = static_cast<int>(kind);
    if (index < 0 || index >= kPlayerEventKindCount)
        return;
    {
        // The id is set before the state is listed, so a publisher that finds it there does not
        // read an unset id.
        std::lock_guard<std::mutex> lock(state_->idsMutex);
        state_->ids[index] = id;
        state_->registered[index] = true;
    }
    bus_detail::ObserverRegistry::Instance().Add(kind, state_);
}

// A kind that was not registered leaves the registry's list unchanged, which lets UnregisterAll
// simply walk the whole range of kinds.
void EventObserver::Unregister(PlayerEventKind kind)
{
    const int index = static_cast<int>(kind);
    if (index < 0 || index >= kPlayerEventKindCount)
        return;
    bus_detail::ObserverRegistry::Instance().Remove(kind, state_.get());
    std::lock_guard<std::mutex> lock(state_->idsMutex);
    state_->registered[index] = false;
}

void EventObserver::UnregisterAll()
{
    for (int index = 0; index < kPlayerEventKindCount; ++index)
        Unregister(static_cast<PlayerEventKind>(index));
}

} // namespace notify
