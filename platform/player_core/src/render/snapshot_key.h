#pragma once

#include "render/audio_renderer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kivo::player {

// What a snapshot tells the renderer, without holding any of its parts: a
// snapshot whose key is the last one's changes nothing the render thread
// has, and is not handed over. Parts are told apart by address; the last
// snapshot handed over holds its own, so none of them can be freed and
// another made at its address while it is compared against.
class SnapshotKey
{
public:
    SnapshotKey() = default;
    explicit SnapshotKey(const AudioRenderer::Snapshot& s);

    bool operator==(const SnapshotKey& other) const;
    bool operator!=(const SnapshotKey& other) const { return !(*this == other); }

private:
    std::vector<int64_t> values_;
    std::vector<float> gains_;
    std::vector<const void*> parts_;
    std::vector<std::string> busPaths_;
    bool set_ = false;
};

} // namespace kivo::player
