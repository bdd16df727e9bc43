/*
 * Turns a resolution status into a fixed word for the log.
 */
#include "audio/samples/ZeroCrossingResolution.h"

namespace nolk::audio
{

juce::String statusName(ZeroCrossingResolutionStatus status)
{
    switch (status)
    {
        case ZeroCrossingResolutionStatus::resolved: return "resolved";
        case ZeroCrossingResolutionStatus::missingAsset: return "missing-asset";
        case ZeroCrossingResolutionStatus::invalidAudioAsset: return "invalid-audio-asset";
        case ZeroCrossingResolutionStatus::invalidRegion: return "invalid-region";
    }
    // The switch has no default label, so a compiler can warn when a new enumerator lacks its
    // case.
    return "unknown";
}

} // namespace nolk::audio
