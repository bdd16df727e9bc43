#pragma once

#include <juce_core/juce_core.h>

namespace nolk::runtime
{

// A song export rendered to a temporary WAV file that the caller converts and deletes, or why
// there is none.
struct TimelineExportRenderResult
{
    bool ok { false };
    juce::File file;
    juce::String message; // empty on success
};

} // namespace nolk::runtime
