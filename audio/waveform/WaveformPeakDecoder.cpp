#include "audio/waveform/WaveformPeakDecoder.h"

#include "audio/samples/AudioFormatRegistry.h"
#include "audio/waveform/WaveformCancelCheck.h"
#include "audio/waveform/WaveformPeakPyramid.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace nolk::audio
{

namespace
{

// Maps frame positions to peak indices as position x count / length, with room for long
// files at fine resolutions.
class PeakIndexMap
{
public:
    PeakIndexMap(std::int64_t lengthSamples, std::int64_t peakCount) : length(lengthSamples), count(peakCount) {}

    std::int64_t indexOf(std::int64_t position) const
    {
        const auto index = static_cast<std::int64_t>(static_cast<__int128>(position) * count / length);
        return std::clamp<std::int64_t>(index, 0, count - 1);
    }

    // The first position after `position` that belongs to the next peak.
    std::int64_t nextPeakStart(std::int64_t position) const
    {
        const auto nextIndex = static_cast<__int128>(indexOf(position)) + 1;
        const auto start = static_cast<std::int64_t>((nextIndex * length + count - 1) / count);
        return std::max(start, position + 1);
    }

private:
    std::int64_t length;
    std::int64_t count;
};

PeakPyramidGenerationResult peakGenerationFailure(const juce::String& reason)
{
    PeakPyramidGenerationResult result;
    result.errorReason = reason;
    return result;
}

PeakPyramidGenerationResult cancelledResult()
{
    PeakPyramidGenerationResult result;
    result.cancelled = true;
    return result;
}

// Damaged float files may hold values beyond full scale, or not numbers at all.
float clampedSample(float value)
{
    return std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
}

} // namespace

PeakPyramidGenerationResult WaveformPeakDecoder::decode(const juce::File& file, int basePeakCount,
                                                        const CancelTest& shouldCancel)
{
    const auto reader = sharedAudioFormatRegistry().createReaderFor(file);
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0)
        return peakGenerationFailure(readerFailedReason);

    const auto length = reader->lengthInSamples;
    const auto channels = static_cast<int>(reader->numChannels);
    const auto count = std::min<std::int64_t>(std::max(basePeakCount, 1), length);
    const PeakIndexMap indexMap(length, count);

    // Untouched peaks start inverted so the first sample sets both ends.
    std::vector<WaveformPeak> peaks(static_cast<std::size_t>(count), WaveformPeak { 1.0f, -1.0f });

    const auto blockFrames = static_cast<int>(
        std::min<std::int64_t>({ maxBlockFrames, std::max(1, maxBlockSamples / channels), length }));
    juce::AudioBuffer<float> block(channels, blockFrames);

    for (std::int64_t blockStart = 0; blockStart < length; blockStart += blockFrames)
    {
        if (cancelRequested(shouldCancel))
            return cancelledResult();

        const auto frames = static_cast<int>(std::min<std::int64_t>(blockFrames, length - blockStart));
        if (! reader->read(block.getArrayOfWritePointers(), channels, blockStart, frames))
            return peakGenerationFailure(readFailedReason);

        int frame = 0;
        while (frame < frames)
        {
            if (frame > 0 && frame % framesBetweenCancelChecks == 0 && cancelRequested(shouldCancel))
                return cancelledResult();

            // One run of frames that share a peak and lie before the next cancel check.
            const auto position = blockStart + frame;
            const auto nextCheck = (frame / framesBetweenCancelChecks + 1) * framesBetweenCancelChecks;
            const auto runEnd = static_cast<int>(std::min<std::int64_t>(
                { indexMap.nextPeakStart(position) - blockStart, static_cast<std::int64_t>(frames),
                  static_cast<std::int64_t>(nextCheck) }));

            auto& peak = peaks[static_cast<std::size_t>(indexMap.indexOf(position))];
            for (int channel = 0; channel < channels; ++channel)
            {
                const auto range = juce::FloatVectorOperations::findMinAndMax(block.getReadPointer(channel, frame),
                                                                              runEnd - frame);
                peak.min = std::min(peak.min, range.getStart());
                peak.max = std::max(peak.max, range.getEnd());
            }
            frame = runEnd;
        }
    }

    for (auto& peak : peaks)
    {
        if (peak.min > peak.max)
            peak = {};
        else
            peak = { clampedSample(peak.min), clampedSample(peak.max) };
    }

    PeakPyramidGenerationResult result;
    result.levels = WaveformPeakPyramid::build(std::move(peaks));
    result.sourceLengthSamples = length;
    result.sampleRate = reader->sampleRate;
    result.numChannels = channels;
    return result;
}

} // namespace nolk::audio
