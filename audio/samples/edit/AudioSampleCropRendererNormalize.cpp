/*
 * Scales a region of an audio file so that its loudest sample meets a target peak, and writes the
 * whole file, scaled region included, to a temporary WAV. It reads the source twice: the first
 * pass measures the region alone, the second copies every frame and applies the gain inside the
 * region. The output is opened only after the measured peak shows that a copy is worthwhile, so
 * silence and a region already at the target succeed without a file.
 */
#include "audio/samples/edit/AudioSampleCropRenderer.h"

#include "audio/samples/edit/SampleEditFrame.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio
{

using namespace sampleedit;

namespace
{
constexpr const char* normalizedNoun = "normalized sample";
constexpr int normalizeBlockFrames = 16384;

AudioSampleNormalizeResult normalizeFailure(const juce::String& message)
{
    AudioSampleNormalizeResult result;
    result.errorMessage = message;
    return result;
}

// The largest absolute sample of [start, end) over all channels; false on a failed read.
bool measurePeak(juce::AudioFormatReader& reader, std::int64_t start, std::int64_t end, float& peak)
{
    const auto numChannels = static_cast<int>(reader.numChannels);
    juce::AudioBuffer<float> block(numChannels, normalizeBlockFrames);
    peak = 0.0f;

    for (auto position = start; position < end;)
    {
        const auto n = static_cast<int>(std::min<std::int64_t>(end - position, normalizeBlockFrames));
        if (! reader.read(block.getArrayOfWritePointers(), numChannels, position, n))
            return false;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax(block.getReadPointer(channel), n);
            // Both ends of the range count, because the loudest sample may be negative: a block
            // spanning -0.8 to 0.5 gives 0.8.
            peak = std::max({ peak, std::abs(range.getStart()), std::abs(range.getEnd()) });
        }
        position += n;
    }
    return true;
}
} // namespace

AudioSampleNormalizeResult AudioSampleCropRenderer::renderNormalizedCopy(const juce::File& file, std::int64_t start,
                                                                         std::int64_t end, float targetPeak) const
{
    auto reader = openUsableSource(file);
    if (reader == nullptr)
        return normalizeFailure(sourceUnreadableMessage);

    const auto length = reader->lengthInSamples;
    const auto regionStart = std::clamp<std::int64_t>(start, 0, length);
    // Both ends are clamped separately, so an inverted range stays inverted and the next check
    // refuses it.
    const auto regionEnd = std::clamp<std::int64_t>(end, 0, length);
    if (regionStart >= regionEnd)
        return normalizeFailure("Normalize region is empty.");
    if (! std::isfinite(targetPeak) || ! (targetPeak > 0.0f))
        return normalizeFailure("Normalize target is invalid.");

    AudioSampleNormalizeResult result;
    if (! measurePeak(*reader, regionStart, regionEnd, result.peak))
        return normalizeFailure(sourceUnreadableMessage);

    // The negated comparison also catches a NaN peak. The result keeps its default gain of 1, and
    // near silence is not blown up by a huge factor.
    if (! (result.peak > 1.0e-9f) || ! std::isfinite(result.peak))
    {
        result.succeeded = true;
        return result;
    }

    const float gain = targetPeak / result.peak;
    // A peak of 0.5 with a target of 1.0 gives a gain of 2 and goes on. A tiny peak under a very
    // large target can overflow the division to infinity, which must not reach the samples.
    if (std::isinf(gain) || std::abs(gain - 1.0f) <= 1.0e-5f)
    {
        result.succeeded = true;
        result.gain = gain;
        return result;
    }

    const auto numChannels = static_cast<int>(reader->numChannels);
    TemporaryWavOutput output;
    if (const auto message = openOutput(output, reader->sampleRate, numChannels, normalizedNoun); message.isNotEmpty())
        return normalizeFailure(message);

    juce::AudioBuffer<float> block(numChannels, normalizeBlockFrames);
    for (std::int64_t position = 0; position < length;)
    {
        const auto n = static_cast<int>(std::min<std::int64_t>(length - position, normalizeBlockFrames));
        if (! reader->read(block.getArrayOfWritePointers(), numChannels, position, n))
            return normalizeFailure(sourceUnreadableMessage);

        // Only the frames of the region are scaled; the rest passes through bit for bit.
        const auto first = static_cast<int>(std::clamp<std::int64_t>(regionStart - position, 0, n));
        // For region 20000..40000, the block at 0 gets an empty span, the block at 16384 scales
        // frames 3616..16384 and the block at 32768 scales 0..7232. Clamping in 64 bits keeps
        // far-off offsets within the cast.
        const auto last = static_cast<int>(std::clamp<std::int64_t>(regionEnd - position, 0, n));
        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* data = block.getWritePointer(channel);
            // Rounding in the multiplication could put the loudest sample just above the target,
            // so the product is held to it.
            for (int i = first; i < last; ++i)
                data[i] = std::clamp(data[i] * gain, -targetPeak, targetPeak);
        }

        if (! output.writer().writeFromAudioSampleBuffer(block, 0, n))
            return normalizeFailure(writeFailedMessage(normalizedNoun));
        position += n;
    }

    result.succeeded = true;
    result.changed = true;
    result.gain = gain;
    result.file = output.finish();
    result.metadata = metadataFor(reader->sampleRate, numChannels, length);
    return result;
}

} // namespace nolk::audio
