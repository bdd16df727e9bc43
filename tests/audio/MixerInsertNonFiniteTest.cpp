// A hosted plug-in that puts out a NaN for one block, before each built-in insert type on the
// master strip (the fake host hands it on as it is, as a host without its own guard would): the
// song plays on after that block, and the diagnostics count what happened.
#include "tests/audio/InsertChainTestSupport.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include "audio/effects/NonFiniteSamples.h"
#include "domain/InsertEffectParamLayout.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace nolk::audio::test
{
namespace
{

class MixerInsertNonFinite : public InsertEngineTest, public ::testing::WithParamInterface<InsertEffectType>
{
protected:
    MixerChannelRoute& master() { return routing->masterRoute; }

    // Noise of seconds on the first pad, heard through its group and the master: whatever band
    // an insert keeps, it has something to play.
    void playNoise(double seconds)
    {
        const auto frames = static_cast<std::int64_t>(seconds * deviceRate);
        nolk::test::GeneratedAudio audio;
        audio.sampleRate = deviceRate;
        audio.numChannels = 1;
        audio.numFrames = frames;
        audio.bitsPerSample = 32;
        audio.sample = nolk::test::GeneratedAudioFiles::noise(0.5f, 3);
        const auto file = folder.file("noise.wav");
        ASSERT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));
        auto request = sampleRequest(file, frames);
        request.sampleMetadata.sampleRate = deviceRate;
        ASSERT_EQ(engine->audition(request), PadAuditionEngine::auditionPosted);
    }

    bool masterChainOutputIsFinite() const
    {
        const auto& bus = Access::masterMixBus(*engine);
        return allSamplesFinite(bus.getArrayOfReadPointers(), bus.getNumChannels(), blockSize);
    }

    nolk::test::TemporaryFolder folder;
};

TEST_P(MixerInsertNonFinite, TheSongPlaysOnOneBlockAfterAPlugInPutOutANaN)
{
    const auto type = GetParam();
    auto params = domain::defaultInsertEffectParams(type);
    params[0] = 0.7f; // off the neutral value, so the insert processes
    addHostedInsert(master(), sourcePosition);
    addBuiltInInsert(master(), 0, type, params, "built-in");
    publish();
    playNoise(5.0);
    for (int warmUp = 0; warmUp < 8; ++warmUp)
        record(blockSize);

    host.armImpulse(sourcePosition, std::numeric_limits<float>::quiet_NaN());
    record(blockSize);
    // Longer than the longest delay, which would give back a NaN it kept.
    const int blocksAfter = static_cast<int>(3.0 * deviceRate) / blockSize;
    for (int after = 0; after < blocksAfter; ++after)
    {
        const auto out = record(blockSize);
        ASSERT_TRUE(masterChainOutputIsFinite()) << "block " << after;
        ASSERT_GT(out.getMagnitude(0, 0, blockSize), 0.01f) << "block " << after;
    }

    // The meters show the music that is left; the counters show the fault (which the vinyl's
    // saturator turns into a full-scale sample before anything could hold or pass it).
    const auto health = engine->getAudioEngineHealthSnapshot();
    if (type != InsertEffectType::vinylSim)
        EXPECT_GT(health.nonFiniteSamplesReplaced + health.nonFiniteEffectResets, 0u);
}

// Denormal numbers are flushed to zero for the whole device block, hosted plug-ins included, and
// the thread that called the engine gets its own mode back.
using DeviceBlockDenormals = InsertEngineTest;

TEST_F(DeviceBlockDenormals, AreFlushedForTheWholeBlockAndTheCallersModeComesBack)
{
    addHostedInsert(routing->masterRoute, sourcePosition);
    publish();
    ASSERT_FALSE(juce::FloatVectorOperations::areDenormalsDisabled());
    record(blockSize);
    ASSERT_GT(host.processCount.load(), 0);
    EXPECT_TRUE(host.lastProcessFlushedDenormals.load());
    EXPECT_FALSE(juce::FloatVectorOperations::areDenormalsDisabled());
}

std::string typeName(const ::testing::TestParamInfo<InsertEffectType>& info)
{
    std::string name(domain::insertEffectTypeId(info.param));
    std::erase(name, '-');
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryBuiltInInsert, MixerInsertNonFinite,
                         ::testing::ValuesIn(domain::assignableInsertEffectTypes()), typeName);

} // namespace
} // namespace nolk::audio::test
