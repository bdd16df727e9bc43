// The real application under a virtual display, driven by an agent through the MCP SDK's own
// client and by the user through real key presses and menus: the agent makes a 1-bar pattern
// and lights steps 1, 5, 9 and 13 of pad A1, which View > Steps shows and HISTORY lists as one
// "Create PATTERN" and four "Edit steps"; one Ctrl+Z turns off the last step only and Edit > Redo
// brings it back; two pattern clips placed on the song go with one Ctrl+Z and come back with
// Edit > Redo; Ctrl+S writes the pattern's events and both clips into the package.
#include "McpApplicationSession.h"
#include "McpFixturePackage.h"
#include "McpHistoryList.h"
#include "tests/desktop/SavedSequencerState.h"
#include "tests/support/ImageComparison.h"

#include "desktop/settings/DesktopUndoHistoryModal.h"
#include "mcp/McpJson.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using nolk::mcp::json::object;

juce::String activeStepsOfA1(const juce::var& pattern)
{
    for (const auto& pad : *pattern["pads"].getArray())
        if (static_cast<int>(pad["globalPadIndex"]) == 0)
            return nolk::mcp::json::toOneLineText(pad["activeSteps"]);
    return "[]";
}

// The window once two captures in a row are alike.
juce::Image settledCapture(ApplicationUnderTest& app)
{
    juce::Image shot;
    waitUntil(
        [&] {
            const auto previous = shot;
            shot = app.capture();
            return ! previous.isNull() && sameImage(previous, shot);
        },
        60s);
    return shot;
}

