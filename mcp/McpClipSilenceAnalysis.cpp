/*
 * Finds the silent stretches of a rendered clip. Each block is judged by its peak, neighbouring
 * blocks with the same verdict merge into runs, and the runs become JSON segments carrying frame,
 * tick and source positions. A long enough silence yields two entries: the full run for display
 * and a version shortened by the padding for cutting. silenceRemovalRangesFrom turns the latter
 * back into typed cuts, so both ends must agree on the JSON keys.
 */
#include "mcp/McpClipSilenceAnalysis.h"

#include "audio/samples/AudioFormatRegistry.h"
#include "mcp/McpJson.h"
#include "mcp/McpRenderedAudioBlocks.h"

#include <algorithm>
#include <cmath>

namespace nolk::mcp
{
namespace
{
// A stretch of consecutive blocks with the same verdict. The end frame is exclusive and the peak
// is linear, not in dB.
struct SilenceSegment
{
    bool silent { false };
    std::int64_t startFrame { 0 };
    std::int64_t endFrame { 0 };
    float peak { 0.0f };
};

// Converts rendered frames to ticks and source samples by their share of the clip's length, so the
// render and the source may differ in sample rate.
class SegmentMapper
{
public:
    SegmentMapper(const ClipSilenceMapping& mappingToUse, std::int64_t lengthFrames, double rate)
        : mapping(mappingToUse), length(lengthFrames), sampleRate(rate)
    {
    }

    // The kind is passed separately because a silence that is too short is reported as "audio"
    // although its run is marked silent.
    juce::var toVar(const SilenceSegment& segment, bool silent) const
    {
        return json::object({ { "kind", silent ? "silence" : "audio" },
                              { "startFrame", static_cast<juce::int64>(segment.startFrame) },
                              { "endFrame", static_cast<juce::int64>(segment.endFrame) },
                              { "startTick", static_cast<juce::int64>(tickOf(segment.startFrame)) },
                              { "endTick", static_cast<juce::int64>(tickOf(segment.endFrame)) },
                              { "startSourceSample", static_cast<juce::int64>(sourceSampleOf(segment.startFrame)) },
                              { "endSourceSample", static_cast<juce::int64>(sourceSampleOf(segment.endFrame)) },
                              { "durationMs", sampleRate > 0.0 ? static_cast<double>(segment.endFrame - segment.startFrame)
                                                                     / sampleRate * 1000.0
                                                               : 0.0 },
                              { "peakDb", levelDbFloored(segment.peak) } });
    }

private:
    double fractionOf(std::int64_t frame) const
    {
        // Divides by the length, so both callers first rule out an empty clip.
        return static_cast<double>(std::clamp<std::int64_t>(frame, 0, length)) / static_cast<double>(length);
    }

    std::int64_t tickOf(std::int64_t frame) const
    {
        if (length <= 0 || mapping.timelineLengthTicks <= 0)
            return mapping.timelineStartTick;
        // With 3840 ticks from tick 960, frame 480 of 1920 is a quarter of the way: 960 + 960 =
        // tick 1920.
        return mapping.timelineStartTick
               + std::llround(fractionOf(frame) * static_cast<double>(mapping.timelineLengthTicks));
    }

    std::int64_t sourceSampleOf(std::int64_t frame) const
    {
        if (length < 1 || mapping.sourceLengthSamples < 1)
            return mapping.sourceStartSample;
        const auto offset = std::llround(fractionOf(frame) * static_cast<double>(mapping.sourceLengthSamples));
        // Source window 1000 to 1400, a quarter of the way in: sample 1100 forwards, 1300 in
        // reverse. In reverse a segment's start therefore lies above its end.
        return mapping.reverse ? mapping.sourceStartSample + mapping.sourceLengthSamples - offset
                               : mapping.sourceStartSample + offset;
    }

