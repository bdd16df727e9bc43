#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace nolk::desktop
{

inline constexpr const char* invertPadsKey = "desktop.ui.invertPads";

// When the timeline draws its waveforms in less detail to stay fluid.
struct TimelineWaveformLodSettings
{
    static constexpr const char* onMovementKey = "desktop.timeline.waveformLodOnMovement";
    static constexpr const char* onAudioClipEditKey = "desktop.timeline.waveformLodOnAudioClipEdit";
    static constexpr const char* onPlayKey = "desktop.timeline.waveformLodOnPlay";

    bool onMovement = true;
    bool onAudioClipEdit = false;
    bool onPlay = false;

    bool operator==(const TimelineWaveformLodSettings&) const = default;
};

TimelineWaveformLodSettings loadTimelineWaveformLodSettings(const juce::PropertySet* settings);
// Whether the pad grids count their rows from the bottom; false without settings.
bool loadInvertPads(const juce::PropertySet* settings);

} // namespace nolk::desktop
