#pragma once

#include "audio/engine/MixerMeterSnapshot.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace nolk::audio
{

// The meters of the last rendered block, written by the audio thread and read by any thread
// without a lock. Every value is its own atomic, so a reader may combine values of two
// consecutive blocks, which meters tolerate; it never reads a torn value.
class MixerMeterBoard
{
public:
    // Audio thread. Track entries at or beyond the block's track count are stored empty.
    void publish(const MixerMeterSnapshot& meters) noexcept;
    // Audio thread, or while no block renders: every meter reads zero.
    void publishSilence() noexcept;

    // Any thread: pads, groups, sends and master as stored, and the track entries with an id,
    // in stored order, counted in audioTrackCount.
    MixerMeterSnapshot read() const noexcept;

private:
    struct StoredPeak
    {
        std::atomic<float> left { 0.0f };
        std::atomic<float> right { 0.0f };

        void store(const MixerStereoPeak& peak) noexcept;
        MixerStereoPeak load() const noexcept;
    };

    struct StoredTrackPeak
    {
        std::atomic<std::uint64_t> trackId { 0 };
        StoredPeak peak;
    };

    std::array<StoredPeak, MixerRoutingSnapshot::padRouteCount> pads;
    std::array<StoredPeak, MixerRoutingSnapshot::groupRouteCount> groups;
    std::array<StoredTrackPeak, MixerRoutingSnapshot::audioTrackRouteCapacity> audioTracks;
    StoredPeak sendA;
    StoredPeak sendB;
    StoredPeak master;
};

} // namespace nolk::audio
