// The effect, instrument and scanned lists built from the known plug-ins, and the switch that
// takes a plug-in out of the choosers.
#include "desktop/pluginhost/DisabledPluginIdentifiers.h"
#include "desktop/pluginhost/ExternalPluginDescriptionRules.h"
#include "desktop/controller/SettingsVstPluginItems.h"
#include "tests/desktop/PluginHostTestFixture.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TestProcesses.h"

#include <algorithm>
#include <thread>
#include <tuple>
#include <vector>

namespace nolk::test
{
namespace
{

// Builds a description with every compared field filled in. Path and ids derive from the name, so
// two entries of one name share their ids and differ by format and path, as in
// "/plugins/Twin.vst3" and "/plugins/Twin.audiounit".
juce::PluginDescription description(const juce::String& name, const juce::String& format, int inputs, int outputs,
                                    const juce::String& category, bool instrument = false)
{
    juce::PluginDescription result;
    result.name = name;
    result.pluginFormatName = format;
    result.numInputChannels = inputs;
    result.numOutputChannels = outputs;
    result.category = category;
    result.isInstrument = instrument;
    result.fileOrIdentifier = "/plugins/" + name + "." + format.toLowerCase();
    result.manufacturerName = "Maker";
    result.version = "1.2.3";
    result.uniqueId = name.hashCode();
    // Flipping a few bits keeps the two ids different, so a mix-up of the fields would show in a
    // comparison.
    result.deprecatedUid = name.hashCode() ^ 0x55;
    return result;
}

using Entry = std::tuple<juce::String, juce::String>; // display name, format

// Pairs each display name with its format, which is needed where two entries share a name and
// their order matters.
template <typename Item>
std::vector<Entry> entries(const std::vector<Item>& items)
{
    std::vector<Entry> result;
    for (const auto& item : items)
        result.emplace_back(desktop::pluginDisplayName(item.state), juce::String(item.state.formatName));
    return result;
}

// Drops the format, so entries with equal names look the same and their order among themselves is
// not checked.
template <typename Item>
std::vector<juce::String> names(const std::vector<Item>& items)
{
    std::vector<juce::String> result;
    for (const auto& item : items)
        result.push_back(desktop::pluginDisplayName(item.state));
    return result;
}

// Fills the known list with one description per rule and stores one of them as disabled before a
// test asks for any list.
class PluginChoiceListsTest : public PluginHostTest
{
protected:
    PluginChoiceListsTest()
    {
        // The short name would sort last; the expected lists have it first, under its descriptive
        // name.
        auto alpha = description("zzz", "VST3", 2, 2, "Dynamics");
        alpha.descriptiveName = "Alpha Comp";
        // Has neither a name nor a descriptive name, and is expected in none of the lists.
        auto nameless = description("", "VST3", 2, 2, "Fx");

        // Out of order on purpose: the lists sort.
        for (const auto& known : {
                 // Flag, category and channels pull in different directions here. "Keys Fx" has an
                 // effect category but the instrument flag, and counts as an instrument. "Echo"
                 // has no inputs but an effect category, and counts as an effect. "Plain" has no
                 // category and passes as an effect with its two inputs. "Upper" shows that the
                 // category's case does not matter. "Noise Gen" fits neither chooser, and
                 // "Silent", without channels, is not listed at all.
                 description("Keys Fx", "VST3", 2, 2, "Fx|Effect", true),
                 description("Noise Gen", "VST3", 0, 2, "Generator"),
                 description("Echo", "VST3", 0, 2, "Fx|Delay"),
                 description("Plain", "VST3", 2, 2, ""),
                 description("Upper", "VST3", 0, 2, "SYNTH"),
                 description("Synth 10", "VST3", 0, 2, "Instrument"),
                 description("Pads", "VST3", 0, 2, "Instrument|Synth"),
                 description("Synth 2", "VST3", 0, 2, "Instrument"),
                 // The VST3 twin first, to show that the scanned list orders the formats.
                 description("Twin", "VST3", 2, 2, "Fx"),
                 description("Twin", "AudioUnit", 2, 2, "Fx"),
                 muted,
                 alpha,
                 nameless,
                 description("Silent", "VST3", 0, 0, ""),
             })
            addKnown(known);
        // The spaces around the identifier check that it is trimmed before it is compared.
        properties.getUserSettings()->setValue(desktop::disabledPluginIdentifiersKey,
                                               "  " + muted.createIdentifierString() + "  ");
    }

