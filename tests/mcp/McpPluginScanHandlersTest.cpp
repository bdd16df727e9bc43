// The plug-in scan settings tools over a hooks double: what each answers without its hook, the
// arguments they refuse before the host hears of them, and the lists they answer after a change.
#include "McpJsonText.h"
#include "McpResultChecks.h"
#include "ToolErrorMessage.h"
#include "mcp/DesktopMcpServiceCallbacks.h"
#include "mcp/McpJson.h"
#include "mcp/tools/McpPluginScanHandlers.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
using desktop::DesktopMcpServiceCallbacks;
namespace handlers = mcp::handlers;

// A plug-in host of two plug-ins and a folder list, answering as the desktop's host does
// (folders compared ignoring case), with every setter call written down.
class PluginScanHooks
{
public:
    // The hooks capture this and read or write the members below, so callbacks are good for as
    // long as this object lives at the same address; a copy's hooks would still point at the first
    // object.
    PluginScanHooks()
    {
        // The plug-in starts disabled, so a first call to enable it counts as a change.
        desktop::McpExternalPluginListItem reverb;
        reverb.identifier = "VST3-Verb";
        reverb.name = "Verb Deluxe";
        reverb.format = "VST3";
        reverb.manufacturer = "Nolk Test";
        reverb.category = "Fx";
        reverb.fileOrIdentifier = "/usr/lib/vst3/Verb.vst3";
        reverb.enabled = false;
        plugins.push_back(reverb);

        // Both format getters read mode at the moment of the call, so an answer built after a
        // setter shows the new value. The label follows from it: "vst" gives "VST" and "vst_au"
        // gives "VST + AU".
        callbacks.scanFormatModeId = [this] { return mode; };
        callbacks.scanFormatModeLabel = [this] { return mode == "vst_au" ? juce::String("VST + AU") : mode.toUpperCase(); };
        // The comparison comes before the assignment, otherwise changed would be false every time.
        // From "vst", a first call with "vst_au" returns true and a second returns false.
        callbacks.setScanFormatModeId = [this](const juce::String& id) {
            calls.push_back("mode " + id.toStdString());
            const auto changed = id != mode;
            mode = id;
            return changed;
        };
        callbacks.scannedPlugins = [this] { return plugins; };
        // The flag lands on plugins[0] whatever identifier is passed. The identifier shows up in
        // calls alone, so a check that the right one arrived has to look there.
        callbacks.setScannedPluginEnabled = [this](const juce::String& identifier, bool enabled) {
            calls.push_back("enable " + identifier.toStdString() + (enabled ? " on" : " off"));
            const auto changed = plugins[0].enabled != enabled;
            plugins[0].enabled = enabled;
            return changed;
        };
        callbacks.customScanPaths = [this] { return folders; };
        // The call is written down before the duplicate check, so an add that changes nothing
        // still leaves an entry.
        callbacks.addCustomScanPath = [this](const juce::File& folder) {
            calls.push_back("add " + folder.getFullPathName().toStdString());
            // Full paths are compared without regard to case, so "/tmp/A" counts as listed once
            // "/tmp/a" is, and the list stays as it was.
            for (const auto& listed : folders)
                if (listed.getFullPathName().equalsIgnoreCase(folder.getFullPathName()))
                    return false;
            folders.add(folder);
            return true;
        };
        // The number of removed entries decides the answer: none removed means the folder was not
        // listed, and the hook returns false.
        callbacks.removeCustomScanPath = [this](const juce::File& folder) {
            calls.push_back("remove " + folder.getFullPathName().toStdString());
            return folders.removeAllInstancesOf(folder) > 0;
        };
    }

    DesktopMcpServiceCallbacks callbacks;
    juce::String mode { "vst" };
    std::vector<desktop::McpExternalPluginListItem> plugins;
    juce::Array<juce::File> folders;
    // One entry per setter call, in call order. The getters add nothing, so an empty list means no
    // setter was reached.
    std::vector<std::string> calls;
};

