// The real application with a fresh home on a private virtual X display, over a JACK dummy
// server at 48 kHz in blocks of 256 (and once without any server): the settings dialog's AUDIO
// and MIDI pages show the device, their menus open under real clicks, and a PROCESS BLOCK SIZE
// and an INPUT CHANNELS choice land in the settings file and survive a restart.
#include "ApplicationSettingsFile.h"
#include "ApplicationUnderTest.h"
#include "SettingsDialogOnScreen.h"
#include "tests/support/ImageComparison.h"
#include "tests/support/TestProcesses.h"

#include "desktop/settings/SettingsModal.h"
#include "ui/layout/DesktopAppLayoutMetrics.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"
#include "ui/menu/DropdownMenuPlacement.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;

// Tall enough for the panel to show all three status lines.
constexpr const char* tallScreen = "1280x900x24";

class SettingsAudioPageEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override {}

    void prepare()
    {
        ASSERT_EQ(app->problem(), "");
        ASSERT_TRUE(app->start());
        dialog = SettingsDialogOnScreen(app->content());
        const auto page = dialog.pageArea;

        // The AUDIO page's rows, as the dialog lays them out.
        const int y = page.getY();
        const int half = (page.getWidth() - 10) / 2;
        outputDevice = { page.getX(), y + 110, page.getWidth(), 60 };
        inputChannels = { page.getX(), y + 184, page.getWidth(), 60 };
        deviceBlock = { page.getX(), y + 328, half, 60 };
        processBlock = { page.getX() + half + 10, y + 328, page.getWidth() - half - 10, 60 };
        sampleRate = deviceBlock.withY(y + 398);
        bitRate = processBlock.withY(y + 398);
        statusLines = { page.getX(), y + 474, page.getWidth(), 72 };
        midiInput = { page.getX(), y + 40, page.getWidth(), 60 };
    }

    bool dialogShown() const { return dialog.shownIn(app->capture()); }
    bool showPage(int index) const { return dialog.showPage(*app, index); }
    bool openDialogOn(int pageIndex) const { return dialog.openOn(*app, pageIndex); }

    // Opens the dropdown's menu and keeps its picture.
    bool openMenu(Box anchor, int rows, const juce::String& shotName) const
    {
        const bool open = dialog.openMenu(*app, anchor, rows);
        saveTestArtifact(app->settledCapture(dialog.menuFor(anchor, rows)), shotName);
        return open;
    }

    bool chooseRow(Box anchor, int rows, int row) const { return dialog.chooseRow(*app, anchor, rows, row); }

    // The three status lines hold text.
    bool statusTextShown() const
    {
        const auto shot = app->capture();
        return shot.getWidth() > 0 && shot.getHeight() > 0
               && statusLines.getWidth() * statusLines.getHeight() - countPixels(shot, statusLines, settingsPanelFill) > 300;
    }

    juce::String stored(const char* key) const { return storedApplicationSetting(app->home(), key); }

    std::unique_ptr<ApplicationUnderTest> app;
    SettingsDialogOnScreen dialog { {} };
    Box outputDevice, inputChannels, deviceBlock, processBlock, sampleRate, bitRate,
        statusLines, midiInput;
};

