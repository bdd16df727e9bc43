// The real application with a fresh home on a private 1280 x 720 virtual X display, driven with
// xdotool: the MCP dialog's COPY CLAUDE puts the server's command on the X clipboard and an SDK
// client connects with its header; the METRONOME panel's 1/8 ACCENT knob dragged up is one
// undo step stored in the settings file; HISTORY scrolls twelve TEMPO steps and GO TO STEP
// returns to the third; the crash card after a kill; the splitter dragged to the top.
#include "ApplicationHistoryModal.h"
#include "ApplicationMcpModal.h"
#include "tests/support/ApplicationMenuDriver.h"
#include "ApplicationSettingsFile.h"
#include "ApplicationAccentColour.h"
#include "ApplicationUnderTest.h"
#include "DiagnosticsTestFiles.h"
#include "ScreenshotColourProbes.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/ImageComparison.h"
#include "tests/support/McpSdkClient.h"
#include "tests/support/TestProcesses.h"
#include "tests/support/XDisplayInspection.h"

#include "desktop/controller/DesktopBottomBarLayout.h"
#include "desktop/controller/DesktopWorkspaceSplitterDrag.h"
#include "project/ProjectLibraryService.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include <gtest/gtest.h>


namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
using Role = nolk::ui::ThemeColourRole;

constexpr juce::uint32 splitterColour = 0xFF243138u;

class ModalDialogsEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(app.problem(), ""); }

    // The controller's own area in its coordinates, and a point of it in the window's.
    Box local() const { return { 0, 0, app.content().getWidth(), app.content().getHeight() }; }
    juce::Point<int> inWindow(juce::Point<int> p) const { return p + app.content().getPosition(); }
    Box inWindow(Box b) const { return b + app.content().getPosition(); }

    nolk::ui::DesktopWorkspaceLayoutMetrics metrics(float ratio = 0.5f) const
    {
        return nolk::ui::calculateDesktopWorkspaceLayoutMetrics(local(), ratio, false);
    }

    // The mode bar's utility button (0 keyboard, 1 metronome, 2 history, 3 MIDI) in the window.
    juce::Point<int> utilityButton(int index) const
    {
        const auto m = metrics();
        const auto bar = nolk::desktop::calculateDesktopBottomBarLayout(m);
        return inWindow(bar.utilityButtons[static_cast<std::size_t>(index)].getCentre() + bar.modeBar.getPosition());
    }

    bool headerShows() const
    {
        return app.capture().getPixelAt(app.content().getCentreX(), app.content().getY() + 1).getARGB()
               == applicationHeaderBackground;
    }

    // Presses at `from`, moves to `to` in steps and releases there.
    bool drag(juce::Point<int> from, juce::Point<int> to) const { return app.input().drag(from, to, 8, 0ms); }

    ApplicationUnderTest app { {} };
};

TEST_F(ModalDialogsEndToEndTest, McpCopyClaudePutsTheServersCommandOnTheClipboard)
{
    const juce::File work(NOLK_MCP_SDK_CLIENT_WORK);
    ASSERT_EQ(prepareMcpSdkClient(juce::File(NOLK_MCP_SDK_CLIENT_SOURCE), work), "");
    ASSERT_TRUE(seedApplicationSetting(app.home(), "mcpServerEnabled", "1"));
    const auto discoveryFile = app.home().getChildFile(".config/Nolk Studio/mcp-server.json");
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(waitUntil([&] { return discoveryFile.existsAsFile(); }, 60s)) << "the server did not start";
    const auto discovery = juce::JSON::parse(discoveryFile);
    const auto token = discovery["token"].toString();
    const auto url = discovery["url"].toString();
    ASSERT_EQ(token.length(), 64);

    // The header's MCP button, then the dialog's parts over the controller's area.
    const McpModalGeometry modal(local().getWidth(), local().getHeight(), metrics().header);
    ASSERT_TRUE(app.click(inWindow(modal.mcpButton)));
    const auto& stateLine = modal.stateLine;
    const auto& copyClaude = modal.copyClaude;
    const auto& tokenField = modal.tokenField;

    juce::Image shot;
    ASSERT_TRUE(waitUntil(
        [&] {
            shot = app.capture();
            return countNear(shot, inWindow(stateLine), juce::Colour(applicationAccentColour), 30) > 60;
        },
        60s))
        << "no RUNNING ON line in the accent colour";
    saveTestArtifact(shot, "mcp-modal-running.png");
    EXPECT_GT(countNear(shot, inWindow(tokenField), role(Role::primaryText), 40), 20) << "the masked token";

    const auto expected = "claude mcp add --transport http nolk-studio " + url + " --header \"Authorization: Bearer "
                          + token + "\"";
    ASSERT_TRUE(app.click(inWindow(copyClaude.getCentre())));
    juce::String copied;
    ASSERT_TRUE(waitUntil(
        [&] {
            copied = clipboardText(app.displayName());
            return copied == expected;
        },
        60s))
        << copied;
    app.screenshot("mcp-modal-claude-copied.png");

    // An SDK client connects with the header the command carries.
    const auto bearer = copied.fromFirstOccurrenceOf("Bearer ", false, false).upToLastOccurrenceOf("\"", false, false);
    const auto copiedDiscovery = juce::File::createTempFile(".json");
    auto* object = new juce::DynamicObject();
    object->setProperty("url", url);
    object->setProperty("token", bearer);
    ASSERT_TRUE(copiedDiscovery.replaceWithText(juce::JSON::toString(juce::var(object))));
    const auto run = runMcpSdkClient(work, copiedDiscovery, true);
    copiedDiscovery.deleteFile();
    EXPECT_EQ(run.exitCode, 0) << juce::JSON::toString(run.report, true);

    EXPECT_TRUE(app.interrupt(60s).has_value());
}