TEST(McpPluginScanHandlersTest, UnsetHooksRefuseWithTheirOwnSentence)
{
    DesktopMcpServiceCallbacks none;
    // One object carries what all four setters need, each with a plausible value, which leaves the
    // missing hook as the reason for a refusal.
    const auto arguments = json::object({ { "identifier", "VST3-Verb" }, { "enabled", true }, { "mode", "vst" },
                                          { "path", "/tmp" } });
    // Each lambda both builds the handler and calls it, so the message is caught whether the
    // refusal comes from the building or from the call. The lambdas hold references to none and
    // arguments, which must outlive the loop below.
    const std::vector<std::pair<std::function<void()>, std::string>> cases {
        { [&] { handlers::scanPathListResult(none); }, "VST scan path provider is unavailable" },
        { [&] { handlers::scanFormatResult(none); }, "Plugin scan format provider is unavailable" },
        { [&] { handlers::scannedPluginListResult(none); }, "Scanned plugin provider is unavailable" },
        { [&] { handlers::setScannedPluginEnabled(none)(arguments); }, "Scanned plugin enabled setter is unavailable" },
        { [&] { handlers::setPluginScanFormat(none)(arguments); }, "Plugin scan format setter is unavailable" },
        { [&] { handlers::addVstScanPath(none)(arguments); }, "VST scan path add provider is unavailable" },
        { [&] { handlers::removeVstScanPath(none)(arguments); }, "VST scan path remove provider is unavailable" },
    };
    for (const auto& [call, expected] : cases)
        EXPECT_EQ(messageOf(call), expected);

    // The folder list stands without the format hooks; the format read does not.
    PluginScanHooks host;
    // The mode id hook is still set here, which shows that the format read needs both hooks and
    // not just one.
    host.callbacks.scanFormatModeLabel = nullptr;
    EXPECT_EQ(messageOf([&] { handlers::scanFormatResult(host.callbacks); }),
              "Plugin scan format provider is unavailable");
    // With both format hooks gone the list can't ask the host for its mode, so "vst" and "VST" in
    // the expected text are the handler's own fallback.
    host.callbacks.scanFormatModeId = nullptr;
    EXPECT_EQ(text(handlers::scanPathListResult(host.callbacks)),
              R"({"ok": true, "scanFormatMode": "vst", "scanFormatLabel": "VST", "customPaths": [], )"
              R"("note": "Default locations for the selected plugin format are scanned in addition to customPaths."})");
}

TEST(McpPluginScanHandlersTest, RefusedArgumentsNeverReachTheHost)
{
    PluginScanHooks host;
    nolk::test::TemporaryFolder temporary;
    // The file is really written to disk, so the refusal of its path below rests on its not being
    // a directory and not on its being absent.
    const auto regularFile = temporary.file("plugin.txt");
    ASSERT_TRUE(regularFile.replaceWithText("not a folder"));

    // All hooks are set on this host, so a refusal from these four handlers comes from the
    // arguments.
    const auto enable = handlers::setScannedPluginEnabled(host.callbacks);
    const auto setMode = handlers::setPluginScanFormat(host.callbacks);
    const auto add = handlers::addVstScanPath(host.callbacks);
    const auto remove = handlers::removeVstScanPath(host.callbacks);
    // Blank text counts as empty after trimming, the number 1 does not pass for a boolean or a
    // string, and a relative path is refused by add and remove alike. A missing directory is a
    // case for add alone, since remove has to accept folders that are gone.
    const std::vector<std::pair<std::function<void()>, std::string>> cases {
        { [&] { enable(json::object({ { "identifier", " \t" }, { "enabled", true } })); },
          "identifier must not be empty" },
        { [&] { enable(json::object({ { "identifier", "VST3-Verb" }, { "enabled", 1 } })); },
          "enabled must be a boolean" },
        { [&] { setMode(json::object({ { "mode", "vst3" } })); }, "mode must be one of: vst, au, vst_au" },
        { [&] { setMode(json::object({ { "mode", 1 } })); }, "mode must be a string" },
        { [&] { add(json::object({ { "path", regularFile.getFullPathName() } })); },
          "path must be an existing directory" },
        { [&] { add(json::object({ { "path", temporary.folder().getFullPathName() + "/missing" } })); },
          "path must be an existing directory" },
        { [&] { add(json::object({ { "path", "plugins" } })); }, "path must be an absolute path" },
        { [&] { remove(json::object({ { "path", "  " } })); }, "path must not be empty" },
        { [&] { remove(json::object({ { "path", "plugins" } })); }, "path must be an absolute path" },
    };
    for (const auto& [call, expected] : cases)
        EXPECT_EQ(messageOf(call), expected);
    // The double records a setter call before it does anything else, so an empty list proves that
    // each refusal came before the hook.
    EXPECT_TRUE(host.calls.empty());
}

