// The AUDIO page on the real controller's component tree: a PROCESS BLOCK SIZE chosen in the
// settings dialog is stored, shown on the third status line, and is the engine's render-ahead
// block after a restart.
#include "tests/desktop/DesktopControllerFixture.h"
#include "tests/desktop/DesktopPlayerComponentTestAccess.h"
#include "tests/support/InProcessGuiTest.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopControllerUi.h"
#include "ui/menu/DropdownMenuComponent.h"
#include "ui/menu/DropdownMenuOverlay.h"

#include <gtest/gtest.h>

namespace
{
using nolk::desktop::DesktopPlayerComponentTestAccess;
using nolk::desktop::SettingsPage;
using Row = nolk::ui::DropdownMenuComponent::ItemButton;

// The tests drive a whole controller over one fake card and reach its engine, dialog and menu
// overlay through the test access class. A setting travels from a clicked menu row into the stored
// properties, and from there into the engine of the next controller.
class SettingsAudioPageControllerTest : public nolk::test::DesktopControllerFixture
{
protected:
    // Each call describes the same card with a 256-sample buffer, so between two starts only the
    // stored settings can make a difference.
    std::unique_ptr<nolk::desktop::DesktopPlayerComponent> start()
    {
        nolk::test::FakeAudioDeviceSetup card;
        card.bufferSize = 256;
        auto controller = makeController({ { "Card", card } });
        controller->setSize(1280, 720);
        return controller;
    }

    // The returned dialog belongs to the controller's UI, so the reference must not be used after
    // the controller is gone.
    static nolk::desktop::SettingsModal& openAudioPage(nolk::desktop::DesktopPlayerComponent& controller)
    {
        DesktopPlayerComponentTestAccess::controllerImpl(controller).openSettingsModal();
        auto& dialog = *DesktopPlayerComponentTestAccess::ui(controller).settingsModal;
        dialog.setPage(SettingsPage::audio);
        return dialog;
    }

    // Returns false when no menu is open or no row has the text. It returns straight after pumping
    // because the click can close the menu, which leaves row and menu unusable.
    static bool choose(nolk::ui::DropdownMenuOverlay& overlay, const juce::String& text)
    {
        auto* menu = overlay.activeMenuComponent();
        for (int i = 0; menu != nullptr && i < menu->getNumChildComponents(); ++i)
            if (auto* row = dynamic_cast<Row*>(menu->getChildComponent(i)); row != nullptr && row->item().text == text)
            {
                row->triggerClick();
                nolk::test::InProcessGuiTest::pumpPendingMessages();
                return true;
            }
        return false;
    }
};

TEST_F(SettingsAudioPageControllerTest, AChosenProcessBlockIsStoredShownAndRenderedAheadAfterARestart)
{
    {
        // The inner block destroys the first controller before the second one starts, which makes
        // this a real restart.
        auto controller = start();
        auto& engine = DesktopPlayerComponentTestAccess::engine(*controller);
        EXPECT_EQ(engine.getRenderAheadProcessBlockSize(), 512) << "AUTO over a 256-sample device";
        auto& dialog = openAudioPage(*controller);
        EXPECT_EQ(dialog.processBlockSizeButton.value(), "AUTO (512 SAMPLES)");
        EXPECT_EQ(dialog.processBlockSizeButton.detail(), "DROPOUT LOW");
        // 512 samples at 48 kHz last 512 / 48000 s = 10.7 ms; the 1024 chosen below gives 21.3 ms.
        EXPECT_EQ(dialog.audioProcessLatencyText, "PROCESS 512 SAMPLES / 10.7 MS / PLUGIN COMP --");

        auto& overlay = DesktopPlayerComponentTestAccess::ui(*controller).menuOverlay;
        dialog.processBlockSizeButton.triggerClick();
        nolk::test::InProcessGuiTest::pumpPendingMessages();
        ASSERT_TRUE(overlay.isMenuOpen());
        ASSERT_TRUE(choose(overlay, "1024 SAMPLES"));
        EXPECT_EQ(dialog.audioProcessLatencyText, "PROCESS 1024 SAMPLES / 21.3 MS / PLUGIN COMP --");
        // Read while the first controller is still alive, so the choice must be stored when it is
        // made and not at shutdown.
        EXPECT_EQ(readBack()->getValue("audio.processBlockSize"), "1024");
    }

    auto restarted = start();
    // Checked before the settings dialog is opened, so the size can only have come from start-up.
    EXPECT_EQ(DesktopPlayerComponentTestAccess::engine(*restarted).getRenderAheadProcessBlockSize(), 1024);
    auto& dialog = openAudioPage(*restarted);
    EXPECT_EQ(dialog.processBlockSizeButton.value(), "1024 SAMPLES");
    EXPECT_EQ(dialog.processBlockSizeButton.detail(), "DROPOUT MED");
}

} // namespace
