/*
 * Lets a reverb and a delay ring on the master strip, edits the routing under them, and then
 * measures what each processor in the engine's insert bank still gives out on silence. The first
 * publish and the host's impulse start the tails; the second publish and one more block bring the
 * bank to the edited routing. A tail above the threshold shows that a processor's state survived
 * the change. Each case supplies the edit and the two expected answers, and the chain is the same
 * for all.
 */
#include "audio/engine/MixerInsertProcessorBank.h"
#include "tests/audio/InsertChainTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace nolk::audio::test
{
namespace
{

// These are processor indexes in the bank, not positions in the chain. The source insert is added
// first, so the reverb with index 0 sits at inserts[1], the delay at inserts[2] and the hosted
// insert at inserts[3].
constexpr int reverbIndex = 0;
constexpr int delayIndex = 1;
constexpr int hostedIndex = 2;

// How much a processor still gives out on silence: its tail.
float tailOf(kvist::KvistEffectProcessor& processor, int blockSize)
{
    juce::AudioBuffer<float> silence(2, blockSize);
    float peak = 0.0f;
    // An echo may fall between blocks, so the peak is kept over eight of them. Measuring advances
    // the processor's state, so a second call on the same one starts from a later tail.
    for (int block = 0; block < 8; ++block)
    {
        // The processor writes its output in place; without the clear, that output would be its
        // next input.
        silence.clear();
        processor.process(silence);
        peak = std::max({ peak, silence.getMagnitude(0, 0, blockSize), silence.getMagnitude(1, 0, blockSize) });
    }
    return peak;
}

struct ReuseCase
{
    const char* name;
    std::function<void(MixerChannelRoute& master)> change;
    bool reverbKeepsTail;
    bool delayKeepsTail;
};

void PrintTo(const ReuseCase& reuseCase, std::ostream* stream)
{
    *stream << reuseCase.name;
}

class InsertStateReuse : public InsertEngineTest, public ::testing::WithParamInterface<ReuseCase>
{
};

// The master chain: an impulse from the host, a reverb, a repeating delay and a hosted insert.
// After the tails have started the routing changes as the case says; each processor keeps
// its tail exactly when it still holds the same insert.
TEST_P(InsertStateReuse, ProcessorsKeepTheirStateWhileTheyHoldTheSameInsert)
{
    auto& master = routing->masterRoute;
    addHostedInsert(master, sourcePosition);
    addBuiltInInsert(master, reverbIndex, InsertEffectType::reverb, { 1.0f, 0.8f, 0.2f, 0.5f, 0.5f }, "reverb");
    addBuiltInInsert(master, delayIndex, InsertEffectType::delay, delayParams(0.05f, 1.0f, 0.6f), "delay");
    auto& hosted = addHostedInsert(master, hostedIndex);
    hosted.effectId = "hosted";
    // The key is made from the effect id, so it has to follow the new id.
    hosted.identityKey = mixerInsertIdentityKey(hosted.effectId, true, hosted.pluginState);
    publish();
    host.armImpulse(sourcePosition);
    record(3 * blockSize);

    GetParam().change(routing->masterRoute);
    publish(true);
    record(blockSize);

    auto& bank = audioBank();
    ASSERT_NE(bank.processor(reverbIndex), nullptr);
    ASSERT_NE(bank.processor(delayIndex), nullptr);
    EXPECT_EQ(tailOf(*bank.processor(reverbIndex), blockSize) > 1.0e-4f, GetParam().reverbKeepsTail) << "reverb";
    EXPECT_EQ(tailOf(*bank.processor(delayIndex), blockSize) > 1.0e-4f, GetParam().delayKeepsTail) << "delay";
    EXPECT_EQ(bank.processorIdentity[reverbIndex], routing->masterRoute.inserts.inserts[1].identityKey);
}

INSTANTIATE_TEST_SUITE_P(
    RoutingChanges, InsertStateReuse,
    ::testing::Values(
        ReuseCase { "parameters only",
                    [](MixerChannelRoute& master) {
                        // Parameters and gain are not part of the identity key, so both tails go
                        // on.
                        master.inserts.inserts[1].params[1] = 0.6f;
                        master.inserts.inserts[2].params[2] = 0.5f;
                        master.gain = 0.5f;
                    },
                    true, true },
        ReuseCase { "reverb replaced by a delay",
                    [](MixerChannelRoute& master) {
                        auto& replaced = master.inserts.inserts[1];
                        replaced.effectId = "delay-2";
                        replaced.effectType = static_cast<std::uint8_t>(InsertEffectType::delay);
                        replaced.params = delayParams(0.05f);
                        // The processor index stays 0, so this delay takes the place the reverb
                        // held; the new key is what tells them apart.
                        replaced.identityKey = mixerInsertIdentityKey(replaced.effectId, false, replaced.pluginState);
                    },
                    false, true },
        ReuseCase { "new plug-in state, same identity",
                    [](MixerChannelRoute& master) {
                        auto& hosted = master.inserts.inserts[3];
                        const auto key = hosted.identityKey;
                        hosted.pluginState.stateBase64 = "bmV3IHN0YXRl";
                        hosted.pluginState.version = "2.0";
                        hosted.identityKey = key;
                    },
                    true, true }),
    [](const ::testing::TestParamInfo<ReuseCase>& info) {
        // GoogleTest accepts letters, digits and underscores in a name: "new plug-in state, same
        // identity" becomes "new_plug_in_state__same_identity".
        std::string name = info.param.name;
        for (auto& c : name)
            if (! std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

} // namespace
} // namespace nolk::audio::test
