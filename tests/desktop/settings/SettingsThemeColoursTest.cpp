// The UI page's THEME section: the preset buttons and which one is marked, the colour rows, the
// colour editor that writes every change into the live theme and the settings, and RESET MODERN
// COLORS behind its confirmation.
#include "tests/desktop/settings/SettingsModalFixture.h"

#include "ui/theme/ThemePalette.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using nolk::desktop::ColorRow;
using nolk::desktop::SettingsPage;
using nolk::ui::ThemeColourRole;
using nolk::ui::ThemePalette;
using nolk::ui::ThemePalettePreset;

// Counts the theme's notifications.
struct CountingListener final : nolk::ui::ThemeListener
{
    void themeChanged() override { ++count; }
    int count = 0;
};

class SettingsThemeColoursTest : public nolk::test::SettingsModalFixture
{
protected:
    // The base class must run first, since it makes the window, the settings and the coordinator
    // that the new dialog is given.
    void SetUp() override
    {
        SettingsModalFixture::SetUp();
        // The dialog again with the controller's store of the theme: what the settings file holds.
        modal.reset();
        modal = std::make_unique<nolk::desktop::SettingsModal>(
            theme, properties, *coordinator,
            [this] {
                // Counting and saving happen in the same callback, so themeChanges is also the
                // number of times the theme was written to the settings.
                ++themeChanges;
                theme.saveTo(*properties.getUserSettings());
            },
            [this] { modal->close(); });
        // addChildComponent does not make the dialog visible; bounds and overlay are set before
        // open() is called.
        window.addChildComponent(*modal);
        modal->setBounds(window.getLocalBounds());
        modal->menuOverlay = menuOverlay.get();
        open();
        modal->setPage(SettingsPage::ui);
    }

    // A missing key reads as an empty string here, so tests for absence use containsKey instead.
    juce::String stored(const juce::String& key) { return properties.getUserSettings()->getValue(key); }

    // A colour change from the selector, delivered as the framework delivers it.
    void pick(juce::Colour colour)
    {
        // The asynchronous notification only arrives with the pump below. That is what lets a test
        // send a change to an editor that has already closed.
        modal->colourEditor.colourSelector.setCurrentColour(colour, juce::sendNotificationAsync);
        pumpPendingMessages();
    }
};

// Four equal buttons share what three gaps of 8 leave: (424 - 24) / 4 = 100, and 423 rounds down
// to 99. A width of 10 leaves less than nothing, and the buttons become 0 wide.
TEST_F(SettingsThemeColoursTest, PresetButtonsShareTheRowAndANarrowRowShrinksTheLast)
{
    const struct
    {
        int width;
        std::vector<int> widths;
    } cases[] = { { 424, { 100, 100, 100, 100 } }, { 423, { 99, 99, 99, 99 } }, { 250, { 56, 56, 56, 56 } },
                  { 100, { 19, 19, 19, 19 } },     { 10, { 0, 0, 0, 0 } } };
    for (const auto& c : cases)
    {
        modal->layoutThemePalettePresetButtons({ 14, 290, c.width, 34 });
        std::vector<int> widths;
        for (auto& button : modal->themePalettePresetButtons)
            widths.push_back(button->getWidth());
        EXPECT_EQ(widths, c.widths) << c.width;
        EXPECT_EQ(modal->themePalettePresetButtons[0]->getX(), 14);
        // At width 10 the gaps alone would put the last button at 14 + 24 = 38, past the row's end
        // at 24, so its position has to be limited too.
        EXPECT_LE(modal->themePalettePresetButtons[3]->getRight(), 14 + c.width) << c.width;
    }
}

