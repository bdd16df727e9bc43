// The real application under a virtual display, driven by an agent through the MCP SDK's own
// client: a scan folder the agent adds waits for the user's ALLOW on the "Allow AI agent?"
// card; a MIDI mapping the agent sets is one step of View > History that Ctrl+Z takes back,
// Edit > Redo brings again and Ctrl+S keeps in project.json; a preset the agent saves lands in
// the preset folder and in the settings dialog's MIDI page, whose choice loads it.
#include "McpApplicationSession.h"
#include "McpHistoryList.h"
#include "McpFixturePackage.h"
#include "tests/support/ApplicationMenuDriver.h"
#include "tests/desktop/SettingsDialogOnScreen.h"
#include "tests/support/ImageComparison.h"

#include "desktop/settings/DesktopOverlayCardLayout.h"
#include "desktop/settings/DesktopUndoHistoryModal.h"
#include "mcp/McpJson.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
using nolk::mcp::json::object;

bool listsFolder(const juce::var& scanPaths, const juce::File& folder)
{
    if (const auto* paths = scanPaths["customPaths"].getArray())
        for (const auto& path : *paths)
            if (path["path"].toString() == folder.getFullPathName())
                return true;
    return false;
}

juce::var savedMappings(const juce::File& package)
{
    return juce::JSON::parse(package.getChildFile("project.json"))["midiMappings"];
}

// The text bands of the settings dialog's dropdown panel opened below `anchor`, left-aligned
// with it and as wide as the dialog makes its menus: rows whose left half holds more than the
// panel's fill, counted from the anchor's bottom to where the panel ends.
std::vector<Box> dropdownRows(const juce::Image& closed, const juce::Image& open, Box anchor)
{
    const int width = std::max(120, anchor.getWidth() - std::min(std::max(anchor.getWidth() / 5, 38), anchor.getHeight()));
    int bottom = anchor.getBottom();
    for (int y = anchor.getBottom(); y < open.getHeight() - 1; ++y)
        if (changedPixels(closed, open, { anchor.getX(), y, width, 1 }) > width / 2)
            bottom = y;
    std::vector<Box> rows;
    if (bottom <= anchor.getBottom() + 4)
        return rows;
    const auto fill = open.getPixelAt(anchor.getX() + width - 8, bottom - 2);
    int start = -1;
    for (int y = anchor.getBottom() + 2; y < bottom - 1; ++y)
    {
        const Box line(anchor.getX() + 8, y, width / 2, 1);
        const bool text = countNear(open, line, fill, 40) < line.getWidth();
        if (text && start < 0)
            start = y;
        if (! text && start >= 0)
        {
            rows.emplace_back(anchor.getX(), start, width, y - start);
            start = -1;
        }
    }
    return rows;
}

