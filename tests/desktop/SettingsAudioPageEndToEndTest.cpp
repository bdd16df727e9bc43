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
        const auto content = app->content();
        const SettingsDialogOnScreen dialog(content);
        gear = dialog.gear;
        panel = dialog.panel;
        selector = dialog.selector;
        page = dialog.pageArea;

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

    Box tab(int index) const { return SettingsDialogOnScreen::tabIn(selector, index); }

    bool dialogShown() const
    {
        return app->capture().getPixelAt(panel.getX() + 40, panel.getBottom() - 4).getARGB() == settingsPanelFill;
    }

    bool showPage(int index) const
    {
        if (!app->click(tab(index).getCentre()))
            return false;
        return waitUntil(
            [&] {
                const auto shot = app->capture();
                const auto area = tab(index);
                return shot.getPixelAt(area.getCentreX(), area.getBottom() - 2).getARGB() == settingsSelectedTabColour;
            },
            60s);
    }

    bool openDialogOn(int pageIndex) const
    {
        return app->click(gear) && waitUntil([&] { return dialogShown(); }, 60s) && showPage(pageIndex);
    }

    // Where a menu of `rows` rows opens under (or over) the dropdown, as the menu overlay places it.
    Box menuFor(Box anchor, int rows) const
    {
        nolk::ui::DropdownPlacementOptions options;
        options.verticalPlacement = 0;
        options.horizontalAlignment = 0;
        options.gap = 0;
        const int width = nolk::desktop::SettingsModal::settingsMenuWidth(anchor.getWidth(), anchor.getHeight());
        const auto content = app->content();
        return nolk::ui::placeDropdownPanel(anchor - content.getPosition(), content.withZeroOrigin(), width,
                                            rows * settingsMenuRowHeight + 2 * settingsMenuMargin, options)
               + content.getPosition();
    }

    static juce::Point<int> rowCentre(Box menu, int row)
    {
        return { menu.getCentreX(), menu.getY() + settingsMenuMargin + row * settingsMenuRowHeight + settingsMenuRowHeight / 2 };
    }

    // Clicks the dropdown and waits until its menu covers the place it opens at.
    bool openMenu(Box anchor, int rows, const juce::String& shotName) const
    {
        const auto menu = menuFor(anchor, rows);
        const auto before = app->capture();
        if (!app->click(anchor.getCentre()))
            return false;
        const bool open = waitUntil(
            [&] { return changedPixels(before, app->capture(), menu.reduced(2)) > menu.getWidth() * 4; }, 60s);
        juce::Thread::sleep(200);
        app->screenshot(shotName);
        return open;
    }

    // Clicks a row and waits until the menu is gone from where it was.
    bool chooseRow(Box anchor, int rows, int row) const
    {
        const auto menu = menuFor(anchor, rows);
        const auto withMenu = app->capture();
        if (!app->click(rowCentre(menu, row)))
            return false;
        const auto below = Box(menu.getX(), menu.getBottom() - settingsMenuMargin - 4, menu.getWidth(), 4);
        return waitUntil([&] { return changedPixels(withMenu, app->capture(), below) > 0; }, 60s);
    }

    // The three status lines hold text.
    bool statusTextShown() const
    {
        const auto shot = app->capture();
        return shot.getWidth() > 0 && shot.getHeight() > 0
               && statusLines.getWidth() * statusLines.getHeight() - countPixels(shot, statusLines, settingsPanelFill) > 300;
    }

    juce::String stored(const char* key) const { return storedApplicationSetting(app->home(), key); }

    std::unique_ptr<ApplicationUnderTest> app;
    juce::Point<int> gear;
    Box panel, selector, page, outputDevice, inputChannels, deviceBlock, processBlock, sampleRate, bitRate,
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
    juce::Thread::sleep(200);
    app->screenshot("settings-audio-process-1024.png");

    // INPUT CHANNELS > 2 (MONO): mono channels first, then the pair.
    ASSERT_TRUE(openMenu(inputChannels, 3, "settings-audio-input-channels-menu.png")) << "no INPUT CHANNELS menu";
    // The device reopens with the new input before the menu's place is repainted: the stored
    // choice is what to wait for.
    ASSERT_TRUE(app->click(rowCentre(menuFor(inputChannels, 3), 1)));
    // The start and the count reach the settings file one after the other.
    ASSERT_TRUE(waitUntil(
        [&] { return stored("audio.inputChannelStart") == "1" && stored("audio.inputChannelCount") == "1"; }, 60s))
        << "stored start: " << stored("audio.inputChannelStart") << ", count: " << stored("audio.inputChannelCount");

    // SAMPLE RATE > 48000 HZ and BIT RATE > 16 BIT show at once.
    ASSERT_TRUE(openMenu(sampleRate, 2, "settings-audio-sample-rate-menu.png"));
    ASSERT_TRUE(chooseRow(sampleRate, 2, 1));
    ASSERT_TRUE(openMenu(bitRate, 3, "settings-audio-bit-rate-menu.png"));
    ASSERT_TRUE(chooseRow(bitRate, 3, 0));
    juce::Thread::sleep(200);
    app->screenshot("settings-audio-choices.png");

    // MIDI: no ports, the menu holds OFF alone.
    ASSERT_TRUE(showPage(3));
    juce::Thread::sleep(200);
    app->screenshot("settings-midi-page.png");
    ASSERT_TRUE(openMenu(midiInput, 1, "settings-midi-input-menu.png")) << "no MIDI INPUT menu";
    ASSERT_TRUE(chooseRow(midiInput, 1, 0));

    // A restart keeps the block size and the input channel.
    ASSERT_TRUE(app->click({ panel.getRight() - 36, panel.getY() + 35 })) << "X";
    ASSERT_TRUE(waitUntil([&] { return !dialogShown(); }, 60s));
    ASSERT_EQ(app->stop(), 0);
    ASSERT_TRUE(app->start());
    ASSERT_TRUE(openDialogOn(1));
    juce::Thread::sleep(300);
    app->screenshot("settings-audio-after-restart.png");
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
        const auto menu = menuFor(m.anchor, 1);
        ASSERT_TRUE(app->click(rowCentre(menu, 0)));
        juce::Thread::sleep(500);
        EXPECT_GT(changedPixels(closed, app->capture(), menu.reduced(2)), menu.getWidth() * 4)
            << m.name << ": the placeholder closed its menu";
        // A press outside closes it.
        ASSERT_TRUE(app->click(page.getTopLeft() + juce::Point<int>(200, 16)));
        ASSERT_TRUE(waitUntil([&] { return changedPixels(closed, app->capture(), menu.reduced(2)) < 20; }, 60s))
            << m.name << " stayed open";
    }
}

} // namespace
