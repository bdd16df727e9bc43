#pragma once

#include "audio/waveform/PeakPyramidGenerationResult.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace nolk::audio
{

// Decodes a whole audio file through the shared format registry into peaks spread evenly
// over it, and builds their pyramid. Stateless; runs on any thread.
class WaveformPeakDecoder
{
public:
    using CancelTest = std::function<bool()>;

    static constexpr int maxBlockFrames = 32768;
    static constexpr int framesBetweenCancelChecks = 2048;
    // Bounds the decode buffer for files that declare very many channels.
    static constexpr int maxBlockSamples = maxBlockFrames * 8;

    static inline const juce::String readerFailedReason = "shared JUCE registry reader failed";
    static inline const juce::String readFailedReason = "shared JUCE sequential scan read failed";
    static inline const juce::String outOfMemoryReason = "not enough memory to scan the audio";

    // min(max(basePeakCount, 1), length) peaks. shouldCancel is asked before each block and
    // every 2048 frames; a true answer gives a result marked cancelled.
    static PeakPyramidGenerationResult decode(const juce::File& file, int basePeakCount,
                                              const CancelTest& shouldCancel);

private:
    static PeakPyramidGenerationResult decodeChecked(const juce::File& file, int basePeakCount,
                                                     const CancelTest& shouldCancel);
};

} // namespace nolk::audio
