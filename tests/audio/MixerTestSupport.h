#pragma once

#include "audio/engine/MixerInsertBank.h"
#include "audio/engine/MixerRoutingSnapshot.h"
#include "tests/audio/PadAuditionEngineTestHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>

namespace nolk::audio::test
{

// A stand-in for the insert processors that records which thread prepares and retypes it,
// and whose inserts add a constant level to what they process. Giving a strip one insert
// makes the strip carry exactly that level, so the mix can be checked sample by sample. Its
// audio-thread operations neither allocate nor lock.
class SignalSourceInsertBank final : public MixerInsertBank
{
public:
    struct Level
    {
        float left { 0.0f };
        float right { 0.0f };
    };

    void setLevel(int processorIndex, Level level) { levels.at(static_cast<std::size_t>(processorIndex)) = level; }

    void prepare(const MixerInsertBankFormat& format, const MixerRoutingSnapshot&) override
    {
        preparedFormat = format;
        prepared = true;
        prepareCalls.fetch_add(1);
        lastPreparingThread.store(std::this_thread::get_id());
    }
    void release() override
    {
        prepared = false;
        preparedFormat = {};
    }
    bool isPreparedFor(const MixerInsertBankFormat& format) const noexcept override
    {
        return prepared && preparedFormat == format;
    }
    void applyRouting(const MixerRoutingSnapshot&) noexcept override
    {
        applyCalls.fetch_add(1);
        lastApplyingThread.store(std::this_thread::get_id());
    }
    void processChain(const MixerInsertChainSnapshot& chain, juce::AudioBuffer<float>& buffer, int startSample,
                      int numSamples) noexcept override
    {
        processCalls.fetch_add(1);
        for (int position = 0; position < chain.readableCount(); ++position)
        {
            const auto& insert = chain.inserts[static_cast<std::size_t>(position)];
            if (! insert.isActive() || insert.processorIndex < 0 || insert.processorIndex >= MixerInsertChainSnapshot::capacity)
                continue;
            const auto level = levels[static_cast<std::size_t>(insert.processorIndex)];
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            {
                float* data = buffer.getWritePointer(channel, startSample);
                const float value = channel == 1 ? level.right : level.left;
                for (int index = 0; index < numSamples; ++index)
                    data[index] += value;
            }
        }
    }

    std::atomic<int> prepareCalls { 0 };
    std::atomic<int> applyCalls { 0 };
    std::atomic<int> processCalls { 0 };
    std::atomic<std::thread::id> lastPreparingThread {};
    std::atomic<std::thread::id> lastApplyingThread {};

private:
    std::array<Level, MixerInsertChainSnapshot::capacity> levels {};
    MixerInsertBankFormat preparedFormat;
    bool prepared { false };
};

// Appends an insert that the source bank turns into a constant level on the strip. Built-in
// delay with every parameter at 0, so that real processors would leave the strip unchanged.
inline void addSourceInsert(MixerChannelRoute& route, int processorIndex)
{
    auto& insert = route.inserts.inserts.at(static_cast<std::size_t>(route.inserts.count));
    insert.active = 1;
    insert.effectId = "source-" + std::to_string(processorIndex);
    insert.processorIndex = processorIndex;
    insert.identityKey = mixerInsertIdentityKey(insert.effectId, false, insert.pluginState);
    ++route.inserts.count;
}

inline std::unique_ptr<MixerRoutingSnapshot> makeRouting()
{
    return std::make_unique<MixerRoutingSnapshot>();
}

// An engine on a 48 kHz fake device with 256-sample blocks whose inserts are a source bank,
// and a routing to edit and publish.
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
        auto sourceBank = std::make_unique<SignalSourceInsertBank>();
        bank = sourceBank.get();
        Access::setAudioInsertBank(*engine, std::move(sourceBank));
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

    std::unique_ptr<PadAuditionEngine> engine;
    nolk::test::FakeAudioIODevice device;
    nolk::test::OfflineAudioDriver driver;
    std::unique_ptr<MixerRoutingSnapshot> routing;
    SignalSourceInsertBank* bank { nullptr };
};

} // namespace nolk::audio::test
