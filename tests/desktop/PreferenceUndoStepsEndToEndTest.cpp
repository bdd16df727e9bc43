// The real application with a fresh home on a private 1280 x 720 virtual X display: the UI
// page's INVERT PADS and THEME LIGHT are undo steps listed in HISTORY, shown on screen and
// stored, and two Ctrl+Z put both back; the metronome dialog's GRID 1/8 is stored and Edit >
// Undo stores and shows 1/4 again.
#include "tests/support/ApplicationMenuDriver.h"
#include "ApplicationSettingsFile.h"
#include "ApplicationUnderTest.h"
#include "ScreenshotColourProbes.h"
#include "SettingsDialogOnScreen.h"
#include "tests/support/ImageComparison.h"
#include "tests/support/TestProcesses.h"
#include "tests/support/XDisplayInspection.h"

#include "desktop/controller/DesktopBottomBarLayout.h"
#include "desktop/settings/DesktopMetronomeModalLayout.h"
#include "desktop/settings/DesktopUndoHistoryModal.h"
#include "ui/layout/DesktopAppLayoutMetrics.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"
#include "ui/pads/PadCellIndex.h"
#include "ui/pads/PadGridLayout.h"
#include "ui/theme/ThemePalette.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
using Role = nolk::ui::ThemeColourRole;

// Works the started application with clicks and keys and checks the outcome in two places:
// captures of the screen compared pixel by pixel, and the settings file in the test's home. SetUp
// starts the application and derives the layout from the size of its content. A test then takes a
// picture, acts, and waits until the picture or a stored key has changed. The picture has to be
// taken before the action, and later steps build on the state that earlier ones left. Some click
// positions are offsets written out here, so they must follow changes to the dialogs' layout.
constexpr juce::uint32 darkPanelColour = 0xFF10161Au;
// Counted over the whole content area: more than 500 pixels means the LIGHT palette is shown,
// fewer than 100 that it is gone. The space between the two limits leaves room for stray pixels of
// the same colour.
constexpr juce::uint32 lightBackground = 0xFFEFF5F4u;

class PreferenceUndoStepsEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        // The choosers start on the user's Desktop.
        app.home().getChildFile("Desktop").createDirectory();
        ASSERT_TRUE(app.start());
        const auto content = app.content();
        // The layout is calculated from a rectangle at 0, 0, so its positions are relative to the
        // content. The tests add content.getPosition() before they click or capture.
        const Box local(0, 0, content.getWidth(), content.getHeight());
        metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(local, 0.5f, false);
        dialog = SettingsDialogOnScreen(content);
    }

    // The UI page of the settings dialog, opened from the header's settings button.
    bool openUiPage(juce::uint32 panelColour) const { return dialog.openOn(app, 4, panelColour); }

    // Escape closes the dialog: its panel's picture goes, whatever the palette.
    bool closeDialog() const
    {
        // Taken before Escape is pressed, because the wait below compares against it.
        // getClippedImage only refers to the larger image, and createCopy gives the picture pixels
        // of its own.
        const auto open = app.capture().getClippedImage(dialog.panel).createCopy();
        return app.pressInMainWindow("Escape") && waitUntil([&] {
                   // More than a quarter of the panel has to change, so a blinking caret or a
                   // hover effect does not pass for closing. A panel of 800 x 600 would need over
                   // 120000 changed pixels.
                   return changedPixels(open, app.capture().getClippedImage(dialog.panel), open.getBounds())
                          > dialog.panel.getWidth() * dialog.panel.getHeight() / 4;
               }, 60s);
    }

    // Pad 1's cell: the grid's top-left one, or with INVERT PADS the bottom-left one.
    Box padOneCell(bool inverted) const
    {
        // Index 0 is the top-left cell, and padRowFlip(0) gives the index of the cell in the
        // opposite row of the same column.
        return app.padGridCells()[inverted ? nolk::ui::padRowFlip(0) : 0];
    }

    // Whether the first cell's picture (its "01" and the selected fill) stands where pad 1
    // stands in this orientation.
    bool padOneShownAt(const juce::Image& padOne, const Box& cell) const
    {
        const auto now = app.capture().getClippedImage(cell);
        // The sizes are compared first, so the pixel count only runs on pictures of equal size. Up
        // to two percent may differ: a cell of 100 x 80 pixels passes with fewer than 160 changed
        // ones.
        return padOne.getWidth() == now.getWidth() && padOne.getHeight() == now.getHeight()
               && changedPixels(padOne, now, padOne.getBounds()) < padOne.getWidth() * padOne.getHeight() / 50;
    }

    // Reads the file and not the application's memory, so after a click the tests wait for the
    // value instead of reading it once.
    juce::String stored(const char* key) const { return storedApplicationSetting(app.home(), key); }

    ApplicationUnderTest app { {} };
    nolk::ui::DesktopWorkspaceLayoutMetrics metrics;
    // Built with an empty content area at first; SetUp replaces it once the window has its real
    // size.
    SettingsDialogOnScreen dialog { {} };
};

