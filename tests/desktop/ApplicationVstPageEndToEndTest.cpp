// The real application on a private 1280 x 720 display under a fresh home, driven with real
// pointer events (xdotool). On the settings dialog's VST page, ADD LOCATION goes through the
// platform's folder chooser, here a stand-in zenity first on the PATH that answers a folder
// holding copies of Test Gain and Test Synth; SCAN runs the application's own scan, which lists
// both. The MASTER strip's ADD INSERT then offers Test Gain in its VST section, and once Test
// Gain's switch on the VST page is off, it offers nothing there.
#include "ApplicationSettingsFile.h"
#include "ApplicationUnderTest.h"
#include "ScreenshotColourProbes.h"
#include "SettingsDialogOnScreen.h"
#include "XdgOpenStandIn.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/ImageComparison.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestProcesses.h"

#include "desktop/mixer/DesktopChannelStripLayout.h"
#include "desktop/mixer/DesktopMixerLayout.h"
#include "desktop/pluginhost/DisabledPluginIdentifiers.h"
#include "desktop/pluginhost/ExternalPluginScanSettings.h"
#include "desktop/settings/DesktopChooserModalKit.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
using Role = nolk::ui::ThemeColourRole;
namespace strip = nolk::desktop::channelstrip;
namespace mixer = nolk::desktop::mixerlayout;

constexpr juce::uint32 darkPanel = 0xFF10161Au;
constexpr int vstTab = 5;

// Writes `folder`/zenity, which records its arguments one a line into `record` and answers
// `choice` as the chosen path.
void writeZenityStub(const juce::File& folder, const juce::File& record, const juce::File& choice)
{
    const auto stub = folder.getChildFile("zenity");
    ASSERT_TRUE(folder.createDirectory());
    ASSERT_TRUE(stub.replaceWithText("#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > '"
                                         + record.getFullPathName() + "'\nprintf '%s\\n' '" + choice.getFullPathName()
                                         + "'\n",
                                     false, false, "\n"));
    ASSERT_TRUE(stub.setExecutePermission(true));
}

// Where the VST page's parts stand in the window, as the page lays itself out in `page`.
struct VstPageOnScreen
{
    explicit VstPageOnScreen(Box page)
    {
        scan = { page.getRight() - 118, page.getY(), 118, 60 };
        addLocation = { page.getRight() - 180, page.getY() + 150, 180, 36 };
        const int remaining = page.getHeight() - 194;
        const int locationsHeight = std::min(remaining, (std::max(remaining, 44) - 44) / 2);
        plugins = page.withTrimmedTop(194 + locationsHeight + 16 + 28 + 6);
    }
    Box pluginRow(int index) const { return { plugins.getX(), plugins.getY() + 54 * index, plugins.getWidth(), 54 }; }
    // The row's enable switch: a box filled while the plug-in is on.
    Box pluginSwitch(int index) const { return { pluginRow(index).getX() + 12, pluginRow(index).getY() + 20, 14, 14 }; }

    Box scan, addLocation, plugins;
};

class ApplicationVstPageEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        ASSERT_TRUE(pluginFolder.createDirectory());
        ASSERT_TRUE(juce::File(NOLK_TEST_GAIN_VST3).copyDirectoryTo(pluginFolder.getChildFile("Test Gain.vst3")));
        ASSERT_TRUE(juce::File(NOLK_TEST_SYNTH_VST3).copyDirectoryTo(pluginFolder.getChildFile("Test Synth.vst3")));
        ASSERT_NO_FATAL_FAILURE(writeZenityStub(stubs.file({}), chooserRecord, pluginFolder));
    }

    SettingsDialogOnScreen dialog() const { return SettingsDialogOnScreen(app.content()); }
    VstPageOnScreen page() const { return VstPageOnScreen(dialog().pageArea); }

    bool panelShows() const { return dialog().shownIn(app.capture(), darkPanel); }

    // The gear, then the VST tab until its underline shows.
    void openVstPage() const { ASSERT_TRUE(dialog().openOn(app, vstTab, darkPanel)) << "the VST page did not show"; }

    void closeDialog() const { ASSERT_TRUE(dialog().close(app, darkPanel)) << "the settings dialog did not close"; }

    // Rows of the plug-in list that show (a row's background across most of it).
    int pluginRowsShown(const juce::Image& shot) const
    {
        int rows = 0;
        for (int i = 0; i < 3; ++i)
        {
            const auto row = page().pluginRow(i).reduced(4, 2);
            rows += countNear(shot, row, role(Role::groupSelectorBackground), 3) > row.getWidth() * row.getHeight() / 2;
        }
        return rows;
    }

    bool pluginSwitchedOn(const juce::Image& shot, int index) const
    {
        return countNear(shot, page().pluginSwitch(index).reduced(3), role(Role::groupSelectorSelectedText), 30) > 40;
    }

    juce::String stored(const char* key) const { return storedApplicationSetting(app.home(), key); }

    // MIXER, the MASTER strip's ADD INSERT and the chooser's VST section; whether its list shows a
    // plug-in row. The chooser is closed again.
    bool insertChooserOffersAPlugin(const juce::String& screenshotName) const
    {
        const auto content = app.content();
        const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(content.withZeroOrigin(), 0.5f, false);
        const auto modeBar = metrics.modeBar + content.getPosition();
        const juce::Point<int> mixerButton(modeBar.getX() + metrics.pageButtons[5].getCentreX(), modeBar.getCentreY());
        const auto master = mixer::outputStripBounds(mixer::stripRow(metrics.lowerPane + content.getPosition(), 0).outputBounds)[2];
        const bool compact = strip::isCompact(master.getWidth(), master.getHeight());
        const auto addInsert =
            strip::insertSectionParts(strip::computeRegions(master, false, compact).inserts, true, true, compact).addButton;

        const auto frame = nolk::desktop::chooserFrameLayout(content.withZeroOrigin());
        auto list = frame.listArea + content.getPosition();
        list.removeFromTop(nolk::desktop::chooserSectionHeaderHeight + nolk::desktop::chooserSectionGap);
        const auto vstHeader = list.removeFromTop(nolk::desktop::chooserSectionHeaderHeight);
        list.removeFromTop(nolk::desktop::chooserSectionGap);
        const Box firstRow(list.getX(), list.getY(), list.getWidth(), nolk::desktop::chooserRowHeight);
        const auto chooserPanel = frame.panel + content.getPosition();
        const auto chooserShows = [&] {
            return near(app.capture().getPixelAt(chooserPanel.getX() + 6, chooserPanel.getBottom() - 6),
                        role(Role::modalBackground), 2);
        };

        const auto mixerShown = app.capture();
        // The first time the lower pane turns from another page into the mixer; later it already shows.
        EXPECT_TRUE(app.clickUntil(mixerButton, [&] {
            return mixerOpened || changedPixels(mixerShown, app.capture(), master) > master.getWidth() * 10;
        })) << "the MIXER page did not show";
        mixerOpened = true;
        EXPECT_TRUE(app.clickUntil(addInsert.getCentre(), chooserShows)) << "ADD INSERT did not open the chooser";
        const auto closed = app.capture();
        // The header's arrow turns down once the section is open.
        const auto arrow = vstHeader.withWidth(40);
        EXPECT_TRUE(app.clickUntil(vstHeader.getCentre(), [&] { return changedPixels(closed, app.capture(), arrow) > 10; }))
            << "the VST section did not open";
        const auto shot = app.screenshot(screenshotName);
        const auto rowBackground = countNear(shot, firstRow.reduced(4), role(Role::inactiveControlBackground), 3);
        EXPECT_TRUE(app.input().key("Escape"));
        EXPECT_TRUE(waitUntil([&] { return !chooserShows(); }, 30s)) << "the chooser stayed";
        return rowBackground > firstRow.getWidth() * firstRow.getHeight() / 2;
    }

    mutable bool mixerOpened = false;
    TemporaryFolder stubs;
    TemporaryFolder plugins;
    juce::File pluginFolder { plugins.file("VST copies") };
    juce::File chooserRecord { stubs.file("chooser.txt") };
    ApplicationUnderTest app { optionsWithStandInsOnPath(stubs.file({})) };
};

