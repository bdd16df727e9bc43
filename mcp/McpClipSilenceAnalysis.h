#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace nolk::mcp
{

// Where the rendered frames of a clip lie on the song timeline and in its source asset.
struct ClipSilenceMapping
{
    std::int64_t timelineStartTick { 0 };
    std::int64_t timelineLengthTicks { 0 };
    std::int64_t sourceStartSample { 0 };
    std::int64_t sourceLengthSamples { 0 };
    // The render holds the source backwards, so source positions run from the window's end.
    bool reverse { false };
};

struct ClipSilenceSettings
{
    double thresholdDb { -45.0 };
    double minSilenceMs { 250.0 };
    double paddingMs { 80.0 };
    bool includeAudioSegments { true };
};

struct ClipSilenceAnalysis
{
    juce::Array<juce::var> segments;
    juce::Array<juce::var> removableSilences;
    std::int32_t silenceCount { 0 };
    std::int32_t audioSegmentCount { 0 };
    double durationMs { 0.0 };
    double silentMs { 0.0 };
    double peakDb { -120.0 };
};

// One cut to make in a clip, end exclusive, on the timeline and in the clip's source.
struct SilenceRemovalRange
{
    std::int64_t startTick { 0 };
    std::int64_t endTick { 0 };
    std::int64_t startSourceSample { 0 };
    std::int64_t endSourceSample { 0 };
};

// Streams the rendered clip in blocks of about 10 ms through the shared format registry,
// classifies each block by its peak and reports the silent and audible runs. Throws
// ToolError when the file cannot be read. Does not delete the file.
ClipSilenceAnalysis analyzeRenderedClipSilence(const juce::File& renderedClip, const ClipSilenceMapping& mapping,
                                               const ClipSilenceSettings& settings);
// The same over a reader already opened on the rendered clip.
ClipSilenceAnalysis analyzeRenderedClipSilence(std::unique_ptr<juce::AudioFormatReader> renderedClip,
                                               const ClipSilenceMapping& mapping, const ClipSilenceSettings& settings);

// The removable silences as cuts, in time order; elements without a forward tick and source
// span are skipped.
std::vector<SilenceRemovalRange> silenceRemovalRangesFrom(const juce::Array<juce::var>& removableSilences);

} // namespace nolk::mcp
