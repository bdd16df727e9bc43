/*
 * Reads the waveform detail switches and the pad inversion from a property set, with defaults
 * where there are no settings or no stored value.
 */
#include "desktop/controller/DesktopViewSettings.h"

namespace nolk::desktop
{

TimelineWaveformLodSettings loadTimelineWaveformLodSettings(const juce::PropertySet* settings)
{
    TimelineWaveformLodSettings lod;
    if (settings != nullptr)
    {
        // The struct's own initialisers serve as fallbacks, so a missing key leaves movement on
        // and the other two off.
        lod.onMovement = settings->getBoolValue(TimelineWaveformLodSettings::onMovementKey, lod.onMovement);
        lod.onAudioClipEdit = settings->getBoolValue(TimelineWaveformLodSettings::onAudioClipEditKey, lod.onAudioClipEdit);
        lod.onPlay = settings->getBoolValue(TimelineWaveformLodSettings::onPlayKey, lod.onPlay);
    }
    return lod;
}

bool loadInvertPads(const juce::PropertySet* settings)
{
    return settings != nullptr && settings->getBoolValue(invertPadsKey, false);
}

} // namespace nolk::desktop