TEST_F(ApplicationVstPageEndToEndTest, AddLocationAndScanListBothTestPluginsAndASwitchedOffEffectLeavesTheInsertChooser)
{
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    ASSERT_NO_FATAL_FAILURE(openVstPage());
    EXPECT_EQ(pluginRowsShown(app.capture()), 0) << "nothing is known before a scan";

    using nolk::desktop::customScanPathsKey;
    ASSERT_TRUE(app.clickUntil(page().addLocation.getCentre(),
                           [&] { return stored(customScanPathsKey).contains(pluginFolder.getFullPathName()); }))
        << "ADD LOCATION did not store the folder: " << stored(customScanPathsKey);
    juce::StringArray chooserArguments;
    chooserArguments.addLines(chooserRecord.loadFileAsString());
    EXPECT_TRUE(chooserArguments.contains("--directory")) << chooserArguments.joinIntoString(" ");
    EXPECT_TRUE(chooserArguments.contains("--title=Choose VST scan location")) << chooserArguments.joinIntoString(" ");

    using nolk::desktop::knownPluginListKey;
    const auto bothKnown = [&] {
        const auto known = stored(knownPluginListKey);
        return known.contains("Test Gain") && known.contains("Test Synth");
    };
    ASSERT_TRUE(app.clickUntil(page().scan.getCentre(), [&] { return bothKnown() || pluginRowsShown(app.capture()) > 0; }))
        << "SCAN found nothing";
    // The real scan probes each bundle in a child process; the limit only stops a hang.
    ASSERT_TRUE(waitUntil([&] { return bothKnown() && pluginRowsShown(app.capture()) == 2; }, 240s))
        << "the page does not list the two plug-ins: " << stored(knownPluginListKey);
    const auto scanned = app.screenshot("application-vst-page-scanned.png");
    EXPECT_TRUE(pluginSwitchedOn(scanned, 0));
    EXPECT_TRUE(pluginSwitchedOn(scanned, 1));
    ASSERT_NO_FATAL_FAILURE(closeDialog());

    EXPECT_TRUE(insertChooserOffersAPlugin("application-vst-insert-chooser-with-gain.png"))
        << "ADD INSERT's VST section does not offer Test Gain";

    // The rows are sorted by name: Test Gain is the first.
    ASSERT_NO_FATAL_FAILURE(openVstPage());
    ASSERT_TRUE(waitUntil([&] { return pluginRowsShown(app.capture()) == 2; }, 60s));
    using nolk::desktop::disabledPluginIdentifiersKey;
    ASSERT_TRUE(app.clickUntil(page().pluginRow(0).getCentre(), [&] { return !pluginSwitchedOn(app.capture(), 0); }))
        << "Test Gain's switch did not go off";
    const auto switchedOff = app.screenshot("application-vst-page-gain-off.png");
    EXPECT_TRUE(pluginSwitchedOn(switchedOff, 1)) << "Test Synth stays on";
    ASSERT_TRUE(waitUntil([&] { return stored(disabledPluginIdentifiersKey).contains("Test Gain"); }, 60s))
        << "the settings file does not hold Test Gain as switched off: " << stored(disabledPluginIdentifiersKey);
    EXPECT_FALSE(stored(disabledPluginIdentifiersKey).contains("Test Synth"));
    ASSERT_NO_FATAL_FAILURE(closeDialog());

    EXPECT_FALSE(insertChooserOffersAPlugin("application-vst-insert-chooser-without-gain.png"))
        << "ADD INSERT's VST section still offers a plug-in";
    EXPECT_EQ(app.stop(), std::optional<int> { 0 });
}

} // namespace
