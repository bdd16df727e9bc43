#include "audio/waveform/WaveformPeakDecoder.h"

#include "audio/samples/AudioFormatRegistry.h"
#include "audio/samples/DecodableLength.h"
#include "audio/samples/UnplayableSamples.h"
#include "audio/waveform/WaveformCancelCheck.h"
#include "audio/waveform/WaveformPeakPyramid.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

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

PeakPyramidGenerationResult peakDecodeFailure(const juce::String& reason)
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

// Peaks of the first `length` frames, or where a read failed: the frames before it.
struct PeakScan
{
    std::vector<WaveformPeak> peaks;
    std::int64_t failedAt { -1 };
    bool cancelled { false };
};

PeakScan scanPeaks(juce::AudioFormatReader& reader, std::int64_t length, int basePeakCount,
                   const WaveformPeakDecoder::CancelTest& shouldCancel)
{
    const auto channels = static_cast<int>(reader.numChannels);
    const auto count = std::min<std::int64_t>(std::max(basePeakCount, 1), length);
    const PeakIndexMap indexMap(length, count);

    // Untouched peaks start inverted so the first sample sets both ends.
    PeakScan scan;
    scan.peaks.assign(static_cast<std::size_t>(count), WaveformPeak { 1.0f, -1.0f });

    const auto blockFrames = static_cast<int>(std::min<std::int64_t>(
        { WaveformPeakDecoder::maxBlockFrames, std::max(1, WaveformPeakDecoder::maxBlockSamples / channels), length }));
    juce::AudioBuffer<float> block(channels, blockFrames);

    for (std::int64_t blockStart = 0; blockStart < length; blockStart += blockFrames)
    {
        if (cancelRequested(shouldCancel))
        {
            scan.cancelled = true;
            return scan;
        }

        const auto frames = static_cast<int>(std::min<std::int64_t>(blockFrames, length - blockStart));
        if (! reader.read(block.getArrayOfWritePointers(), channels, blockStart, frames))
        {
            scan.failedAt = framesDecodedBeforeFailedRead(reader, blockStart, blockStart + frames);
            return scan;
        }
        silenceUnplayableSamples(block.getArrayOfWritePointers(), channels, 0, frames);

        int frame = 0;
        while (frame < frames)
        {
            if (frame > 0 && frame % WaveformPeakDecoder::framesBetweenCancelChecks == 0
                && cancelRequested(shouldCancel))
            {
                scan.cancelled = true;
                return scan;
            }

            // One run of frames that share a peak and lie before the next cancel check.
            const auto position = blockStart + frame;
            const auto nextCheck = (frame / WaveformPeakDecoder::framesBetweenCancelChecks + 1)
                                   * WaveformPeakDecoder::framesBetweenCancelChecks;
            const auto runEnd = static_cast<int>(std::min<std::int64_t>(
                { indexMap.nextPeakStart(position) - blockStart, static_cast<std::int64_t>(frames),
                  static_cast<std::int64_t>(nextCheck) }));

            auto& peak = scan.peaks[static_cast<std::size_t>(indexMap.indexOf(position))];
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
    return scan;
}

} // namespace

PeakPyramidGenerationResult WaveformPeakDecoder::decode(const juce::File& file, int basePeakCount,
                                                        const CancelTest& shouldCancel)
{
    // A preview job runs on a pool thread: memory running out ends the preview, not the program.
    try
    {
        return decodeChecked(file, basePeakCount, shouldCancel);
    }
    catch (const std::bad_alloc&)
    {
        return peakDecodeFailure(outOfMemoryReason);
    }
}

PeakPyramidGenerationResult WaveformPeakDecoder::decodeChecked(const juce::File& file, int basePeakCount,
                                                               const CancelTest& shouldCancel)
{
    const auto reader = sharedAudioFormatRegistry().createReaderFor(file);
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0)
        return peakDecodeFailure(readerFailedReason);

    // The registry's length is what the file decodes to. Should a read still fail part way, the
    // peaks are spread again over the frames before it, as the decode for playback keeps them.
    auto length = reader->lengthInSamples;
    auto scan = scanPeaks(*reader, length, basePeakCount, shouldCancel);
    if (scan.failedAt > 0 && ! scan.cancelled)
    {
        length = scan.failedAt;
        scan = scanPeaks(*reader, length, basePeakCount, shouldCancel);
    }
    if (scan.cancelled)
        return cancelledResult();
    if (scan.failedAt >= 0)
        return peakDecodeFailure(readFailedReason);

    for (auto& peak : scan.peaks)
    {
        if (peak.min > peak.max)
            peak = {};
        else
            peak = { clampedSample(peak.min), clampedSample(peak.max) };
    }

    PeakPyramidGenerationResult result;
    result.levels = WaveformPeakPyramid::build(std::move(scan.peaks));
    result.sourceLengthSamples = length;
    result.sampleRate = reader->sampleRate;
    result.numChannels = static_cast<int>(reader->numChannels);
    return result;
}

} // namespace nolk::audio
