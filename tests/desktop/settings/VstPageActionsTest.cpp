// The VST page's actions on a real plug-in host with settings of the test's own: what a scan
// shows while it starts and for each report, the list refilled once it ends (and not once the
// actions are gone), the scan location chooser and the location and plug-in switches.
#include "tests/desktop/settings/SettingsModalFixture.h"

#include "desktop/controller/DesktopFileChooserSlot.h"
#include "desktop/controller/DesktopVstPageActions.h"
#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "desktop/pluginhost/DisabledPluginIdentifiers.h"

#include <gtest/gtest.h>

namespace
{
using nolk::desktop::DesktopFileChooserRequest;
using nolk::desktop::DesktopVstPageActions;
using nolk::desktop::ExternalPluginScanStatus;

// Runs the page's actions against a real plug-in host, with the dialog from the base fixture and a
// scripted file chooser. SetUp builds the host, then the actions, and wires them to the dialog;
// the tests then call the dialog's callbacks directly and look at the host, the settings and the
// dialog. The two refresh ports only count their calls, so the lists themselves are not refilled
// here. Scans report back through the message loop, so tests that start one must pump messages
// until it ends.
class VstPageActionsTest : public nolk::test::SettingsModalFixture
{
protected:
    void SetUp() override
    {
        SettingsModalFixture::SetUp();
        host = std::make_unique<nolk::desktop::DesktopExternalPluginHost>(properties, theme);
        // The host and the dialog are passed as functions that look them up at each call, and the
        // last two ports stand in for the controller's refreshes of the plug-in and location
        // lists.
        actions = std::make_unique<DesktopVstPageActions>(
            chooserSlot, DesktopVstPageActions::Ports { [this] { return host.get(); }, [this] { return modal.get(); },
                                                        [this] { ++pluginRefreshes; },
                                                        [this] { ++locationRefreshes; } });
        actions->wire(*modal);
        open();
        modal->setPage(nolk::desktop::SettingsPage::vst);
    }

    void TearDown() override
    {
        // The actions go first because their ports reach the host, and the host goes before the
        // base fixture takes down the properties and theme it was built with.
        actions.reset();
        host.reset();
        SettingsModalFixture::TearDown();
    }

    std::vector<juce::File> locations() const { return host->customScanPaths(); }

