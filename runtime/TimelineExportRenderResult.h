#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::runtime
{

// A song export rendered to a temporary WAV file that the caller converts and deletes, or why
// there is none.
struct TimelineExportRenderResult
{
    bool ok { false };
    juce::File file;
    juce::String message; // empty on success
    float peak { 0.0f };        // of the mix, before the output safety stage
    float writtenPeak { 0.0f }; // of what the file holds
    std::int64_t limitedSamples { 0 }; // samples the output safety stage limited

    bool wasLimited() const noexcept { return limitedSamples > 0; }
};

} // namespace nolk::runtime
