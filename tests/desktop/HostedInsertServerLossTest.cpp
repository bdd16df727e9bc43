// The real controller on a JACK dummy server with Test Gain as a pad insert and its editor
// window open: the server is killed, so the library's notice thread stops the device; the
// controller lives on, the window closes on the message thread, and once the server is back
// the insert plays again, with the gain the user set in it, and its editor opens again.
#include "desktop/controller/DesktopPlayerComponent.h"
#include "desktop/pluginhost/ExternalPluginDescriptionRules.h"
#include "tests/desktop/DesktopControllerFixture.h"
#include "tests/desktop/DesktopPlayerComponentTestAccess.h"
#include "tests/desktop/JackTestServer.h"
#include "tests/desktop/TestPluginBundles.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/DesktopExternalPluginHostTestAccess.h"
#include "tests/support/InProcessGuiTest.h"

#include <gtest/gtest.h>

#include <chrono>

namespace nolk::test
{
namespace
{
using desktop::DesktopPlayerComponentTestAccess;
using HostAccess = desktop::DesktopExternalPluginHostTestAccess;

// The display setup comes from InProcessGuiTest and the controller from DesktopControllerFixture.
// Members are built in declaration order and destroyed in reverse, so the controller goes first,
// while the server object and both environment variables still stand.
class HostedInsertServerLossTest : public DesktopControllerFixture
{
public:
    // GoogleTest looks these two up by name on the fixture class, so forwarding them is enough to
    // run the suite under the in-process display.
    static void SetUpTestSuite() { InProcessGuiTest::SetUpTestSuite(); }
    static void TearDownTestSuite() { InProcessGuiTest::TearDownTestSuite(); }

protected:
    desktop::DesktopControllerCore& core() { return DesktopPlayerComponentTestAccess::core(*controller); }
    decltype(auto) impl() { return DesktopPlayerComponentTestAccess::controllerImpl(*controller); }
    desktop::DesktopExternalPluginHost& host()
    {
        return *dynamic_cast<desktop::DesktopExternalPluginHost*>(core().pluginHost.get());
    }
    std::vector<std::unique_ptr<desktop::PluginEditorWindow>>& windows()
    {
        return HostAccess::impl(host()).editorWindows;
    }
    // Falls back to 0 once the plug-in has left its slot, so a positive count after a release can
    // only come from a newly prepared instance.
    std::uint64_t gainProcessCalls() { return host().externalPluginProcessMetrics().processCalls; }
    // Null while no slot holds a loaded fx-gain. The parameter belongs to the instance, so a
    // pointer fetched before a release must not be used after it.
    juce::AudioProcessorParameter* liveGainParameter()
    {
        for (auto& slot : HostAccess::impl(host()).slots)
            if (slot.effectId == "fx-gain" && slot.instance != nullptr)
                return slot.instance->getParameters()[0];
        return nullptr;
    }

    // Runs the message loop until the condition holds; the limit only guards a hang.
    static bool within(const std::function<bool()>& condition)
    {
        return dispatchMessagesUntil(condition, std::chrono::seconds(60));
    }

