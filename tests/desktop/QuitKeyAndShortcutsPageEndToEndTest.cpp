// The real application with a fresh home on a private 1280 x 720 display, on a project loaded
// with File > Load Recent: Ctrl+Q, as File > Exit, asks about the unsaved change first (CANCEL
// keeps the application, LEAVE WITHOUT SAVING ends it), and quits at once without one; the
// SHORTCUTS page lists the keys that cannot be changed below the others, SPACE for play among them.
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/ScreenshotColourProbes.h"
#include "tests/desktop/SettingsDialogOnScreen.h"

#include "desktop/settings/DesktopOverlayCardLayout.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Role = nolk::ui::ThemeColourRole;

class QuitKeyAndShortcutsPageEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        ASSERT_TRUE(app.seedPackage(nolk::domain::createDefaultDesktopProject(), "QUIT SET", {}).isDirectory());
        ASSERT_TRUE(app.start()) << "the main window or its header never showed";
        ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";
        decision = nolk::desktop::decisionOverlayLayout(app.content().withZeroOrigin());
        for (auto* box : { &decision.card.card, &decision.cancel, &decision.discard, &decision.save })
            *box += app.content().getPosition();
    }

    bool key(const char* keys) const { return app.pressInMainWindow(keys); }
    // The question's card: its left margin is the card's fill from top to bottom.
    bool questionShown() const
    {
        const auto& card = decision.card.card;
        const juce::Rectangle<int> margin { card.getX() + 8, card.getY() + 12, 12, card.getHeight() - 24 };
        return countNear(app.capture(), margin, role(Role::modalBackground), 2) == margin.getWidth() * margin.getHeight();
    }

    ApplicationUnderTest app { {} };
    nolk::desktop::DecisionOverlayLayout decision;
};

TEST_F(QuitKeyAndShortcutsPageEndToEndTest, CtrlQAsksAboutUnsavedChangesThenQuits)
{
    // A finer song grid is an unsaved change.
    ASSERT_TRUE(key("ctrl+equal"));
    ASSERT_TRUE(key("ctrl+q"));
    ASSERT_TRUE(waitUntil([&] { return questionShown(); }, 30s)) << "Ctrl+Q asked nothing";
    app.screenshot("quit-key-question.png");
    ASSERT_TRUE(app.clickUntil(decision.cancel.getCentre(), [&] { return !questionShown(); }));
    EXPECT_FALSE(app.waitForExit(2s).has_value()) << "CANCEL let the application end";

    ASSERT_TRUE(key("ctrl+q"));
    ASSERT_TRUE(waitUntil([&] { return questionShown(); }, 30s)) << "the second Ctrl+Q asked nothing";
    ASSERT_TRUE(app.click(decision.discard.getCentre()));
    EXPECT_EQ(app.waitForExit(60s), std::optional<int> { 0 }) << "LEAVE WITHOUT SAVING did not end the application";
}

TEST_F(QuitKeyAndShortcutsPageEndToEndTest, CtrlQWithNothingUnsavedQuitsAtOnce)
{
    ASSERT_TRUE(key("ctrl+q"));
    EXPECT_EQ(app.waitForExit(60s), std::optional<int> { 0 });
}

TEST_F(QuitKeyAndShortcutsPageEndToEndTest, TheShortcutsPageListsTheKeysThatCannotBeChanged)
{
    const SettingsDialogOnScreen dialog(app.content());
    ASSERT_TRUE(key("ctrl+comma"));
    ASSERT_TRUE(waitUntil([&] { return app.capture().getPixelAt(dialog.panel.getX() + 30, dialog.panel.getY() + 8).getARGB()
                                       == settingsPanelFill; }, 30s))
        << "Ctrl+, opened no settings";
    const auto shortcutsTab = dialog.tab(6);
    ASSERT_TRUE(app.clickUntil(shortcutsTab.getCentre(), [&] {
        return countNear(app.capture(), shortcutsTab.withTop(shortcutsTab.getBottom() - 3),
                         juce::Colour(settingsSelectedTabColour), 8) > 10;
    })) << "the SHORTCUTS tab did not take its click";
    // To the list's end.
    ASSERT_TRUE(app.moveTo(dialog.pageArea.getCentre()));
    for (int notch = 0; notch < 40; ++notch)
        ASSERT_TRUE(app.input().clickHere(5));
    // The last rows' keys are written in the secondary colour, without a button: the changeable
    // ones above them in the accent.
    const auto keyColumn = dialog.pageArea.withTrimmedLeft(dialog.pageArea.getWidth() * 2 / 3);
    const auto lastRows = keyColumn.withTop(keyColumn.getBottom() - 80);
    EXPECT_TRUE(waitUntil([&] { return countNear(app.capture(), lastRows, role(Role::secondaryText), 30) > 20; }, 30s))
        << "no fixed keys at the list's end";
    app.screenshot("shortcuts-page-fixed-keys.png");
}

} // namespace
