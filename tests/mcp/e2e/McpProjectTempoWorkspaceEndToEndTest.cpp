// The real application under a virtual display, driven by an agent through the MCP SDK's own
// client and by the user through real key presses and menus: a package is loaded with
// "nolk_load_project", its tempo set from the generation the agent read, a stale call and a
// refused signature change nothing, Ctrl+Z takes back the tempo and then the load, Edit > Redo
// brings both back, Ctrl+S keeps tempo 121 in project.json; then the agent detaches the lower
// workspace and puts the SONG page on top.
#include "McpApplicationSession.h"
#include "McpFixturePackage.h"
#include "McpHistoryList.h"
#include "tests/desktop/ScreenshotColourProbes.h"
#include "tests/support/ImageComparison.h"

#include "desktop/settings/DesktopUndoHistoryModal.h"
#include "mcp/McpJson.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
using nolk::mcp::json::object;

double savedTempo(const juce::File& package)
{
    const auto json = juce::JSON::parse(package.getChildFile("project.json"));
    return json["tempo"].isVoid() ? 0.0 : static_cast<double>(json["tempo"]);
}

// TEMPO's display in the header: the right-aligned stepper 372 pixels from the window's right
// edge, in the middle of the header's band.
Box tempoDisplay(const juce::Image& shot)
{
    int top = 0;
    while (top < shot.getHeight() && shot.getPixelAt(640, top).getARGB() != applicationHeaderBackground)
        ++top;
    int bottom = top;
    while (bottom < shot.getHeight() && shot.getPixelAt(640, bottom).getARGB() == applicationHeaderBackground)
        ++bottom;
    return Box(shot.getWidth() - 372, top + (bottom - top - 36) / 2, 104, 36).withTrimmedLeft(2);
}

juce::Image tempoDisplayImage(ApplicationUnderTest& app)
{
    const auto shot = app.capture();
    return shot.getClippedImage(tempoDisplay(shot)).createCopy();
}