    std::vector<DesktopFileChooserRequest> requests;
    juce::File nextChoice;
    nolk::desktop::DesktopFileChooserSlot chooserSlot {
        [this](const DesktopFileChooserRequest& request, std::function<void(juce::File)> done) {
            requests.push_back(request);
            done(nextChoice);
        }
    };
    std::unique_ptr<nolk::desktop::DesktopExternalPluginHost> host;
    std::unique_ptr<DesktopVstPageActions> actions;
    int pluginRefreshes = 0;
    int locationRefreshes = 0;
};

TEST_F(VstPageActionsTest, EachScanReportIsShownWithItsProgressHeldWithinRange)
{
    struct Case
    {
        ExternalPluginScanStatus report;
        float progress;
        const char* status;
        bool scanEnabled;
    };
    // Progress is clamped to 0 to 1: -0.2 becomes 0 and 1.7 becomes 1. An active report keeps SCAN
    // disabled, even at zero progress; a finished one with no text shows READY and enables it.
    const Case cases[] = {
        { { true, 0.4f, 3, "SCANNING Gain.vst3" }, 0.4f, "SCANNING Gain.vst3", false },
        { { true, -0.2f, 0, "SCAN ALREADY RUNNING" }, 0.0f, "SCAN ALREADY RUNNING", false },
        { { false, 1.7f, 5, "" }, 1.0f, "READY", true },
    };
    for (const auto& c : cases)
    {
        DesktopVstPageActions::showScanStatus(*modal, c.report);
        EXPECT_EQ(modal->vstScanRunning, c.report.active) << c.status;
        EXPECT_FLOAT_EQ(modal->vstScanProgress, c.progress) << c.status;
        EXPECT_EQ(modal->vstScanFoundCount, c.report.knownCount) << c.status;
        EXPECT_EQ(modal->vstScanStatusText, c.status);
        EXPECT_EQ(modal->scanButton.isEnabled(), c.scanEnabled) << c.status;
    }
}

TEST_F(VstPageActionsTest, ScanStartsEmptyAndDisabledAndTheLastReportEnablesItAndRefillsTheList)
{
    // Leftovers of an earlier scan, set so that the checks below can see them cleared.
    modal->setVstScannedPlugins({ { "id-a", "A", "", "VST3", true } });
    modal->vstScanProgress = 0.8f;
    modal->vstScanFoundCount = 9;
    modal->scanButton.onClick();

    // No messages have been pumped since the click, so these checks see what the start itself
    // shows, before any report is handled.
    EXPECT_TRUE(modal->vstScanRunning);
    EXPECT_EQ(modal->vstScanStatusText, "STARTING PLUGIN SCAN");
    EXPECT_FALSE(modal->scanButton.isEnabled());
    EXPECT_FLOAT_EQ(modal->vstScanProgress, 0.0f);
    EXPECT_EQ(modal->vstScanFoundCount, 0);
    EXPECT_TRUE(modal->vstScannedPlugins.empty());
    // The start clears the list directly; the refresh port is called only when the scan ends.
    EXPECT_EQ(pluginRefreshes, 0);

    // Nothing to find under the test's home: the scan ends soon; the guard only stops a hang.
    ASSERT_TRUE(pumpUntil([this] { return !modal->vstScanRunning; }, std::chrono::minutes(3)));
    EXPECT_TRUE(modal->scanButton.isEnabled());
    EXPECT_NE(modal->vstScanStatusText, "STARTING PLUGIN SCAN");
    // Exactly one refresh for the whole scan, however many reports came in.
    EXPECT_EQ(pluginRefreshes, 1);
}

TEST_F(VstPageActionsTest, ReportsAfterTheControllerWentStillReachTheDialogButRefreshNothing)
{
    actions->startPluginScan();
    // The actions are destroyed before any message is pumped, so the final report arrives without
    // them. The host stays alive and finishes the scan.
    actions.reset();
    ASSERT_TRUE(pumpUntil([this] { return !modal->vstScanRunning; }, std::chrono::minutes(3)));
    EXPECT_TRUE(modal->scanButton.isEnabled());
    // The dialog is still updated, but the refresh port belonged to the actions and must not be
    // called after they are gone.
    EXPECT_EQ(pluginRefreshes, 0);
}

TEST_F(VstPageActionsTest, OnlyAChosenFolderBecomesAScanLocation)
{
    const auto folder = environmentRoot.file("plugins");
    const auto file = environmentRoot.file("notes.txt");
    ASSERT_TRUE(folder.createDirectory());
    ASSERT_TRUE(file.replaceWithText("x"));

    struct Case
    {
        const char* name;
        juce::File choice;
        std::size_t locations;
    };
    // The cases build on each other: the number is the host's total after each choice, not what
    // that choice added. The repeated folder therefore still expects 1, as it is not stored twice.
    for (const auto& c : { Case { "cancelled", juce::File(), 0 }, Case { "a file", file, 0 },
                           Case { "a missing folder", environmentRoot.file("gone"), 0 },
                           Case { "a folder", folder, 1 }, Case { "the same folder again", folder, 1 } })
    {
        nextChoice = c.choice;
        modal->addLocationButton.onClick();
        EXPECT_EQ(locations().size(), c.locations) << c.name;
    }
    // The repeated folder counts here although it adds nothing; the cancelled choice, the file and
    // the missing folder do not.
    EXPECT_EQ(locationRefreshes, 2) << "only the two chosen folders refresh the list";
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].title, "Choose VST scan location");
    // No location was stored at the first request, so the chooser starts in the home folder.
    EXPECT_EQ(requests[0].initialLocation, juce::File::getSpecialLocation(juce::File::userHomeDirectory));
    EXPECT_NE(requests[0].flags & juce::FileBrowserComponent::canSelectDirectories, 0);
    EXPECT_EQ(requests[0].flags & juce::FileBrowserComponent::canSelectFiles, 0);
    // This is the fifth request, made after the fourth choice had stored the folder.
    EXPECT_EQ(requests[4].initialLocation, folder) << "the last location is where the next choice starts";

    modal->onRemoveScanLocation(folder);
    EXPECT_TRUE(locations().empty());
    // Removing a location refreshes the list too, which brings the count from two to three.
    EXPECT_EQ(locationRefreshes, 3);
}

TEST_F(VstPageActionsTest, FormatAndPluginSwitchesGoToTheHostAndShowWhatItHolds)
{
    // The mode goes to the host and comes back to the button as its label, here from vst_au to
    // "VST + AU".
    modal->onScanFormatChosen("vst_au");
    EXPECT_EQ(host->scanFormatModeId(), "vst_au");
    EXPECT_EQ(modal->vstScanFormatButton.value(), "VST + AU");
    EXPECT_EQ(pluginRefreshes, 0) << "no scan starts";

    // Reads the stored setting anew at each call, so the checks see what was written and not the
    // dialog's copy.
    const auto disabled = [this] {
        return properties.getUserSettings()->getValue(nolk::desktop::disabledPluginIdentifiersKey);
    };
    // No plug-in with this identifier was scanned; the switch is stored by identifier alone.
    modal->onScannedPluginEnabledChanged("VST3-Test Gain", false);
    EXPECT_TRUE(disabled().contains("VST3-Test Gain"));
    EXPECT_EQ(pluginRefreshes, 1);
    // Switching on again removes the identifier from the stored text, and each switch asks for one
    // refresh.
    modal->onScannedPluginEnabledChanged("VST3-Test Gain", true);
    EXPECT_FALSE(disabled().contains("VST3-Test Gain"));
    EXPECT_EQ(pluginRefreshes, 2);
}

} // namespace
