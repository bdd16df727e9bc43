/*
 * Limits the four accent levels of a metronome's settings to 0..1 and returns the changed copy.
 */
#include "audio/engine/SequencerMetronomeSettings.h"

#include <algorithm>

namespace nolk::audio
{

namespace
{
float clampedLevel(float level) noexcept
{
    // Comparisons with NaN are false, so NaN takes the 0 branch together with negative levels.
    return level > 0.0f ? std::min(level, 1.0f) : 0.0f;
}
} // namespace

SequencerMetronomeSettings clampedMetronomeSettings(SequencerMetronomeSettings settings) noexcept
{
    settings.barAccent = clampedLevel(settings.barAccent);
    settings.quarterAccent = clampedLevel(settings.quarterAccent);
    settings.eighthAccent = clampedLevel(settings.eighthAccent);
    settings.sixteenthAccent = clampedLevel(settings.sixteenthAccent);
    return settings;
}

} // namespace nolk::audio
