/*
 * Runs an insert chain outside the device callback: the caller owns a processor bank, the engine
 * prepares it for a rate and block size, and a buffer then goes through it block by block. The
 * failure cases stop at preparation and compare the whole error text. The success case sends an
 * impulse through the delay and checks which bank number the fake host saw. Both use the same
 * chain of one built-in delay and one hosted insert.
 */
#include "audio/engine/MixerInsertProcessorBank.h"
#include "tests/audio/InsertChainTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

namespace nolk::audio::test
{
namespace
{

constexpr double offlineRate = 44100.0;
constexpr int offlineBlock = 512;

MixerInsertChainSnapshot hostedChain(const std::string& name, const std::string& descriptiveName)
{
    // The route is there for the helpers to fill; the chain is returned by value and does not
    // depend on it.
    MixerChannelRoute route;
    addBuiltInInsert(route, 0, InsertEffectType::delay, delayParams(0.1f), "delay");
    auto& hosted = addHostedInsert(route, 3);
    hosted.pluginState.name = name;
    hosted.pluginState.descriptiveName = descriptiveName;
    return route.inserts;
}

struct OfflineFailure
{
    const char* name;
    // When false, the engine gets no host at all, and the message then names no plug-in even
    // though the case has names.
    bool withHost;
    std::string pluginName;
    std::string descriptiveName;
    const char* message;
};

void PrintTo(const OfflineFailure& failure, std::ostream* stream)
{
    *stream << failure.name;
}

class OfflineInsertBankFailure : public ::testing::TestWithParam<OfflineFailure>
{
};

// A chain the pad resample cannot print fails with a sentence for the user.
TEST_P(OfflineInsertBankFailure, RefusesWithTheUsersMessage)
{
    const auto& failure = GetParam();
    FakeExternalPluginHost host;
    host.setPrepareSucceeds(false);
    auto engine = makeEngine();
    if (failure.withHost)
        engine->setExternalPluginInsertProcessor(&host);
    auto bank = std::make_unique<MixerInsertProcessorBank>();

    juce::String error;
    EXPECT_FALSE(engine->prepareOfflineInsertProcessorBank(
        *bank, hostedChain(failure.pluginName, failure.descriptiveName), offlineRate, offlineBlock, 2, 0.0, error));
    EXPECT_EQ(error, juce::String(failure.message));
}

// The descriptive name wins over the plain one, and both are trimmed: "  Verb Deluxe " is printed
// as "Verb Deluxe". When both are blank the text falls back to "external plugin".
INSTANTIATE_TEST_SUITE_P(
    Cases, OfflineInsertBankFailure,
    ::testing::Values(
        OfflineFailure { "no host", false, "Verb", "Verb Deluxe",
                         "RESAMPLE needs an external plugin host to print this pad's external plugin inserts." },
        OfflineFailure { "nameless plug-in", true, "", "", "RESAMPLE could not prepare external plugin." },
        OfflineFailure { "blank names", true, "  ", " \t", "RESAMPLE could not prepare external plugin." },
        OfflineFailure { "descriptive name", true, "Verb", "  Verb Deluxe ", "RESAMPLE could not prepare Verb Deluxe." },
        OfflineFailure { "name only", true, " Verb ", "", "RESAMPLE could not prepare Verb." }));

// A chain that can be printed runs offline: its built-in delay echoes after its time at the
// given tempo-free rate, and its hosted insert runs under the offline bank number.
TEST(OfflineInsertBank, PrintsAChainOfBuiltInAndHostedInserts)
{
    FakeExternalPluginHost host;
    auto engine = makeEngine();
    engine->setExternalPluginInsertProcessor(&host);
    auto bank = std::make_unique<MixerInsertProcessorBank>();
    const auto chain = hostedChain("Verb", "");

    juce::String error;
    ASSERT_TRUE(engine->prepareOfflineInsertProcessorBank(*bank, chain, offlineRate, offlineBlock, 2, -1.0, error));
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(host.preparations().size(), 1u);
    EXPECT_EQ(host.preparations().front().bank, -1);
    EXPECT_EQ(bank->bankIndex, -1);

    // 8192 samples are exactly 16 blocks of 512, so the loop ends on the buffer's edge. The echo
    // falls in the ninth block, so the delay has to carry its state from call to call.
    juce::AudioBuffer<float> audio(2, 8192);
    audio.clear();
    audio.setSample(0, 0, 1.0f);
    audio.setSample(1, 0, 1.0f);
    for (int start = 0; start < audio.getNumSamples(); start += offlineBlock)
        engine->processOfflineInsertChain(*bank, chain, audio, start, offlineBlock, 0.0);

    EXPECT_EQ(host.lastProcessBank.load(), -1);
    EXPECT_EQ(loudestSample(audio), 0);
    // 0.1 s at 44100 Hz is 4410 samples. The sample before it must be exactly zero, so an echo one
    // sample early fails.
    EXPECT_NEAR(audio.getSample(0, 4410), 0.7f, 0.001f);
    EXPECT_EQ(audio.getSample(0, 4409), 0.0f);
}

} // namespace
} // namespace nolk::audio::test
