// The support bundle's documents: the path hash, the file and plug-in references that stand in
// for private paths, and the real controller's documents on an unsaved and a saved project with
// the user's privacy settings.
#include "DesktopControllerFixture.h"
#include "DesktopPlayerComponentTestAccess.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopSupportBundleData.h"
#include "desktop/controller/mcp/DesktopMcpHooks.h"
#include "domain/ProjectModel.h"
#include "mcp/DesktopMcpService.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "tests/support/ScopedConfigFolder.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk::desktop;

// Checks the bundle at three depths. Plain inputs go to the hash, reference and summary builders,
// whose results are compared down to the order of their keys. A whole controller then loads a
// saved project, receives a licence key and a token, and has its documents searched as text for
// the path and both secrets. Last, the exported zip is read back entry by entry, because the scan
// log reaches the bundle as a file and not as a document. The secrets have to be in place before
// the data is built, or the searches would prove nothing.
juce::StringArray keysOf(const juce::var& object)
{
    juce::StringArray keys;
    if (auto* dynamic = object.getDynamicObject())
        for (const auto& property : dynamic->getProperties())
            keys.add(property.name.toString());
    return keys;
}

// Written on one line. Objects held in a var compare by identity, so comparing their text is what
// compares their content.
juce::String json(const juce::var& value)
{
    return juce::JSON::toString(value, true);
}

TEST(DesktopSupportBundleHashTest, HashesEveryCodePointTimes101InLowerCaseHex)
{
    // The hash starts at 0 and is multiplied by 101 before each code point is added. The fourth
    // row holds the code points 233 and 8364: 233 * 101 + 8364 = 31897, which is 7c99 in hex.
    // Working on its five UTF-8 bytes would give another value.
    const struct
    {
        juce::String text;
        juce::String hash;
    } cases[] = {
        { "", "" },
        { "a", "61" },
        { "ab", "26a7" }, // 97 * 101 + 98
        { juce::String(juce::CharPointer_UTF8("\xc3\xa9\xe2\x82\xac")), "7c99" }, // code points, not bytes
        { "/home/user/Plugins/Test Gain.vst3", "28df5e24a794aebb" }, // wraps modulo 2^64
        { "NoTabKey", "1e21c496b6ee51" },
        { "  padded  ", "eaabb7475641a7e6" }, // hashed as given
    };
    for (const auto& testCase : cases)
    {
        EXPECT_EQ(diagnosticsTextHash(testCase.text), testCase.hash) << testCase.text;
        // The empty text is left out because the two differ there: ours gives an empty text, while
        // the library's hash of 0 would be written as "0".
        if (testCase.text.isNotEmpty())
        {
            // Ties the hash to JUCE's own 64-bit string hash, so the expected values above can be
            // reproduced with the library alone.
            EXPECT_EQ(diagnosticsTextHash(testCase.text),
                      juce::String::toHexString(testCase.text.hashCode64()).toLowerCase());
        }
    }
}

