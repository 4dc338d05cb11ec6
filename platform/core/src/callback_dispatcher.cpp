/*
 * Keeps one process-wide table of callbacks by name and calls those of a name when it is notified.
 * The table is read and changed under a mutex, but callbacks run outside it on a copied list.
 * Entries are shared between the table and such copies, and a flag in each entry tells a running
 * round that the entry has been removed.
 */
#include "kivo_core/callback_dispatcher.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace notify {

namespace {

struct Entry {
    const void* target;
    CallbackDispatcher::Callback callback;
    // Atomic because Notify reads it without the lock while a removal may set it on another
    // thread.
    std::atomic<bool> removed{false};
};

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::vector<std::shared_ptr<Entry>>> byName;
};

Registry& TheRegistry()
{
    // Built on the first call, so callbacks can be added during static initialisation in any
    // order.
    static Registry registry;
    return registry;
}

template <class Predicate>
void RemoveWhere(Predicate matches)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (auto name = registry.byName.begin(); name != registry.byName.end();) {
        auto& entries = name->second;
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const std::shared_ptr<Entry>& entry) {
                                         if (!matches(name->first, *entry))
                                             return false;
                                         // Erasing from the table does not reach the copies that
                                         // running Notify calls hold; the flag does.
                                         entry->removed = true;
                                         return true;
                                     }),
                      entries.end());
        // Names left without entries are dropped too. erase() returns the next position, which
        // keeps the loop valid.
        name = entries.empty() ? registry.byName.erase(name) : std::next(name);
    }
}

} // namespace

void CallbackDispatcher::AddCallback(const void* target, const std::string& name, Callback callback)
{
    // An empty callback is not stored, so Notify need not test for one.
    if (!callback)
        return;
    auto entry = std::make_shared<Entry>();
    entry->target = target;
    entry->callback = std::move(callback);
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.byName[name].push_back(std::move(entry));
}

void CallbackDispatcher::Notify(const std::string& name, void* payload)
{
    std::vector<std::shared_ptr<Entry>> entries;
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        const auto found = registry.byName.find(name);
        if (found == registry.byName.end())
            return;
        // The copy shares ownership, so an entry lives on even when its own callback removes it.
        // Callbacks added during the round wait for the next one.
        entries = found->second;
    }
    // Called without the lock, so callbacks may notify, add and remove.
    for (const auto& entry : entries) {
        // Checked just before each call, so a callback removed by an earlier one in the same round
        // is skipped. A removal does not wait for a callback that has already started.
        if (!entry->removed)
            entry->callback(payload);
    }
}

void CallbackDispatcher::RemoveCallbacksForTarget(const void* target)
{
    RemoveWhere([target](const std::string&, const Entry& entry) { return entry.target == target; });
}

void CallbackDispatcher::RemoveCallback(const void* target, const std::string& name)
{
    RemoveWhere([&](const std::string& entryName, const Entry& entry) {
        return entry.target == target && entryName == name;
    });
}

std::size_t CallbackDispatcher::CallbackCount(const std::string& name)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto found = registry.byName.find(name);
    return found == registry.byName.end() ? 0 : found->second.size();
}

} // namespace notify
