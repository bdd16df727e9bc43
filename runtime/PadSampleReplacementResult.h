#pragma once

#include <juce_core/juce_core.h>

namespace nolk::runtime
{

// The outcome of replacing a pad's sample with a dropped or chosen file.
struct PadSampleReplacementResult
{
    bool ok { false };
    juce::String message; // empty on success; the reason otherwise
};

} // namespace nolk::runtime
