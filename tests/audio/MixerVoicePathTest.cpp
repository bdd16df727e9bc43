#include "audio/engine/ScaledAddWithPeak.h"
#include "tests/audio/PadAuditionEngineTestHelpers.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

namespace nolk::audio::test
{
namespace
{

using nolk::test::GeneratedAudio;
using nolk::test::GeneratedAudioFiles;

constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr double sineHz = 375.0; // 128 samples a cycle: every block holds two whole cycles

// Sample pads played by voices through the whole mixer to the device's output.
class MixerVoicePath : public ::testing::Test
{
protected:
    MixerVoicePath()
        : engine(makeEngine()), device(nolk::test::FakeAudioDeviceSetup { rate, blockSize, 2, 0 }),
          driver(*engine, device, { 2, 0, blockSize })
    {
        driver.start();
    }

    juce::File writeSine(const std::string& name, float amplitude, std::function<float(std::int64_t)> replace = {})
    {
        const auto file = folder.file(name);
        GeneratedAudio audio;
        audio.sampleRate = rate;
        audio.numChannels = 1;
        audio.numFrames = 48000;
        audio.bitsPerSample = 32;
        const auto sine = GeneratedAudioFiles::sine(sineHz, rate, amplitude);
        audio.sample = [sine, replace](int channel, std::int64_t frame) {
            if (replace)
                if (const float value = replace(frame); value != 0.0f)
                    return value;
            return sine(channel, frame);
        };
        EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, audio));
        return file;
    }

    void play(const juce::File& file, const std::string& padId = "pad-track-1-1")
    {
        ASSERT_EQ(engine->audition(sampleRequest(file, 48000, padId)), PadAuditionEngine::auditionPosted);
    }

    float outputPeak() const
    {
        return std::max(driver.output().getMagnitude(0, 0, blockSize), driver.output().getMagnitude(1, 0, blockSize));
    }

    bool outputIsFinite() const
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int index = 0; index < blockSize; ++index)
                if (! std::isfinite(driver.output().getSample(channel, index)))
                    return false;
        return true;
    }

    std::unique_ptr<PadAuditionEngine> engine;
    nolk::test::FakeAudioIODevice device;
    nolk::test::OfflineAudioDriver driver;
    nolk::test::TemporaryFolder folder;
};

// A pad of group 4 at -6 dB through its group at -6 dB: the output carries the sine at a
// quarter, trimmed by the safety stage, and only that group's meter moves.
TEST_F(MixerVoicePath, APadSoundsThroughItsGroupAtTheRoutesGains)
{
    auto routing = std::make_unique<MixerRoutingSnapshot>();
    routing->padRoutes[48].groupIndex = 3; // pad-track-4-1 is routed to its own group
    routing->padRoutes[48].route.gain = 0.5f;
    routing->groupRoutes[3].gain = 0.5f;
    engine->publishMixerRoutingSnapshot(*routing, false);
    play(writeSine("sine.wav", 0.5f), "pad-track-4-1");

    driver.renderBlocks(4, blockSize);
    EXPECT_NEAR(outputPeak(), 0.5f * 0.25f * OutputSafetyStage::trimGain, 0.002f);
    const auto meters = engine->currentMixerMeters();
    EXPECT_NEAR(meters.pads[48].left, 0.25f, 0.002f);
    EXPECT_NEAR(meters.groups[3].right, 0.125f, 0.002f);
    EXPECT_EQ(meters.groups[0], MixerStereoPeak {});
    EXPECT_EQ(meters.master.left, driver.output().getMagnitude(0, 0, blockSize));
}

