/*
 * Holds records of one kind in a vector and offers them both as a KIVOSequence and in the manner
 * of a standard container. Nothing here sorts or checks ticks, so whoever adds records, or edits
 * them through the mutable Records(), must keep the order. WriteBinary stays pure, so a derived
 * class has to supply the byte form.
 */
#pragma once

#include "kivo_core/kivo_sequence.h"

#include <utility>
#include <vector>

namespace cmn {

// Records of one kind, in order (ticks ascending as the player gives them).
template <class T>
class SequenceTemplate : public KIVOSequence {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;

    SequenceTemplate() = default;
    explicit SequenceTemplate(std::vector<T> records) : records_(std::move(records)) {}

    void WriteBinary(std::ostream& stream) const override = 0;

    const std::vector<T>& Records() const { return records_; }
    std::vector<T>& Records() { return records_; }
    void Add(const T& record) { records_.push_back(record); }
    void push_back(const T& record) { records_.push_back(record); }
    void Clear() { records_.clear(); }

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    const T& operator[](std::size_t index) const { return records_[index]; }
    // Throws std::out_of_range for a bad index, where operator[] does not check.
    const T& at(std::size_t index) const { return records_.at(index); }
    const_iterator begin() const { return records_.begin(); }
    const_iterator end() const { return records_.end(); }

protected:
    std::vector<T> records_;
};

} // namespace cmn
