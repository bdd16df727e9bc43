// The scan settings of the plug-in host, the stored known list, the format walk of each mode
// and the scanner's Audio Unit rules.
#include "PluginHostTestFixture.h"
#include "desktop/pluginhost/OutOfProcessPluginScanner.h"
#include "tests/desktop/StubPluginFormat.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

namespace nolk::test
{
namespace
{

// The keys are spelt out here so that a renamed key fails these tests; settings saved under the
// old name would no longer be found.
constexpr const char* modeKey = "desktop.externalPlugins.scanFormatMode";
constexpr const char* pathsKey = "desktop.externalPlugins.customScanPaths";

using PluginScanSettingsTest = PluginHostTest;

// Keeps the order of the folders, so a comparison with the result checks order as well as content.
juce::StringArray paths(const std::vector<juce::File>& folders)
{
    juce::StringArray result;
    for (const auto& folder : folders)
        result.add(folder.getFullPathName());
    return result;
}

TEST_F(PluginScanSettingsTest, ModeAndFolderChangesReportAndStoreOnlyRealChanges)
{
    // The steps build on one another: each starts from the settings the one before it left, so
    // moving or removing a step changes what later ones should expect. An empty stored value means
    // that nothing has been written under that key yet.
    struct Step
    {
        const char* what;
        std::function<bool()> change;
        bool changed;
        const char* storedMode;
        const char* storedPaths;
    };
    // Keeps the text exactly as given. The quoted folder needs this, because a path that begins
    // with a quotation mark is not absolute and the File constructor would not take it as it
    // stands.
    const auto folder = [](const char* path) { return juce::File::createFileWithoutCheckingPath(path); };
    // An unknown id selects "vst". That is no change at first, so nothing is written, but after
    // "vst_au" the same fallback is a real change and gets stored. Folders compare without regard
    // to case, and the spelling added first is the one that stays.
    const Step steps[] = {
        { "unknown id while the stored mode is 0", [&] { return host.setScanFormatModeId("garbage"); }, false, "", "" },
        { "label of mode 2", [&] { return host.setScanFormatModeId("VST + AU"); }, true, "vst_au", "" },
        { "its id again", [&] { return host.setScanFormatModeId("vst_au"); }, false, "vst_au", "" },
        { "unknown id after mode 2", [&] { return host.setScanFormatModeId("lv2"); }, true, "vst", "" },
        { "unknown id again", [&] { return host.setScanFormatModeId(""); }, false, "vst", "" },
        { "padded upper-case id", [&] { return host.setScanFormatModeId("  AU "); }, true, "au", "" },
        { "a folder", [&] { return host.addCustomScanPath(folder("/plugins/Mine")); }, true, "au", "/plugins/Mine" },
        { "the folder in other case", [&] { return host.addCustomScanPath(folder("/PLUGINS/mine")); }, false, "au",
          "/plugins/Mine" },
        { "a quoted folder", [&] { return host.addCustomScanPath(folder("\"/plugins/Other\"")); }, true, "au",
          "/plugins/Mine\n/plugins/Other" },
        { "removing in other case", [&] { return host.removeCustomScanPath(folder("/plugins/MINE")); }, true, "au",
          "/plugins/Other" },
        { "removing a missing folder", [&] { return host.removeCustomScanPath(folder("/plugins/Mine")); }, false,
          "au", "/plugins/Other" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        // The change runs inside this check, so the two reads below see the settings as the step
        // left them.
        EXPECT_EQ(step.change(), step.changed);
        EXPECT_EQ(storedSetting(modeKey), step.storedMode);
        EXPECT_EQ(storedSetting(pathsKey), step.storedPaths);
    }
    // The folder steps leave the mode alone, so the "au" set in the sixth step is still in force.
    EXPECT_EQ(host.scanFormatModeId(), "au");
    EXPECT_EQ(host.scanFormatModeLabel(), "AU");
}

TEST_F(PluginScanSettingsTest, StoredListsReadBackTrimmedWithoutBlanksOrLaterDuplicates)
{
    auto* settings = properties.getUserSettings();
    // Six lines shrink to two. The blank line and the line of spaces are dropped, "/PLUGINS/A"
    // repeats the first folder in other case, and the last line repeats "/plugins/b". The mixed
    // line endings must not leave a carriage return in a path.
    settings->setValue(pathsKey, "  /plugins/a \n\n/plugins/b\r\n/PLUGINS/A\n   \n/plugins/b");
    // The same rules apply to quarantine entries: the repeated x entry goes, and the y entry loses
    // its trailing space while the tab inside it stays.
    settings->setValue("desktop.externalPlugins.scanQuarantine", "VST3\t/x.vst3\n\nVST3\t/x.vst3\nVST3\t/y.vst3 ");

    EXPECT_EQ(paths(host.customScanPaths()), juce::StringArray({ "/plugins/a", "/plugins/b" }));
    EXPECT_EQ(host.scanQuarantineKeys(), juce::StringArray({ "VST3\t/x.vst3", "VST3\t/y.vst3" }));
}

TEST(PluginScanWithoutSettingsTest, ReadsGiveDefaultsAndChangesAreReportedButNotKept)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TemporaryFolder folder;
    IsolatedEnvironment environment(folder);
    // Never given storage parameters, so getUserSettings() returns null and the host has nowhere
    // to read from or write to.
    juce::ApplicationProperties noSettingsFile;
    ui::ThemeSettings theme;
    desktop::DesktopExternalPluginHost host(noSettingsFile, theme);
    ASSERT_EQ(noSettingsFile.getUserSettings(), nullptr);

    EXPECT_EQ(host.scanFormatModeId(), "vst");
    EXPECT_EQ(host.scanFormatModeLabel(), "VST");
    EXPECT_TRUE(host.customScanPaths().empty());
    EXPECT_TRUE(host.scanQuarantineKeys().isEmpty());

    // The return value says that "au" differs from the mode in force, not that it was kept; the
    // next read is back at the default.
    EXPECT_TRUE(host.setScanFormatModeId("au"));
    EXPECT_EQ(host.scanFormatModeId(), "vst");
    EXPECT_TRUE(host.addCustomScanPath(juce::File("/plugins/a")));
    EXPECT_TRUE(host.customScanPaths().empty());
    // The folder added above was not kept, so there is nothing to remove and no change to report.
    EXPECT_FALSE(host.removeCustomScanPath(juce::File("/plugins/a")));

    // The dead-man's pedal then lives in this user's own temporary folder, not the shared one.
    const auto pedal = desktop::DesktopExternalPluginHostTestAccess::impl(host).deadMansPedalFile();
    // Two levels up is the temporary folder itself, so the file sits in a subfolder and not
    // directly in tmp.
    EXPECT_EQ(pedal.getParentDirectory().getParentDirectory(), folder.file("tmp"));
}

TEST_F(PluginScanSettingsTest, CustomFoldersJoinEveryFormatsSearchPathOnce)
{
    juce::VST3PluginFormat format;
    ASSERT_TRUE(host.addCustomScanPath(juce::File("/plugins/a")));
    // This folder is already among the format's default locations, so adding it must not make it
    // appear a second time.
    ASSERT_TRUE(host.addCustomScanPath(juce::File("/usr/lib/vst3")));
    ASSERT_TRUE(host.addCustomScanPath(juce::File("/plugins/b")));

    // The defaults come first, then the custom folders in the order they were added. The repeat is
    // recognised even though the default is written with a trailing slash and the custom folder
    // without one.
    EXPECT_EQ(impl().searchPathForFormat(format).toString(),
              "~/.vst3/;/usr/lib/vst3/;/usr/local/lib/vst3/;/plugins/a;/plugins/b");
}

TEST_F(PluginScanSettingsTest, ScannedListIsStoredAsKnownPluginsXmlAndANewHostReadsItBack)
{
    juce::PluginDescription gain;
    gain.name = "Stored Gain";
    gain.pluginFormatName = "VST3";
    gain.fileOrIdentifier = "/plugins/Stored Gain.vst3";
    gain.uniqueId = 7;
    gain.numInputChannels = gain.numOutputChannels = 2;
    // Goes straight into the host's list, so neither a scan nor a real plug-in file is needed.
    addKnown(gain);
    impl().storeKnownPluginList();

    // Reads the value back from storage and parses it, since the list is kept as XML text inside a
    // single setting.
    const auto stored = juce::parseXML(storedSetting("desktop.externalPlugins.knownList"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getTagName(), "KNOWNPLUGINS");
    EXPECT_EQ(stored->getNumChildElements(), 1);

    // A separate properties object on the same settings folder has to load the file itself, so
    // nothing can pass between the two hosts in memory.
    juce::ApplicationProperties reopened;
    reopened.setStorageParameters(settingsOptionsIn(folder.file("settings")));
    desktop::DesktopExternalPluginHost second(reopened, theme);
    const auto& known = desktop::DesktopExternalPluginHostTestAccess::impl(second).knownPlugins;
    // No scan is started on the second host; its list must already be filled once it is
    // constructed.
    ASSERT_EQ(known.getNumTypes(), 1);
    // isDuplicateOf compares the file and the ids but not the name, which is why the name has a
    // check of its own.
    EXPECT_TRUE(known.getTypes()[0].isDuplicateOf(gain));
    EXPECT_EQ(known.getTypes()[0].name, "Stored Gain");
}

// With no plug-in anywhere, the walk of each mode shows in the scan log.
TEST_F(PluginScanSettingsTest, EachModeWalksTheFormatsItCovers)
{
    // The texts are fragments looked for inside log lines: expected ones must occur in at least
    // one line, absent ones in none.
    struct Case
    {
        const char* mode;
        std::vector<juce::String> expected;
        std::vector<juce::String> absent;
    };
    // The count of scannable formats does not depend on the mode: "au" also logs 1, then skips
    // VST3 and still completes with 0 known.
    const Case cases[] = {
        { "vst", { "scannable-format-count=1", "format begin index=0 mode=VST name=VST3 paths=" }, { "format skipped" } },
        { "au",
          { "scannable-format-count=1", "format skipped index=0 name=VST3", "complete known=0" },
          { "format begin" } },
        { "vst_au", { "format begin index=0 mode=VST + AU name=VST3 paths=" }, { "format skipped" } },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.mode);
        host.setScanFormatModeId(testCase.mode);
        // Cleared for each mode, or lines of the scan before would satisfy or break the checks of
        // this one.
        log.clear();
        bool finished = false;
        // The flag is a local captured by reference, so the wait below must see the scan end
        // before this pass of the loop is left.
        host.scanKnownPluginsAsync([&](desktop::ExternalPluginScanStatus status) { finished = !status.active; });
        ASSERT_TRUE(dispatchMessagesUntil([&] { return finished; }, std::chrono::minutes(1)));

        const auto lines = log.linesStartingWith("Nolk Studio VST scan: ");
        const auto logged = [&](const juce::String& text) {
            return std::any_of(lines.begin(), lines.end(), [&](const juce::String& line) { return line.contains(text); });
        };
        for (const auto& text : testCase.expected)
            EXPECT_TRUE(logged(text)) << text;
        for (const auto& text : testCase.absent)
            EXPECT_FALSE(logged(text)) << text;
    }
    // The same lines reach the scan log file, one timestamped line each.
    const auto file = host.scanLogFile();
    // Clearing the captured log does not touch this file, which holds the lines of all three
    // scans. Its first line therefore belongs to the "vst" case.
    EXPECT_EQ(file, folder.file("config/Nolk Studio/plugin-scan.log"));
    // Trimmed so that the final newline does not turn into an empty last line.
    const auto fileLines = juce::StringArray::fromLines(file.loadFileAsString().trimEnd());
    ASSERT_FALSE(fileLines.isEmpty());
    EXPECT_TRUE(fileLines[0].endsWith(" | scan | start requested mode=VST")) << fileLines[0];
}

TEST_F(PluginScanSettingsTest, SynchronousRefreshStoresTheListAndLogsItsOwnLines)
{
    log.clear();
    // Returns when the refresh is done, so no messages need to be dispatched before the log is
    // read.
    host.refreshKnownPlugins();

    const auto lines = log.linesStartingWith("Nolk Studio VST scan: sync ");
    // Protects the front, back and index 2 accesses below, which would be invalid on a shorter
    // log.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "Nolk Studio VST scan: sync refresh requested");
    EXPECT_TRUE(lines[2].startsWith("Nolk Studio VST scan: sync format begin mode=VST name=VST3")) << lines[2];
    EXPECT_EQ(lines.back(), "Nolk Studio VST scan: sync refresh complete known=0");
    // A refresh that finds nothing still writes a list, so the setting is not empty.
    EXPECT_NE(storedSetting("desktop.externalPlugins.knownList"), "");
}

TEST(AudioUnitCodesTest, FourCharacterCodesFromText)
{
    const auto code = [](const char* text) {
        // Packs the four characters with the first in the highest byte, so "ab  " becomes
        // 0x61622020. The text must have at least four characters, as the expected codes below do.
        return (std::uint32_t(text[0]) << 24) | (std::uint32_t(text[1]) << 16) | (std::uint32_t(text[2]) << 8)
               | std::uint32_t(text[3]);
    };
    struct Case
    {
        const char* text;
        const char* code;
    };
    // The three parts of "AudioUnit:Effects/aufx,dly ,Xmpl" and the padding rules.
    const Case cases[] = { { "aufx", "aufx" }, { "dly ", "dly " }, { "Xmpl", "Xmpl" }, { " Xmpl ", "Xmpl" }, { "ab", "ab  " },
                           { " ab", " ab " }, { "", "    " }, { "toolong", "tool" } };
    // Short text is padded with spaces on the right and keeps a leading space, so " ab" becomes "
    // ab ". The six characters of " Xmpl " lose their outer spaces, and "toolong" is cut after
    // four characters.
    for (const auto& testCase : cases)
        EXPECT_EQ(desktop::audioUnitStringToOSType(testCase.text), code(testCase.code)) << testCase.text;

}

TEST(AudioUnitExtensionTest, AppExtensionsAreHandledWithoutAWorker)
{
    TemporaryFolder folder;
    IsolatedEnvironment environment(folder);
    CapturingLogger log;
    // The scanner sees nothing but the format's name, so the Audio Unit rules can be tested on any
    // platform.
    StubPluginFormat format("AudioUnit");
    auto options = desktop::defaultPluginScanWorkerOptions();
    // There is no such executable, so an attempt to scan through a worker could not yield a normal
    // result.
    options.executable = [] { return juce::File("/nonexistent/worker"); };
    desktop::OutOfProcessPluginScanner scanner({}, {}, options);
    juce::OwnedArray<juce::PluginDescription> found;

    // True together with an empty list means that the extension was dealt with and holds nothing
    // to add, as opposed to a failed scan.
    EXPECT_TRUE(scanner.findPluginTypesFor(format, found, "X.appex"));
    EXPECT_TRUE(found.isEmpty());
    // The whole captured log is compared, so any further line, such as one about starting a
    // worker, would fail the test.
    EXPECT_EQ(log.lines(), std::vector<juce::String>({ "Nolk Studio VST scan: au scan skipped AUv3 plugin=X.appex" }));
}

} // namespace
} // namespace nolk::test
