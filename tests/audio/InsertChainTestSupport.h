#pragma once

#include "audio/engine/MixerInsertProcessorBank.h"
#include "audio/engine/MixerRoutingSnapshot.h"
#include "tests/audio/FakeExternalPluginHost.h"
#include "tests/audio/MixerTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

namespace nolk::audio::test
{

using domain::InsertEffectType;
using InsertParams = std::array<float, MixerInsertDescriptor::paramCount>;

// The fake host's position whose plug-in the insert-chain cases use as their signal source.
inline constexpr int sourcePosition = 5;

// Appends a built-in insert; its identity follows its effect id.
inline MixerInsertDescriptor& addBuiltInInsert(MixerChannelRoute& route, int processorIndex, InsertEffectType type,
                                               InsertParams params, const std::string& effectId)
{
    auto& insert = route.inserts.inserts.at(static_cast<std::size_t>(route.inserts.count++));
    insert.active = 1;
    insert.externalPlugin = 0;
    insert.effectId = effectId;
    insert.effectType = static_cast<std::uint8_t>(type);
    insert.params = params;
    insert.processorIndex = processorIndex;
    insert.identityKey = mixerInsertIdentityKey(effectId, false, insert.pluginState);
    return insert;
}

// Appends a hosted insert at a position of the fake host.
inline MixerInsertDescriptor& addHostedInsert(MixerChannelRoute& route, int processorIndex)
{
    addSourceInsert(route, processorIndex);
    return route.inserts.inserts.at(static_cast<std::size_t>(route.inserts.count - 1));
}

// Mix 1, the given time, no feedback.
inline InsertParams delayParams(float time, float mix = 1.0f, float feedback = 0.0f)
{
    return { mix, time, feedback, 0.0f, 0.0f };
}

inline int loudestSample(const juce::AudioBuffer<float>& buffer, int channel = 0)
{
    int loudest = 0;
    for (int index = 1; index < buffer.getNumSamples(); ++index)
        if (std::abs(buffer.getSample(channel, index)) > std::abs(buffer.getSample(channel, loudest)))
            loudest = index;
    return loudest;
}

inline float peakOf(const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
{
    float peak = 0.0f;
    for (int index = std::max(start, 0); index < std::min(end, buffer.getNumSamples()); ++index)
        peak = std::max(peak, std::abs(buffer.getSample(channel, index)));
    return peak;
}

// An engine on a fake device with the fake plug-in host attached, and a routing to edit and
// publish. The host outlives the engine, which releases its inserts when the device stops.
class InsertEngineTest : public ::testing::Test
{
protected:
    explicit InsertEngineTest(double rate = 44100.0, int block = 512, int outputChannels = 2)
        : deviceRate(rate),
          blockSize(block),
          engine(makeEngine()),
          device(nolk::test::FakeAudioDeviceSetup { rate, block, outputChannels, 0 }),
          driver(*engine, device, { outputChannels, 0, block }),
          routing(makeRouting())
    {
        engine->setExternalPluginInsertProcessor(&host);
        driver.start();
    }

    void publish(bool prepareExternal = true) { engine->publishMixerRoutingSnapshot(*routing, prepareExternal); }
    juce::AudioBuffer<float> record(int frames) { return driver.record(frames, blockSize); }
    MixerInsertProcessorBank& audioBank() { return Access::audioInsertBank(*engine); }

    const double deviceRate;
    const int blockSize;
    FakeExternalPluginHost host;
    std::unique_ptr<PadAuditionEngine> engine;
    nolk::test::FakeAudioIODevice device;
    nolk::test::OfflineAudioDriver driver;
    std::unique_ptr<MixerRoutingSnapshot> routing;
};

} // namespace nolk::audio::test
