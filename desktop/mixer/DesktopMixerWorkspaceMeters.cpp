/*
 * Smooths the mixer's peak meters and hands them to the strips. smoothMeterSnapshot folds an
 * incoming snapshot into smoothedMeters, the state that lives on between ticks, and
 * refreshMeterValues pushes that state to the send, master and dynamic strips. A strip therefore
 * shows a new tick only if the smoothing ran before the refresh. Pads and groups keep their
 * history by array position, audio tracks by id.
 */
#include "desktop/mixer/DesktopMixerWorkspace.h"

#include <algorithm>
#include <array>

namespace nolk::desktop
{
namespace
{

// The two shares add up to 1, so a steady input stays where it is. From a stored 1.0 with an input
// of 0.5, one tick gives 0.82 + 0.09 = 0.91.
constexpr float fallKeep = 0.82f;
constexpr float fallTake = 0.18f;

float unit(float value) noexcept
{
    // NaN compares false both ways and so lands on 0.
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}

// Rises at once; falls a fixed share of the way towards the input per tick.
float smoothed(float stored, float input) noexcept
{
    // Both sides are clamped before they are compared, so the stored value stays within 0 to 1 and
    // a NaN input makes the meter fall as silence would, instead of sticking in the history.
    const float s = unit(stored);
    const float i = unit(input);
    return s > i ? s * fallKeep + i * fallTake : i;
}

audio::MixerStereoPeak smoothed(const audio::MixerStereoPeak& stored, const audio::MixerStereoPeak& input) noexcept
{
    return { smoothed(stored.left, input.left), smoothed(stored.right, input.right) };
}

int trackCount(std::int32_t count) noexcept
{
    // A negative or oversized count would otherwise lead the loops outside the fixed track array.
    return std::clamp(static_cast<int>(count), 0, static_cast<int>(audio::MixerRoutingSnapshot::audioTrackRouteCapacity));
}

// The first entry among the snapshot's used ones with this id.
const audio::MixerAudioTrackMeter* findTrack(const audio::MixerMeterSnapshot& meters, std::uint64_t trackId) noexcept
{
    const int count = trackCount(meters.audioTrackCount);
    for (int i = 0; i < count; ++i)
        if (meters.audioTracks[static_cast<std::size_t>(i)].trackId == trackId)
            return &meters.audioTracks[static_cast<std::size_t>(i)];
    return nullptr;
}

} // namespace

void DesktopMixerWorkspace::smoothMeterSnapshot(const audio::MixerMeterSnapshot& input) noexcept
{
    for (std::size_t i = 0; i < smoothedMeters.pads.size(); ++i)
        smoothedMeters.pads[i] = smoothed(smoothedMeters.pads[i], input.pads[i]);
    for (std::size_t i = 0; i < smoothedMeters.groups.size(); ++i)
        smoothedMeters.groups[i] = smoothed(smoothedMeters.groups[i], input.groups[i]);
    smoothedMeters.sendA = smoothed(smoothedMeters.sendA, input.sendA);
    smoothedMeters.sendB = smoothed(smoothedMeters.sendB, input.sendB);
    smoothedMeters.master = smoothed(smoothedMeters.master, input.master);

    // Tracks come in the engine's order, which may change: each keeps its history by id.
    const int count = trackCount(input.audioTrackCount);
    // The new list is built aside because findTrack still reads the old one during the loop. If
    // the order A, B became B, A, writing B into slot 0 in place would wipe out A's history before
    // slot 1 looks for it.
    std::array<audio::MixerAudioTrackMeter, audio::MixerRoutingSnapshot::audioTrackRouteCapacity> next {};
    for (int i = 0; i < count; ++i)
    {
        const auto& entry = input.audioTracks[static_cast<std::size_t>(i)];
        const auto* previous = findTrack(smoothedMeters, entry.trackId);
        // A track without an earlier entry starts from a zero peak and so takes its input at once.
        // One that is missing from the input loses its history.
        next[static_cast<std::size_t>(i)] = { entry.trackId,
                                              smoothed(previous != nullptr ? previous->peak : audio::MixerStereoPeak {},
                                                       entry.peak) };
    }
    smoothedMeters.audioTracks = next;
    smoothedMeters.audioTrackCount = count;
}

audio::MixerStereoPeak DesktopMixerWorkspace::audioTrackPeak(std::uint64_t trackId) const noexcept
{
    const auto* entry = findTrack(smoothedMeters, trackId);
    return entry != nullptr ? entry->peak : audio::MixerStereoPeak {};
}

audio::MixerStereoPeak DesktopMixerWorkspace::meterFor(const DynamicChannel& channel) const noexcept
{
    switch (channel.kind)
    {
        case ChannelKind::pad:
            // An index outside the array leaves the switch and reads as silence.
            if (channel.globalPadIndex >= 0 && channel.globalPadIndex < static_cast<int>(smoothedMeters.pads.size()))
                return smoothedMeters.pads[static_cast<std::size_t>(channel.globalPadIndex)];
            break;
        case ChannelKind::group:
            if (channel.groupIndex >= 0 && channel.groupIndex < static_cast<int>(smoothedMeters.groups.size()))
                return smoothedMeters.groups[static_cast<std::size_t>(channel.groupIndex)];
            break;
        case ChannelKind::audioTrack:
            return audioTrackPeak(channel.audioTrackId);
        default:
            break;
    }
    return {};
}

void DesktopMixerWorkspace::refreshMeterValues()
{
    outputSection.sendStrip(0).setMeterLevels(smoothedMeters.sendA.left, smoothedMeters.sendA.right);
    outputSection.sendStrip(1).setMeterLevels(smoothedMeters.sendB.left, smoothedMeters.sendB.right);
    outputSection.masterStripComponent().setMeterLevels(smoothedMeters.master.left, smoothedMeters.master.right);
    // Strip i shows channel i. The lists are separate, so only the pairs that both of them hold
    // are updated.
    const auto count = std::min(dynamicStrips.size(), dynamicChannels.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto peak = meterFor(dynamicChannels[i]);
        dynamicStrips[i]->setMeterLevels(peak.left, peak.right);
    }
}

} // namespace nolk::desktop
