#pragma once

#include "tests/audio/PadAuditionEngineTestHelpers.h"
#include "tests/audio/PadVoiceTestHelpers.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/GeneratedSampleFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace nolk::audio::test
{

// The first pad of the first group.
inline const domain::PadTrackId firstPad("pad-track-1-1");

// An engine running on a 48 kHz stereo fake device with 256-sample blocks and the default
// routing published, and sample files to play. Until the mixer routes the pad buses to the
// output, what voices render is read from the buses after each block.
class PadVoiceEngineTest : public ::testing::Test
{
protected:
    static constexpr double deviceRate = 48000.0;
    static constexpr int blockSize = 256;
    static constexpr int masterMix = -1; // record the master mix bus instead of a pad's

    explicit PadVoiceEngineTest(PadAuditionEngineOptions options = {})
        : clock(std::make_shared<nolk::test::SteppingAudioClock>()),
          engine(makeEngine(withClock(std::move(options), clock))),
          device(nolk::test::FakeAudioDeviceSetup { deviceRate, blockSize, 2, 0 }),
          driver(*engine, device, { 2, 0, blockSize })
    {
        driver.start();
        engine->publishMixerRoutingSnapshot(*std::make_unique<MixerRoutingSnapshot>(), true); // megabytes: never on the stack
    }

    static PadAuditionEngineOptions withClock(PadAuditionEngineOptions options,
                                              std::shared_ptr<nolk::test::SteppingAudioClock> stepping)
    {
        options.clock = std::move(stepping);
        return options;
    }

    // A float WAV whose every sample is `value`.
    juce::File constantFile(const std::string& name, int frames, float value = 0.5f, int channels = 2,
                            double rate = deviceRate)
    {
        const auto file = folder.file(name);
        nolk::test::GeneratedAudio audio;
        audio.sampleRate = rate;
        audio.numChannels = channels;
        audio.numFrames = frames;
        audio.bitsPerSample = 32;
        audio.sample = nolk::test::GeneratedAudioFiles::constant(value);
        EXPECT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));
        return file;
    }

    // Sample n holds n / frames.
    juce::File rampFile(const std::string& name, int frames)
    {
        const auto file = folder.file(name);
        nolk::test::GeneratedAudio audio;
        audio.sampleRate = deviceRate;
        audio.numChannels = 1;
        audio.numFrames = frames;
        audio.bitsPerSample = 32;
        audio.sample = [frames](int, std::int64_t frame) { return static_cast<float>(frame) / frames; };
        EXPECT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));
        return file;
    }

    PadAuditionRequest request(const juce::File& file, int frames, const std::string& padId = "pad-track-1-1",
                               double rate = deviceRate)
    {
        auto made = sampleRequest(file, frames, padId);
        made.sampleMetadata.sampleRate = rate;
        return made;
    }

    void audition(const PadAuditionRequest& made)
    {
        ASSERT_EQ(engine->audition(made), PadAuditionEngine::auditionPosted);
    }

    // Carries out the posted commands as the next block would, without rendering.
    void drain() { Access::drainAudioCommands(*engine, true); }

    // Renders frames through the device and returns what the voices put into the pad's bus
    // (or the master mix bus) block by block. A block that went down the idle path wrote no
    // bus: it took no voice, so it contributes silence.
    juce::AudioBuffer<float> record(int frames, int padIndex = 0)
    {
        juce::AudioBuffer<float> recorded(2, frames);
        recorded.clear();
        for (int at = 0; at < frames; at += blockSize)
        {
            const int samples = std::min(blockSize, frames - at);
            const bool voicesBefore = Access::activeVoiceCount(*engine) > 0;
            const auto serialBefore = Access::triggerSerial(*engine);
            driver.renderBlock(samples);
            const bool voicesRendered = voicesBefore || Access::activeVoiceCount(*engine) > 0
                                        || Access::triggerSerial(*engine) != serialBefore;
            if (! voicesRendered)
                continue;
            const bool written = padIndex == masterMix ? Access::masterMixBusActive(*engine)
                                                       : Access::padBusWritten(*engine, padIndex);
            if (! written)
                continue;
            const auto& bus = padIndex == masterMix ? Access::masterMixBus(*engine) : Access::padBus(*engine, padIndex);
            for (int channel = 0; channel < 2; ++channel)
                recorded.copyFrom(channel, at, bus, channel, 0, samples);
        }
        return recorded;
    }

    // The voices that sound, in start order.
    std::vector<const PadAuditionVoice*> soundingVoices() const
    {
        std::vector<const PadAuditionVoice*> sounding;
        for (const auto index : Access::activeVoiceIndices(*engine))
            if (Access::voice(*engine, index).isActive())
                sounding.push_back(&Access::voice(*engine, index));
        return sounding;
    }

    std::shared_ptr<nolk::test::SteppingAudioClock> clock;
    std::unique_ptr<PadAuditionEngine> engine;
    nolk::test::FakeAudioIODevice device;
    nolk::test::OfflineAudioDriver driver;
    nolk::test::TemporaryFolder folder;
};

} // namespace nolk::audio::test
