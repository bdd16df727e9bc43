// Real plug-ins that put out a NaN and an infinity when a note starts ("Non Finite On Note"):
// the host replaces them by silence before anything after the plug-in can hold them, counts
// them in the plug-in's statistics and logs the first, and a song with such a plug-in before
// any built-in insert plays on.
#include "audio/effects/NonFiniteSamples.h"
#include "domain/InsertEffectParamLayout.h"
#include "domain/InsertEffectType.h"
#include "tests/desktop/HostedPluginEngine.h"
#include "tests/desktop/HostedPluginFixture.h"

#include <string>

namespace nolk::test
{
namespace
{
constexpr int engineBlock = HostedPluginEngine::block;
// Both log checks match from the start of a line, so this prefix has to equal the logged text
// character for character.
constexpr const char* runtimeLogPrefix = "Nolk Studio VST runtime: ";

// Looks through every channel over the buffer's whole length, so a single NaN or infinity anywhere
// gives false.
bool holdsOnlyFiniteSamples(const juce::AudioBuffer<float>& buffer)
{
    return audio::allSamplesFinite(buffer.getArrayOfReadPointers(), buffer.getNumChannels(), buffer.getNumSamples());
}

// Takes the first entry with this effect id. A plug-in without an entry gives 0, the same as one
// that put out nothing faulty, so the tests compare with counts above 0, which a missing entry
// fails.
std::uint64_t nonFiniteSamplesOf(const audio::ExternalPluginProcessMetrics& metrics, const std::string& effectId)
{
    for (const auto& entry : metrics.entries)
        if (entry.effectId == effectId)
            return entry.nonFiniteSamples;
    return 0;
}

using HostedNonFiniteTest = HostedPluginTest;

TEST_F(HostedNonFiniteTest, AnInsertsNaNAndInfinityBecomeSilenceAndAreCountedAndLoggedOnce)
{
    const auto faulty = knownVariant("Test Gain Non Finite On Note");
    ASSERT_TRUE(prepareInsert("fx-nan", faulty));

    // Silence goes before and between the loud blocks, so each loud block is an onset of its own
    // and brings the fault again.
    auto quiet = filled(2, 512, 0.0f);
    host.processExternalPluginInsert(0, 0, "fx-nan", quiet);
    for (int onset = 0; onset < 2; ++onset)
    {
        auto sound = filled(2, 512, 0.5f);
        ASSERT_TRUE(host.processExternalPluginInsert(0, 0, "fx-nan", sound));
        ASSERT_TRUE(holdsOnlyFiniteSamples(sound));
        // The fault sits at sample 0 of the left channel and sample 1 of the right. The same two
        // positions with the channels swapped must hold 0.5 * 0.5 = 0.25, which shows that single
        // samples are silenced and not whole frames or the block.
        EXPECT_EQ(sound.getSample(0, 0), 0.0f);
        EXPECT_EQ(sound.getSample(1, 1), 0.0f);
        EXPECT_EQ(sound.getSample(0, 1), 0.25f);
        EXPECT_EQ(sound.getSample(1, 0), 0.25f);
        EXPECT_EQ(sound.getSample(1, 511), 0.25f);
        host.processExternalPluginInsert(0, 0, "fx-nan", quiet);
    }

    const auto metrics = host.externalPluginProcessMetrics();
    // Two onsets with two faulty samples each make 4. The total over all plug-ins is the same, as
    // this is the one plug-in the test prepares.
    EXPECT_EQ(nonFiniteSamplesOf(metrics, "fx-nan"), 4u);
    EXPECT_EQ(metrics.nonFiniteSamples, 4u);
    // The log line is looked for after the reports are collected. It carries the 2 samples of one
    // block although 4 were replaced by then, and there must be one such line, not one for each
    // onset.
    impl().collectRealtimeReports();
    EXPECT_EQ(log.linesStartingWith(std::string(runtimeLogPrefix)
                                    + "process replaced non-finite output effect=fx-nan samples=2")
                  .size(),
              1u);
    EXPECT_TRUE(host.loadStatusForEffectId("fx-nan").ok) << "the plug-in plays on";
}

TEST_F(HostedNonFiniteTest, AnInstrumentsNaNAndInfinityNeverReachTheTrack)
{
    const auto faulty = knownVariant("Test Synth Non Finite On Note");
    host.prepareExternalInstrument("inst-nan", faulty, HostedPluginEngine::rate, 512, 2);
    ASSERT_TRUE(host.loadStatusForEffectId("inst-nan").ok) << host.loadStatusForEffectId("inst-nan").message;

    // The note is sent before the block is processed, so the fault falls into the very block that
    // is checked.
    host.noteOnExternalInstrument("inst-nan", 69, 100, 0);
    auto track = filled(2, 512, 0.0f);
    ASSERT_TRUE(host.processExternalInstrument("inst-nan", track, 0, 512));
    ASSERT_TRUE(holdsOnlyFiniteSamples(track));
    // A host that silenced the whole block would pass the check for finite samples, so the rest of
    // the note must still be heard.
    EXPECT_GT(track.getMagnitude(0, 512), 0.1f);

    EXPECT_EQ(nonFiniteSamplesOf(host.externalPluginProcessMetrics(), "inst-nan"), 2u);
    impl().collectRealtimeReports();
    EXPECT_EQ(log.linesStartingWith(std::string(runtimeLogPrefix)
                                    + "instrument process replaced non-finite output effect=inst-nan samples=2")
                  .size(),
              1u);
}

// The faulty plug-in before each built-in insert type on a pad's strip, through the engine.
class HostedNonFiniteBeforeBuiltIn : public HostedPluginTest,
                                     public ::testing::WithParamInterface<domain::InsertEffectType>
{
protected:
    // As a member of the derived fixture it is built after the base fixture's host and destroyed
    // before it.
    HostedPluginEngine playback { host };
};

TEST_P(HostedNonFiniteBeforeBuiltIn, TheSongPlaysOnAfterTheBlockWithTheFault)
{
    const auto type = GetParam();
    // A reference into the routing, so the inserts added below are in the snapshot when it is
    // published.
    auto& route = playback.routing->padRoutes[0].route;
    HostedPluginEngine::addInsert(route, "pad-1-1-insert-1", knownVariant("Test Gain Non Finite On Note"));
    // Takes the slot at the current count and then raises the count, so the built-in insert
    // follows the plug-in already in the route.
    auto& builtIn = route.inserts.inserts[static_cast<std::size_t>(route.inserts.count++)];
    builtIn.active = 1;
    builtIn.effectId = "pad-1-1-insert-2";
    builtIn.effectType = static_cast<std::uint8_t>(type);
    builtIn.params = domain::defaultInsertEffectParams(type);
    builtIn.params[0] = 0.7f; // off the neutral value, so the insert processes
    builtIn.processorIndex = 1;
    // The key is worked out from the effect id and the plug-in state, so it comes after the id is
    // set.
    builtIn.identityKey = audio::mixerInsertIdentityKey(builtIn.effectId, false, builtIn.pluginState);
    playback.engine->publishMixerRoutingSnapshot(*playback.routing, true);
    ASSERT_TRUE(host.loadStatusForEffectId("pad-1-1-insert-1").ok);

    // The sine lasts 64 blocks and 48 are recorded, so it can't run out while the later blocks are
    // checked for sound.
    ASSERT_TRUE(playback.auditionSine(folder.file("sine.wav"), engineBlock * 64));
    const auto played = playback.driver.record(engineBlock * 48, engineBlock);
    // Finds the first sample that isn't 0 in either channel. If nothing sounds, the search stops
    // at the end of the recording and the check below fails.
    int onset = 0;
    while (onset < played.getNumSamples() && played.getMagnitude(onset, 1) == 0.0f)
        ++onset;
    ASSERT_LT(onset, engineBlock * 8) << "the sine was heard";
    // Rounds up to the block after the one with the onset: with blocks of 256, an onset at 300
    // gives (1 + 1) * 256 = 512. The block with the fault is left out of the level check.
    const int afterFault = (onset / engineBlock + 1) * engineBlock;
    for (int from = afterFault; from < played.getNumSamples(); from += engineBlock)
        ASSERT_GT(played.getMagnitude(from, engineBlock), 0.001f) << "block from " << from;

    const auto health = playback.engine->getAudioEngineHealthSnapshot();
    // The two faulty samples are counted at the plug-in, and the engine's own counters stay at 0
    // because its later stages had nothing to reset or replace.
    EXPECT_EQ(health.externalPluginNonFiniteSamples, 2u);
    EXPECT_EQ(health.nonFiniteEffectResets, 0u) << "nothing after the plug-in saw the fault";
    EXPECT_EQ(health.nonFiniteSamplesReplaced, 0u);
}

std::string builtInName(const ::testing::TestParamInfo<domain::InsertEffectType>& info)
{
    // GoogleTest takes only letters, digits and underscores in a parameter's name, so the hyphens
    // go: "a-b" becomes "ab". The names must still differ from each other afterwards.
    std::string name(domain::insertEffectTypeId(info.param));
    std::erase(name, '-');
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryBuiltInInsert, HostedNonFiniteBeforeBuiltIn,
                         ::testing::ValuesIn(domain::assignableInsertEffectTypes()), builtInName);

} // namespace
} // namespace nolk::test