TEST(McpProjectTempoWorkspaceEndToEndTest, AnAgentsLoadAndTempoAreUndoableStepsAndItsWorkspaceShows)
{
    McpApplicationSession session;
    ASSERT_EQ(session.problem(), "");
    auto& app = session.app();
    const auto package = seedMcpFixturePackage(app);
    ASSERT_TRUE(package.isDirectory());
    ASSERT_TRUE(session.start()) << "the application or its MCP server did not start";

    const auto startName = session.succeed("nolk_get_project_state")["projectName"].toString();
    ASSERT_NE(startName, "MCP FIXTURE");
    const auto showing120 = tempoDisplayImage(app);

    // The load is one step of the user's history.
    const auto loaded = session.succeed("nolk_load_project", object({ { "path", package.getFullPathName() } }));
    ASSERT_TRUE(static_cast<bool>(loaded["ok"])) << juce::JSON::toString(loaded);
    EXPECT_EQ(loaded["projectName"].toString(), "MCP FIXTURE");
    const auto state = session.succeed("nolk_get_project_state");
    ASSERT_EQ(state["projectName"].toString(), "MCP FIXTURE");
    const int generation = static_cast<int>(state["modelGeneration"]);

    const auto tempo =
        session.succeed("nolk_set_tempo", object({ { "bpm", 121 }, { "expectedGeneration", generation } }));
    EXPECT_DOUBLE_EQ(static_cast<double>(tempo["tempoBpm"]), 121.0);
    // The new value once it has settled: two captures alike that differ from 120.
    juce::Image showing121;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto previous = showing121;
            showing121 = tempoDisplayImage(app);
            return ! previous.isNull() && sameImage(previous, showing121) && ! sameImage(showing121, showing120);
        },
        60s))
        << "the header's TEMPO still shows 120";
    saveTestArtifact(showing121, "mcp-tempo-121.png");
    app.screenshot("mcp-tempo-121-window.png");

    // The same generation again is stale; 6/4 is refused; neither adds a step.
    const auto stale = session.call("nolk_set_tempo", object({ { "bpm", 122 }, { "expectedGeneration", generation } }));
    EXPECT_TRUE(static_cast<bool>(stale["isError"]));
    EXPECT_TRUE(stale["structuredContent"]["error"].toString().startsWith(
        "Stale expectedGeneration: the project is now at generation "))
        << juce::JSON::toString(stale);
    const auto signature = session.call("nolk_set_signature", object({ { "numerator", 6 }, { "denominator", 4 } }));
    EXPECT_TRUE(static_cast<bool>(signature["isError"]));
    EXPECT_EQ(signature["structuredContent"]["error"].toString(), "signature must be 4/4, 3/4, 7/8, 5/4, or 6/8");

    // View > History lists the load and the tempo, nothing more.
    ApplicationMenuDriver menus(app.connection(), app.displayName(), app.mainWindow());
    ASSERT_TRUE(historyShowsRows(app, 2, "mcp-history-load-and-tempo.png"));

    // Ctrl+Z takes back the tempo, then the load.
    const auto pressInMainWindow = [&](const char* keys) {
        return app.pressInMainWindow(keys);
    };
    ASSERT_TRUE(pressInMainWindow("ctrl+z"));
    EXPECT_TRUE(session.pollUntil("nolk_get_project_state", [](const juce::var& s) {
        return static_cast<double>(s["tempoBpm"]) == 120.0 && s["projectName"].toString() == "MCP FIXTURE";
    })) << "Ctrl+Z did not bring tempo 120 back";
    EXPECT_TRUE(waitUntil([&] { return sameImage(tempoDisplayImage(app), showing120); }, 60s))
        << "the header's TEMPO does not show 120 again";

    ASSERT_TRUE(pressInMainWindow("ctrl+z"));
    EXPECT_TRUE(session.pollUntil("nolk_get_project_state",
                                  [&](const juce::var& s) { return s["projectName"].toString() == startName; }))
        << "the second Ctrl+Z did not bring the previous project back";

    // Edit > Redo twice: the package, then its tempo.
    for (const auto* step : { "the load", "the tempo" })
    {
        auto [editMenu, editRows] = menus.openMenu(1, 14);
        ASSERT_EQ(editRows.size(), 14u) << "the Edit menu";
        ASSERT_TRUE(menus.choose(editMenu, editRows[1])) << "Edit > Redo of " << step;
        if (juce::String(step) == "the load")
        {
            ASSERT_TRUE(session.pollUntil("nolk_get_project_state", [](const juce::var& s) {
                return s["projectName"].toString() == "MCP FIXTURE";
            })) << "Redo did not load the package again";
        }
    }
    EXPECT_TRUE(session.pollUntil("nolk_get_project_state",
                                  [](const juce::var& s) { return static_cast<double>(s["tempoBpm"]) == 121.0; }))
        << "Redo did not bring tempo 121 back";
    EXPECT_TRUE(waitUntil([&] { return sameImage(tempoDisplayImage(app), showing121); }, 60s))
        << "the header's TEMPO does not show 121 again";

    ASSERT_TRUE(app.saveWithCtrlS([&] { return savedTempo(package) == 121.0; }))
        << "project.json holds tempo " << savedTempo(package);

    // The agent detaches the lower workspace and puts the SONG page on top, asked as " TOP " and
    // "Pool".
    const auto detached = session.succeed("nolk_set_workspace_detached", object({ { "detached", true } }));
    EXPECT_TRUE(static_cast<bool>(detached["detached"])) << juce::JSON::toString(detached);
    const auto workspaceWindow = app.connection().waitForViewableWindow("Nolk Studio Workspace", 60s);
    ASSERT_NE(workspaceWindow, 0u) << "no detached workspace window";
    // It opens as large as the main window, past the bottom of this screen, where it cannot be
    // captured: it is made smaller and moved fully into view first.
    ASSERT_TRUE(app.xdotool({ "windowsize", std::to_string(workspaceWindow), "1000", "600" }));
    ASSERT_TRUE(app.xdotool({ "windowmove", std::to_string(workspaceWindow), "100", "60" }));
    // The window as it settled with its first page (MIXER) on top: two captures nearly alike
    // (its meters may still move).
    juce::Image before;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto previous = before;
            before = app.connection().capture(workspaceWindow);
            return ! before.isNull() && ! previous.isNull() && previous.getBounds() == before.getBounds()
                   && changedPixels(previous, before, before.getBounds())
                          < before.getWidth() * before.getHeight() / 100;
        },
        60s))
        << "the detached window never settled: " << app.connection().windowBounds(workspaceWindow).toString()
        << (before.isNull() ? " (no capture)" : " (still changing)");
    saveTestArtifact(before, "mcp-workspace-detached.png");
    const auto paged =
        session.succeed("nolk_set_workspace_pane_page", object({ { "pane", "top" }, { "page", "pool" } }));
    EXPECT_EQ(paged["topPage"].toString(), "song") << juce::JSON::toString(paged);
    juce::Image workspaceShot;
    EXPECT_TRUE(waitUntil(
        [&] {
            workspaceShot = app.connection().capture(workspaceWindow);
            return changedPixels(before, workspaceShot, before.getBounds())
                   > before.getWidth() * before.getHeight() / 20;
        },
        60s))
        << "the detached window's top pane did not change";
    saveTestArtifact(workspaceShot, "mcp-workspace-song-on-top.png");
    EXPECT_EQ(session.succeed("nolk_get_workspace_window_state")["topPage"].toString(), "song");
}

} // namespace