TEST_F(SettingsThemeColoursTest, RowsListTheRolesBetweenTheFirstAndTheLastWithoutTheLeftOutOnes)
{
    ASSERT_EQ(modal->colourRows.size(), 86u);
    EXPECT_EQ(modal->colourRows.front()->colourRole(), ThemeColourRole::appBackground);
    EXPECT_EQ(modal->colourRows.back()->colourRole(), ThemeColourRole::modifierButtonActiveText);
    for (auto& row : modal->colourRows)
    {
        EXPECT_NE(row->colourRole(), ThemeColourRole::footerBackground);
        EXPECT_NE(row->colourRole(), ThemeColourRole::workspaceModeBarBorder);
    }
    EXPECT_EQ(modal->colourRows.front()->getButtonText(), "App Background");
    // Rows are 46 high in steps of 54, starting at 342. The last of the 86 ends at 342 + 85 * 54 +
    // 46 = 4978, and the content goes 26 further to 5004.
    EXPECT_EQ(modal->colourRows[1]->getY(), 342 + 54);
    EXPECT_EQ(modal->colourRows[1]->getHeight(), 46);
    EXPECT_EQ(modal->uiContent.getHeight(), 5004);

    // Columns are measured from the right edge: the swatch starts at 244 and the hex text at 138.
    // Each is centred in the row's height, (46 - 24) / 2 = 11 and (46 - 32) / 2 = 7.
    EXPECT_EQ(ColorRow::columnsFor(300, 46).label.getWidth(), 96);
    EXPECT_EQ(ColorRow::columnsFor(300, 46).swatch, juce::Rectangle<int>(300 - 12 - 44, 11, 44, 24));
    EXPECT_EQ(ColorRow::columnsFor(300, 46).hex, juce::Rectangle<int>(300 - 12 - 44 - 14 - 92, 7, 92, 32));
    // A row too small for its swatch gives a height of 0, not a negative one.
    EXPECT_EQ(ColorRow::columnsFor(20, 8).swatch.getHeight(), 0);
}

TEST_F(SettingsThemeColoursTest, TheEditorOpensOnARowAndEveryChangeGoesIntoTheThemeAndTheFile)
{
    // A copy, not a reference, so it still holds the old colours when the theme is compared with
    // it.
    const auto before = theme.palette();
    auto& accentRow = **std::find_if(modal->colourRows.begin(), modal->colourRows.end(),
                                     [](auto& row) { return row->colourRole() == ThemeColourRole::accent; });
    accentRow.triggerClick();
    pumpPendingMessages();
    ASSERT_TRUE(modal->colourEditor.isVisible());
    EXPECT_EQ(modal->colourEditor.editedRole(), ThemeColourRole::accent);
    EXPECT_TRUE(theme.palette().equals(before)) << "opening changes no colour";
    EXPECT_EQ(themeChanges, 0) << "and writes nothing";
    EXPECT_FALSE(properties.getUserSettings()->containsKey("theme.colour.accent"));

    pick(juce::Colour(0xFF123456));
    EXPECT_EQ(theme.colour(ThemeColourRole::accent), juce::Colour(0xFF123456));
    // Stored as eight hex digits with alpha first and no prefix.
    EXPECT_EQ(stored("theme.colour.accent"), "FF123456");
    EXPECT_EQ(themeChanges, 1);
    // The edited palette equals none of the four presets, so the marked button cannot be found by
    // comparing colours; the last chosen preset has to be remembered.
    for (int p = 0; p < 4; ++p)
        EXPECT_FALSE(theme.palette().equals(ThemePalette::preset(static_cast<ThemePalettePreset>(p))));
    EXPECT_TRUE(modal->themePalettePresetButtons[0]->isSelected()) << "the last preset stays marked";

    // DONE, then a message still queued: ignored. The same after the dialog's close.
    modal->colourEditor.doneButton.triggerClick();
    pumpPendingMessages();
    EXPECT_FALSE(modal->colourEditor.isVisible());
    pick(juce::Colour(0xFF654321));
    EXPECT_EQ(theme.colour(ThemeColourRole::accent), juce::Colour(0xFF123456));
    // Opens the editor on another role and closes the whole dialog instead of pressing DONE. The
    // late change must reach neither the theme nor the file, so the count stays at 1.
    modal->openColourEditor(ThemeColourRole::primaryText);
    modal->close();
    pick(juce::Colour(0xFF654321));
    EXPECT_NE(theme.colour(ThemeColourRole::primaryText), juce::Colour(0xFF654321));
    EXPECT_EQ(themeChanges, 1);
}

