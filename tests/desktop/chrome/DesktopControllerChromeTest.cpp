// The controller's wiring of its bottom bar: the View menu and the mode bar reach the keyboard
// panel, the pages and the MIDI monitor; the footer's PLAY and STOP go through the
// controller's transport handlers.
#include "desktop/controller/DesktopControllerView.h"

#include "../DesktopControllerFixture.h"
#include "../DesktopPlayerComponentTestAccess.h"

#include <gtest/gtest.h>

namespace
{
using nolk::desktop::DesktopControllerServices;
using nolk::desktop::DesktopPadMode;
using nolk::desktop::Page;
using Access = nolk::desktop::DesktopPlayerComponentTestAccess;

class PadModeView final : public nolk::desktop::DesktopControllerView
{
public:
    DesktopPadMode mode = DesktopPadMode::pads;
    void refreshUndoHistory(const std::vector<juce::String>&) override {}
    void refreshAfterUndoRedo() override {}
    void showCrashRecovery(const juce::String&, const juce::File&, nolk::desktop::DesktopCrashRecoveryActions) override {}
    DesktopPadMode padModeOnScreen() const override { return mode; }
};

class DesktopControllerChromeTest : public nolk::test::DesktopControllerFixture
{
protected:
    DesktopControllerChromeTest()
    {
        DesktopControllerServices services;
        services.view = &view;
        controller = makeController({}, services);
    }

    nolk::desktop::DesktopControllerUi& ui() { return Access::ui(Access::controllerImpl(*controller)); }

    PadModeView view;
    std::unique_ptr<nolk::desktop::DesktopPlayerComponent> controller;
};

TEST_F(DesktopControllerChromeTest, TheKeyboardToggleOpensThePanelAndItsCloseButtonSwitchesTheToggleOff)
{
    auto& panel = ui().keyboardModal;
    controller->toggleKeyboardFromViewMenu();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(ui().modeBar.keyboardState());
    EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(330, 251, 620, 218)) << "centred over the controller";

    view.mode = DesktopPadMode::notes;
    EXPECT_TRUE(panel.isNotesModeActive());
    EXPECT_FALSE(panel.isSlicesModeActive());
    view.mode = DesktopPadMode::slices;
    EXPECT_TRUE(panel.isSlicesModeActive());
    EXPECT_EQ(panel.currentSlicePage(), 1) << "the range comes from the pads workspace";

    panel.closeButton.onClick();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(ui().modeBar.keyboardState());
    EXPECT_FALSE(ui().modeBar.utilityButton(nolk::desktop::DesktopWorkspaceModeBar::FooterUtilityIcon::keyboard)
                     .isActive());

    controller->toggleKeyboardFromViewMenu();
    controller->toggleKeyboardFromViewMenu();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(panel.isPolling());
}

TEST_F(DesktopControllerChromeTest, PagesFromTheMenuReachTheModeBarAndTheLowerWorkspace)
{
    controller->openStepsFromViewMenu();
    EXPECT_EQ(ui().modeBar.selectedPage(), Page::STEPS);
    EXPECT_EQ(ui().lowerWorkspaceHost.getCurrentPage(), Page::STEPS);
    ui().modeBar.pageButton(Page::BROWSER).onClick();
    EXPECT_EQ(ui().lowerWorkspaceHost.getCurrentPage(), Page::BROWSER);
    EXPECT_FALSE(ui().modeBar.pageButton(Page::STEPS).isSelected());
}

TEST_F(DesktopControllerChromeTest, TheMidiToggleShowsTheMonitorBesideTheUtilityButtons)
{
    auto& monitor = ui().midiFooterMonitor;
    EXPECT_FALSE(monitor.isVisible());
    controller->toggleMidiFromViewMenu();
    EXPECT_TRUE(monitor.isShown());
    EXPECT_TRUE(monitor.isVisible());
    EXPECT_EQ(monitor.getBounds(), juce::Rectangle<int>(206, 669, 213, 51));
    EXPECT_EQ(ui().transportFooter.getBounds(), juce::Rectangle<int>(429, 669, 372, 51));
    controller->toggleMidiFromViewMenu();
    EXPECT_FALSE(monitor.isVisible());
}

TEST_F(DesktopControllerChromeTest, FooterClicksGoThroughTheControllersTransportHandlers)
{
    auto& session = Access::core(*controller).session;
    auto& footer = ui().transportFooter;
    footer.clickPlay();
    EXPECT_NE(session.getTransportSnapshot(), 0);
    EXPECT_TRUE(footer.playButton.isSelected());
    footer.clickStop();
    EXPECT_EQ(session.getTransportSnapshot(), 0);
    EXPECT_TRUE(footer.stopButton.isSelected());

    const auto loopWasOn = Access::engine(*controller).getSequencerSongLoopEnabled();
    footer.clickLoop();
    EXPECT_NE(Access::engine(*controller).getSequencerSongLoopEnabled(), loopWasOn) << "LOOP flips the controller's engine";
    EXPECT_EQ(footer.loopButton.isSelected(), ! loopWasOn);
}

} // namespace
