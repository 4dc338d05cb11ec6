#pragma once

#include <functional>
#include <string>

namespace notify {

// Named notifications between the controllers of the edit page.
//
//   notify::callbackDispatcher.AddCallback(this, "editModelUpdatedSelectedKivoEvent",
//                                          [this](void* payload) { ... });
//   notify::CallbackDispatcher::Notify("editModelUpdatedSelectedKivoEvent", nullptr);
//   notify::callbackDispatcher.RemoveCallbacksForTarget(this);   // in the destructor
//
// Notify calls every callback of the name at once on the caller's thread, in
// the order they were added. It is re-entrant: a callback may notify again
// and may add or remove callbacks; one removed during a notify is not called
// afterwards, one added during a notify is first called by the next notify.
// The payload is a pointer whose meaning the name fixes (nullptr for none).
class CallbackDispatcher {
public:
    using Callback = std::function<void(void* payload)>;

    static void AddCallback(const void* target, const std::string& name, Callback callback);
    static void Notify(const std::string& name, void* payload = nullptr);
    static void RemoveCallbacksForTarget(const void* target);
    static void RemoveCallback(const void* target, const std::string& name);
    // Number of callbacks registered under the name.
    static std::size_t CallbackCount(const std::string& name);
};

// The process-wide dispatcher (its members are static; either spelling works).
inline CallbackDispatcher callbackDispatcher;

} // namespace notify