TEST_F(PreferenceUndoStepsEndToEndTest, InvertPadsAndThemeLightAreStepsThatTwoUndosPutBack)
{
    const auto normal = padOneCell(false), inverted = padOneCell(true);
    const auto padOne = app.capture().getClippedImage(normal).createCopy();
    const auto otherRowBefore = app.capture().getClippedImage(inverted).createCopy();
    // If the two cells looked the same, padOneShownAt would hold for both positions and the later
    // checks would prove nothing.
    ASSERT_FALSE(sameImage(padOne, otherRowBefore)) << "cell 01 and cell 13 look alike";
    saveTestArtifact(app.capture(), "preference-steps-start.png");

    // INVERT PADS: the row on the UI page; pad 1 moves to the grid's opposite row.
    ASSERT_TRUE(openUiPage(darkPanelColour)) << "no UI page";
    // The centre that gets clicked lies 14 + 340 = 354 right of and 34 + 23 = 57 below the page's
    // corner.
    const Box invertRow(dialog.pageArea.getX() + 14, dialog.pageArea.getY() + 34, 680, 46);
    ASSERT_TRUE(app.click(invertRow.getCentre()));
    ASSERT_TRUE(waitUntil([&] { return stored("desktop.ui.invertPads") == "1"; }, 60s)) << "INVERT PADS not stored";
    ASSERT_TRUE(closeDialog());
    ASSERT_TRUE(waitUntil([&] { return padOneShownAt(padOne, inverted); }, 60s)) << "pad 1 did not move";
    app.screenshot("preference-steps-inverted.png");

    // THEME LIGHT: the second of the four preset buttons under THEME.
    ASSERT_TRUE(openUiPage(darkPanelColour));
    const int itemWidth = dialog.pageArea.getWidth() - 12 - 28; // the viewport's scroll bar takes its part
    // Four buttons share the row with three gaps of 8, hence the 24. A page 740 wide gives an
    // itemWidth of 700 and 169 for each button, so the second one's centre is 14 + 169 + 8 + 84 =
    // 275 from the page's left edge.
    const int each = (itemWidth - 24) / 4;
    const juce::Point<int> light(dialog.pageArea.getX() + 14 + each + 8 + each / 2, dialog.pageArea.getY() + 290 + 17);
    ASSERT_TRUE(app.click(light));
    // Waits for the file and the screen together, since either may follow the click first.
    ASSERT_TRUE(waitUntil([&] { return stored("theme.paletteVersion").isNotEmpty() && countPixels(app.capture(), app.content(), lightBackground) > 500; }, 60s))
        << "the window shows no LIGHT background";
    app.screenshot("preference-steps-light-dialog.png");
    ASSERT_TRUE(closeDialog());
    const auto lightShot = app.screenshot("preference-steps-light.png");
    // The window's background shows between the panels; the dark palette has none of it.
    EXPECT_GT(countPixels(lightShot, app.content(), lightBackground), 500) << "#EFF5F4 background";

    // HISTORY (the mode bar's button) lists both steps.
    const auto content = app.content();
    const auto bar = nolk::desktop::calculateDesktopBottomBarLayout(metrics);
    // The button's position is relative to the mode bar, the bar's to the content and the
    // content's to the window, so all three are added up.
    const auto historyButton = bar.utilityButtons[2].getCentre() + bar.modeBar.getPosition() + content.getPosition();
    const auto historyLayout = nolk::desktop::undoHistoryModalLayout(content.getWidth(), content.getHeight());
    const auto listArea = historyLayout.listArea + content.getPosition();
    // The list's area without HISTORY over it. It serves twice: over a quarter changed means the
    // list is open, and under two percent means it is closed again.
    const auto closed = app.capture().getClippedImage(listArea).createCopy();
    ASSERT_TRUE(app.click(historyButton));
    ASSERT_TRUE(waitUntil([&] { return changedPixels(closed, app.capture().getClippedImage(listArea), closed.getBounds()) > listArea.getWidth() * listArea.getHeight() / 4; }, 60s))
        << "no HISTORY";
    const auto historyShot = app.settledCapture(listArea);
    saveTestArtifact(historyShot, "preference-steps-history.png");
    // Text rows: bands of rows that differ from the list's fill.
    const auto fill = historyShot.getPixelAt(listArea.getRight() - 3, listArea.getBottom() - 3);
    int bands = 0;
    bool inBand = false;
    for (int y = listArea.getY(); y < listArea.getBottom(); ++y)
    {
        // One pixel high, from 20 pixels inside the left edge and half the list wide, so the fill
        // sampled near the right edge is not part of it.
        const Box line(listArea.getX() + 20, y, listArea.getWidth() / 2, 1);
        // A single pixel that is not near the fill makes the line count as text.
        const bool text = countNear(historyShot, line, fill, 40) < line.getWidth();
        // Counts only the step from fill into text. Lines read as fill, text, text, fill, text
        // give two bands. inBand must be updated after this line, or no step would ever be seen.
        bands += text && !inBand ? 1 : 0;
        inBand = text;
    }
    EXPECT_EQ(bands, 2) << "HISTORY lists Change UI palette to LIGHT and Enable invert pads";
    ASSERT_TRUE(app.click(historyLayout.closeButton.getCentre() + content.getPosition()));
    ASSERT_TRUE(waitUntil([&] { return changedPixels(closed, app.capture().getClippedImage(listArea), closed.getBounds()) < listArea.getWidth() * listArea.getHeight() / 50; }, 60s))
        << "HISTORY stayed open";

    // Ctrl+Z twice: the dark palette, then pad 1 back in its own row; the file follows.
    ASSERT_TRUE(app.pressInMainWindow("ctrl+z"));
    ASSERT_TRUE(waitUntil([&] { return countPixels(app.capture(), app.content(), lightBackground) < 100; }, 60s))
        << "the LIGHT palette stayed";
    // The last step is undone first, so one Ctrl+Z takes back the palette alone and the pads stay
    // inverted.
    EXPECT_EQ(stored("desktop.ui.invertPads"), "1");
    ASSERT_TRUE(app.input().key("ctrl+z"));
    ASSERT_TRUE(waitUntil([&] { return stored("desktop.ui.invertPads") == "0"; }, 60s));
    // Both cells have to match their first pictures. Those were taken in the dark palette, so this
    // also fails if some of the LIGHT colours remain in the cells.
    ASSERT_TRUE(waitUntil([&] { return padOneShownAt(padOne, normal) && padOneShownAt(otherRowBefore, inverted); }, 60s))
        << "pad 1 is not back in its row";
    app.screenshot("preference-steps-undone.png");
    // Looking for the six digits anywhere in the value leaves alpha and letter case out of the
    // check.
    EXPECT_FALSE(stored("theme.colour.appBackground").containsIgnoreCase("EFF5F4"));
    EXPECT_TRUE(app.interrupt(60s).has_value());
}

