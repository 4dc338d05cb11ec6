/*
 * Keeps the events of one song, found by code and id or read in tick order. events_ owns them in
 * the order they were added, while all_ and byCode_ hold plain pointers into it, sorted by
 * InTickOrder. Whatever changes events_ must therefore update both indexes: Add inserts in place,
 * while copying and Remove rebuild them with Reindex.
 */
#include "kivo_core/song_log.h"

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <utility>

namespace CL {

namespace {

// Events on the same tick are ordered by code and then by id, which keeps the order well defined.
bool InTickOrder(const cmn::KivoEvent* a, const cmn::KivoEvent* b)
{
    return std::make_tuple(a->start(), a->code(), a->EventId()) < std::make_tuple(b->start(), b->code(), b->EventId());
}

} // namespace

SongLog::SongLog(std::string songNumber) : songNumber_(std::move(songNumber)) {}

// The events are cloned and the indexes rebuilt, because copied pointers would still refer to the
// other log's events.
SongLog::SongLog(const SongLog& other) : songNumber_(other.songNumber_), attacca_(other.attacca_)
{
    events_.reserve(other.events_.size());
    for (const auto& event : other.events_)
        events_.push_back(CopyKivoEvent(*event));
    Reindex();
}

SongLog& SongLog::operator=(const SongLog& other)
{
    if (this != &other) {
        // The copy is complete before this log changes, so an exception while cloning leaves it as
        // it was.
        SongLog copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// An unknown code gives a shared empty list. Do not keep the reference across Remove, which clears
// byCode_.
const SongLog::EventList& SongLog::ByCode(codes::EventCode code) const
{
    static const EventList kNone;
    const auto found = byCode_.find(code);
    return found == byCode_.end() ? kNone : found->second;
}

const cmn::KivoEvent* SongLog::Find(codes::EventCode code, std::uint32_t id) const
{
    for (const auto& event : events_) {
        if (event->code() == code && event->EventId() == id)
            return event.get();
    }
    return nullptr;
}

// Neither index is re-sorted here: an event whose start, code or id is changed through this
// pointer keeps its old place until Reindex runs.
cmn::KivoEvent* SongLog::FindMutable(codes::EventCode code, std::uint32_t id)
{
    return const_cast<cmn::KivoEvent*>(Find(code, id));
}

std::uint32_t SongLog::MaxEventId() const
{
    std::uint32_t largest = 0;
    for (const auto& event : events_)
        largest = std::max(largest, event->EventId());
    return largest;
}

std::uint32_t SongLog::FreeEventId() const
{
    const std::uint32_t largest = MaxEventId();
    if (largest < UINT32_MAX)
        return largest + 1;
    // The largest id cannot be raised, so look for the lowest gap from 1 up. Ids 1, 2, 2, 4 and
    // UINT32_MAX move the candidate to 3, skip the duplicate and stop at 4, giving 3.
    std::vector<std::uint32_t> ids;
    for (const auto& event : events_)
        ids.push_back(event->EventId());
    std::sort(ids.begin(), ids.end());
    std::uint32_t candidate = 1;
    for (std::uint32_t id : ids) {
        if (id == candidate)
            ++candidate;
        else if (id > candidate)
            break;
    }
    return candidate;
}

// Stores a copy and returns it; the log keeps ownership, so the pointer is valid until that event
// is removed or the log replaced.
cmn::KivoEvent* SongLog::Add(const cmn::KivoEvent& event)
{
    events_.push_back(CopyKivoEvent(event));
    cmn::KivoEvent* added = events_.back().get();
    // Placed after the events it ties with, as the stable sort of Reindex
    // would place the last one added: a log read event by event stays
    // linear when the events come in order, and is never re-sorted whole.
    const auto place = [added](EventList& list) {
        list.insert(std::upper_bound(list.begin(), list.end(), added, InTickOrder), added);
    };
    place(all_);
    place(byCode_[added->code()]);
    return added;
}

bool SongLog::Remove(codes::EventCode code, std::uint32_t id)
{
    const auto found = std::find_if(events_.begin(), events_.end(), [&](const auto& event) {
        return event->code() == code && event->EventId() == id;
    });
    if (found == events_.end())
        return false;
    events_.erase(found);
    // Until this runs, the indexes still point to the destroyed event.
    Reindex();
    return true;
}

void SongLog::Reindex()
{
    byCode_.clear();
    all_.clear();
    all_.reserve(events_.size());
    for (const auto& event : events_)
        all_.push_back(event.get());
    std::stable_sort(all_.begin(), all_.end(), InTickOrder);
    // Filling the lists from the sorted all_ leaves each of them sorted as well.
    for (const cmn::KivoEvent* event : all_)
        byCode_[event->code()].push_back(event);
}

bool SongLog::operator==(const SongLog& other) const
{
    if (songNumber_ != other.songNumber_ || attacca_ != other.attacca_ || all_.size() != other.all_.size())
        return false;
    // Compares in tick order, so logs filled in a different order are equal unless events tie on
    // start, code and id.
    for (size_t i = 0; i < all_.size(); ++i) {
        if (*all_[i] != *other.all_[i])
            return false;
    }
    return true;
}

} // namespace CL
