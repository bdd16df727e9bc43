#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace nolk::mcp
{

struct PadTransientSettings
{
    double sensitivity { 0.55 };
    double minSliceMs { 80.0 };
    int maxSlices { 32 };
    // The part of the source the rendered file spans, normalised to the whole source.
    double regionStartNormalized { 0.0 };
    double regionEndNormalized { 1.0 };
    std::int64_t sourceLengthSamples { 0 };
    // The source's own rate; with the length and the pad's pitch it says how many rendered
    // frames the region spans as the pad plays it (a render stops early once the pad has
    // fallen silent, and an insert's tail runs past the region). 0: unknown, the rendered file
    // is taken to span the region.
    double sourceSampleRate { 0.0 };
    // The pitch the pad plays at: +12 plays the region in half the time.
    double pitchSemitones { 0.0 };
};

struct PadTransient
{
    std::int64_t frame { 0 };
    double positionNormalized { 0.0 };
    double score { 0.0 };
    double peakDb { -120.0 };
    double rmsDb { -120.0 };
};

struct PadTransientAnalysis
{
    std::int64_t renderedLengthSamples { 0 };
    double sampleRate { 0.0 };
    double peakDb { -120.0 };
    std::vector<PadTransient> transients;            // the strongest, in time order
    std::vector<double> recommendedCuePositions;     // ascending, first 0
};

// Streams the rendered pad in blocks of about 5 ms through the shared format registry and
// accepts a block start as an onset when its level rises far enough over a slowly following
// baseline and the block is loud enough. Throws ToolError when the file cannot be read. Does
// not delete the file.
PadTransientAnalysis analyzeRenderedPadTransients(const juce::File& renderedPad, const PadTransientSettings& settings);
// The same over a reader already opened on the rendered pad.
PadTransientAnalysis analyzeRenderedPadTransients(std::unique_ptr<juce::AudioFormatReader> renderedPad,
                                                  const PadTransientSettings& settings);

} // namespace nolk::mcp