// A full-scale sine pushed 12 dB over full scale leaves below 0.98, and the master meter shows
// the largest output sample of every block.
TEST_F(MixerVoicePath, AFullScaleSineNeverLeavesAboveTheCeiling)
{
    auto routing = std::make_unique<MixerRoutingSnapshot>();
    routing->padRoutes[0].route.gain = 4.0f;
    engine->publishMixerRoutingSnapshot(*routing, false);
    play(writeSine("loud.wav", 1.0f));

    float loudest = 0.0f;
    for (int block = 0; block < 40; ++block)
    {
        driver.renderBlock(blockSize);
        loudest = std::max(loudest, outputPeak());
        const auto master = engine->currentMixerMeters().master;
        ASSERT_EQ(master.left, driver.output().getMagnitude(0, 0, blockSize)) << block;
        ASSERT_EQ(master.right, driver.output().getMagnitude(1, 0, blockSize)) << block;
    }
    EXPECT_LE(loudest, OutputSafetyStage::ceiling);
    EXPECT_GT(loudest, 0.97f);
}

// One non-finite sample in a pad's audio silences one sample of the output, not the channel:
// the sine is back in the very next block.
struct NonFiniteCase
{
    const char* name;
    float value;
};

void PrintTo(const NonFiniteCase& row, std::ostream* out)
{
    *out << row.name;
}

class MixerNonFiniteSample : public MixerVoicePath, public ::testing::WithParamInterface<NonFiniteCase>
{
};

TEST_P(MixerNonFiniteSample, SilencesOnlyThatSample)
{
    constexpr std::int64_t badFrame = 3 * blockSize + 100;
    const float bad = GetParam().value;
    play(writeSine("bad.wav", 0.5f, [bad](std::int64_t frame) { return frame == badFrame ? bad : 0.0f; }));

    for (int block = 0; block < 8; ++block)
    {
        driver.renderBlock(blockSize);
        ASSERT_TRUE(outputIsFinite()) << "block " << block;
        if (block >= 4)
        {
            EXPECT_NEAR(outputPeak(), 0.5f * OutputSafetyStage::trimGain, 0.01f) << "block " << block;
        }
    }
    EXPECT_TRUE(std::isfinite(engine->currentMixerMeters().master.left));
}

INSTANTIATE_TEST_SUITE_P(Cases, MixerNonFiniteSample,
                         ::testing::Values(NonFiniteCase { "nan", std::numeric_limits<float>::quiet_NaN() },
                                           NonFiniteCase { "plusInfinity", std::numeric_limits<float>::infinity() }),
                         [](const auto& info) { return std::string(info.param.name); });

// Every length around the vector widths, at unaligned starts, with and without a destination,
// four and (where the processor offers it) eight samples at a time: the mix is bit for bit the
// framework's multiply-add and the peak is its min/max meter's.
TEST(ScaledAddWithPeak, GivesExactlyTheMultiplyAddAndTheMeterOfTwoPasses)
{
    juce::Random random(7);
    std::vector<float> source(80), destination(80);
    for (const auto addScaled : { &addScaledReturningPeakFourWide, &addScaledReturningPeak })
        for (int n = 0; n <= 37; ++n)
            for (const int offset : { 0, 1, 3 })
                for (const float gain : { 0.37f, -1.25f, 0.0f })
                {
                    SCOPED_TRACE(testing::Message() << n << " " << offset << " " << gain
                                                    << (addScaled == &addScaledReturningPeak ? " widest" : ""));
                    for (std::size_t i = 0; i < source.size(); ++i)
                    {
                        source[i] = 4.0f * random.nextFloat() - 2.0f;
                        destination[i] = random.nextFloat() - 0.5f;
                    }
                    auto expected = destination;
                    juce::FloatVectorOperations::addWithMultiply(expected.data() + offset, source.data() + offset, gain, n);
                    const auto range = juce::FloatVectorOperations::findMinAndMax(source.data() + offset, n);
                    const float expectedPeak = n > 0 ? std::max(std::abs(range.getStart()), std::abs(range.getEnd())) : 0.0f;

                    EXPECT_EQ(addScaled(destination.data() + offset, source.data() + offset, gain, n), expectedPeak);
                    EXPECT_EQ(std::memcmp(destination.data(), expected.data(), sizeof(float) * destination.size()), 0);
                    EXPECT_EQ(addScaled(nullptr, source.data() + offset, gain, n), expectedPeak);
                }
}

} // namespace
} // namespace nolk::audio::test