TEST_F(ModalDialogsEndToEndTest, AMetronomeKnobDragIsOneStoredUndoStep)
{
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.click(utilityButton(1))) << "METRONOME";
    const Box panel((local().getWidth() - 498) / 2, (local().getHeight() - 356) / 2, 498, 356);
    const auto modalBackground = role(Role::modalBackground);
    // Between the TYPE / COUNT IN row and GRID only the panel's background shows.
    const auto gap = inWindow(panel.getPosition().translated(250, 54 + 60 + 6));
    ASSERT_TRUE(waitUntil([&] { return near(app.capture().getPixelAt(gap.x, gap.y), modalBackground, 2); }, 60s))
        << "no METRONOME panel";
    app.screenshot("metronome-panel.png");

    // 1/8 ACCENT is the third knob: 28 px up from 64 % gives 84 %.
    const Box knob(panel.getX() + 12 + 5 + 2 * 118, panel.getY() + 54 + 140, 108, 152);
    const auto centre = inWindow(knob.getCentre());
    const auto stored = [&] {
        return storedApplicationSetting(app.home(), "desktopMetronomeEighthAccent").getFloatValue();
    };
    ASSERT_TRUE(drag(centre, centre.translated(0, -28)));
    ASSERT_TRUE(waitUntil([&] { return std::abs(stored() - 0.84f) < 0.001f; }, 60s)) << stored();
    app.screenshot("metronome-eighth-accent-84.png");

    // HISTORY lists the one step.
    ApplicationHistoryModal history(app.connection(), app.displayName(), app.mainWindow(), app.content(),
                                    applicationHeaderBackground);
    ASSERT_TRUE(history.open([&](const auto& lines) { return history.listsOneStep(lines); }));
    saveTestArtifact(history.shot, "metronome-history.png");
    ASSERT_TRUE(history.close());

    // Edit > Undo: the stored accent is 64 % again.
    const auto menus = app.menuBar();
    auto [editMenu, rows] = menus.openMenu(1, 14);
    ASSERT_EQ(rows.size(), 14u);
    ASSERT_TRUE(menus.choose(editMenu, rows[0])) << "Undo";
    ASSERT_TRUE(waitUntil([&] { return std::abs(stored() - 0.64f) < 0.001f; }, 60s)) << stored();
    app.screenshot("metronome-undone.png");
    EXPECT_TRUE(app.interrupt(60s).has_value());
}

