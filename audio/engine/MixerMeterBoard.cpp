/*
 * Carries one block's strip peaks between threads through relaxed atomics. Publishing overwrites
 * every stored slot from a snapshot, and silence is an empty snapshot sent the same way. Reading
 * builds a fresh snapshot from the slots and packs the tracks in use to its front, so a track's
 * position there may differ from its slot.
 */
#include "audio/engine/MixerMeterBoard.h"

#include <algorithm>

namespace nolk::audio
{

void MixerMeterBoard::StoredPeak::store(const MixerStereoPeak& peak) noexcept
{
    left.store(peak.left, std::memory_order_relaxed);
    right.store(peak.right, std::memory_order_relaxed);
}

MixerStereoPeak MixerMeterBoard::StoredPeak::load() const noexcept
{
    return { left.load(std::memory_order_relaxed), right.load(std::memory_order_relaxed) };
}

void MixerMeterBoard::publish(const MixerMeterSnapshot& meters) noexcept
{
    for (std::size_t pad = 0; pad < pads.size(); ++pad)
        pads[pad].store(meters.pads[pad]);
    for (std::size_t group = 0; group < groups.size(); ++group)
        groups[group].store(meters.groups[group]);

    // Keeps the count within the array whatever the snapshot claims: -3 becomes 0, and 100 becomes
    // 64.
    const auto trackCount =
        static_cast<std::size_t>(std::clamp(meters.audioTrackCount, 0, MixerRoutingSnapshot::audioTrackRouteCapacity));
    // Runs over every slot, not just trackCount, so a track gone since the last block leaves no
    // old id or peak behind.
    for (std::size_t track = 0; track < audioTracks.size(); ++track)
    {
        const MixerAudioTrackMeter entry = track < trackCount ? meters.audioTracks[track] : MixerAudioTrackMeter {};
        audioTracks[track].trackId.store(entry.trackId, std::memory_order_relaxed);
        audioTracks[track].peak.store(entry.peak);
    }

    sendA.store(meters.sendA);
    sendB.store(meters.sendB);
    master.store(meters.master);
}

void MixerMeterBoard::publishSilence() noexcept
{
    publish(MixerMeterSnapshot {});
}

MixerMeterSnapshot MixerMeterBoard::read() const noexcept
{
    MixerMeterSnapshot meters;
    for (std::size_t pad = 0; pad < pads.size(); ++pad)
        meters.pads[pad] = pads[pad].load();
    for (std::size_t group = 0; group < groups.size(); ++group)
        meters.groups[group] = groups[group].load();

    std::size_t count = 0;
    for (const auto& track : audioTracks)
    {
        const auto trackId = track.trackId.load(std::memory_order_relaxed);
        // Id 0 marks an empty slot. Stored ids 5, 0, 9 come out as 5, 9 with a count of 2.
        if (trackId == 0)
            continue;
        meters.audioTracks[count++] = { trackId, track.peak.load() };
    }
    meters.audioTrackCount = static_cast<std::int32_t>(count);

    meters.sendA = sendA.load();
    meters.sendB = sendB.load();
    meters.master = master.load();
    return meters;
}

} // namespace nolk::audio
