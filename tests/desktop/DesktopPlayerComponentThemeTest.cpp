// The controller owns the one live theme: it loads the user's colours when it
// is built and saves the settings file after every later change.
#include "desktop/controller/DesktopPlayerComponent.h"
#include "desktop/shell/DesktopDiagnosticsService.h"
#include "runtime/PerformanceStatusProvider.h"
#include "tests/support/TemporaryFolder.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using nolk::desktop::DesktopPlayerComponent;
using nolk::ui::ThemeColourRole;
using nolk::ui::ThemePalette;
using nolk::ui::ThemePalettePreset;

class DesktopPlayerComponentThemeTest : public ::testing::Test
{
protected:
    DesktopPlayerComponentThemeTest()
        : diagnostics({ folder.file("logs"), folder.file("support"), [] { return juce::Time::getCurrentTime(); } })
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Nolk Studio";
        options.filenameSuffix = "settings";
        options.folderName = folder.file("settings").getFullPathName();
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        settings.setStorageParameters(options);
        settingsFile = options.getDefaultFile();
    }

    std::unique_ptr<juce::PropertiesFile> readBack() const
    {
        return std::make_unique<juce::PropertiesFile>(settingsFile, juce::PropertiesFile::Options());
    }

    juce::ScopedJuceInitialiser_GUI juce;
    nolk::test::TemporaryFolder folder;
    juce::ApplicationProperties settings;
    juce::File settingsFile;
    nolk::runtime::PerformanceStatusProvider performanceStatus;
    nolk::desktop::DesktopDiagnosticsService diagnostics;
};

TEST_F(DesktopPlayerComponentThemeTest, StoredColoursApplyWithoutBeingWrittenBack)
{
    settings.getUserSettings()->setValue("theme.paletteVersion", 1);
    settings.getUserSettings()->setValue("theme.colour.appBackground", "FFEFF5F4");
    // Unreadable, so a save would remove it.
    settings.getUserSettings()->setValue("theme.colour.accent", "1234567");
    ASSERT_TRUE(settings.getUserSettings()->save());

    DesktopPlayerComponent controller(settings, performanceStatus, diagnostics);
    EXPECT_EQ(controller.themeSettings().colour(ThemeColourRole::appBackground).getARGB(), 0xFFEFF5F4u);
    EXPECT_EQ(controller.getWidth(), 1280);
    EXPECT_EQ(controller.getHeight(), 720);
    EXPECT_EQ(readBack()->getValue("theme.colour.accent"), "1234567") << "loading saved nothing";

    // The stored colour is what it paints.
    const auto picture = controller.createComponentSnapshot({ 0, 0, 4, 4 });
    EXPECT_EQ(picture.getPixelAt(1, 1).getARGB(), 0xFFEFF5F4u);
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
    for (int action = 0; action < nolk::desktop::settingsShortcutActionCount + 2; ++action)
        EXPECT_TRUE(
            controller.shortcutTextForMenuAction(static_cast<nolk::desktop::SettingsShortcutAction>(action)).isEmpty());
    EXPECT_FALSE(controller.canUndoFromEditMenu());
    EXPECT_FALSE(controller.canPasteFromEditMenu());
}

} // namespace
