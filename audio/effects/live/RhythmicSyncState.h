#pragma once

namespace nolk::audio::live
{

// The start-and-release state of a tempo-synced slot effect, owned by the rack and lent to the
// effect; zeroed whenever the slot runs nothing or has faded out.
struct RhythmicSyncState
{
    bool armed { false };    // switched on, waiting for or playing its pattern
    bool running { false };  // the pattern has started
    bool stopping { false }; // switched off while running, releasing
};

} // namespace nolk::audio::live