TEST_F(PreferenceUndoStepsEndToEndTest, MetronomeGridEighthIsStoredAndUndoShowsAQuarterAgain)
{
    const auto content = app.content();
    const Box local(0, 0, content.getWidth(), content.getHeight());
    const auto bar = nolk::desktop::calculateDesktopBottomBarLayout(metrics);
    const auto metronomeButton = bar.utilityButtons[1].getCentre() + bar.modeBar.getPosition() + content.getPosition();
    ASSERT_TRUE(app.click(metronomeButton)) << "METRONOME";
    // The dialog's size is repeated here and centred in the content. In an area of 1280 x 720 it
    // would start at 391, 182.
    const Box modal((local.getWidth() - 498) / 2, (local.getHeight() - 356) / 2, 498, 356);
    const auto layout = nolk::desktop::metronomeModalLayout(modal.withZeroOrigin());
    // A point 250 right of and 120 below the dialog's corner where the plain background shows. Its
    // colour tells that the dialog has been drawn.
    const auto gap = modal.getPosition().translated(250, 54 + 60 + 6) + content.getPosition();
    ASSERT_TRUE(waitUntil([&] { return near(app.capture().getPixelAt(gap.x, gap.y), role(Role::modalBackground), 2); }, 60s))
        << "no METRONOME panel";
    const auto grid = layout.grid + modal.getPosition() + content.getPosition();
    // The grid with 1/4 selected, taken before the click. More than 20 changed pixels later mean
    // another choice is shown, and fewer than 20 mean 1/4 is back.
    const auto quarterShown = app.settledCapture(grid).getClippedImage(grid).createCopy();

    const auto eighth = layout.gridCells[1] + modal.getPosition() + content.getPosition();
    ASSERT_TRUE(app.click(eighth.getCentre()));
    ASSERT_TRUE(waitUntil([&] { return stored("desktopMetronomeDivision") == "1/8"; }, 60s))
        << stored("desktopMetronomeDivision");
    app.screenshot("preference-steps-metronome-eighth.png");
    EXPECT_GT(changedPixels(quarterShown, app.capture().getClippedImage(grid), quarterShown.getBounds()), 20);

    const ApplicationMenuDriver menus(app.connection(), app.displayName(), app.mainWindow());
    auto [editMenu, rows] = menus.openMenu(1, 14);
    // The rows are picked by index below, so a menu with another number of rows must stop the test
    // before it clicks the wrong entry.
    ASSERT_EQ(rows.size(), 14u);
    ASSERT_TRUE(menus.choose(editMenu, rows[0])) << "Undo";
    ASSERT_TRUE(waitUntil([&] { return stored("desktopMetronomeDivision") == "1/4"; }, 60s))
        << stored("desktopMetronomeDivision");
    // The metronome dialog was not closed before the menu was used, so this checks that undo
    // refreshes a dialog that is already open.
    ASSERT_TRUE(waitUntil([&] { return changedPixels(quarterShown, app.capture().getClippedImage(grid), quarterShown.getBounds()) < 20; }, 60s))
        << "the open dialog does not show 1/4";
    app.screenshot("preference-steps-metronome-undone.png");
    EXPECT_TRUE(app.interrupt(60s).has_value());
}

