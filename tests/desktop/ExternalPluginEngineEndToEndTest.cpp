// The engine publishing a routing with Test Gain on a pad to the real plug-in host: the plug-in
// is probed once in a child of the real application, then stays ready through later publications.
#include "audio/engine/MixerInsertDescriptor.h"
#include "audio/engine/MixerRoutingSnapshot.h"
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/pluginhost/ExternalPluginDescriptionRules.h"
#include "tests/desktop/PluginHostTestFixture.h"
#include "tests/desktop/TestPluginBundles.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/OfflineAudioDriver.h"
#include "tests/support/PadAuditionEngineTestAccess.h"

namespace nolk::test
{
namespace
{

// Publishes a mixer routing from a real engine to the real host and counts, from the log, how
// often the plug-in is probed and prepared. An offline driver on a fake device stands in for the
// sound card. The first publication probes, prepares and records the ready status, ten equal ones
// must add nothing, and stopping the device empties the slot but keeps the status.
TEST_F(PluginHostTest, AnEnginePublishingTestGainOnAPadProbesItOnceAndKeepsItReady)
{
    const auto gain = readDescription(juce::File(NOLK_TEST_GAIN_VST3));
    addKnown(gain);
    // Must be set before the first publication, because that is what starts the probe.
    impl().probeWorker.executable = [] { return juce::File(NOLK_STUDIO_EXECUTABLE); };

    auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    audio::PadAuditionEngineTestAccess::drainAudioCommands(*engine, true);
    engine->setExternalPluginInsertProcessor(&host);
    FakeAudioIODevice device(FakeAudioDeviceSetup { 48000.0, 256, 2, 0 });
    OfflineAudioDriver driver(*engine, device, { 2, 0, 256 });
    driver.start();

    auto routing = std::make_unique<audio::MixerRoutingSnapshot>();
    auto& chain = routing->padRoutes[0].route.inserts;
    auto& insert = chain.inserts[0];
    insert.active = 1;
    insert.externalPlugin = 1;
    insert.effectId = "pad-1-1-insert-1";
    insert.pluginState = desktop::stateFromDescription(gain);
    insert.processorIndex = 0;
    // Computed from the id and the plug-in state, so both have to be filled in first.
    insert.identityKey = audio::mixerInsertIdentityKey(insert.effectId, true, insert.pluginState);
    chain.count = 1;

    const auto probes = [this] { return log.linesStartingWith("Nolk Studio VST runtime: probe worker start ").size(); };
    engine->publishMixerRoutingSnapshot(*routing, true);
    EXPECT_EQ(probes(), 1u);
    EXPECT_EQ(host.loadStatusForEffectId(insert.effectId), (desktop::ExternalPluginLoadResult { true, "PLUGIN READY" }));

    // The routing is unchanged, so the host must recognise the prepared insert and keep its
    // instance.
    for (int publication = 0; publication < 10; ++publication)
        engine->publishMixerRoutingSnapshot(*routing, true);
    EXPECT_EQ(probes(), 1u);
    EXPECT_EQ(log.linesStartingWith("Nolk Studio VST runtime: prepare begin ").size(), 1u);
    EXPECT_EQ(host.loadStatusForEffectId(insert.effectId), (desktop::ExternalPluginLoadResult { true, "PLUGIN READY" }));
    driver.renderBlocks(4, 256);

    driver.stop();
    EXPECT_EQ(host.loadStatusForEffectId(insert.effectId), (desktop::ExternalPluginLoadResult { true, "PLUGIN READY" }))
        << "the last outcome stays recorded";
    EXPECT_TRUE(impl().slots[0].isFree()) << "a stopped device releases every insert";
    // Detaches the host, so the engine holds no pointer to it when the test ends.
    engine->setExternalPluginInsertProcessor(nullptr);
}

} // namespace
} // namespace nolk::test
