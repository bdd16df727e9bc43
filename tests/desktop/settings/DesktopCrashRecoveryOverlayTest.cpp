// The crash recovery card: its geometry and scaled button row, the delayed keyboard focus at
// start-up, and the keys and actions that close it or leave it open.
#include "desktop/settings/DesktopCrashRecoveryOverlay.h"
#include "tests/support/InProcessGuiTest.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using nolk::desktop::DesktopCrashRecoveryOverlay;
using Box = juce::Rectangle<int>;

class DesktopCrashRecoveryOverlayTest : public nolk::test::InProcessGuiTest
{
protected:
    nolk::ui::ThemeSettings theme;
    DesktopCrashRecoveryOverlay overlay { theme };
};

TEST_F(DesktopCrashRecoveryOverlayTest, CardAndButtonRowIn1280By720)
{
    overlay.setSize(1280, 720);
    EXPECT_EQ(overlay.cardBounds(), Box(230, 192, 820, 336));
    EXPECT_EQ(overlay.innerBounds().getWidth(), 752);
    EXPECT_EQ(overlay.buttonRowBounds().getPosition(), juce::Point<int>(264, 450));
    const std::pair<juce::Button*, Box> expected[] = {
        { &overlay.exportSupportBundleButton, { 264, 450, 188, 34 } },
        { &overlay.openLogsButton, { 462, 450, 104, 34 } },
        { &overlay.copyReportIdButton, { 576, 450, 142, 34 } },
        { &overlay.startSafeModeButton, { 728, 450, 150, 34 } },
        { &overlay.continueButton, { 888, 450, 112, 34 } },
    };
    for (const auto& [button, box] : expected)
        EXPECT_EQ(button->getBounds(), box) << button->getButtonText();
}

TEST_F(DesktopCrashRecoveryOverlayTest, ANarrowRowScalesTheButtons)
{
    const struct
    {
        int rowWidth;
        int widths[5];
    } cases[] = { { 560, { 140, 78, 106, 112, 84 } }, { 900, { 188, 104, 142, 150, 112 } }, { 30, { 0, 0, 0, 0, 0 } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rowWidth);
        overlay.layoutActionButtons({ 0, 0, c.rowWidth, 34 });
        const juce::Button* buttons[] = { &overlay.exportSupportBundleButton, &overlay.openLogsButton,
                                          &overlay.copyReportIdButton, &overlay.startSafeModeButton,
                                          &overlay.continueButton };
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(buttons[i]->getWidth(), c.widths[i]) << i;
        EXPECT_EQ(overlay.continueButton.getHeight(), 34);
    }
}

TEST_F(DesktopCrashRecoveryOverlayTest, FocusWaitsForTheWindowAndACloseCancelsIt)
{
    nolk::test::TestWindow window { { 0, 0, 1280, 720 } };
    window.setVisible(false);
    window.addChildComponent(overlay);
    overlay.setBounds(window.getLocalBounds());
    overlay.open("id-1", "/tmp/marker.json", {}, {}, {}, {});
    EXPECT_TRUE(overlay.isKeyboardFocusPending()) << "the window is not on screen yet";

    // Shown before the first attempt: the first attempt that finds it showing takes the focus.
    window.setVisible(true);
    window.toFront(true);
    ASSERT_TRUE(pumpUntil([&] { return !overlay.isKeyboardFocusPending(); }));
    EXPECT_TRUE(overlay.hasKeyboardFocus(false));

    // Opened while hidden again, then closed before any attempt: nothing is pending.
    overlay.close();
    window.setVisible(false);
    overlay.open("id-2", "/tmp/marker.json", {}, {}, {}, {});
    EXPECT_TRUE(overlay.isKeyboardFocusPending());
    overlay.close();
    EXPECT_FALSE(overlay.isKeyboardFocusPending());
    // Real time in which a pending attempt would show the card: nothing shows that none will.
    pumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(overlay.isVisible());
}

TEST_F(DesktopCrashRecoveryOverlayTest, ReturnAndEscapeCloseWithoutAnActionAndReopeningClearsTheStatus)
{
    overlay.setSize(1280, 720);
    int actions = 0;
    const auto count = [&] { ++actions; };
    for (const auto key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        overlay.open("id", "marker", count, count, count, count);
        EXPECT_FALSE(overlay.keyPressed(juce::KeyPress('x')));
        EXPECT_TRUE(overlay.keyPressed(juce::KeyPress(key)));
        EXPECT_FALSE(overlay.isVisible());
    }
    EXPECT_EQ(actions, 0);
    // No button takes the focus, so Return never becomes a button's click.
    for (auto* button : overlay.getChildren())
        EXPECT_FALSE(button->getWantsKeyboardFocus());

    overlay.open("id", "marker", {}, {}, [&] {
        ++actions;
        overlay.statusText = "REPORT ID COPIED";
    }, {});
    overlay.copyReportIdButton.triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return actions == 1; }));
    EXPECT_TRUE(overlay.isVisible()) << "an action leaves the card open";
    EXPECT_EQ(overlay.statusText, "REPORT ID COPIED");
    overlay.open("id", "marker", {}, {}, {}, {});
    EXPECT_EQ(overlay.statusText, "");
    EXPECT_EQ(overlay.reportId, "id");

    // CONTINUE closes and drops the actions uncalled.
    overlay.continueButton.triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return !overlay.isVisible(); }));
    EXPECT_FALSE(static_cast<bool>(overlay.onCopyReportId));
}

TEST_F(DesktopCrashRecoveryOverlayTest, AnActionThatClosesTheCardRunsToItsEndAndLeavesTheButtonsInert)
{
    overlay.setSize(1280, 720);
    std::vector<std::string> calls;
    const auto record = [&calls](const char* name) { return [&calls, name] { calls.emplace_back(name); }; };
    // START SAFE MODE closes the card from inside its own action, which drops the stored one.
    overlay.open("id", "marker", record("export"), record("logs"), record("copy"),
                 [this, &calls, note = std::string(64, 's')] {
                     overlay.close();
                     calls.push_back(note);
                 });
    overlay.startSafeModeButton.triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls[0], std::string(64, 's')) << "the running action outlives the card dropping it";
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_FALSE(overlay.isKeyboardFocusPending());

    for (auto* button : { &overlay.exportSupportBundleButton, &overlay.openLogsButton, &overlay.copyReportIdButton,
                          &overlay.startSafeModeButton })
        button->triggerClick();
    // Real time for an action that must not run: nothing shows that none started.
    pumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(calls.size(), 1u) << "no action runs until the card is opened again";
}

} // namespace