TEST(McpPluginScanHandlersTest, SettersAnswerTheListAfterTheChangeWithChanged)
{
    PluginScanHooks host;
    const auto setMode = handlers::setPluginScanFormat(host.callbacks);
    // The mode is trimmed and lowercased before it reaches the host: " VST_AU " arrives as
    // "vst_au", as the call log at the end confirms.
    EXPECT_EQ(text(setMode(json::object({ { "mode", " VST_AU " } }))),
              R"({"ok": true, "scanFormatMode": "vst_au", "scanFormatLabel": "VST + AU", "changed": true})");
    // Setting the same mode again is no error. It goes to the host, which reports no change.
    EXPECT_FALSE(static_cast<bool>(setMode(json::object({ { "mode", "vst_au" } }))["changed"]));

    const auto enable = handlers::setScannedPluginEnabled(host.callbacks);
    const auto enabled = enable(json::object({ { "identifier", " VST3-Verb " }, { "enabled", true } }));
    // The plug-in started disabled, so "enabled": true in this text shows that the list is read
    // after the setter has run.
    EXPECT_EQ(text(enabled),
              R"({"ok": true, "plugins": [{"identifier": "VST3-Verb", "name": "Verb Deluxe", "format": "VST3", )"
              R"("manufacturer": "Nolk Test", "category": "Fx", "fileOrIdentifier": "/usr/lib/vst3/Verb.vst3", )"
              R"("enabled": true}], "changed": true})");
    // The first call turns the plug-in off and the second finds it off already, so the two lists
    // must match while changed is false.
    const auto disabled = enable(json::object({ { "identifier", "VST3-Verb" }, { "enabled", false } }));
    const auto again = enable(json::object({ { "identifier", "VST3-Verb" }, { "enabled", false } }));
    EXPECT_FALSE(static_cast<bool>(again["changed"]));
    EXPECT_EQ(text(again["plugins"]), text(disabled["plugins"]));

    nolk::test::TemporaryFolder temporary;
    const auto folder = temporary.folder().getFullPathName();
    const auto add = handlers::addVstScanPath(host.callbacks);
    // The folder path is spliced into the expected JSON as it stands, which holds while it has no
    // character that JSON escapes. The format members still show "vst_au" from the mode set at the
    // start.
    EXPECT_EQ(text(add(json::object({ { "path", " " + folder + " " } }))),
              R"({"ok": true, "scanFormatMode": "vst_au", "scanFormatLabel": "VST + AU", "customPaths": [{"path": ")"
                  + folder + R"(", "exists": true}], )"
              R"("note": "Default locations for the selected plugin format are scanned in addition to customPaths.", )"
              R"("changed": true})");
    EXPECT_FALSE(static_cast<bool>(add(json::object({ { "path", folder } }))["changed"]));

    // A listed folder that has gone is still listed, as missing; removing what was never there
    // changes nothing.
    const auto remove = handlers::removeVstScanPath(host.callbacks);
    // The path is absolute but need not exist, so it passes the argument checks and reaches the
    // host, which finds nothing to remove and keeps the one listed folder.
    const auto unlisted = remove(json::object({ { "path", "/nowhere/plugins" } }));
    EXPECT_FALSE(static_cast<bool>(unlisted["changed"]));
    EXPECT_EQ(unlisted["customPaths"].size(), 1);
    // Deleting the directory before it is removed from the list covers two things: exists is
    // looked up on disk at each read, and remove works on a folder that is no longer there.
    ASSERT_TRUE(temporary.folder().deleteRecursively());
    EXPECT_FALSE(static_cast<bool>(handlers::scanPathListResult(host.callbacks)["customPaths"][0]["exists"]));
    const auto removed = remove(json::object({ { "path", folder } }));
    EXPECT_TRUE(static_cast<bool>(removed["changed"]));
    EXPECT_EQ(removed["customPaths"].size(), 0);

    // The whole log is compared, order included. Repeated calls that changed nothing appear too,
    // and identifiers, modes and paths stand in their trimmed form.
    EXPECT_EQ(host.calls, (std::vector<std::string> { "mode vst_au", "mode vst_au", "enable VST3-Verb on",
                                                      "enable VST3-Verb off", "enable VST3-Verb off",
                                                      "add " + folder.toStdString(), "add " + folder.toStdString(),
                                                      "remove /nowhere/plugins", "remove " + folder.toStdString() }));
}

} // namespace
} // namespace nolk::mcp::test
