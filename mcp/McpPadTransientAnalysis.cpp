/*
 * Finds onsets in a rendered pad and turns them into suggested chop cues. The audio is read block
 * by block, and each block's level is compared with a slowly moving baseline to collect
 * candidates. The strongest candidates are kept, put back in time order, and passed with a leading
 * cue at 0 through the domain's cue sanitising. Positions are reported relative to the whole
 * source, not to the rendered file.
 */
#include "mcp/McpPadTransientAnalysis.h"

#include "audio/samples/AudioFormatRegistry.h"
#include "domain/ChopCuePoints.h"
#include "mcp/McpRenderedAudioBlocks.h"

#include <algorithm>
#include <cmath>

namespace nolk::mcp
{
PadTransientAnalysis analyzeRenderedPadTransients(const juce::File& renderedPad, const PadTransientSettings& settings)
{
    // The reader goes on unchecked; the message for audio that cannot be opened is handed to
    // RenderedAudioBlocks in the overload below.
    return analyzeRenderedPadTransients(audio::sharedAudioFormatRegistry().createReaderFor(renderedPad), settings);
}

PadTransientAnalysis analyzeRenderedPadTransients(std::unique_ptr<juce::AudioFormatReader> renderedPad,
                                                  const PadTransientSettings& settings)
{
    RenderedAudioBlocks blocks(std::move(renderedPad), 0.005, 64, 2048,
                               "Could not read rendered pad audio for waveform analysis");

    PadTransientAnalysis analysis;
    const std::int64_t length = blocks.length();
    analysis.renderedLengthSamples = length;
    analysis.sampleRate = blocks.sampleRate();

    // The spacing is in rendered frames: 80 ms at 44100 Hz is 3528 frames.
    const auto minSpacing = static_cast<std::int64_t>(std::llround(settings.minSliceMs / 1000.0 * analysis.sampleRate));
    const int channels = blocks.channels();
    // Higher sensitivity lowers both gates. At 0 a block must rise 18 dB and peak at -24 dB, at 1
    // only 5 dB and -54 dB; the default 0.55 gives 10.85 dB and -40.5 dB.
    const double riseGate = 18.0 - 13.0 * settings.sensitivity;
    const double peakGate = -24.0 - 30.0 * settings.sensitivity;
    const double regionWidth = settings.regionEndNormalized - settings.regionStartNormalized;
    // Rendered frames are placed in proportion over the frames the region takes as the pad plays
    // it, at its pitch: the rendered file's own length would stretch every onset towards the
    // region's end when the render stops early at silence, or squeeze them under an insert's tail.
    double regionFrames = static_cast<double>(length);
    // A full region of 48000 samples at 48000 Hz, pitched +12 and rendered at the same rate, spans
    // 48000 / 2 = 24000 frames, so an onset at frame 12000 lands at 0.5.
    if (settings.sourceLengthSamples > 0 && settings.sourceSampleRate > 0.0)
        regionFrames = regionWidth * static_cast<double>(settings.sourceLengthSamples) / settings.sourceSampleRate
                       * analysis.sampleRate / std::pow(2.0, settings.pitchSemitones / 12.0);

    std::vector<PadTransient> candidates;
    candidates.reserve(128);
    double baselineDb = -120.0;
    // Starting one spacing before frame 0 lets the first onset pass the distance test wherever it
    // falls.
    std::int64_t lastAccepted = -minSpacing;
    float overallPeak = 0.0f;

    blocks.forEachBlock("Could not read rendered pad samples for waveform analysis", [&](std::int64_t position,
                                                                                         const juce::AudioBuffer<float>& block,
                                                                                         int frames) {
        double sumOfSquares = 0.0;
        float peak = 0.0f;
        for (int channel = 0; channel < channels; ++channel)
        {
            const auto* samples = block.getReadPointer(channel);
            for (int frame = 0; frame < frames; ++frame)
            {
                sumOfSquares += static_cast<double>(samples[frame]) * samples[frame];
                peak = std::max(peak, std::abs(samples[frame]));
            }
        }

        // The mean runs over the samples of all channels together, while the peak is the loudest
        // single sample in any of them.
        const double meanSquare = sumOfSquares / (static_cast<double>(frames) * channels);
        const double rmsDb = meanSquare > 0.0 ? levelDbFloored(std::sqrt(meanSquare)) : -120.0;
        const double peakDb = levelDbFloored(peak);
        // The rise is taken before this block enters the baseline. With a baseline of -60 dB, a
        // block at -20 dB rises 40 dB and then moves the baseline only to -52.8 dB.
        const double rise = rmsDb - baselineDb;

        // The block at position 0 is never a candidate: its rise is measured against the initial
        // -120 dB, and a cue at 0 is added later anyway.
        if (peakDb >= peakGate && rise >= riseGate && position > 0 && position - lastAccepted >= minSpacing)
        {
            const double position01 = static_cast<double>(position) / regionFrames * regionWidth
                                      + settings.regionStartNormalized;
            // The score is the rise weighted by loudness above the gate, reaching full weight at
            // 36 dB. With a gate of -40.5 dB, a peak of -22.5 dB and a rise of 12 dB score 0.5 *
            // 12 = 6. The upper clamp keeps a cue below the source's end.
            candidates.push_back({ position, std::clamp(position01, 0.0, 0.999999),
                                   std::clamp((peakDb - peakGate) / 36.0, 0.0, 1.0) * std::max(rise, 0.0), peakDb,
                                   rmsDb });
            lastAccepted = position;
        }

        // The first block with any signal sets the baseline directly.
        baselineDb = baselineDb > -119.0 ? 0.82 * baselineDb + 0.18 * rmsDb : rmsDb;
        overallPeak = std::max(overallPeak, peak);
    });

    analysis.peakDb = levelDbFloored(overallPeak);

    std::sort(candidates.begin(), candidates.end(),
              [](const PadTransient& a, const PadTransient& b) { return a.score > b.score; });
    // With the cue at 0, maxSlices - 1 onsets make maxSlices slices.
    const auto maxSlices = static_cast<std::size_t>(std::clamp(settings.maxSlices, 1, 64));
    // With 32 slices, 40 candidates are cut to the 31 best and 31 stay untouched; with 1 slice no
    // onset remains. This relies on the score order set just above.
    if (candidates.size() >= maxSlices)
        candidates.resize(maxSlices - 1);
    std::sort(candidates.begin(), candidates.end(), [](const PadTransient& a, const PadTransient& b) {
        return a.positionNormalized < b.positionNormalized;
    });
    analysis.transients = candidates;

    std::vector<double> positions { 0.0 };
    for (const auto& transient : analysis.transients)
        positions.push_back(transient.positionNormalized);
    // The sanitised cues come back as an array with a count, so only the first cueCount entries
    // are copied.
    const auto cues = domain::sanitizeChopCuePoints(std::move(positions), settings.sourceLengthSamples);
    analysis.recommendedCuePositions.assign(cues.cuePositionsNormalized.begin(),
                                            cues.cuePositionsNormalized.begin() + cues.cueCount);
    return analysis;
}

} // namespace nolk::mcp
