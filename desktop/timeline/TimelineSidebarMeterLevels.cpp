/*
 * Holds a decaying copy of the mixer's peaks and blends each new snapshot into it. Pads and groups
 * are matched by index, audio tracks by id. The returned flags tell the caller whether the picture
 * can have changed. The fall is counted in calls, not in time, so its speed follows how often
 * refresh runs.
 */
#include "desktop/timeline/TimelineSidebarMeterLevels.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
// Strictly above the threshold: a level of exactly 0.001 is stored but does not count as lit.
bool lit(const audio::MixerStereoPeak& peak)
{
    return peak.left > TimelineSidebarMeterLevels::litThreshold || peak.right > TimelineSidebarMeterLevels::litThreshold;
}

int audioTrackCountOf(const audio::MixerMeterSnapshot& snapshot)
{
    // Keeps a reported count inside the array, as the callers use it to form end iterators and
    // indices.
    return std::clamp(snapshot.audioTrackCount, 0, static_cast<int>(snapshot.audioTracks.size()));
}

bool anyStripLit(const audio::MixerMeterSnapshot& snapshot)
{
    const auto anyOf = [](const auto& peaks) { return std::any_of(peaks.begin(), peaks.end(), lit); };
    if (anyOf(snapshot.pads) || anyOf(snapshot.groups))
        return true;
    const int count = audioTrackCountOf(snapshot);
    return std::any_of(snapshot.audioTracks.begin(), snapshot.audioTracks.begin() + count,
                       [](const audio::MixerAudioTrackMeter& meter) { return lit(meter.peak); });
}

audio::MixerStereoPeak smoothedPeak(const audio::MixerStereoPeak& previous, const audio::MixerStereoPeak& next)
{
    return { TimelineSidebarMeterLevels::smoothedValue(previous.left, next.left),
             TimelineSidebarMeterLevels::smoothedValue(previous.right, next.right) };
}
} // namespace

float TimelineSidebarMeterLevels::smoothedValue(float previous, float next)
{
    const float p = std::clamp(previous, 0.0f, 1.0f);
    const float t = next < litThreshold ? 0.0f : std::clamp(next, 0.0f, 1.0f);
    if (t >= p)
        return t;
    // From 1.0 towards 0.5 one step gives 0.82 + 0.09 = 0.91. With silence 1.0 falls to 0.82, then
    // 0.6724, and the cutoff makes it exactly zero on the 35th step.
    const float fallen = 0.82f * p + 0.18f * t;
    return fallen < litThreshold ? 0.0f : fallen;
}

bool TimelineSidebarMeterLevels::anyLit() const
{
    return anyStripLit(smoothedMeters);
}

bool TimelineSidebarMeterLevels::refresh(const audio::MixerMeterSnapshot& next)
{
    // Must be worked out before smoothing overwrites the old levels: the step in which the last
    // bar goes dark still needs a repaint to erase it.
    const bool repaint = anyStripLit(next) || anyLit();
    smoothMeterSnapshot(next);
    return repaint;
}

bool TimelineSidebarMeterLevels::clear()
{
    const bool wasLit = anyLit();
    smoothedMeters = {};
    return wasLit;
}

void TimelineSidebarMeterLevels::smoothMeterSnapshot(const audio::MixerMeterSnapshot& next)
{
    for (std::size_t i = 0; i < smoothedMeters.pads.size(); ++i)
        smoothedMeters.pads[i] = smoothedPeak(smoothedMeters.pads[i], next.pads[i]);
    for (std::size_t i = 0; i < smoothedMeters.groups.size(); ++i)
        smoothedMeters.groups[i] = smoothedPeak(smoothedMeters.groups[i], next.groups[i]);
    smoothAudioTrackMeters(next);
}

void TimelineSidebarMeterLevels::smoothAudioTrackMeters(const audio::MixerMeterSnapshot& next)
{
    const int count = audioTrackCountOf(next);
    const int storedCount = audioTrackCountOf(smoothedMeters);
    // Built aside because the old entries are still being searched; writing in place after a
    // reorder could overwrite a peak that a later track needs. Slots past the count end up
    // cleared.
    decltype(smoothedMeters.audioTracks) updated {};
    for (int i = 0; i < count; ++i)
    {
        const auto& entry = next.audioTracks[static_cast<std::size_t>(i)];
        audio::MixerStereoPeak previous;
        // Matching by id lets a track keep its fall when tracks are added, removed or moved; an id
        // not stored yet starts from a default peak.
        const auto stored = std::find_if(smoothedMeters.audioTracks.begin(), smoothedMeters.audioTracks.begin() + storedCount,
                                         [&](const audio::MixerAudioTrackMeter& meter) { return meter.trackId == entry.trackId; });
        if (stored != smoothedMeters.audioTracks.begin() + storedCount)
            previous = stored->peak;
        updated[static_cast<std::size_t>(i)] = { entry.trackId, smoothedPeak(previous, entry.peak) };
    }
    smoothedMeters.audioTracks = updated;
    smoothedMeters.audioTrackCount = count;
}

audio::MixerStereoPeak TimelineSidebarMeterLevels::audioTrackLevel(std::uint64_t trackId) const
{
    const int count = audioTrackCountOf(smoothedMeters);
    // Looks only at counted slots, so an unused one cannot answer for an id that happens to match.
    for (int i = 0; i < count; ++i)
        if (smoothedMeters.audioTracks[static_cast<std::size_t>(i)].trackId == trackId)
            return smoothedMeters.audioTracks[static_cast<std::size_t>(i)].peak;
    return {};
}

} // namespace nolk::desktop
