#pragma once

#include <juce_core/juce_core.h>

namespace nolk::runtime
{

// A clip, pad or bounce rendered to a temporary WAV file that the caller now owns (moves or
// deletes), or why there is none.
struct TimelineAudioClipRenderResult
{
    bool ok { false };
    juce::File file;
    juce::String displayName; // empty on failure
    juce::String message;     // empty on success
};

} // namespace nolk::runtime
