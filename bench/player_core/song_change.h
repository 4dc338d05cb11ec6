#pragma once
// Song changes while another thread queries the player: how long each
// LoadSong takes and the longest any query waited meanwhile.
namespace bench {

void BenchSongChanges(int changes, int stems, int load);

} // namespace bench