TEST_F(ModalDialogsEndToEndTest, HistoryScrollsTwelveTempoStepsAndGoesBackToTheThird)
{
    ASSERT_TRUE(app.start());
    // TEMPO's stepper sits 372 px from the right edge; hovering shows its arrows.
    const auto header = inWindow(metrics().header);
    const Box stepper(header.getRight() - 372, header.getY() + (header.getHeight() - 36) / 2, 104, 36);
    const auto next = stepper.withTrimmedLeft(74);
    ASSERT_TRUE(app.moveTo(stepper.withTrimmedLeft(2).getCentre()));
    juce::Image shot;
    ASSERT_TRUE(waitUntil(
        [&] {
            shot = app.capture();
            return countPixels(shot, next, applicationAccentColour) > 10;
        },
        60s))
        << "no arrows while hovering";
    juce::Point<int> sum;
    int pixels = 0;
    for (int y = next.getY(); y < next.getBottom(); ++y)
        for (int x = next.getX(); x < next.getRight(); ++x)
            if (shot.getPixelAt(x, y).getARGB() == applicationAccentColour)
            {
                sum += { x, y };
                ++pixels;
            }
    ASSERT_GT(pixels, 0);
    ASSERT_TRUE(app.moveTo(sum / pixels));
    // Twelve clicks half a second apart: twelve steps, 121 ... 132. Each waits until the
    // number shows the click's value, so a click the loaded machine has not handled yet does
    // not run into the next one's step.
    const auto number = stepper.withTrimmedLeft(30).withWidth(44);
    for (int click = 0; click < 12; ++click)
    {
        const auto shown = app.capture().getClippedImage(number).createCopy();
        ASSERT_TRUE(app.input().clickHere());
        ASSERT_TRUE(waitUntil([&] { return !sameImage(app.capture().getClippedImage(number).createCopy(), shown); },
                              60s))
            << "click " << click << " changed nothing";
        // Real time past the end of the stepper's gesture, which nothing on screen shows: clicks
        // closer together would make one step.
        juce::Thread::sleep(500);
    }
    ASSERT_TRUE(app.moveTo({ 640, header.getBottom() + 200 }));

    ApplicationHistoryModal history(app.connection(), app.displayName(), app.mainWindow(), app.content(),
                                    applicationHeaderBackground);
    ASSERT_TRUE(history.open([&](const auto& lines) { return lines.size() >= 11; })) << "no twelve rows";
    const auto list = history.listArea;
    const Box scrollbar(list.getRight() + 8, list.getY(), 12, list.getHeight());
    shot = history.shot;
    saveTestArtifact(shot, "history-twelve-steps.png");
    const auto thumbRows = [&](const juce::Image& image) {
        int rowsWithThumb = 0;
        for (int y = scrollbar.getY(); y < scrollbar.getBottom(); ++y)
            rowsWithThumb += brightness(image.getPixelAt(scrollbar.getCentreX(), y)) > 80 ? 1 : 0;
        return rowsWithThumb;
    };
    EXPECT_GT(thumbRows(shot), 24) << "a scrollbar thumb";

    // The wheel scrolls the list; back up, row "03" is the third from the top.
    const auto before = shot.getClippedImage(list).createCopy();
    ASSERT_TRUE(app.moveTo(list.getCentre()));
    ASSERT_TRUE(app.input().clickRepeatedly(3, 12ms, 5));
    ASSERT_TRUE(waitUntil([&] { return !sameImage(app.capture().getClippedImage(list).createCopy(), before); }, 60s))
        << "the wheel did not scroll";
    saveTestArtifact(app.capture(), "history-scrolled.png");
    ASSERT_TRUE(app.input().clickRepeatedly(10, 12ms, 4));
    ASSERT_TRUE(waitUntil([&] { return sameImage(app.capture().getClippedImage(list).createCopy(), before); }, 60s))
        << "the wheel did not scroll back";

    ASSERT_TRUE(app.click({ list.getCentreX(), list.getY() + 2 * 34 + 17 }));
    ASSERT_TRUE(waitUntil([&] { return !sameImage(app.capture().getClippedImage(list).createCopy(), before); }, 60s))
        << "row 03 was not selected";
    saveTestArtifact(app.capture(), "history-row-03-selected.png");
    ASSERT_TRUE(app.click(history.goToStepButton.getCentre()));
    // Three steps undone: nine rows remain.
    ASSERT_TRUE(waitUntil([&] { return history.textLines(app.capture()).size() == 9; }, 60s));
    saveTestArtifact(app.capture(), "history-went-to-step-03.png");
    ASSERT_TRUE(history.close());

    const auto package = app.library().getChildFile("NEW PROJECT.nolkstudio");
    ASSERT_TRUE(app.saveWithCtrlS([&] { return package.getChildFile("project.json").existsAsFile(); }));
    const nolk::project::ProjectLibraryService service;
    const auto loaded = service.loadPackage(package);
    ASSERT_TRUE(loaded.ok) << loaded.message;
    EXPECT_DOUBLE_EQ(loaded.document.model().tempo(), 129.0);
    EXPECT_TRUE(app.interrupt(60s).has_value());
}

