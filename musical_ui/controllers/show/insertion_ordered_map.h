#pragma once

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kivo::qt {

// A hash map that keeps its keys in insertion order and is indexable by
// insertion position. Overwriting a key keeps its position.
template <class Key, class Value>
class InsertionOrderedMap
{
public:
    InsertionOrderedMap() { index_.max_load_factor(0.75f); }

    // The value under the key, made default at the end when missing.
    Value& operator[](const Key& key)
    {
        const auto found = index_.find(key);
        if (found != index_.end())
            return entries_[found->second].second;
        index_.emplace(key, entries_.size());
        entries_.emplace_back(key, Value{});
        return entries_.back().second;
    }

    void InsertOrAssign(const Key& key, Value value) { (*this)[key] = std::move(value); }

    // Room for as many entries without moving those in.
    void Reserve(std::size_t count)
    {
        entries_.reserve(count);
        index_.reserve(count);
    }

    bool Contains(const Key& key) const { return index_.find(key) != index_.end(); }

    // Throws std::out_of_range for a missing key.
    const Value& At(const Key& key) const { return entries_[index_.at(key)].second; }

    std::size_t PositionOf(const Key& key) const { return index_.at(key); }

    const std::pair<Key, Value>& EntryAt(std::size_t position) const { return entries_[position]; }

    std::size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }

private:
    std::vector<std::pair<Key, Value>> entries_;
    std::unordered_map<Key, std::size_t> index_;
};

} // namespace kivo::qt