TEST(McpPluginScanMidiMappingEndToEndTest, ScanFolderConsentMappingStepsAndAPresetOnTheMidiPage)
{
    McpApplicationSession session;
    ASSERT_EQ(session.problem(), "");
    auto& app = session.app();
    const auto package = seedMcpFixturePackage(app);
    ASSERT_TRUE(package.isDirectory());
    const auto pluginFolder = app.home().getChildFile("Test Plug-ins");
    ASSERT_TRUE(pluginFolder.createDirectory());
    ASSERT_TRUE(session.start()) << "the application or its MCP server did not start";
    const auto loaded = session.succeed("nolk_load_project", object({ { "path", package.getFullPathName() } }));
    ASSERT_TRUE(static_cast<bool>(loaded["ok"])) << juce::JSON::toString(loaded);

    const auto content = app.content();
    const auto inWindow = [&](juce::Point<int> local) { return local + content.getPosition(); };

    // The agent's scan folder waits for the user: "changed" false, and the card names it.
    const auto card = nolk::desktop::decisionOverlayLayout({ 0, 0, content.getWidth(), content.getHeight() });
    const auto cardOnScreen = card.card.card + content.getPosition();
    const auto beforeCard = app.capture().getClippedImage(cardOnScreen).createCopy();
    const auto asked = session.succeed("nolk_add_vst_scan_path", object({ { "path", pluginFolder.getFullPathName() } }));
    EXPECT_FALSE(static_cast<bool>(asked["changed"])) << juce::JSON::toString(asked);
    EXPECT_FALSE(listsFolder(asked, pluginFolder));
    const auto cardShown = [&] {
        return changedPixels(beforeCard, app.capture().getClippedImage(cardOnScreen), beforeCard.getBounds())
               > cardOnScreen.getWidth() * cardOnScreen.getHeight() / 4;
    };
    ASSERT_TRUE(waitUntil(cardShown, 60s)) << "no \"Allow AI agent?\" card";
    saveTestArtifact(app.settledCapture(cardOnScreen), "mcp-scan-folder-consent.png");
    // ALLOW, clicked again only while the card still shows.
    EXPECT_TRUE(waitUntil(
        [&] {
            if (cardShown())
                app.click(inWindow(card.save.getCentre()));
            return waitUntil([&] { return listsFolder(session.succeed("nolk_list_vst_scan_paths"), pluginFolder); },
                             5s);
        },
        60s))
        << "ALLOW did not add the folder";
    EXPECT_TRUE(waitUntil([&] { return ! cardShown(); }, 60s)) << "the card stayed";

    // One mapping, one step.
    const int generation = static_cast<int>(session.succeed("nolk_get_project_state")["modelGeneration"]);
    const auto mapped = session.succeed(
        "nolk_set_midi_mapping",
        object({ { "sourceKind", "controller" }, { "sourceChannel", 1 }, { "sourceNumber", 7 }, { "targetKind", "pad" },
                 { "groupIndex", 1 }, { "padIndex", 1 }, { "parameterId", "mix.levelDecibels" },
                 { "expectedGeneration", generation } }));
    ASSERT_EQ(mapped["mappings"].size(), 1) << juce::JSON::toString(mapped);
    EXPECT_EQ(session.succeed("nolk_list_midi_mappings")["mappings"][0]["parameter"]["targetLabel"].toString(),
              "GROUP A PAD 1");

    ApplicationMenuDriver menus(app.connection(), app.displayName(), app.mainWindow());
    ASSERT_TRUE(historyShowsRows(app, 2, "mcp-history-midi-mapping.png"));

    const auto mappingCount = [](std::size_t count) {
        return [count](const juce::var& list) { return static_cast<std::size_t>(list["mappings"].size()) == count; };
    };
    ASSERT_TRUE(app.pressInMainWindow("ctrl+z"));
    EXPECT_TRUE(session.pollUntil("nolk_list_midi_mappings", mappingCount(0))) << "Ctrl+Z kept the mapping";
    {
        auto [editMenu, editRows] = menus.openMenu(1, 14);
        ASSERT_EQ(editRows.size(), 14u) << "the Edit menu";
        ASSERT_TRUE(menus.choose(editMenu, editRows[1])) << "Edit > Redo";
    }
    EXPECT_TRUE(session.pollUntil("nolk_list_midi_mappings", mappingCount(1))) << "Redo did not map again";
    ASSERT_TRUE(app.saveWithCtrlS([&] { return savedMappings(package).size() == 1; }))
        << juce::JSON::toString(savedMappings(package));
    const auto saved = savedMappings(package)[0];
    EXPECT_EQ(static_cast<int>(saved["source"]["number"]), 7) << juce::JSON::toString(saved);
    EXPECT_EQ(saved["parameter"]["parameterId"].toString(), "mix.levelDecibels") << juce::JSON::toString(saved);

    // The agent's preset, in the folder and on the MIDI page, whose choice loads it again.
    const auto presets = session.succeed("nolk_save_midi_mapping_preset", object({ { "name", "Drums" } }));
    const auto drums = app.home().getChildFile(".config/Nolk Studio/MIDI Mapping Presets/Drums.nolkmidimap");
    EXPECT_TRUE(drums.existsAsFile()) << juce::JSON::toString(presets);
    EXPECT_EQ(presets["presets"][0]["path"].toString(), drums.getFullPathName());
    session.succeed("nolk_remove_midi_mapping", object({ { "targetKind", "pad" }, { "groupIndex", 1 }, { "padIndex", 1 },
                                                         { "parameterId", "mix.levelDecibels" } }));

    const SettingsDialogOnScreen dialog(content);
    ASSERT_TRUE(dialog.open(app)) << "no settings dialog";
    ASSERT_TRUE(dialog.showPage(app, 3)) << "no MIDI page";
    const auto page = dialog.pageArea;
    const Box presetChoice(page.getX(), page.getY() + 110, (page.getWidth() - 20) / 3, 60);
    const auto menuClosed = app.settledCapture(dialog.panel);
    std::vector<Box> rows;
    juce::Image menuOpen;
    EXPECT_TRUE(waitUntil(
        [&] {
            if (rows.empty())
                app.click(presetChoice.getCentre());
            return waitUntil(
                [&] {
                    menuOpen = app.capture();
                    rows = dropdownRows(menuClosed, menuOpen, presetChoice);
                    return rows.size() == 2;
                },
                5s);
        },
        60s))
        << "the preset choice lists " << rows.size() << " rows, not NO and Drums";
    saveTestArtifact(menuOpen, "mcp-midi-page-presets.png");
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_TRUE(app.click(rows[1].getCentre()));
    EXPECT_TRUE(session.pollUntil("nolk_list_midi_mappings", mappingCount(1))) << "choosing Drums loaded nothing";
    app.screenshot("mcp-midi-page-drums-loaded.png");
}

} // namespace