    ClipSilenceMapping mapping;
    std::int64_t length;
    double sampleRate;
};
} // namespace

ClipSilenceAnalysis analyzeRenderedClipSilence(const juce::File& renderedClip, const ClipSilenceMapping& mapping,
                                               const ClipSilenceSettings& settings)
{
    return analyzeRenderedClipSilence(audio::sharedAudioFormatRegistry().createReaderFor(renderedClip), mapping,
                                      settings);
}

ClipSilenceAnalysis analyzeRenderedClipSilence(std::unique_ptr<juce::AudioFormatReader> renderedClip,
                                               const ClipSilenceMapping& mapping, const ClipSilenceSettings& settings)
{
    RenderedAudioBlocks blocks(std::move(renderedClip), 0.01, 64, 4096,
                               "Could not read rendered audio clip for analysis");
    const std::int64_t length = blocks.length();
    const double sampleRate = blocks.sampleRate();
    // Both durations become frames at the render's rate: at 48000 Hz, 250 ms is 12000 frames and
    // 80 ms is 3840.
    const auto minSilence = std::llround(settings.minSilenceMs / 1000.0 * sampleRate);
    const auto padding = std::llround(settings.paddingMs / 1000.0 * sampleRate);
    // At -100 dB and below only exact digital silence counts as silent.
    const float threshold = settings.thresholdDb > -100.0
                                ? std::pow(10.0f, static_cast<float>(settings.thresholdDb) * 0.05f)
                                : 0.0f;

    std::vector<SilenceSegment> runs;
    // Room for the worst case, where the verdict flips at every block and each becomes its own
    // run.
    runs.reserve(static_cast<std::size_t>(length / blocks.blockFrames() + 2));

    blocks.forEachBlock("Could not read rendered audio samples for analysis",
                        [&](std::int64_t position, const juce::AudioBuffer<float>& block, int frames) {
                            float peak = 0.0f;
                            // The loudest channel decides, so sound in one channel makes the whole
                            // block audible.
                            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                                peak = std::max(peak, block.getMagnitude(channel, 0, frames));

                            // A threshold of -45 dB is about 0.0056 in linear level. The
                            // comparison includes equality, since with a threshold of 0 a block of
                            // zeros would otherwise count as audible.
                            const bool silent = peak <= threshold;
                            // Runs start and end on block edges, so a silence is located no finer
                            // than one block.
                            if (runs.empty() || runs.back().silent != silent)
                                runs.push_back({ silent, position, position + frames, peak });
                            else
                            {
                                runs.back().endFrame = position + frames;
                                runs.back().peak = std::max(runs.back().peak, peak);
                            }
                        });

    const SegmentMapper mapper(mapping, length, sampleRate);
    ClipSilenceAnalysis analysis;
    analysis.durationMs = static_cast<double>(length) / sampleRate * 1000.0;

    for (const auto& run : runs)
    {
        // Taken before any run is skipped, so the overall peak covers the whole clip.
        analysis.peakDb = std::max(analysis.peakDb, levelDbFloored(run.peak));
        const auto runLength = run.endFrame - run.startFrame;

        if (run.silent && runLength >= minSilence)
        {
            // Padding moves both ends inwards so that the neighbouring sound keeps some room. At
            // 48000 Hz a silence of 12000 frames with 3840 at each end leaves 4320 frames, or 90
            // ms, to cut.
            auto padded = run;
            padded.startFrame = std::clamp<std::int64_t>(run.startFrame + padding, 0, length);
            padded.endFrame = std::clamp<std::int64_t>(run.endFrame - padding, 0, length);
            // Nothing would be left to cut once both ends keep their padding.
            if (padded.endFrame <= padded.startFrame)
                continue;

            // The segment list and the silent time use the full run; only the removable entry is
            // shortened. A silence used up by its padding was skipped above and appears in neither
            // list nor count.
            analysis.segments.add(mapper.toVar(run, true));
            analysis.removableSilences.add(mapper.toVar(padded, true));
            analysis.silentMs += static_cast<double>(runLength) / sampleRate * 1000.0;
            ++analysis.silenceCount;
        }
        else if (settings.includeAudioSegments)
        {
            // A short silence is part of the audio around it.
            analysis.segments.add(mapper.toVar(run, false));
            ++analysis.audioSegmentCount;
        }
    }

    return analysis;
}

std::vector<SilenceRemovalRange> silenceRemovalRangesFrom(const juce::Array<juce::var>& removableSilences)
{
    std::vector<SilenceRemovalRange> ranges;
    for (const auto& element : removableSilences)
    {
        if (! element.isObject())
            continue;

        // These keys must stay the ones SegmentMapper::toVar writes.
        const SilenceRemovalRange range { static_cast<juce::int64>(element["startTick"]),
                                          static_cast<juce::int64>(element["endTick"]),
                                          static_cast<juce::int64>(element["startSourceSample"]),
                                          static_cast<juce::int64>(element["endSourceSample"]) };
        // Rounding can put both ends of a very short silence on the same tick or sample; such an
        // empty span is dropped.
        if (range.startTick < range.endTick && range.startSourceSample < range.endSourceSample)
            ranges.push_back(range);
    }
    return ranges;
}

} // namespace nolk::mcp
