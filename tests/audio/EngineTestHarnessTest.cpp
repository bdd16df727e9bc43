/*
 * Checks the test helpers that other audio tests build on: a fake device, a driver that renders
 * blocks without hardware, and generators of sample files. A recording callback logs the driver's
 * calls as text and fills the outputs with known levels, so one comparison covers the order,
 * channel counts and block sizes of a run. The generated files are written to a temporary folder
 * and decoded again through the engine's own decoder, or opened through the format registry, to
 * compare the result with what was asked for.
 */
#include "audio/engine/SampleFileDecoder.h"
#include "audio/samples/AudioFormatRegistry.h"
#include "audio/samples/DecodableLength.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/GeneratedSampleFiles.h"
#include "tests/support/OfflineAudioDriver.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace nolk::test
{
namespace
{

// Writes down what the driver calls, and what it hands over.
class RecordingDeviceCallback final : public juce::AudioIODeviceCallback
{
public:
    // One string per call, in order of arrival, so a test can compare a whole run with a single
    // vector.
    std::vector<std::string> calls;
    std::vector<float> firstInputSamples;
    // The driver's own channel arrays from the latest block, not copies: read them only while the
    // driver that passed them is alive.
    const float* const* lastInputs { nullptr };
    float* const* lastOutputs { nullptr };

    void audioDeviceAboutToStart(juce::AudioIODevice* device) override
    {
        // The rate is cut to an integer so that the text reads "48000" without decimals.
        calls.push_back("start " + std::to_string(static_cast<int>(device->getCurrentSampleRate())) + " "
                        + std::to_string(device->getCurrentBufferSizeSamples()));
    }
    void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs, float* const* outputs,
                                          int numOutputs, int numSamples,
                                          const juce::AudioIODeviceCallbackContext&) override
    {
        calls.push_back("block " + std::to_string(numInputs) + " in " + std::to_string(numOutputs) + " out "
                        + std::to_string(numSamples));
        lastInputs = inputs;
        lastOutputs = outputs;
        // Takes one sample per input channel and block, so a block must hold at least one frame
        // whenever there are inputs.
        for (int channel = 0; channel < numInputs; ++channel)
            firstInputSamples.push_back(inputs[channel][0]);
        // Channel 0 gets 1.0, channel 1 gets 2.0 and so on, which lets a test tell from a value
        // which channel it came from.
        for (int channel = 0; channel < numOutputs; ++channel)
            for (int i = 0; i < numSamples; ++i)
                outputs[channel][i] = static_cast<float>(channel + 1);
    }
    void audioDeviceStopped() override { calls.emplace_back("stop"); }
};

TEST(FakeAudioIODevice, ReportsItsSetup)
{
    FakeAudioIODevice device({ 44100.0, 128, 3, 2 });
    EXPECT_DOUBLE_EQ(device.getCurrentSampleRate(), 44100.0);
    EXPECT_EQ(device.getCurrentBufferSizeSamples(), 128);
    EXPECT_EQ(device.getActiveOutputChannels().countNumberOfSetBits(), 3);
    EXPECT_TRUE(device.getActiveOutputChannels()[2]);
    EXPECT_EQ(device.getActiveInputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ(device.getOutputChannelNames().size(), 3);

    device.setSetup({ 96000.0, 0, 0, 0 });
    EXPECT_EQ(device.getCurrentBufferSizeSamples(), 0);
    EXPECT_TRUE(device.getActiveOutputChannels().isZero());
}

TEST(OfflineAudioDriver, StartsRendersAndStopsWithItsOwnMemory)
{
    RecordingDeviceCallback callback;
    FakeAudioIODevice device({ 48000.0, 64, 2, 1 });
    {
        // The driver asks for three outputs although the device reports two; the log below expects
        // three, so the driver's own layout decides what the callback is handed.
        OfflineAudioDriver driver(callback, device, { 3, 1, 64 });
        // Set before the first block, because the callback notes the first input sample of each
        // block and the test looks at the earliest one.
        driver.input().setSample(0, 0, 0.5f);
        driver.start();
        driver.renderBlocks(2, 64);
        driver.renderBlock(10);

        EXPECT_EQ(driver.lastBlockSize(), 10);
        EXPECT_EQ(callback.lastOutputs[1], driver.output().getReadPointer(1));
        EXPECT_EQ(callback.lastInputs[0], driver.input().getReadPointer(0));
        // Frame 9 is the last of the 10-frame block, and the third channel is filled with 3.0.
        EXPECT_EQ(driver.output().getSample(2, 9), 3.0f);

        // 150 frames in blocks of 64 come as 64, 64 and 22, so sample 149 is the end of the
        // shortened last block.
        const auto recorded = driver.record(150, 64);
        EXPECT_EQ(recorded.getNumSamples(), 150);
        EXPECT_EQ(recorded.getSample(1, 149), 2.0f);
    } // still running: the driver stops the callback

    const std::vector<std::string> expected { "start 48000 64", "block 1 in 3 out 64", "block 1 in 3 out 64",
                                              "block 1 in 3 out 10", "block 1 in 3 out 64", "block 1 in 3 out 64",
                                              "block 1 in 3 out 22", "stop" };
    EXPECT_EQ(callback.calls, expected);
    EXPECT_EQ(callback.firstInputSamples.front(), 0.5f);
}

// What the engine decodes from the generated files is exactly what was generated.
TEST(GeneratedSampleFiles, DecodeToWhatWasGenerated)
{
    TemporaryFolder folder;
    const auto sine = folder.file("sine.wav");
    const auto impulse = folder.file("impulse.wav");
    const auto noise = folder.file("noise.wav");
    ASSERT_TRUE(GeneratedSampleFiles::writeSineWav(sine, 48000.0, 2, 4800, 1000.0, 0.5f));
    ASSERT_TRUE(GeneratedSampleFiles::writeImpulseWav(impulse, 44100.0, 1, 1000, 100, 0.9f));
    ASSERT_TRUE(GeneratedSampleFiles::writeNoiseWav(noise, 48000.0, 2, 500, 0.25f, 7));

    const auto decodedSine = audio::decodeWholeSampleFile(sine, 1 << 20);
    ASSERT_NE(decodedSine.audio, nullptr);
    EXPECT_DOUBLE_EQ(decodedSine.sampleRate, 48000.0);
    EXPECT_EQ(decodedSine.audio->getNumChannels(), 2);
    EXPECT_EQ(decodedSine.audio->getNumSamples(), 4800);
    // At 48000 Hz a 1000 Hz sine has a period of 48 frames, so frame 12 is a quarter of the way
    // through, at the peak of 0.5.
    EXPECT_NEAR(decodedSine.audio->getSample(1, 12), 0.5f * std::sin(2.0 * M_PI * 1000.0 * 12 / 48000.0), 1e-6);

    const auto decodedImpulse = audio::decodeWholeSampleFile(impulse, 1 << 20);
    ASSERT_NE(decodedImpulse.audio, nullptr);
    EXPECT_DOUBLE_EQ(decodedImpulse.sampleRate, 44100.0);
    EXPECT_EQ(decodedImpulse.audio->getSample(0, 100), 0.9f);
    EXPECT_EQ(decodedImpulse.audio->getMagnitude(0, 0, 100), 0.0f);
    // Frames 101 to 999 are silent, as are 0 to 99 above, so the impulse fills exactly one frame.
    EXPECT_EQ(decodedImpulse.audio->getMagnitude(0, 101, 899), 0.0f);

    const auto decodedNoise = audio::decodeWholeSampleFile(noise, 1 << 20);
    ASSERT_NE(decodedNoise.audio, nullptr);
    const auto generator = GeneratedAudioFiles::noise(0.25f, 7);
    // The frames are asked for with gaps, so the generator's value has to follow from seed,
    // channel and frame, not from earlier calls.
    for (const int frame : { 0, 123, 499 })
        EXPECT_EQ(decodedNoise.audio->getSample(1, frame), generator(1, frame));
}

TEST(GeneratedSampleFiles, AWavCanClaimMoreFramesThanItHolds)
{
    TemporaryFolder folder;
    const auto file = folder.file("claims.wav");
    GeneratedAudio audio;
    audio.numChannels = 1;
    audio.numFrames = 100;
    audio.bitsPerSample = 16;
    // The file holds 100 mono frames of 2 bytes, 200 bytes of samples, while its header declares
    // 2147483647 frames.
    ASSERT_TRUE(GeneratedSampleFiles::writeWavDeclaringFrames(file, audio, 2147483647u));

    // The header claims it; the registry's reader holds what is there.
    juce::WavAudioFormat wav;
    // The released stream passes to the reader, and the true flag has it deleted if no reader can
    // be made.
    const std::unique_ptr<juce::AudioFormatReader> claimed(wav.createReaderFor(file.createInputStream().release(), true));
    ASSERT_NE(claimed, nullptr);
    EXPECT_EQ(claimed->lengthInSamples, 2147483647);
    EXPECT_LT(file.getSize(), 1000);
    // The bound divides the whole file size, header included, by 2 bytes a frame, so it lies
    // somewhat above the real 100 frames but far below the claim.
    EXPECT_EQ(audio::largestFrameCountFileCanHold(*claimed, file.getSize()), (file.getSize()) / 2);
    const auto opened = audio::sharedAudioFormatRegistry().open(file);
    ASSERT_NE(opened.reader, nullptr);
    EXPECT_EQ(opened.reader->lengthInSamples, 100);
    // The header's claim stays available beside the corrected length, so a caller can tell that
    // the two differ.
    EXPECT_EQ(opened.declaredLengthInSamples, 2147483647);
}

} // namespace
} // namespace nolk::test