TEST_F(PreferenceUndoStepsEndToEndTest, SavePresetWritesTheChosenFileAndAnEqualCopyInThePresetFolder)
{
    // The MIDI page: SAVE PRESET is the second of the three buttons right of the preset choice.
    ASSERT_TRUE(dialog.openOn(app, 3)) << "no MIDI page";
    const int width = dialog.pageArea.getWidth();
    const int presetWidth = (width - 20) / 3;
    // Three buttons share what the preset choice leaves, less the gap of 10 and two gaps of 8. A
    // page 740 wide gives a presetWidth of 240 and 158 for each button, so SAVE PRESET's centre is
    // 240 + 10 + 158 + 8 + 79 = 495 from the left.
    const int each = (width - presetWidth - 10 - 16) / 3;
    const juce::Point<int> save(dialog.pageArea.getX() + presetWidth + 10 + each + 8 + each / 2, dialog.pageArea.getY() + 110 + 30);

    const auto& x = app.connection();
    Window chooser = 0;
    // Clicks again if no chooser appears within ten seconds, six times at most. The loop ends as
    // soon as a window is found, so no second chooser is asked for.
    for (int attempt = 0; attempt < 6 && chooser == 0; ++attempt)
    {
        ASSERT_TRUE(app.click(save));
        chooser = x.waitForViewableWindow("Save MIDI mapping preset", 10s);
    }
    ASSERT_NE(chooser, 0u) << "SAVE PRESET opened no chooser";
    ASSERT_TRUE(waitUntil([&] { return x.capture(chooser).getWidth() > 0; }, 60s));
    const auto bounds = x.windowBounds(chooser);
    // Measured from the chooser's bottom edge, since its height is not fixed here. In a window 600
    // high the field spans 526 to 550.
    const Box field(40, bounds.getHeight() - 74, bounds.getWidth() - 60, 24);
    const auto unfocused = x.capture(chooser);
    ASSERT_TRUE(app.input().focusWindow(chooser));
    // Takes positions relative to the chooser; app.click would read them as positions in the main
    // window.
    const XServerInput inChooser(x, app.displayName(), chooser);
    ASSERT_TRUE(inChooser.click(field.getCentre()));
    ASSERT_TRUE(waitUntil([&] { return changedPixels(unfocused, x.capture(chooser), field) > 10; }, 60s))
        << "the chooser's file name field took no focus";
    // Removes the suggested name, so the typed one replaces it and is not added to it. The next
    // picture must come after this, as it is the baseline for the typed text.
    ASSERT_TRUE(app.input().key("ctrl+a"));
    ASSERT_TRUE(app.input().key("BackSpace"));
    const auto empty = x.capture(chooser);
    ASSERT_TRUE(app.input().type("My:Set?", 30ms));
    ASSERT_TRUE(waitUntil([&] { return changedPixels(empty, x.capture(chooser), field) > 50; }, 60s))
        << "the name was not typed";
    saveTestArtifact(x.capture(chooser), "preference-steps-preset-chooser.png");

    const auto chosen = app.home().getChildFile("Desktop/My:Set?.nolkmidimap");
    // The copy in the preset folder has the colon and the question mark replaced by underscores,
    // while the chosen file keeps the name as typed.
    const auto internal = app.home().getChildFile(".config/Nolk Studio/MIDI Mapping Presets/My_Set_.nolkmidimap");
    const juce::Point<int> saveButton(bounds.getWidth() - 36, bounds.getHeight() - 23);
    ASSERT_TRUE(waitUntil(
        [&] {
            // Clicks only while the chooser is still there, then gives the file two seconds to
            // appear. The outer wait repeats this, so a click that came too early is made up for
            // by the next one.
            if (x.findViewableWindow("Save MIDI mapping preset") != 0)
                inChooser.click(saveButton);
            return waitUntil([&] { return internal.existsAsFile(); }, 2s);
        },
        60s))
        << "no preset in " << internal.getParentDirectory().getFullPathName();
    // Checked once without waiting, so the test relies on the chosen file being written no later
    // than the copy in the preset folder.
    ASSERT_TRUE(chosen.existsAsFile()) << chosen.getFullPathName();
    EXPECT_EQ(chosen.loadFileAsString(), internal.loadFileAsString());
    // Two empty files would be equal as well; this makes sure that there is a mapping in them.
    EXPECT_TRUE(internal.loadFileAsString().contains("midiMappings"));
    saveTestArtifact(app.settledCapture(dialog.panel), "preference-steps-preset-saved.png");
    // The footer's MIDI monitor, switched on, reads SAVED MIDI PRESET MY_SET_ once the dialog's
    // X closes it.
    const auto open = app.capture().getClippedImage(dialog.panel).createCopy();
    const auto inner = dialog.panel.reduced(16);
    ASSERT_TRUE(app.click({ inner.getRight() - 20, inner.getY() + 20 }));
    ASSERT_TRUE(waitUntil([&] {
        return changedPixels(open, app.capture().getClippedImage(dialog.panel), open.getBounds()) > dialog.panel.getWidth() * dialog.panel.getHeight() / 4;
    }, 60s)) << "the dialog stayed";
    app.screenshot("preference-steps-preset-footer.png");
    EXPECT_TRUE(app.interrupt(60s).has_value());
}

} // namespace