    // Initialised before the constructor's body runs, which both adds it to the known list and
    // stores its identifier.
    const juce::PluginDescription muted = description("Muted", "VST3", 2, 2, "Fx");
};

TEST_F(PluginChoiceListsTest, EachDescriptionLandsInTheListsItsKindAllows)
{
    // Equal display names may come in either order in the choosers.
    EXPECT_EQ(names(host.availableEffectPlugins()),
              (std::vector<juce::String> { "Alpha Comp", "Echo", "Plain", "Twin", "Twin" }));
    // Numbers in names sort by value, so "Synth 2" comes before "Synth 10".
    EXPECT_EQ(names(host.availableInstrumentPlugins()),
              (std::vector<juce::String> { "Keys Fx", "Pads", "Synth 2", "Synth 10", "Upper" }));

    // Twelve of the fourteen descriptions remain. The disabled one and the generator are listed
    // here although no chooser offers them; the nameless and the silent one are left out.
    const auto scanned = host.scannedPlugins();
    EXPECT_EQ(entries(scanned), (std::vector<Entry> { { "Alpha Comp", "VST3" },
                                                      { "Echo", "VST3" },
                                                      { "Keys Fx", "VST3" },
                                                      { "Muted", "VST3" },
                                                      { "Noise Gen", "VST3" },
                                                      { "Pads", "VST3" },
                                                      { "Plain", "VST3" },
                                                      { "Synth 2", "VST3" },
                                                      { "Synth 10", "VST3" },
                                                      { "Twin", "AudioUnit" },
                                                      { "Twin", "VST3" },
                                                      { "Upper", "VST3" } }));
    for (const auto& item : scanned)
        EXPECT_EQ(item.enabled, item.state.name != "Muted") << item.state.name;
}

TEST_F(PluginChoiceListsTest, AnEntryCarriesThePluginAsAProjectStoresIt)
{
    // Kept in a local because the iterator found below points into it.
    const auto scanned = host.scannedPlugins();
    const auto found = std::find_if(scanned.begin(), scanned.end(), [](const auto& i) { return i.state.name == "Muted"; });
    ASSERT_NE(found, scanned.end());

    // The whole state is compared, so fields not set here must still have their defaults in the
    // entry.
    domain::ExternalPluginInsertState expected;
    expected.name = "Muted";
    expected.formatName = "VST3";
    expected.identifier = muted.createIdentifierString().toStdString();
    expected.fileOrIdentifier = "/plugins/Muted.vst3";
    expected.manufacturerName = "Maker";
    expected.category = "Fx";
    expected.version = "1.2.3";
    expected.uniqueId = muted.uniqueId;
    expected.deprecatedUid = muted.deprecatedUid;
    EXPECT_EQ(found->state, expected);
    // Checked by number because the comparison above takes the default on both sides and would not
    // notice it change.
    EXPECT_EQ(found->state.padNoteMidi, 60);
}

TEST_F(PluginHostTest, AnEmptyKnownListGivesThreeEmptyLists)
{
    EXPECT_TRUE(host.availableEffectPlugins().empty());
    EXPECT_TRUE(host.availableInstrumentPlugins().empty());
    EXPECT_TRUE(host.scannedPlugins().empty());
}

TEST_F(PluginHostTest, StoredIdentifiersReadTrimmedOncePerIdentifierInTheirFirstForm)
{
    // One identifier per line, with padding, blank lines and a repeat in lower case. The repeat is
    // dropped and the first spelling stays.
    properties.getUserSettings()->setValue(desktop::disabledPluginIdentifiersKey,
                                           "\n  VST3-Echo-1-2  \n\n \t \nvst3-echo-1-2\nVST3-Pads-3-4\n");
    EXPECT_EQ(impl().loadDisabledPluginIdentifiers(), juce::StringArray({ "VST3-Echo-1-2", "VST3-Pads-3-4" }));
}

TEST_F(PluginHostTest, TheSwitchStoresAndLogsOnlyRealChanges)
{
    const juce::String scanPrefix = "Nolk Studio VST scan: ";

    // The identifier is trimmed before it is stored and logged, as the next two checks show.
    EXPECT_TRUE(host.setScannedPluginEnabled("  VST3-Echo-1-2 ", false));
    EXPECT_EQ(storedSetting(desktop::disabledPluginIdentifiersKey), "VST3-Echo-1-2");
    EXPECT_TRUE(host.setScannedPluginEnabled("VST3-Pads-3-4", false));
    EXPECT_EQ(storedSetting(desktop::disabledPluginIdentifiersKey), "VST3-Echo-1-2\nVST3-Pads-3-4");
    EXPECT_EQ(log.linesStartingWith(scanPrefix),
              (std::vector<juce::String> { "Nolk Studio VST scan: plugin disabled identifier=VST3-Echo-1-2",
                                           "Nolk Studio VST scan: plugin disabled identifier=VST3-Pads-3-4" }));

    // Cleared so that any line found after the refused calls must come from one of them.
    log.clear();
    EXPECT_FALSE(host.setScannedPluginEnabled("VST3-Echo-1-2", false)) << "already disabled";
    // The two directions compare differently. Disabling ignores case, so this spelling counts as
    // already stored; enabling needs the exact text, so "vst3-pads-3-4" does not remove
    // "VST3-Pads-3-4".
    EXPECT_FALSE(host.setScannedPluginEnabled("vst3-echo-1-2", false)) << "already disabled in another case";
    EXPECT_FALSE(host.setScannedPluginEnabled("VST3-Other-5-6", true)) << "not disabled";
    EXPECT_FALSE(host.setScannedPluginEnabled("vst3-pads-3-4", true)) << "enabling compares exactly";
    EXPECT_FALSE(host.setScannedPluginEnabled("   ", false));
    EXPECT_FALSE(host.setScannedPluginEnabled("", true));
    EXPECT_TRUE(log.linesStartingWith(scanPrefix).empty());
    EXPECT_EQ(storedSetting(desktop::disabledPluginIdentifiersKey), "VST3-Echo-1-2\nVST3-Pads-3-4");

    // Removes just this identifier and leaves the other one stored.
    EXPECT_TRUE(host.setScannedPluginEnabled("VST3-Echo-1-2", true));
    EXPECT_EQ(storedSetting(desktop::disabledPluginIdentifiersKey), "VST3-Pads-3-4");
    EXPECT_EQ(log.linesStartingWith(scanPrefix),
              (std::vector<juce::String> { "Nolk Studio VST scan: plugin enabled identifier=VST3-Echo-1-2" }));
}

TEST_F(PluginHostTest, ADisabledPluginLeavesTheChooserAtOnce)
{
    auto echo = description("Echo", "VST3", 2, 2, "Fx");
    addKnown(echo);
    ASSERT_EQ(host.availableEffectPlugins().size(), 1u);

    ASSERT_TRUE(host.setScannedPluginEnabled(echo.createIdentifierString(), false));
    EXPECT_TRUE(host.availableEffectPlugins().empty());
    // The scanned list keeps the entry, marked as disabled, so that it can be switched on again.
    ASSERT_EQ(host.scannedPlugins().size(), 1u);
    EXPECT_FALSE(host.scannedPlugins().front().enabled);
}

// A scan holds the known list while each candidate's child runs, up to 30 s for one that hangs.
// The VST page and the choosers are built meanwhile from the list the scan started from; once
// it ends they show what it found.
TEST_F(PluginHostTest, ThePageAndTheChoosersAnswerWhileAScanHangsOnACandidate)
{
    // One effect and one instrument, so that each chooser has an entry to show during the scan.
    addKnown(description("Echo", "VST3", 2, 2, "Fx"));
    addKnown(description("Keys", "VST3", 0, 2, "Instrument", true));
    // As at the application's start: the list comes from the settings.
    impl().storeKnownPluginList();
    impl().loadKnownPluginList();

    // The two files are the signals between test and worker: the worker creates the first when it
    // reaches the candidate, and the test creates the second to let it go on.
    const auto started = folder.file("candidate started");
    const auto release = folder.file("release candidate");
    const auto plugins = folder.file("plugins");
    ASSERT_TRUE(plugins.createDirectory());
    // The candidate's text is the worker's script: create the started file, wait for the release
    // file, then answer with a successful result that names no plug-in.
    ASSERT_TRUE(plugins.getChildFile("Hanging.vst3")
                    .replaceWithText("touch " + started.getFullPathName() + "\nwait-for " + release.getFullPathName()
                                     + "\nresult\n<NOLKSTUDIO_PLUGIN_SCAN_RESULT status=\"ok\"/>"));
    host.addCustomScanPath(plugins);
    // Has to be set before the scan starts, because the scan launches this program for its
    // candidates.
    impl().scanWorkerExecutable = juce::File(NOLK_SCAN_WORKER_STAND_IN);
    // Shared with the callback, so the flag stays valid even if a failed assertion ends the test
    // while the scan is still running.
    const auto scanFinished = std::make_shared<bool>(false);
    host.scanKnownPluginsAsync([scanFinished](desktop::ExternalPluginScanStatus status) { *scanFinished = ! status.active; });
    // The lists must be read while the candidate hangs, so the test first waits for proof that the
    // worker has reached it.
    ASSERT_TRUE(waitUntil([&] { return started.exists(); }, std::chrono::minutes(1)));
    // Only so that a read that waits for the scan ends at all.
    std::thread releaser([&] {
        // If the reads below blocked on the scan, nobody else would release the candidate. After
        // 40 seconds this thread does, and the test then fails on the release check instead of
        // hanging. Normally the test's own release ends the wait early.
        waitUntil([&] { return release.exists(); }, std::chrono::seconds(40));
        release.create();
    });

    const auto items = desktop::settingsVstPluginItems(host.scannedPlugins(), host.quarantinedPlugins());
    const auto effects = host.availableEffectPlugins();
    const auto instruments = host.availableInstrumentPlugins();
    // Has to come before the test's own release. If the file exists already, the other thread gave
    // up waiting and the reads were blocked.
    EXPECT_FALSE(release.exists()) << "the lists waited for the hanging candidate";
    EXPECT_TRUE(impl().scanRunning.load());
    release.create();
    // Joined before the next ASSERT, which could leave the function; destroying a thread that is
    // still joinable ends the whole process. For the same reason the checks since its start are
    // EXPECTs.
    releaser.join();

    // Both entries come from the list the scan started with.
    EXPECT_EQ(items.size(), 2u);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects.front().state.name, "Echo");
    ASSERT_EQ(instruments.size(), 1u);
    EXPECT_EQ(instruments.front().state.name, "Keys");
    // Messages are dispatched while waiting because this thread is the message thread, and a plain
    // wait would keep anything posted to it from running.
    ASSERT_TRUE(dispatchMessagesUntil([&] { return *scanFinished; }, std::chrono::minutes(1)));
    // The finished scan replaces the old list, so "Echo" and "Keys" are gone too: its result named
    // no plug-in.
    EXPECT_TRUE(host.scannedPlugins().empty()) << "the scan found nothing in its folders";
    EXPECT_TRUE(host.availableEffectPlugins().empty());
}

// Built without the fixture, whose properties do have a settings file. The host must cope with a
// null settings pointer both when it reads the disabled identifiers and when it stores them.
TEST(PluginHostWithoutSettingsTest, EveryPluginIsEnabledAndTheSwitchStillReportsItsChange)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::ApplicationProperties noSettingsFile; // never given storage parameters
    ui::ThemeSettings theme;
    CapturingLogger log;
    desktop::DesktopExternalPluginHost host(noSettingsFile, theme);
    ASSERT_EQ(noSettingsFile.getUserSettings(), nullptr);

    auto echo = description("Echo", "VST3", 2, 2, "Fx");
    // Goes straight into the host's known list, as no scan has run and no stored list can be
    // loaded.
    desktop::DesktopExternalPluginHostTestAccess::impl(host).knownPlugins.addType(echo);

    // The switch reports and logs the change although it cannot be kept. The next read finds no
    // stored identifiers, so the plug-in is still enabled and still offered as an effect.
    EXPECT_TRUE(host.setScannedPluginEnabled(echo.createIdentifierString(), false));
    EXPECT_EQ(log.linesStartingWith("Nolk Studio VST scan: plugin disabled identifier=").size(), 1u);
    ASSERT_EQ(host.scannedPlugins().size(), 1u);
    EXPECT_TRUE(host.scannedPlugins().front().enabled) << "nothing could be stored";
    EXPECT_EQ(host.availableEffectPlugins().size(), 1u);
}

} // namespace
} // namespace nolk::test
