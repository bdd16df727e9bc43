/*
 * Loads a WAV file whole into memory and judges its format and samples for a test. The reading
 * step fills the fields from the header, then the audio and its peak, and marks the result
 * readable last. The judging step works on those stored fields alone and reports the first
 * mismatch as a test message.
 */
#include "tests/support/WavFileCheck.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

namespace nolk::test
{

CheckedWav CheckedWav::read(const juce::File& file)
{
    CheckedWav wav;
    juce::WavAudioFormat format;
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return wav;
    // The stream's ownership passes to createReaderFor; true makes it delete the stream when no
    // reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(stream.release(), true));
    // AudioBuffer counts samples in int, so a longer file is refused before the casts below could
    // cut its length.
    if (reader == nullptr || reader->lengthInSamples > std::numeric_limits<int>::max())
        return wav;

    wav.floatingPoint = reader->usesFloatingPointData;
    wav.bitsPerSample = static_cast<int>(reader->bitsPerSample);
    wav.numChannels = static_cast<int>(reader->numChannels);
    wav.sampleRate = reader->sampleRate;
    wav.numFrames = reader->lengthInSamples;
    wav.audio.setSize(wav.numChannels, static_cast<int>(wav.numFrames));
    if (! reader->read(&wav.audio, 0, static_cast<int>(wav.numFrames), 0, true, true))
        return wav;
    for (int channel = 0; channel < wav.numChannels; ++channel)
        wav.peak = std::max(wav.peak, wav.audio.getMagnitude(channel, 0, static_cast<int>(wav.numFrames)));
    // Set only after the samples were read: an early return may leave header fields filled, but
    // readable stays false.
    wav.readable = true;
    return wav;
}

::testing::AssertionResult CheckedWav::isStereoFloat(double expectedSampleRate, std::int64_t expectedFrames) const
{
    // Comes first because the other fields mean nothing for a file that failed to read.
    if (! readable)
        return ::testing::AssertionFailure() << "not a readable WAV file";
    if (! floatingPoint || bitsPerSample != 32)
        return ::testing::AssertionFailure() << bitsPerSample << "-bit " << (floatingPoint ? "float" : "integer")
                                             << " samples, not 32-bit float";
    if (numChannels != 2)
        return ::testing::AssertionFailure() << numChannels << " channels, not 2";
    if (sampleRate != expectedSampleRate)
        return ::testing::AssertionFailure() << sampleRate << " Hz, not " << expectedSampleRate;
    if (numFrames != expectedFrames)
        return ::testing::AssertionFailure() << numFrames << " frames, not " << expectedFrames;
    // NaN and infinity can be stored in float samples, so each one is looked at; the first bad
    // frame ends the check.
    for (int channel = 0; channel < numChannels; ++channel)
        for (int frame = 0; frame < audio.getNumSamples(); ++frame)
            if (! std::isfinite(audio.getSample(channel, frame)))
                return ::testing::AssertionFailure() << "a sample that is not finite at frame " << frame;
    return ::testing::AssertionSuccess();
}

} // namespace nolk::test
