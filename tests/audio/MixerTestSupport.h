#pragma once

#include "audio/engine/MixerRoutingSnapshot.h"
#include "tests/audio/FakeExternalPluginHost.h"
#include "tests/audio/PadAuditionEngineTestHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>

namespace nolk::audio::test
{

// Appends a hosted insert that the fake host turns into a level (or an impulse) on the strip.
inline void addSourceInsert(MixerChannelRoute& route, int processorIndex)
{
    auto& insert = route.inserts.inserts.at(static_cast<std::size_t>(route.inserts.count));
    insert.active = 1;
    insert.externalPlugin = 1;
    insert.effectId = "source-" + std::to_string(processorIndex);
    insert.pluginState.name = "Source";
    insert.pluginState.formatName = "VST3";
    insert.pluginState.identifier = "source";
    insert.processorIndex = processorIndex;
    insert.identityKey = mixerInsertIdentityKey(insert.effectId, true, insert.pluginState);
    ++route.inserts.count;
}

inline std::unique_ptr<MixerRoutingSnapshot> makeRouting()
{
    return std::make_unique<MixerRoutingSnapshot>();
}

// An engine on a 48 kHz fake device with 256-sample blocks whose plug-in host is the fake
// one, and a routing to edit and publish.
class MixerEngineTest : public ::testing::Test
{
protected:
    static constexpr double deviceRate = 48000.0;
    static constexpr int blockSize = 256;

    explicit MixerEngineTest(int outputChannels = 2)
        : engine(makeEngine()),
          device(nolk::test::FakeAudioDeviceSetup { deviceRate, blockSize, outputChannels, 0 }),
          driver(*engine, device, { outputChannels, 0, blockSize }),
          routing(makeRouting())
    {
        engine->setExternalPluginInsertProcessor(bank);
        driver.start();
    }

    // Makes the strip carry a constant level through a source insert of its own.
    void feed(MixerChannelRoute& route, int processorIndex, float left, float right)
    {
        bank->setLevel(processorIndex, { left, right });
        addSourceInsert(route, processorIndex);
    }
    void feed(MixerChannelRoute& route, int processorIndex, float level) { feed(route, processorIndex, level, level); }

    void publish() { engine->publishMixerRoutingSnapshot(*routing, false); }
    // The default routing: nothing keeps the mixer awake.
    void publishQuietRouting() { engine->publishMixerRoutingSnapshot(*makeRouting(), false); }

    MixerMeterSnapshot renderAndMeter(int numSamples = blockSize)
    {
        driver.renderBlock(numSamples);
        return engine->currentMixerMeters();
    }

    MixerBuses& buses() { return Access::buses(*engine); }

    FakeExternalPluginHost host; // outlives the engine, which releases its inserts when stopped
    std::unique_ptr<PadAuditionEngine> engine;
    nolk::test::FakeAudioIODevice device;
    nolk::test::OfflineAudioDriver driver;
    std::unique_ptr<MixerRoutingSnapshot> routing;
    FakeExternalPluginHost* bank { &host };
};

} // namespace nolk::audio::test
