#pragma once

// The sidebar's meter levels: the engine's block peaks smoothed for display, an instant rise and
// a fall of 18 % of the distance per tick, dark below 0.001. Message thread only; the engine's
// meters are read through its lock-free snapshot.
#include "audio/engine/MixerMeterSnapshot.h"

namespace nolk::desktop
{

class TimelineSidebarMeterLevels
{
public:
    static constexpr float litThreshold = 0.001f;

    // One smoothing step of one channel.
    static float smoothedValue(float previous, float next);

    // Takes a new snapshot; true when anything was lit before or is now (the bars need a repaint).
    bool refresh(const audio::MixerMeterSnapshot& next);
    // Clears everything; true when something was lit (one repaint to go dark).
    bool clear();
    void smoothMeterSnapshot(const audio::MixerMeterSnapshot& next);
    void smoothAudioTrackMeters(const audio::MixerMeterSnapshot& next);

    const audio::MixerMeterSnapshot& levels() const noexcept { return smoothedMeters; }
    // The smoothed peak of a track; zero when it has none.
    audio::MixerStereoPeak audioTrackLevel(std::uint64_t trackId) const;
    bool anyLit() const;

private:
    audio::MixerMeterSnapshot smoothedMeters {};
};

} // namespace nolk::desktop