TEST_F(SettingsAudioPageEndToEndTest, OverJackTheChoicesAreStoredAndKeptAfterARestart)
{
    ApplicationUnderTest::Options options;
    options.screen = tallScreen;
    options.withJack = true;
    options.jackPeriodFrames = 256;
    app = std::make_unique<ApplicationUnderTest>(options);
    prepare();
    ASSERT_TRUE(openDialogOn(1)) << "no AUDIO page";
    ASSERT_TRUE(waitUntil([&] { return statusTextShown(); }, 60s)) << "no status lines";
    app->screenshot("settings-audio-jack.png");

    // DEVICE BLOCK SIZE: the server's one size, ticked; choosing it changes nothing.
    ASSERT_TRUE(openMenu(deviceBlock, 1, "settings-audio-device-block-menu.png")) << "no DEVICE BLOCK SIZE menu";
    ASSERT_TRUE(chooseRow(deviceBlock, 1, 0));
    EXPECT_FALSE(hasApplicationSetting(app->home(), "audio.bufferSize") && stored("audio.bufferSize") != "256");

    // PROCESS BLOCK SIZE > 1024 SAMPLES (AUTO, 512, 1024, 2048, 4096).
    ASSERT_TRUE(openMenu(processBlock, 5, "settings-audio-process-block-menu.png")) << "no PROCESS BLOCK SIZE menu";
    ASSERT_TRUE(chooseRow(processBlock, 5, 2));
    ASSERT_TRUE(waitUntil([&] { return stored("audio.processBlockSize") == "1024"; }, 60s))
        << "stored: " << stored("audio.processBlockSize");
    saveTestArtifact(app->settledCapture(dialog.panel), "settings-audio-process-1024.png");

    // INPUT CHANNELS > 2 (MONO): mono channels first, then the pair.
    ASSERT_TRUE(openMenu(inputChannels, 3, "settings-audio-input-channels-menu.png")) << "no INPUT CHANNELS menu";
    // The device reopens with the new input before the menu's place is repainted: the stored
    // choice is what to wait for.
    ASSERT_TRUE(app->click(dialog.rowCentre(dialog.menuFor(inputChannels, 3), 1)));
    // The start and the count reach the settings file one after the other.
    ASSERT_TRUE(waitUntil(
        [&] { return stored("audio.inputChannelStart") == "1" && stored("audio.inputChannelCount") == "1"; }, 60s))
        << "stored start: " << stored("audio.inputChannelStart") << ", count: " << stored("audio.inputChannelCount");

    // SAMPLE RATE > 48000 HZ and BIT RATE > 16 BIT show at once.
    ASSERT_TRUE(openMenu(sampleRate, 2, "settings-audio-sample-rate-menu.png"));
    ASSERT_TRUE(chooseRow(sampleRate, 2, 1));
    ASSERT_TRUE(openMenu(bitRate, 3, "settings-audio-bit-rate-menu.png"));
    ASSERT_TRUE(chooseRow(bitRate, 3, 0));
    saveTestArtifact(app->settledCapture(dialog.panel), "settings-audio-choices.png");

    // MIDI: no ports, the menu holds OFF alone.
    ASSERT_TRUE(showPage(3));
    saveTestArtifact(app->settledCapture(dialog.panel), "settings-midi-page.png");
    ASSERT_TRUE(openMenu(midiInput, 1, "settings-midi-input-menu.png")) << "no MIDI INPUT menu";
    ASSERT_TRUE(chooseRow(midiInput, 1, 0));

    // A restart keeps the block size and the input channel.
    ASSERT_TRUE(app->click({ dialog.panel.getRight() - 36, dialog.panel.getY() + 35 })) << "X";
    ASSERT_TRUE(waitUntil([&] { return !dialogShown(); }, 60s));
    ASSERT_EQ(app->stop(), 0);
    ASSERT_TRUE(app->start());
    ASSERT_TRUE(openDialogOn(1));
    saveTestArtifact(app->settledCapture(dialog.panel), "settings-audio-after-restart.png");
    EXPECT_EQ(stored("audio.processBlockSize"), "1024");
    EXPECT_EQ(stored("audio.inputChannelStart"), "1");
    EXPECT_EQ(stored("audio.inputChannelCount"), "1");
}

TEST_F(SettingsAudioPageEndToEndTest, WithoutAServerEveryDeviceMenuShowsItsPlaceholder)
{
    ApplicationUnderTest::Options options;
    options.screen = tallScreen;
    options.environment.push_back("JACK_DEFAULT_SERVER=nolk-no-server-" + std::to_string(getpid()));
    app = std::make_unique<ApplicationUnderTest>(options);
    prepare();
    ASSERT_TRUE(openDialogOn(1)) << "no AUDIO page";
    ASSERT_TRUE(waitUntil([&] { return statusTextShown(); }, 60s)) << "no status lines";
    app->screenshot("settings-audio-no-device.png");

    // Each device menu holds its placeholder alone, which a click cannot choose: the menu stays.
    const auto closed = app->capture();
    const struct
    {
        Box anchor;
        const char* name;
    } menus[] = { { outputDevice, "output-device" },
                  { inputChannels, "input-channels" },
                  { deviceBlock, "device-block" } };
    for (const auto& m : menus)
    {
        ASSERT_TRUE(openMenu(m.anchor, 1, juce::String("settings-audio-no-device-") + m.name + "-menu.png")) << m.name;
        const auto menu = dialog.menuFor(m.anchor, 1);
        ASSERT_TRUE(app->click(dialog.rowCentre(menu, 0)));
        // Real time for a close that must not come: nothing shows that the click was refused.
        juce::Thread::sleep(500);
        EXPECT_GT(changedPixels(closed, app->capture(), menu.reduced(2)), menu.getWidth() * 4)
            << m.name << ": the placeholder closed its menu";
        // A press outside closes it.
        ASSERT_TRUE(app->click(dialog.pageArea.getTopLeft() + juce::Point<int>(200, 16)));
        ASSERT_TRUE(waitUntil([&] { return changedPixels(closed, app->capture(), menu.reduced(2)) < 20; }, 60s))
            << m.name << " stayed open";
    }
}

} // namespace