// Starts from the second preset with one colour edited on top, so the reset has both a mark and a
// colour to put back.
TEST_F(SettingsThemeColoursTest, ResetMarksDarkAndAtTheDefaultsStillWritesWithoutNotifying)
{
    modal->themePalettePresetButtons[1]->triggerClick();
    pumpPendingMessages();
    ASSERT_TRUE(modal->themePalettePresetButtons[1]->isSelected());
    EXPECT_EQ(stored("theme.colour.appBackground"), "FFEFF5F4");
    modal->openColourEditor(ThemeColourRole::accent);
    pick(juce::Colour(0xFF00FF00));
    EXPECT_TRUE(modal->themePalettePresetButtons[1]->isSelected());

    modal->resetModernColoursButton.triggerClick();
    pumpPendingMessages(); // a triggered click arrives as a message
    ASSERT_TRUE(modal->resetColoursConfirm.isVisible());
    modal->resetColoursConfirm.cancelButton.triggerClick();
    pumpPendingMessages();
    EXPECT_FALSE(modal->resetColoursConfirm.isVisible());
    EXPECT_EQ(theme.colour(ThemeColourRole::accent), juce::Colour(0xFF00FF00)) << "CANCEL changes nothing";

    // The confirmation's button is triggered before the confirmation has opened; both clicks wait
    // in the queue and are handled in order.
    modal->resetModernColoursButton.triggerClick();
    modal->resetColoursConfirm.resetButton.triggerClick();
    pumpPendingMessages();
    EXPECT_FALSE(modal->resetColoursConfirm.isVisible());
    // The reset goes to the dark preset even though another one was marked.
    EXPECT_TRUE(theme.palette().equals(ThemePalette::preset(ThemePalettePreset::dark)));
    EXPECT_TRUE(modal->themePalettePresetButtons[0]->isSelected());
    EXPECT_FALSE(modal->themePalettePresetButtons[1]->isSelected());
    // The key of the edited colour is removed, not overwritten with the default value.
    EXPECT_FALSE(properties.getUserSettings()->containsKey("theme.colour.accent"));

    CountingListener listener;
    // Registered only now, so it counts nothing from the first reset. The palette is already at
    // the defaults, and the second reset has no colour change to announce.
    theme.addListener(listener);
    const int written = themeChanges;
    modal->resetModernColoursButton.triggerClick();
    modal->resetColoursConfirm.resetButton.triggerClick();
    pumpPendingMessages();
    EXPECT_EQ(listener.count, 0);
    EXPECT_EQ(themeChanges, written + 1) << "the settings are written again";
    // The listener is a local object, so it must be taken off the theme before it goes out of
    // scope.
    theme.removeListener(listener);
}

TEST_F(SettingsThemeColoursTest, EditorPanelFollowsTheDialogPanel)
{
    // The panel is 520 by 560 and centred where it fits: (680 - 560) / 2 = 60. Smaller dialogs
    // keep a margin of 16 on each side, so 500 by 400 gives 468 by 368. DONE is 92 wide until the
    // panel is too narrow: 68 less 14 on both sides leaves 40.
    const struct
    {
        int w, h;
        juce::Rectangle<int> panel;
        int doneWidth;
    } cases[] = { { 760, 680, { 120, 60, 520, 560 }, 92 },
                  { 500, 400, { 16, 16, 468, 368 }, 92 },
                  { 100, 100, { 16, 16, 68, 68 }, 40 } };
    for (const auto& c : cases)
    {
        modal->colourEditor.setBounds(0, 0, c.w, c.h);
        EXPECT_EQ(modal->colourEditor.panelBounds(), c.panel) << c.w;
        EXPECT_EQ(modal->colourEditor.doneButton.getWidth(), c.doneWidth) << c.w;
        EXPECT_EQ(modal->colourEditor.doneButton.getRight(), c.panel.getRight() - 14) << c.w;
    }
}

} // namespace
