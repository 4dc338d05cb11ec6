/*
 * Streams a song's stems through a pool of chunk slots shared by two threads without locks. The
 * renderer publishes the chunks it needs with Want and reads decoded ones between Pin and Unpin.
 * The reader thread calls Open once, then ReadNext repeatedly, which takes the newest list, finds
 * a slot and decodes into it. A slot's chunk number and pin count together decide who may touch
 * its samples.
 */
#include "stems/song_stems.h"

#include "stems/stem_reader.h"

#include <algorithm>
#include <iostream>

namespace kivo::player {

SongStems::SongStems(std::vector<Source> sources, std::function<unsigned()> rate, double audioStartSeconds,
                     std::shared_ptr<ReaderSignal> signal)
    : sources_(std::move(sources))
    , rateOf_(std::move(rate))
    , audioStartSeconds_(audioStartSeconds)
    , signal_(std::move(signal))
{
    // Until a renderer says otherwise: the song's start, where a load puts it.
    const int64_t head = static_cast<int64_t>(Rate() / chunkFrames) + 1;
    WantList& first = wantLists_[handed_.load() & 3];
    for (int64_t c = 0; c <= head && first.count < maxWanted; ++c)
        first.chunks[first.count++] = c;
    // Remembered as handed over, so a first Want with the same chunks is not published again.
    lastWant_ = first;
    handed_.fetch_or(freshList);
}

SongStems::~SongStems()
{
    live -= held_;
}

// Sets slot only on success; a null result holds no pin.
const float* SongStems::Pin(int64_t chunk, size_t stem, int& slot) const
{
    for (size_t i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        if (s.chunk.load(std::memory_order_acquire) != chunk)
            continue;
        // Pinned before it is checked again: the reader, which marks a slot
        // before it looks at the pins, either sees this pin or is seen here.
        s.pins.fetch_add(1, std::memory_order_seq_cst);
        if (s.chunk.load(std::memory_order_seq_cst) == chunk) {
            slot = static_cast<int>(i);
            return s.data.get() + stems_[stem].offset;
        }
        // The slot was given to another chunk between the two checks, so the pin is taken back and
        // the search goes on.
        s.pins.fetch_sub(1, std::memory_order_release);
    }
    return nullptr;
}

// A negative slot is ignored, so a caller can unpin without knowing whether Pin succeeded.
void SongStems::Unpin(int slot) const
{
    if (slot >= 0)
        slots_[static_cast<size_t>(slot)].pins.fetch_sub(1, std::memory_order_release);
}

bool SongStems::Resident(int64_t chunk) const
{
    if (!Opened())
        return false;
    if (stems_.empty() || chunk < 0 || chunk > LastChunk())
        return true; // nothing to decode there
    for (const Slot& s : slots_)
        if (s.chunk.load(std::memory_order_acquire) == chunk)
            return true;
    return false;
}

void SongStems::Want(const std::vector<int64_t>& chunks) const
{
    const size_t count = std::min(chunks.size(), maxWanted);
    if (count == lastWant_.count && std::equal(chunks.begin(), chunks.begin() + count, lastWant_.chunks.begin()))
        return;
    WantList& list = wantLists_[writeList_];
    std::copy(chunks.begin(), chunks.begin() + count, list.chunks.begin());
    list.count = count;
    // Copied before the exchange, because afterwards the list may already belong to the reader.
    lastWant_ = list;
    // Swaps the written list for the one lying in handed_; the mask strips the fresh flag. With
    // list 0 written and 5 (list 1, fresh) in handed_, 4 goes in and list 1 is written next. A
    // list the reader never took is simply replaced by the newer one.
    writeList_ = handed_.exchange(writeList_ | freshList, std::memory_order_acq_rel) & 3;
    if (signal_)
        signal_->Notify();
}

const SongStems::WantList& SongStems::TakeWanted()
{
    // Without the fresh flag the reader keeps its list. Otherwise it puts its own back, unflagged,
    // and takes the newest.
    if (handed_.load(std::memory_order_acquire) & freshList)
        readList_ = handed_.exchange(readList_, std::memory_order_acq_rel) & 3;
    return wantLists_[readList_];
}

void SongStems::CountUnderrun() const
{
    underruns.fetch_add(1, std::memory_order_relaxed);
}

// Set by the longest stem. 4096 frames end in chunk 0, 4097 in chunk 1; -1 means there is no
// audio.
int64_t SongStems::LastChunk() const
{
    size_t frames = 0;
    for (const Stem& s : stems_)
        frames = std::max(frames, s.frames);
    return frames == 0 ? -1 : static_cast<int64_t>((frames - 1) / chunkFrames);
}

bool SongStems::ReadyToOpen() const
{
    // A device reports its rate with its first callback, a moment after it opens.
    return !rateOf_ || rateOf_() != 0 || std::chrono::steady_clock::now() - made_ > std::chrono::milliseconds(250);
}

// A rate still unknown here leaves the default of 48000 in place. The rate is settled before the
// readers are made, since they convert to it.
void SongStems::Open()
{
    if (Opened())
        return;
    const unsigned rate = rateOf_ ? rateOf_() : 0;
    if (rate != 0)
        rate_.store(rate, std::memory_order_release);
    for (const Source& source : sources_) {
        try {
            Stem stem;
            stem.trackId = source.trackId;
            stem.reader = std::make_unique<StemReader>(source.path, Rate());
            stem.channels = stem.reader->Channels();
            stem.frames = stem.reader->Frames();
            // Stems lie one after another in a slot: a mono stem then a stereo one get offsets 0
            // and 4097, 12291 samples in all. A reader that throws does so before this, so the
            // layout has no gap for it.
            stem.offset = slotSamples_;
            slotSamples_ += (chunkFrames + 1) * stem.channels;
            stems_.push_back(std::move(stem));
        } catch (const std::exception& e) {
            std::cerr << "Stem left out: " << e.what() << std::endl;
        }
    }
    // Stored last with release, so a renderer that sees Opened also sees the finished stems.
    opened_.store(true, std::memory_order_release);
}

int SongStems::FreeSlot(const WantList& wanted)
{
    auto isWanted = [&](int64_t c) { return wanted.Holds(c); };
    // A slot of a chunk no longer wanted first; a new slot only when every
    // slot holds a wanted chunk.
    for (size_t i = 0; i < allocated_; ++i) {
        Slot& s = slots_[i];
        const int64_t held = s.chunk.load(std::memory_order_relaxed);
        if (held >= 0 && isWanted(held))
            continue;
        // Marked empty before the pins are read, the mirror of the order in Pin. Reading the pins
        // first could miss a renderer that pins in between.
        s.chunk.store(-1, std::memory_order_seq_cst);
        if (s.pins.load(std::memory_order_seq_cst) == 0)
            return static_cast<int>(i);
        s.chunk.store(held, std::memory_order_release); // the renderer reads it still
    }
    if (allocated_ == slots_.size())
        return -1;
    Slot& s = slots_[allocated_];
    s.data = std::make_unique<float[]>(slotSamples_);
    held_ += slotSamples_;
    const size_t now = live += slotSamples_;
    // Raises the peak only while it is lower; a failed exchange reloads seen with the current
    // value.
    size_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return static_cast<int>(allocated_++);
}

void SongStems::Decode(Slot& slot, int64_t chunk)
{
    const size_t from = static_cast<size_t>(chunk) * chunkFrames;
    if (beforeDecode)
        beforeDecode();
    for (Stem& stem : stems_)
        stem.reader->Read(from, slot.data.get() + stem.offset, chunkFrames + 1);
    // Published only after all stems are written, so a Pin that finds the number also sees the
    // samples.
    slot.chunk.store(chunk, std::memory_order_release);
}

// Decodes at most one chunk per call, so the caller can pick up a newer want list between chunks.
bool SongStems::ReadNext()
{
    if (!Opened() || stems_.empty())
        return false;
    const WantList& wanted = TakeWanted();
    const int64_t last = LastChunk();
    for (size_t i = 0; i < wanted.count; ++i) {
        const int64_t c = wanted.chunks[i];
        if (c < 0 || c > last || Resident(c))
            continue;
        const int slot = FreeSlot(wanted);
        // Less urgent chunks would find no slot either, so the search ends here.
        if (slot < 0)
            return false;
        Decode(slots_[static_cast<size_t>(slot)], c);
        return true;
    }
    return false;
}

} // namespace kivo::player