// The smallest box round every pixel of `within` in which the two captures differ; empty when
// alike there.
juce::Rectangle<int> differingArea(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> within)
{
    within = within.getIntersection(a.getBounds()).getIntersection(b.getBounds());
    juce::Rectangle<int> area;
    for (int y = within.getY(); y < within.getBottom(); ++y)
        for (int x = within.getX(); x < within.getRight(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                area = area.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1)
                                      : area.getUnion(juce::Rectangle<int>(x, y, 1, 1));
    return area;
}

TEST(McpPatternStepSongEndToEndTest, AnAgentsStepsAndSongClipsAreUndoableStepsAndReachTheSavedPackage)
{
    McpApplicationSession session;
    ASSERT_EQ(session.problem(), "");
    auto& app = session.app();
    const auto package = seedMcpFixturePackage(app);
    ASSERT_TRUE(package.isDirectory());
    ASSERT_TRUE(session.start()) << "the application or its MCP server did not start";
    const auto loaded = session.succeed("nolk_load_project", object({ { "path", package.getFullPathName() } }));
    ASSERT_EQ(loaded["projectName"].toString(), "MCP FIXTURE") << juce::JSON::toString(loaded);

    const auto created = session.succeed("nolk_create_pattern", object({ { "bars", 1 }, { "timing", "1/16" } }));
    ASSERT_EQ(created["name"].toString(), "PATTERN 1") << juce::JSON::toString(created);
    EXPECT_EQ(static_cast<int>(created["stepCount"]), 16);
    const auto patternId = static_cast<juce::int64>(created["patternId"]);
    for (const int step : { 0, 4, 8, 12 })
    {
        const auto lit = session.succeed("nolk_set_step", object({ { "patternId", patternId }, { "groupIndex", 1 },
                                                                   { "padIndex", 1 }, { "stepIndex", step },
                                                                   { "enabled", true } }));
        EXPECT_EQ(static_cast<juce::int64>(lit["event"]["startTick"]), step * 24) << juce::JSON::toString(lit);
    }

    ApplicationMenuDriver menus(app.connection(), app.displayName(), app.mainWindow());
    {
        auto [viewMenu, viewRows] = menus.openMenu(2, 12);
        ASSERT_EQ(viewRows.size(), 12u) << "the View menu";
        // Where the menu covers the window, so the page is only taken once it has gone from there.
        const auto menuArea = app.connection().windowBounds(viewMenu)
                                  .translated(-app.connection().windowBounds(app.mainWindow()).getX(),
                                              -app.connection().windowBounds(app.mainWindow()).getY());
        const auto withMenu = app.capture();
        ASSERT_TRUE(menus.choose(viewMenu, viewRows[1])) << "View > Steps";
        ASSERT_TRUE(waitUntil(
            [&] {
                return changedPixels(withMenu, app.capture(), menuArea) > menuArea.getWidth() * menuArea.getHeight() / 4;
            },
            60s))
            << "the View menu stays on the window";
    }
    const auto fourLit = settledCapture(app);
    saveTestArtifact(fourLit, "mcp-steps-four-lit.png");

    // HISTORY: the load, "Create PATTERN" and four "Edit steps".
    ASSERT_TRUE(historyShowsRows(app, 6, "mcp-history-pattern-and-steps.png"));

    const auto pressInMainWindow = [&](const char* keys) {
        return app.pressInMainWindow(keys);
    };
    const auto stepsOfA1Become = [&](const char* steps) {
        return session.pollUntil("nolk_get_pattern", object({ { "patternId", patternId } }),
                                 [steps](const juce::var& pattern) {
            return activeStepsOfA1(pattern) == steps;
        });
    };

    // One Ctrl+Z takes back the last step only; Edit > Redo lights it again.
    ASSERT_TRUE(pressInMainWindow("ctrl+z"));
    EXPECT_TRUE(stepsOfA1Become("[0, 4, 8]")) << "Ctrl+Z did not turn off step 13 alone";
    const auto threeLit = settledCapture(app);
    saveTestArtifact(threeLit, "mcp-steps-three-lit.png");
    // What the undo changed in the right of the lower workspace is step 13's cell and the
    // pattern's preview card; the menus open at the left and may leave traces there, and the
    // pointer left on their rows may light a button above.
    const auto lowerRight =
        fourLit.getBounds().withTrimmedTop(fourLit.getHeight() / 2).withTrimmedLeft(fourLit.getWidth() * 2 / 5);
    const auto undoneArea = differingArea(fourLit, threeLit, lowerRight);
    EXPECT_FALSE(undoneArea.isEmpty()) << "the STEPS page did not follow";

    {
        auto [editMenu, editRows] = menus.openMenu(1, 14);
        ASSERT_EQ(editRows.size(), 14u) << "the Edit menu";
        ASSERT_TRUE(menus.choose(editMenu, editRows[1])) << "Edit > Redo";
    }
    EXPECT_TRUE(stepsOfA1Become("[0, 4, 8, 12]")) << "Edit > Redo did not light step 13 again";
    ASSERT_FALSE(undoneArea.isEmpty());
    juce::Image redone;
    EXPECT_TRUE(waitUntil(
        [&] {
            redone = app.capture();
            return changedPixels(fourLit, redone, undoneArea) == 0;
        },
        60s))
        << "the STEPS page does not show four lit cells again: " << changedPixels(fourLit, redone, undoneArea)
        << " pixels of " << undoneArea.toString() << " differ";
    saveTestArtifact(redone, "mcp-steps-redone.png");

    // Two pattern clips on the song: one step.
    const auto placed =
        session.succeed("nolk_song_add_pattern_block", object({ { "patternId", patternId }, { "repeatCount", 2 } }));
    EXPECT_EQ(placed["padClips"].size(), 2) << juce::JSON::toString(placed);
    app.screenshot("mcp-song-two-pattern-clips.png");
    const auto clipsAre = [&](int count) {
        return session.pollUntil("nolk_get_project_state",
                                 [count](const juce::var& state) { return state["padClips"].size() == count; });
    };
    ASSERT_TRUE(pressInMainWindow("ctrl+z"));
    EXPECT_TRUE(clipsAre(0)) << "one Ctrl+Z did not take both clips back";
    {
        auto [editMenu, editRows] = menus.openMenu(1, 14);
        ASSERT_EQ(editRows.size(), 14u) << "the Edit menu";
        ASSERT_TRUE(menus.choose(editMenu, editRows[1])) << "Edit > Redo";
    }
    EXPECT_TRUE(clipsAre(2)) << "Edit > Redo did not bring both clips back";

    // Ctrl+S: the package holds the pattern's four events and both clips.
    const auto savedHoldsTheEdits = [&] {
        const auto saved = loadSavedSequencerState(package);
        if (saved == nullptr)
            return false;
        const auto* pattern = saved->sequencerPatternEngine().findPattern(static_cast<std::uint64_t>(patternId));
        if (pattern == nullptr || pattern->padPhrases.size() != 1)
            return false;
        std::vector<std::int64_t> ticks;
        for (const auto& event : pattern->padPhrases.front().events)
            ticks.push_back(event.startTick);
        return ticks == std::vector<std::int64_t> { 0, 96, 192, 288 }
               && saved->getSequencerArrangement().getPadClipCount() == 2;
    };
    EXPECT_TRUE(app.saveWithCtrlS(savedHoldsTheEdits)) << "project.json lacks the pattern's events or the clips";
}

} // namespace