    // Comes before the variable below, whose initialiser reads the server's name.
    std::unique_ptr<JackTestServer> jack = std::make_unique<JackTestServer>(256);
    const ScopedEnvironmentVariable server { "JACK_DEFAULT_SERVER", jack->name() };
    // A member only so that the directory is made at this point, before HOME names it.
    const bool homeMade = folder.file("home").createDirectory();
    const ScopedEnvironmentVariable home { "HOME", folder.file("home").getFullPathName().toStdString() };
    const juce::PluginDescription gain = readDescription(juce::File(NOLK_TEST_GAIN_VST3));
    const runtime::MixerInsertTarget target
        = runtime::MixerInsertTarget::pad(domain::PadTrackId(domain::GroupId { 1 }, 1));
    // Left empty here and made in the test body, after the display and the server have been
    // checked.
    std::unique_ptr<desktop::DesktopPlayerComponent> controller;
};

TEST_F(HostedInsertServerLossTest, TheWindowClosesOnTheMessageThreadAndTheInsertPlaysAgainOnceTheServerIsBack)
{
    ASSERT_FALSE(InProcessGuiTest::displayName().empty()) << "Xvfb did not start";
    ASSERT_TRUE(jack->isRunning()) << jack->problem();
    controller = makeControllerWithSystemDevices();
    ASSERT_NE(openedSystemDevice(*controller), nullptr) << "JACK's dummy device did not open";
    auto& hostImpl = HostAccess::impl(host());
    // The host must know the plug-in and which executable probes it before the insert enters the
    // session.
    hostImpl.knownPlugins.addType(gain);
    hostImpl.probeWorker.executable = [] { return juce::File(NOLK_STUDIO_EXECUTABLE); };
    domain::InsertEffectState insert;
    insert.id = "fx-gain";
    insert.kind = domain::InsertEffectKind::externalPlugin;
    insert.plugin = desktop::stateFromDescription(gain);
    ASSERT_TRUE(core().session.setInsertChain(target, { { insert } }));

    impl().openInsertEditor(target, "PAD INSERT", "fx-gain");
    ASSERT_EQ(windows().size(), 1u);
    ASSERT_TRUE(windows().front()->isVisible());
    // Shows the insert in the audio path before the kill; without it the later count of 0 would
    // prove nothing.
    ASSERT_TRUE(within([&] { return gainProcessCalls() > 0; })) << "Test Gain never processed a block";

    // The user turns the gain in the plug-in; the project has not captured it.
    auto* gainParameter = liveGainParameter();
    ASSERT_NE(gainParameter, nullptr);
    // A normalised value from 0 to 1, set on the live instance alone, so finding it again at the
    // end shows that the release kept the plug-in's state.
    gainParameter->setValueNotifyingHost(0.25f);

    // The counts below must see only what the kill causes.
    log.clear();
    ASSERT_TRUE(jack->kill());
    // The window can close only while this wait runs the message loop.
    ASSERT_TRUE(within([&] { return windows().empty(); })) << "the window stayed open";
    // The space after the 1 keeps a count such as 10 from matching.
    const auto detached = log.linesStartingWith("Nolk Studio VST runtime: release detached plugins=1 ");
    ASSERT_EQ(detached.size(), 1u) << "the device was not stopped by the server's notice";
    // The line ends with the releasing thread's name: the release began off the message thread,
    // and the finish line below shows it ended on it.
    EXPECT_FALSE(detached.front().endsWith("thread=message"));
    EXPECT_EQ(log.linesStartingWith("Nolk Studio VST runtime: release finish effect=fx-gain"),
              std::vector<juce::String> {
                  "Nolk Studio VST runtime: release finish effect=fx-gain plugin=Test Gain thread=message" });

    EXPECT_EQ(gainProcessCalls(), 0u) << "a plug-in stayed in its slot";

    ASSERT_TRUE(jack->restart()) << jack->problem();
    ASSERT_TRUE(within([&] { return gainProcessCalls() > 0; })) << "Test Gain did not play after the server came back";
    EXPECT_TRUE(host().loadStatusForEffectId("fx-gain").ok) << host().loadStatusForEffectId("fx-gain").message;
    // Fetched afresh, since gainParameter pointed into the destroyed instance.
    ASSERT_NE(liveGainParameter(), nullptr);
    EXPECT_FLOAT_EQ(liveGainParameter()->getValue(), 0.25f) << "the edit was lost with the released instance";
    impl().openInsertEditor(target, "PAD INSERT", "fx-gain");
    ASSERT_EQ(windows().size(), 1u);
    EXPECT_TRUE(windows().front()->isVisible());
    EXPECT_EQ(host().loadStatusForEffectId("fx-gain").message, "PLUGIN WINDOW READY");
}

} // namespace
} // namespace nolk::test