TEST_F(ModalDialogsEndToEndTest, TheCrashCardFollowsAKillAndReturnClosesIt)
{
    ASSERT_TRUE(app.start());
    const auto marker = app.home().getChildFile(".config/Nolk Studio/Diagnostics/sessions/current-session.json");
    juce::String killedId;
    ASSERT_TRUE(waitUntil(
        [&] {
            killedId = readMarker(marker)["sessionId"].toString();
            return killedId.isNotEmpty();
        },
        60s));
    ASSERT_TRUE(app.kill());

    ASSERT_TRUE(app.restartUnderACard());
    const Box card((local().getWidth() - 820) / 2, (local().getHeight() - 336) / 2, 820, 336);
    const auto modalBackground = role(Role::modalBackground);
    ASSERT_TRUE(waitUntil([&] { return near(app.capture().getPixelAt(inWindow(card).getX() + 12,
                                                                      inWindow(card).getBottom() - 12),
                                            modalBackground, 2); },
                          60s))
        << "no crash card";
    const auto copies = filesMatching(marker.getParentDirectory(), "previous-unclean-session-*.json");
    ASSERT_EQ(copies.size(), 1);
    app.screenshot("crash-card.png");

    // COPY REPORT ID puts the killed session's id on the clipboard.
    const int rowX = card.getX() + 34;
    const int rowY = card.getY() + 24 + 36 + 44 + 96 + 10 + 24 + 10 + 14;
    ASSERT_TRUE(app.click(inWindow(juce::Point<int>(rowX + 188 + 10 + 104 + 10 + 71, rowY + 17))));
    ASSERT_TRUE(waitUntil([&] { return clipboardText(app.displayName()) == killedId; }, 60s))
        << clipboardText(app.displayName()) << " is not " << killedId;
    app.screenshot("crash-card-id-copied.png");

    ASSERT_TRUE(app.pressInMainWindow("Return"));
    ASSERT_TRUE(waitUntil([&] { return headerShows(); }, 60s)) << "Return did not close the card";
    app.screenshot("crash-card-closed.png");
    EXPECT_TRUE(app.interrupt(60s).has_value());
}

TEST_F(ModalDialogsEndToEndTest, TheSplitterDraggedToTheTopStopsAtTheTimelinesMinimum)
{
    ASSERT_TRUE(app.start());
    const auto start = metrics();
    const auto bar = inWindow(start.splitter);
    ASSERT_EQ(app.capture().getPixelAt(bar.getX() + 40, bar.getY() + 1).getARGB(), splitterColour);

    ASSERT_TRUE(drag(bar.getCentre().withX(bar.getX() + 40), { bar.getX() + 40, app.content().getY() + 2 }));
    ASSERT_TRUE(app.moveTo({ bar.getX() + 40, bar.getBottom() + 150 }));
    const auto ratio = nolk::desktop::splitRatioForSplitterDrag(local(), 0.5f, -10000);
    const auto expected = inWindow(metrics(ratio).splitter);
    ASSERT_LT(expected.getY(), bar.getY());
    const bool moved = waitUntil(
        [&] {
            const auto shot = app.capture();
            // The timeline's bottom border above the bar has the bar's colour, the workspace below
            // it does not.
            return shot.getPixelAt(expected.getX() + 40, expected.getY() + 1).getARGB() == splitterColour
                   && shot.getPixelAt(expected.getX() + 40, expected.getBottom() - 1).getARGB() == splitterColour
                   && shot.getPixelAt(expected.getX() + 40, expected.getBottom()).getARGB() != splitterColour
                   && shot.getPixelAt(bar.getX() + 40, bar.getY() + 1).getARGB() != splitterColour;
        },
        60s);
    app.screenshot("splitter-at-the-top.png");
    ASSERT_TRUE(moved) << "the splitter is not at y " << expected.getY();
    EXPECT_EQ(metrics(ratio).timelinePane.getHeight(),
              std::max(218, juce::roundToInt(0.36f * (start.timelinePane.getHeight() + start.lowerPane.getHeight()))));
    EXPECT_TRUE(app.interrupt(60s).has_value());
}

} // namespace
