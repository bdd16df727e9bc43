/*
 * Turns an audio file into the small mono signal the estimators work on. It opens a reader, walks
 * the wanted part in fixed blocks, keeps one frame out of every `decimation` and tracks the peak
 * as it goes. Refusals and read errors go through one helper that empties the samples, so an error
 * message is not accompanied by partial audio.
 */
#include "runtime/SampleAnalysisAudioReading.h"

#include "audio/samples/AudioFormatRegistry.h"

#include <algorithm>
#include <cmath>

namespace nolk::runtime
{

namespace
{
constexpr int blockFrames = 32768;
constexpr double analysisRate = 11025.0;

bool cancelled(const std::atomic<bool>* cancelFlag) noexcept
{
    return cancelFlag != nullptr && cancelFlag->load();
}

// Rates and durations filled in before the failure are kept; only the samples are dropped.
SampleAnalysisAudio failed(SampleAnalysisAudio audio, const char* message)
{
    audio.samples.clear();
    audio.errorMessage = message;
    return audio;
}
} // namespace

SampleAnalysisAudio readSampleAnalysisAudio(const juce::File& file, std::atomic<bool>* cancelFlag, double maxSeconds)
{
    SampleAnalysisAudio audio;
    if (cancelled(cancelFlag))
        return failed(std::move(audio), "Audio analysis was cancelled.");
    try
    {
        // The shared registry's readers refuse malformed headers instead of trusting them.
        const auto reader = audio::sharedAudioFormatRegistry().createReaderFor(file);
        if (reader == nullptr || reader->lengthInSamples <= 0 || ! (reader->sampleRate > 0.0))
            return failed(std::move(audio), "Could not read sample for analysis.");

        const double rate = reader->sampleRate;
        const auto length = reader->lengthInSamples;
        audio.sourceSeconds = static_cast<double>(length) / rate;
        // 44100 Hz gives 4 and exactly 11025 Hz; 48000 Hz gives 4.35, rounded to 4, and so 12000
        // Hz. The lower bound of 1 covers rates so low that the quotient rounds to 0.
        const int decimation = std::max(1, static_cast<int>(std::round(rate / analysisRate)));
        std::int64_t framesToRead = length;
        // The limit is turned into source frames, before decimation. A positive limit shorter than
        // one frame leaves nothing to read and ends as "Sample is empty."
        if (std::isfinite(maxSeconds) && maxSeconds > 0.0)
            framesToRead = std::min<std::int64_t>(length, static_cast<std::int64_t>(maxSeconds * rate));
        audio.sampleRate = rate / decimation;
        audio.analyzedSeconds = static_cast<double>(framesToRead) / rate;
        audio.samples.reserve(static_cast<std::size_t>(framesToRead / decimation + 1));

        const int channels = reader->numChannels >= 2 ? 2 : 1;
        juce::AudioBuffer<float> buffer(channels, blockFrames);
        buffer.clear();
        for (std::int64_t start = 0; start < framesToRead; start += blockFrames)
        {
            // Checked once per block, so a cancel during a long file takes effect before the next
            // block is read.
            if (cancelled(cancelFlag))
                return failed(std::move(audio), "Audio analysis was cancelled.");
            const int frames = static_cast<int>(std::min<std::int64_t>(blockFrames, framesToRead - start));
            if (! reader->read(&buffer, 0, frames, start, true, channels > 1))
                return failed(std::move(audio), "Could not read sample data for analysis.");
            for (int frame = 0; frame < frames; frame += decimation)
            {
                float value = buffer.getSample(0, frame);
                if (channels > 1)
                    value = 0.5f * (value + buffer.getSample(1, frame));
                // Measured on the mixed and decimated values, which makes it comparable with the
                // levels the estimators compute from the same samples.
                audio.peak = std::max(audio.peak, std::abs(value));
                audio.samples.push_back(value);
            }
        }
        if (audio.samples.empty())
            return failed(std::move(audio), "Sample is empty.");
        return audio;
    }
    catch (const std::exception&)
    {
        // Exceptions derived from std::exception, a failed allocation for example, become an
        // ordinary error result here.
        return failed(std::move(audio), "Could not read sample data for analysis.");
    }
}

} // namespace nolk::runtime
