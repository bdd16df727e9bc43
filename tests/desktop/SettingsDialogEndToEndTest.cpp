// The real application with a fresh home on a private 1280 x 720 virtual X display: the
// header's settings button opens the settings dialog on PROJECT, each tab shows its page, a
// click on INVERT PADS turns its row on, Escape closes and reopening starts on PROJECT again,
// and PROJECT > SAVE saves the project into the library.
#include "ApplicationUnderTest.h"
#include "ScreenshotColourProbes.h"
#include "SettingsDialogOnScreen.h"
#include "tests/support/ImageComparison.h"
#include "tests/support/TestProcesses.h"
#include "tests/support/XDisplayInspection.h"

#include "ui/layout/DesktopAppLayoutMetrics.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;

constexpr juce::uint32 outlineColour = 0xFF324047u;
constexpr juce::uint32 titleColour = 0xFFEAF6F6u;

class SettingsDialogEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        ASSERT_TRUE(app.start());
        dialog = SettingsDialogOnScreen(app.content());
    }

    bool dialogShown() const { return dialog.shownIn(app.capture()); }

    ApplicationUnderTest app { {} };
    SettingsDialogOnScreen dialog { {} };
};

TEST_F(SettingsDialogEndToEndTest, OpensOnProjectSwitchesPagesTogglesClosesAndSaves)
{
    ASSERT_TRUE(dialog.open(app)) << "the settings button opened no panel";
    auto shot = app.screenshot("settings-project.png");

    EXPECT_EQ(shot.getPixelAt(dialog.panel.getCentreX(), dialog.panel.getY()).getARGB(), outlineColour) << "its top outline";
    EXPECT_EQ(shot.getPixelAt(dialog.panel.getX(), dialog.panel.getCentreY()).getARGB(), outlineColour) << "its left outline";
    EXPECT_EQ(shot.getPixelAt(dialog.panel.getCentreX(), dialog.panel.getY() + 2).getARGB(), settingsPanelFill);
    EXPECT_GT(countPixels(shot, { dialog.panel.getX() + 16, dialog.panel.getY() + 16, 200, 40 }, titleColour), 20) << "SETTINGS";
    EXPECT_EQ(dialog.underlineRowsIn(shot, 0), 3) << "PROJECT underlined 3 px";
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(dialog.underlineRowsIn(shot, i), 0) << "tab " << i;

    // Each tab shows its page: the tab underlined, a page picture of its own.
    const char* names[] = { "project", "audio", "stems", "midi", "ui", "vst", "shortcuts", "diag" };
    std::vector<juce::Image> pages;
    for (int i = 0; i < 8; ++i)
    {
        ASSERT_TRUE(app.click(dialog.tab(i).getCentre()));
        ASSERT_TRUE(waitUntil([&] { return dialog.underlineRowsIn(app.capture(), i) == 3; }, 60s)) << names[i];
        shot = app.settledCapture(dialog.panel);
        saveTestArtifact(shot, juce::String("settings-page-") + names[i] + ".png");
        pages.push_back(shot.getClippedImage(dialog.pageArea).createCopy());
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE(sameImage(pages[(size_t) j], pages.back())) << names[j] << " and " << names[i] << " look alike";
    }

    // DIAG: two lines of folders in the secondary colour below the two toggle rows.
    const auto secondary = role(nolk::ui::ThemeColourRole::secondaryText);
    const Box diagText(dialog.pageArea.getX(), dialog.pageArea.getY() + 32 + 10 + 38 + 18 + 54 + 8 + 54 + 16, 728, 56);
    shot = app.capture();
    int textRowBands = 0;
    bool inBand = false;
    for (int y = diagText.getY(); y < diagText.getBottom(); ++y)
    {
        const bool hasText = countNear(shot, { diagText.getX(), y, diagText.getWidth(), 1 }, secondary, 40) > 0;
        textRowBands += hasText && !inBand ? 1 : 0;
        inBand = hasText;
    }
    EXPECT_EQ(textRowBands, 2) << "the Logs: and Support: lines";

    // STEMS: the enter-key hint in the status line.
    ASSERT_TRUE(app.click(dialog.tab(2).getCentre()));
    ASSERT_TRUE(waitUntil([&] { return dialog.underlineRowsIn(app.capture(), 2) == 3; }, 60s));
    const Box stemsStatus(dialog.pageArea.getX(), dialog.pageArea.getY() + 24 + 6 + 50 + 10 + 38 + 10 + 36 + 10, 728, 44);
    EXPECT_GT(countNear(app.capture(), stemsStatus, secondary, 40), 40) << "the enter-key hint";

    // UI: INVERT PADS starts OFF; a click turns its row ON (the accent state text and box).
    ASSERT_TRUE(app.click(dialog.tab(4).getCentre()));
    ASSERT_TRUE(waitUntil([&] { return dialog.underlineRowsIn(app.capture(), 4) == 3; }, 60s));
    const Box invertRow(dialog.pageArea.getX() + 14, dialog.pageArea.getY() + 34, 680, 46);
    const auto accent = role(nolk::ui::ThemeColourRole::accent);
    // Its check box on the left and its state text on the right, both in the accent colour once on.
    const Box rowArea = invertRow.withWidth(dialog.pageArea.getWidth() - 28);
    const int accentBefore = countNear(app.capture(), rowArea, accent, 30);
    ASSERT_TRUE(app.click(invertRow.getCentre()));
    ASSERT_TRUE(waitUntil([&] { return countNear(app.capture(), rowArea, accent, 30) > accentBefore + 10; }, 60s))
        << "INVERT PADS shows no ON";
    app.screenshot("settings-ui-invert-pads-on.png");

    // Escape closes; reopening starts on PROJECT.
    ASSERT_TRUE(app.input().key("Escape"));
    ASSERT_TRUE(waitUntil([&] { return !dialogShown(); }, 60s)) << "Escape left the dialog open";
    app.screenshot("settings-closed.png");
    ASSERT_TRUE(dialog.open(app));
    ASSERT_TRUE(waitUntil([&] { return dialog.underlineRowsIn(app.capture(), 0) == 3; }, 60s)) << "reopened elsewhere";
    EXPECT_EQ(dialog.underlineRowsIn(app.capture(), 4), 0);

    // PROJECT > SAVE: the "Save Project" card, Return writes the package into the library.
    const auto inner = dialog.panel.reduced(16);
    const int leftColumn = (inner.getWidth()) / 4;
    const Box save(inner.getX(), dialog.pageArea.getY() + 42 + 36 + 8 + 36 + 8, (leftColumn - 6) / 2, 36);
    ASSERT_TRUE(app.click(save.getCentre()));
    ASSERT_TRUE(waitUntil([&] { return !dialogShown(); }, 60s)) << "no card over the dialog";
    saveTestArtifact(app.settledCapture(), "settings-save-project-card.png");
    const auto package = app.library().getChildFile("NEW PROJECT.nolkstudio");
    ASSERT_TRUE(app.input().key("Return"));
    ASSERT_TRUE(waitUntil([&] { return package.getChildFile("project.json").existsAsFile(); }, 60s))
        << "no package in " << app.library().getFullPathName();
}

} // namespace
