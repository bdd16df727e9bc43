// The controller owns the one live theme: it loads the user's colours when it
// is built and saves the settings file after every later change.
#include "desktop/settings/SettingsShortcutItems.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"
#include "ui/theme/ThemeSettings.h"

#include "DesktopControllerFixture.h"

#include <gtest/gtest.h>

namespace
{
using nolk::desktop::DesktopPlayerComponent;
using nolk::ui::ThemeColourRole;
using nolk::ui::ThemePalette;
using nolk::ui::ThemePalettePreset;

class DesktopPlayerComponentThemeTest : public nolk::test::DesktopControllerFixture
{
};

TEST_F(DesktopPlayerComponentThemeTest, StoredColoursApplyWithoutBeingWrittenBack)
{
    settings.getUserSettings()->setValue("theme.paletteVersion", 1);
    settings.getUserSettings()->setValue("theme.colour.appBackground", "FFEFF5F4");
    settings.getUserSettings()->setValue("theme.colour.workspaceSplitter", "FF102030");
    // Unreadable, so a save would remove it.
    settings.getUserSettings()->setValue("theme.colour.accent", "1234567");
    ASSERT_TRUE(settings.getUserSettings()->save());

    DesktopPlayerComponent controller(settings, performanceStatus, diagnostics);
    EXPECT_EQ(controller.themeSettings().colour(ThemeColourRole::appBackground).getARGB(), 0xFFEFF5F4u);
    EXPECT_EQ(controller.getWidth(), 1280);
    EXPECT_EQ(controller.getHeight(), 720);
    EXPECT_EQ(readBack()->getValue("theme.colour.accent"), "1234567") << "loading saved nothing";

    // The stored colour is what it paints: the splitter between the timeline and the lower
    // workspace fills itself with its own (outside its middle line).
    const auto splitter = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(controller.getLocalBounds(), 0.5f, false).splitter;
    ASSERT_GE(splitter.getHeight(), 4);
    const auto picture = controller.createComponentSnapshot({ 640, splitter.getCentreY() - 2, 4, 4 });
    EXPECT_EQ(picture.getPixelAt(1, 1).getARGB(), 0xFF102030u);
}

TEST_F(DesktopPlayerComponentThemeTest, EveryChangeIsSavedToDisk)
{
    DesktopPlayerComponent controller(settings, performanceStatus, diagnostics);
    EXPECT_FALSE(settingsFile.exists()) << "the defaults loaded from nothing change nothing";

    controller.themeSettings().setPalettePreset(ThemePalettePreset::light);
    auto saved = readBack();
    EXPECT_EQ(saved->getIntValue("theme.paletteVersion"), 1);
    EXPECT_EQ(saved->getValue("theme.colour.appBackground"), "FFEFF5F4");
    EXPECT_EQ(saved->getAllProperties().size(), 104);

    controller.themeSettings().resetModernColours();
    controller.themeSettings().setColour(ThemeColourRole::accent, juce::Colour(0x80FF0000u));
    saved = readBack();
    EXPECT_EQ(saved->getAllProperties().size(), 2);
    EXPECT_EQ(saved->getValue("theme.colour.accent"), "80FF0000");

    // A new controller on the same file starts with what was saved.
    DesktopPlayerComponent next(settings, performanceStatus, diagnostics);
    auto expected = ThemePalette::modernDefaults();
    expected.setColour(ThemeColourRole::accent, juce::Colour(0x80FF0000u));
    EXPECT_EQ(next.themeSettings().palette(), expected);
}

TEST_F(DesktopPlayerComponentThemeTest, ThePlaceholderAnswersTheMenuWithDefaults)
{
    DesktopPlayerComponent controller(settings, performanceStatus, diagnostics);
    EXPECT_TRUE(controller.canPerformProjectMenuAction());
    EXPECT_TRUE(controller.recentProjectMenuItems().empty());
    // Without stored texts every action shows its default key; past the table, nothing.
    for (int action = 0; action < nolk::desktop::settingsShortcutActionCount + 2; ++action)
        EXPECT_EQ(controller.shortcutTextForMenuAction(static_cast<nolk::desktop::SettingsShortcutAction>(action)),
                  action < nolk::desktop::settingsShortcutActionCount
                      ? juce::String(nolk::desktop::settingsShortcutItems[static_cast<std::size_t>(action)].defaultText)
                      : juce::String());
    EXPECT_FALSE(controller.canUndoFromEditMenu());
    EXPECT_FALSE(controller.canPasteFromEditMenu());
}

} // namespace