TEST(DesktopSupportBundleHashTest, AHashIsWrittenInLowerCaseHexWithoutLeadingZeros)
{
    // A hash of 0 is written as one digit here, unlike the empty text that diagnosticsTextHash
    // returns for an empty input.
    const struct
    {
        std::uint64_t hash;
        const char* text;
    } cases[] = {
        { 0, "0" },
        { 0x0au, "a" },
        { 0x00000000000abcdeu, "abcde" },
        { 0xffffffffffffffffu, "ffffffffffffffff" },
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(diagnosticsHashText(testCase.hash), testCase.text) << testCase.hash;
}

TEST(DesktopSupportBundleHashTest, PathReferencesNameTheLastComponentAndHashTheTrimmedText)
{
    // The padded path gives the same hash as the plain one, since blanks are trimmed before
    // hashing, whereas diagnosticsTextHash itself hashes them. A text without a slash is its own
    // last component, and "vendor/Synth" is split like a path although it need not be one.
    const struct
    {
        juce::String text;
        juce::String name;
        juce::String pathHash;
    } cases[] = {
        { "/home/user/Plugins/Test Gain.vst3", "Test Gain.vst3", "28df5e24a794aebb" },
        { "  /home/user/Plugins/Test Gain.vst3  ", "Test Gain.vst3", "28df5e24a794aebb" },
        { "NoTabKey", "NoTabKey", "1e21c496b6ee51" },
        { "vendor/Synth", "Synth", diagnosticsTextHash("vendor/Synth") },
        { "", "", "" },
    };
    for (const auto& testCase : cases)
    {
        const auto reference = sanitizedPathStringForDiagnostics(testCase.text);
        // Both keys are present for the empty text too, so a reader of the document need not test
        // for missing ones.
        EXPECT_EQ(keysOf(reference), juce::StringArray({ "name", "pathHash" }));
        EXPECT_EQ(reference["name"].toString(), testCase.name) << testCase.text;
        EXPECT_EQ(reference["pathHash"].toString(), testCase.pathHash) << testCase.text;
    }

    nolk::test::TemporaryFolder folder;
    const auto existing = folder.file("scan folder");
    ASSERT_TRUE(existing.createDirectory());
    // A real file adds two facts read from the disk. The hash is that of the full path, so the
    // same folder gets the same hash in both kinds of reference.
    const auto file = sanitizedFileReferenceForDiagnostics(existing);
    EXPECT_EQ(keysOf(file), juce::StringArray({ "name", "pathHash", "exists", "isDirectory" }));
    EXPECT_EQ(file["name"].toString(), "scan folder");
    EXPECT_EQ(file["pathHash"].toString(), diagnosticsTextHash(existing.getFullPathName()));
    EXPECT_TRUE(static_cast<bool>(file["exists"]));
    EXPECT_TRUE(static_cast<bool>(file["isDirectory"]));
    // A file that is gone still yields a reference; only the flag tells.
    EXPECT_FALSE(static_cast<bool>(sanitizedFileReferenceForDiagnostics(folder.file("gone"))["exists"]));
}

TEST(DesktopSupportBundleHashTest, ScanSummaryListsPluginsAndQuarantineWithoutTheirPaths)
{
    nolk::test::TemporaryFolder folder;
    SupportBundleVstScanInputs inputs;
    inputs.scanFormatMode = "vst";
    inputs.scanFormatLabel = "VST";
    inputs.customScanPaths = { folder.file("one"), folder.file("two") };
    // Named but not created yet, so the first summary must report the log as not included.
    inputs.scanLogFile = folder.file("plugin-scan.log");

    // Has both names, of which the descriptive one is listed. The blanks around its identifier are
    // trimmed before hashing, those inside stay.
    ExternalPluginListItem described;
    described.state.descriptiveName = "Test Gain Deluxe";
    described.state.name = "Test Gain";
    described.state.formatName = "VST3";
    described.state.manufacturerName = "Maker";
    described.state.category = "Fx";
    described.state.identifier = " VST3-Test Gain-1a2b ";
    described.state.fileOrIdentifier = "/home/user/Plugins/Test Gain.vst3";
    ExternalPluginListItem unnamed;
    unnamed.state.identifier = "VST3-Unnamed-99";
    unnamed.enabled = false;
    // Nothing is filled in, which shows that an entry without any name or identifier is still
    // listed, with empty texts.
    ExternalPluginListItem bare;
    inputs.scannedPlugins = { described, unnamed, bare };
    // A key is the format, a tab and the plug-in's path. The other two cover a key without a tab
    // and an empty one.
    inputs.quarantineKeys = { "VST3\t/home/user/Plugins/Bad.vst3", "NoTabKey", "" };

    const auto summary = buildVstScanInfoForSupportBundle(inputs);
    EXPECT_EQ(keysOf(summary), juce::StringArray({ "schemaVersion", "scanFormatMode", "scanFormatLabel",
                                                   "customScanPaths", "scannedPlugins", "quarantine",
                                                   "pluginScanLogIncluded" }));
    EXPECT_EQ(static_cast<int>(summary["schemaVersion"]), 1);
    EXPECT_EQ(summary["customScanPaths"][1]["name"].toString(), "two");
    EXPECT_FALSE(static_cast<bool>(summary["pluginScanLogIncluded"]));

    const auto plugins = summary["scannedPlugins"];
    ASSERT_EQ(plugins.size(), 3);
    EXPECT_EQ(keysOf(plugins[0]), juce::StringArray({ "name", "format", "manufacturer", "category", "enabled",
                                                      "identifierHash", "fileOrIdentifier" }));
    EXPECT_EQ(plugins[0]["name"].toString(), "Test Gain Deluxe");
    EXPECT_EQ(plugins[0]["identifierHash"].toString(), diagnosticsTextHash("VST3-Test Gain-1a2b"));
    EXPECT_EQ(plugins[0]["fileOrIdentifier"]["name"].toString(), "Test Gain.vst3");
    EXPECT_EQ(plugins[0]["fileOrIdentifier"]["pathHash"].toString(), "28df5e24a794aebb");
    EXPECT_EQ(plugins[1]["name"].toString(), "VST3-Unnamed-99") << "listed by its identifier";
    EXPECT_FALSE(static_cast<bool>(plugins[1]["enabled"]));
    EXPECT_EQ(plugins[2]["name"].toString(), "");
    EXPECT_EQ(plugins[2]["identifierHash"].toString(), "") << "an empty identifier has no hash";

    const auto quarantine = summary["quarantine"];
    ASSERT_EQ(quarantine.size(), 3);
    EXPECT_EQ(keysOf(quarantine[0]), juce::StringArray({ "format", "plugin", "keyHash" }));
    EXPECT_EQ(quarantine[0]["format"].toString(), "VST3");
    EXPECT_EQ(quarantine[0]["plugin"]["name"].toString(), "Bad.vst3");
    // The hash covers the whole key, with the format and the tab, so it differs from the hash of
    // the path alone in the plug-in's reference.
    EXPECT_EQ(quarantine[0]["keyHash"].toString(), "776bb7f935e11898");
    EXPECT_EQ(quarantine[1]["format"].toString(), "NoTabKey") << "no tab: the whole key";
    // Without a tab there is no path part, so the plug-in is the reference of an empty text: an
    // object with both keys, both empty.
    EXPECT_EQ(json(quarantine[1]["plugin"]), json(sanitizedPathStringForDiagnostics({})));
    EXPECT_EQ(quarantine[1]["plugin"]["name"].toString(), "");
    EXPECT_EQ(quarantine[1]["plugin"]["pathHash"].toString(), "");
    EXPECT_EQ(quarantine[2]["keyHash"].toString(), "");

    // Searches the whole serialised summary, so a path that slipped into any field would be found,
    // not just in those checked above.
    EXPECT_FALSE(json(summary).contains("/home/user")) << json(summary);
    EXPECT_FALSE(json(summary).contains(folder.folder().getFullPathName()));

    // The file is looked up when the summary is built: the same inputs now report the log as
    // included.
    ASSERT_TRUE(inputs.scanLogFile.replaceWithText("scan"));
    EXPECT_TRUE(static_cast<bool>(buildVstScanInfoForSupportBundle(inputs)["pluginScanLogIncluded"]));
}

TEST(DesktopSupportBundleHashTest, PerformanceCountsXrunsAsDeadlineMissesAndDropoutsAsUnderruns)
{
    // The three counters get different values, 7, 2 and 3, so that a field filled from the wrong
    // one shows. The 2 of callbackMisses must reach neither xruns nor dropouts.
    SupportBundleAudioMidiInputs inputs;
    inputs.audioDeviceSummary = "Fake Out 48000 Hz";
    inputs.coordinatorStatus.state = "ACTIVE WITH WARNING";
    inputs.coordinatorStatus.reason = "open";
    inputs.coordinatorStatus.error = "buffer changed";
    inputs.health.callbackDeadlineMisses = 7;
    inputs.health.callbackMisses = 2;
    inputs.health.renderAheadUnderruns = 3;
    inputs.health.renderAheadFifoFillPercent = 62.5;
    inputs.midiInputs = { "Keys [id-1]", "Pads [id-2]" };

    const auto status = buildAudioMidiStatusForSupportBundle(inputs);
    EXPECT_EQ(keysOf(status), juce::StringArray({ "schemaVersion", "audioDevice", "safeAudioDeviceCoordinator",
                                                  "audioPerformance", "midiInputs", "midiOutputs" }));
    EXPECT_EQ(keysOf(status["safeAudioDeviceCoordinator"]), juce::StringArray({ "state", "reason", "error" }));
    EXPECT_EQ(status["safeAudioDeviceCoordinator"]["error"].toString(), "buffer changed");
    const auto performance = status["audioPerformance"];
    EXPECT_EQ(static_cast<juce::int64>(performance["xruns"]), 7);
    EXPECT_EQ(static_cast<juce::int64>(performance["callbackDeadlineMisses"]), 7);
    EXPECT_EQ(static_cast<juce::int64>(performance["callbackMisses"]), 2);
    EXPECT_EQ(static_cast<juce::int64>(performance["dropouts"]), 3);
    EXPECT_EQ(static_cast<juce::int64>(performance["renderAheadUnderruns"]), 3);
    EXPECT_EQ(static_cast<double>(performance["renderAheadFifoFillPercent"]), 62.5);
    // The size and three positions pin the order of the fields without listing them. Adding a
    // field changes the size, and moves the later positions when it is put before them.
    EXPECT_EQ(keysOf(performance).size(), 28);
    EXPECT_EQ(keysOf(performance)[25], "nonFiniteSamplesReplaced");
    EXPECT_EQ(keysOf(performance)[3], "xruns");
    EXPECT_EQ(keysOf(performance)[10], "dropouts");
    EXPECT_EQ(json(status["midiInputs"]), json(juce::Array<juce::var> { "Keys [id-1]", "Pads [id-2]" }));
    // The inputs are given no outputs here; the key list above shows that the entry is written all
    // the same.
    EXPECT_EQ(status["midiOutputs"].size(), 0);
}

// Runs the documents through a whole controller, with the key file and the configuration
// redirected so that the secrets the tests store stay in their own folders.
class DesktopSupportBundleDataTest : public nolk::test::DesktopControllerFixture
{
protected:
    DesktopControllerServices servicesWithOwnKeyFile()
    {
        DesktopControllerServices services;
        services.stemServiceKeyFile = folder.file("stem-service.key");
        return services;
    }

    using Access = DesktopPlayerComponentTestAccess;
    // decltype(auto) hands on exactly the type the accessor returns, so a reference stays a
    // reference; plain auto would try to copy the object behind it.
    decltype(auto) impl() { return DesktopPlayerComponentTestAccess::controllerImpl(*controller); }

    // Saves a default project through a session of its own, so the controller knows nothing of it
    // until a test loads it. The engine is declared before the sequencer, which is built on it and
    // so has to be destroyed first.
    juce::File saveProjectOutside(const juce::String& name)
    {
        nolk::project::ProjectLibraryOptions options;
        options.libraryDirectory = folder.file("library");
        options.operationsDirectory = folder.file("operations");
        nolk::runtime::ProjectSession writer { nolk::domain::createDefaultDesktopProject(),
                                               nolk::project::ProjectLibraryService { options } };
        auto engine = std::make_unique<nolk::audio::PadAuditionEngine>(nolk::audio::PadAuditionEngineOptions {});
        nolk::runtime::EngineSessionSequencer writerSequencer { *engine };
        // An ASSERT cannot be used in a function that returns a value. The caller therefore checks
        // that the returned location is a folder before going on.
        EXPECT_TRUE(writer.saveCurrentProjectAs(name.toStdString(), &writerSequencer).ok);
        return writer.getCurrentProjectLocation();
    }

    // Pairs each document with a name for the failure messages. A new document has to be added
    // here, or the search for paths and secrets will pass it by.
    std::vector<std::pair<juce::String, juce::var>> documents(const DesktopDiagnosticsService::SupportBundleData& data)
    {
        return { { "diagnostic-summary.json", data.diagnosticSummary },
                 { "audio-midi-status.json", data.audioMidiStatus },
                 { "undo-history.json", data.undoHistory },
                 { "mcp-tool-calls.json", data.mcpToolCalls },
                 { "vst-scan-summary.json", data.vstScanSummary } };
    }

    // The MCP service's discovery file goes here, not into the user's own folder.
    nolk::test::ScopedConfigFolder configFolder;
    // Declared after configFolder, so the redirected folder is in place before the controller is
    // built and is still there while it is destroyed.
    std::unique_ptr<DesktopPlayerComponent> controller = makeController({}, servicesWithOwnKeyFile());
};

TEST_F(DesktopSupportBundleDataTest, DocumentsOfASavedProjectKeepItsPathAndTheSecretsOut)
{
    // Taken before anything is loaded: without a location there is no path to hash, and the
    // fingerprint is a fixed word.
    const auto unsaved = impl().buildSupportBundleData();
    EXPECT_EQ(unsaved.diagnosticSummary["projectFingerprint"].toString(), "unsaved");

    const auto saved = saveProjectOutside("Private Beat");
    ASSERT_TRUE(saved.isDirectory());
    auto hooks = impl().makeMcpHookTarget();
    ASSERT_TRUE(static_cast<bool>(hooks->loadProjectFromMcp(saved, true)["ok"]));
    // Without this check a load that did not take effect would let the search for the path succeed
    // on a project that has none.
    ASSERT_EQ(Access::core(impl()).session.getCurrentProjectLocation(), saved);

    ASSERT_TRUE(Access::stemServiceKeyStore(impl()).storeLicenseKey("stem-key-1234567890"));
    ASSERT_TRUE(Access::mcpService(impl())->restartWithNewToken());
    const auto token = Access::mcpService(impl())->token();
    ASSERT_TRUE(token.isNotEmpty());
    auto* userSettings = settings.getUserSettings();
    // One option is stored as a boolean and the other as text, and both must read as off. Further
    // down, true and "1" must read as on.
    userSettings->setValue("desktop.diagnostics.includeProjectPaths", false);
    userSettings->setValue("desktop.diagnostics.includeMcpHistory", "0");

    const auto data = impl().buildSupportBundleData();
    // The first key is checked as well as its value, so the schema version stays at the head of
    // each document.
    for (const auto& [name, document] : documents(data))
    {
        ASSERT_TRUE(document.isObject()) << name;
        EXPECT_EQ(keysOf(document)[0], "schemaVersion") << name;
        EXPECT_EQ(static_cast<int>(document["schemaVersion"]), 1) << name;
        const auto text = json(document);
        EXPECT_FALSE(text.contains(saved.getFullPathName())) << name << text;
        EXPECT_FALSE(text.contains(token)) << name;
        EXPECT_FALSE(text.contains("stem-key-1234567890")) << name;
    }

    const auto summary = data.diagnosticSummary;
    EXPECT_EQ(keysOf(summary),
              juce::StringArray({ "schemaVersion", "generatedAt", "applicationName", "applicationVersion",
                                  "desktopHeaderBuildVersion", "buildConfiguration", "os", "juceVersion", "reportId",
                                  "previousSessionDidNotExitCleanly", "safeModeRequested", "workspaceMode",
                                  "modelGeneration", "projectName", "projectFingerprint", "projectPathIncluded",
                                  "renderActive", "recordingActive", "mcpServerRunning", "mcpPort",
                                  "mcpHistoryIncluded", "privacyPolicy" }));
    // The fingerprint hashes the full path, so two bundles of the same project can be matched
    // without showing where it lies. The project's name, on the next line, is still given in
    // clear.
    EXPECT_EQ(summary["projectFingerprint"].toString(), "path-hash:" + diagnosticsTextHash(saved.getFullPathName()));
    EXPECT_EQ(summary["projectName"].toString(), "Private Beat");
    EXPECT_EQ(summary["applicationName"].toString(), "Nolk Studio");
    EXPECT_EQ(summary["desktopHeaderBuildVersion"].toString(), "0.2.100");
    EXPECT_EQ(summary["reportId"].toString(), "unknown");
    EXPECT_EQ(summary["workspaceMode"].toString(), "PADS");
    EXPECT_FALSE(static_cast<bool>(summary["projectPathIncluded"]));
    EXPECT_FALSE(static_cast<bool>(summary["mcpHistoryIncluded"]));
    EXPECT_TRUE(summary["generatedAt"].toString().containsChar('.')) << "milliseconds";
    EXPECT_EQ(json(summary["privacyPolicy"]["excludedByDefault"]),
              json(juce::Array<juce::var> { "samples", "project packages", "MCP bearer token", "update keys",
                                            "credentials", "full private paths in structured JSON" }));
    EXPECT_TRUE(static_cast<bool>(summary["privacyPolicy"]["localFirst"]));

    // With the history switched off, the document is still written, with an empty list and a flag
    // that says why.
    EXPECT_EQ(juce::JSON::toString(data.mcpToolCalls, true),
              R"({"schemaVersion": 1, "included": false, "entriesNewestLast": []})");
    // Loading through the hook left this one undo step. Its label carries only the folder's name,
    // which is why the undo history passes the search for the full path.
    EXPECT_EQ(json(data.undoHistory["entriesNewestFirst"]),
              json(juce::Array<juce::var> { "Load project " + saved.getFileName() + " from MCP" }));
    // The counters of a live controller cannot be foreseen, so the two pairs are compared with
    // each other and not with fixed numbers.
    const auto performance = data.audioMidiStatus["audioPerformance"];
    EXPECT_EQ(static_cast<juce::int64>(performance["xruns"]),
              static_cast<juce::int64>(performance["callbackDeadlineMisses"]));
    EXPECT_EQ(static_cast<juce::int64>(performance["dropouts"]),
              static_cast<juce::int64>(performance["renderAheadUnderruns"]));

    // The first part of the pair is the name inside the bundle, the second the file it is read
    // from.
    ASSERT_EQ(data.extraFiles.size(), 1u);
    EXPECT_EQ(data.extraFiles[0].first, "vst/plugin-scan.log");
    // The export redacts these from every entry, the logs included.
    EXPECT_TRUE(data.secrets.contains(token));
    EXPECT_TRUE(data.secrets.contains("stem-key-1234567890"));

    // Changed on the running controller, so the options must be read again for each bundle and not
    // once at start.
    userSettings->setValue("desktop.diagnostics.includeProjectPaths", true);
    userSettings->setValue("desktop.diagnostics.includeMcpHistory", "1");
    const auto optedIn = impl().buildSupportBundleData();
    EXPECT_TRUE(static_cast<bool>(optedIn.diagnosticSummary["projectPathIncluded"]));
    // The path is inserted directly after projectPathIncluded, at index 15, and pushes
    // renderActive from 16 to 17. Without the option the key is absent, not empty.
    EXPECT_EQ(keysOf(optedIn.diagnosticSummary)[16], "projectPath");
    EXPECT_EQ(optedIn.diagnosticSummary["projectPath"].toString(), saved.getFullPathName());
    EXPECT_TRUE(static_cast<bool>(optedIn.diagnosticSummary["mcpHistoryIncluded"]));
    EXPECT_EQ(static_cast<int>(optedIn.mcpToolCalls["schemaVersion"]), 1);
    EXPECT_TRUE(optedIn.mcpToolCalls.hasProperty("entriesNewestLast"));
}

TEST_F(DesktopSupportBundleDataTest, TheExportedZipHoldsTheDocumentsAndTheScanLogWithoutTheSecrets)
{
    ASSERT_TRUE(Access::stemServiceKeyStore(impl()).storeLicenseKey("stem-key-1234567890"));
    ASSERT_TRUE(Access::mcpService(impl())->restartWithNewToken());
    const auto token = Access::mcpService(impl())->token();
    diagnostics.start({ "Nolk Studio", "1.0", "0.2.100", {} });

    // A scan log that quotes both secrets, as a plug-in's own output could.
    const auto scanLog = impl().buildSupportBundleData().extraFiles.at(0).second;
    // Guards the writes that follow: the log must lie in the redirected configuration folder, or
    // the test would overwrite a real one.
    ASSERT_TRUE(scanLog.isAChildOf(juce::File(juce::SystemStats::getEnvironmentVariable("XDG_CONFIG_HOME", {}))));
    ASSERT_TRUE(scanLog.getParentDirectory().createDirectory());
    ASSERT_TRUE(scanLog.replaceWithText("scan started\nkey=stem-key-1234567890 token=" + token + "\n"));

    // Built again once the log exists, since the data above was taken before and would still
    // report it as not included.
    const auto data = impl().buildSupportBundleData();
    EXPECT_TRUE(static_cast<bool>(data.vstScanSummary["pluginScanLogIncluded"]));
    const auto bundle = diagnostics.exportSupportBundle(data);
    ASSERT_TRUE(bundle.existsAsFile());

    juce::ZipFile zip(bundle);
    juce::StringArray names;
    for (int index = 0; index < zip.getNumEntries(); ++index)
    {
        const auto* entry = zip.getEntry(index);
        names.add(entry->filename);
        // The zip hands over a new stream that the caller owns; the pointer frees it at the end of
        // each round.
        std::unique_ptr<juce::InputStream> stream(zip.createStreamForEntry(index));
        ASSERT_NE(stream, nullptr) << entry->filename;
        const auto text = stream->readEntireStreamAsString();
        // Applies to each entry found in the zip, so files that the list below does not name are
        // searched as well.
        EXPECT_FALSE(text.contains(token)) << entry->filename;
        EXPECT_FALSE(text.contains("stem-key-1234567890")) << entry->filename;
        if (entry->filename == "vst/plugin-scan.log")
        {
            // The log must survive the redaction: dropping it or blanking its text would also hide
            // the secrets, but would lose what the bundle is meant to carry.
            EXPECT_TRUE(text.startsWith("scan started")) << text;
        }
    }
    // Only asks that these names are present, so the export may add entries of its own.
    for (const auto* name : { "diagnostic-summary.json", "audio-midi-status.json", "undo-history.json",
                              "mcp-tool-calls.json", "vst-scan-summary.json", "vst/plugin-scan.log" })
        EXPECT_TRUE(names.contains(name)) << name << " in " << names.joinIntoString(", ");
}

} // namespace
