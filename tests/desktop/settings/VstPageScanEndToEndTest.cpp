// The real controller on a private 1280 x 720 display under a home of the test's own, driven
// with real pointer events (xdotool): on the VST page, ADD LOCATION takes a folder holding the
// two test plug-ins (through the controller's scripted chooser), SCAN runs the real scan with
// the application's own worker and lists TEST GAIN and TEST SYNTH; the MASTER strip's ADD INSERT
// then offers Test Gain, and once its switch on the VST page is off, no longer.
#include "../DesktopControllerFixture.h"
#include "../DesktopPlayerComponentTestAccess.h"

#include "desktop/controller/DesktopPlayerComponentImpl.h"
#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "desktop/pluginhost/DisabledPluginIdentifiers.h"
#include "desktop/settings/SettingsModalVstRows.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/DesktopExternalPluginHostTestAccess.h"
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/XDisplayInspection.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
using namespace nolk::desktop;
using namespace nolk::test;
using namespace std::chrono_literals;

class VstPageScanEndToEndTest : public InProcessGuiTest
{
protected:
    // Before its first use: its type is the one the access class gives.
    using Access = DesktopPlayerComponentTestAccess;
    decltype(auto) impl() { return DesktopPlayerComponentTestAccess::controllerImpl(*controller); }

    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        if (displayName().empty())
            GTEST_SKIP() << "no virtual display";
        ASSERT_TRUE(pluginFolder.createDirectory());
        ASSERT_TRUE(juce::File(NOLK_TEST_GAIN_VST3).copyDirectoryTo(pluginFolder.getChildFile("Test Gain.vst3")));
        ASSERT_TRUE(juce::File(NOLK_TEST_SYNTH_VST3).copyDirectoryTo(pluginFolder.getChildFile("Test Synth.vst3")));

        DesktopControllerServices services;
        services.chooseFile = [this](const DesktopFileChooserRequest& request, std::function<void(juce::File)> done) {
            chooserTitles.push_back(request.title);
            done(pluginFolder);
        };
        controller = parts->makeController({}, std::move(services));
        auto* host = impl().externalPluginHost();
        ASSERT_NE(host, nullptr);
        // The scan's worker is the application, not this test binary.
        DesktopExternalPluginHostTestAccess::impl(*host).scanWorkerExecutable = juce::File(NOLK_STUDIO_EXECUTABLE);
        window.addAndMakeVisible(*controller);
        controller->setBounds(window.getLocalBounds());
        ASSERT_TRUE(pumpUntil([this] { return window.isShowing() && controller->isShowing(); }));
        ASSERT_TRUE(focusWindow(window));
    }

    void TearDown() override { controller.reset(); }

    DesktopControllerUi& ui() { return Access::ui(impl()); }
    SettingsModal& dialog() { return *ui().settingsModal; }
    DesktopInsertEffectChooserModal& chooser() { return ui().insertEffectChooser; }

    void screenshot(const char* name) { screenshotOnceShown(window, name); }

    void openVstPage()
    {
        ASSERT_TRUE(clickOnUntil(ui().header->settingsButton(), ui().header->settingsButton().getLocalBounds(),
                               [this] { return dialog().isShowing(); }))
            << "the settings dialog did not open";
        auto& tab = dialog().pageSelector.button(5);
        ASSERT_TRUE(clickOnUntil(tab, tab.getLocalBounds(), [this] {
            return dialog().page() == SettingsPage::vst && dialog().vstScannedPluginListViewport.isShowing();
        })) << "the VST page did not show";
    }

    void closeDialog()
    {
        ASSERT_TRUE(clickOnUntil(dialog().closeButton, dialog().closeButton.getLocalBounds(),
                               [this] { return !dialog().isVisible(); }))
            << "the settings dialog did not close";
    }

    // ADD INSERT of the MASTER strip with its VST section open; the plug-ins it offers.
    std::vector<juce::String> offeredInsertPlugins(const char* screenshotName)
    {
        auto& modeButton = ui().modeBar.pageButton(Page::MIXER);
        auto& strip = ui().lowerWorkspaceHost.mixerWorkspace().outputSectionComponent().masterStripComponent();
        EXPECT_TRUE(clickOnUntil(modeButton, modeButton.getLocalBounds(),
                               [&strip] { return strip.isShowing() && !strip.regions().addInsert.isEmpty(); }))
            << "the MIXER page did not show";
        EXPECT_TRUE(clickOnUntil(strip, strip.regions().addInsert, [this] { return chooser().isShowing(); }))
            << "ADD INSERT did not open";
        EXPECT_TRUE(clickOnUntil(chooser(), chooser().layout().vstHeader, [this] { return chooser().vstSection.expanded; }))
            << "the VST section did not open";
        pumpPendingMessages();
        screenshot(screenshotName);
        std::vector<juce::String> names;
        for (const auto& choice : chooser().pluginRowChoices)
            names.push_back(juce::String(choice.state.name));
        EXPECT_TRUE(screenInput().key("Escape"));
        EXPECT_TRUE(pumpUntil([this] { return !chooser().isVisible(); }));
        return names;
    }

    TemporaryFolder environmentRoot;
    IsolatedEnvironment environment { environmentRoot };
    juce::File pluginFolder { environmentRoot.file("plugins") };
    std::vector<juce::String> chooserTitles;
    std::unique_ptr<DesktopControllerParts> parts = std::make_unique<DesktopControllerParts>();
    TestWindow window { { 0, 0, 1280, 720 } };
    std::unique_ptr<DesktopPlayerComponent> controller;
};

TEST_F(VstPageScanEndToEndTest, ScanListsBothTestPluginsAndASwitchedOffEffectLeavesTheInsertChooser)
{
    ASSERT_NO_FATAL_FAILURE(openVstPage());
    ASSERT_TRUE(dialog().vstScannedPlugins.empty()) << "nothing is known before the scan";

    ASSERT_TRUE(clickOnUntil(dialog().addLocationButton, dialog().addLocationButton.getLocalBounds(),
                           [this] { return dialog().vstScanPathRows.size() == 1; }))
        << "ADD LOCATION did not list the folder";
    EXPECT_EQ(chooserTitles, std::vector<juce::String> { "Choose VST scan location" });
    EXPECT_EQ(dialog().vstScanPathRows[0]->folder(), pluginFolder);

    ASSERT_TRUE(clickOnUntil(dialog().scanButton, dialog().scanButton.getLocalBounds(),
                           [this] { return dialog().vstScanRunning; }))
        << "SCAN did not start";
    EXPECT_FALSE(dialog().scanButton.isEnabled());
    // The real scan probes each bundle in a child process; the guard only stops a hang.
    ASSERT_TRUE(pumpUntil([this] { return !dialog().vstScanRunning; }, std::chrono::minutes(4)))
        << "the scan did not end: " << dialog().vstScanStatusText;
    EXPECT_TRUE(dialog().scanButton.isEnabled());
    ASSERT_EQ(dialog().vstScannedPlugins.size(), 2u) << dialog().vstScanStatusText;
    EXPECT_EQ(dialog().vstScannedPlugins[0].displayName.toUpperCase(), "TEST GAIN");
    EXPECT_EQ(dialog().vstScannedPlugins[1].displayName.toUpperCase(), "TEST SYNTH");
    EXPECT_EQ(dialog().vstScanFoundCount, 2);
    screenshot("vst-page-scanned.png");
    ASSERT_NO_FATAL_FAILURE(closeDialog());

    EXPECT_EQ(offeredInsertPlugins("vst-page-insert-chooser-with-gain.png"), std::vector<juce::String> { "Test Gain" });

    ASSERT_NO_FATAL_FAILURE(openVstPage());
    ASSERT_TRUE(dialog().vstScannedPluginRows.at(0)->isPluginEnabled());
    const auto gainId = dialog().vstScannedPluginRows.at(0)->identifier();
    const auto gainOff = [this] { return !dialog().vstScannedPlugins.empty() && !dialog().vstScannedPlugins[0].enabled; };
    // The switch rebuilds the rows: each try clicks the row shown at the time.
    for (int attempt = 0; attempt < 3 && !gainOff(); ++attempt)
    {
        auto& gainRow = *dialog().vstScannedPluginRows.at(0);
        ASSERT_TRUE(clickOn(gainRow));
        pumpUntil(gainOff, 20s);
    }
    ASSERT_TRUE(gainOff()) << "Test Gain's switch did not go off";
    EXPECT_TRUE(dialog().vstScannedPlugins[1].enabled);
    screenshot("vst-page-gain-off.png");
    EXPECT_TRUE(parts->readBack()->getValue(disabledPluginIdentifiersKey).contains(gainId));
    ASSERT_NO_FATAL_FAILURE(closeDialog());

    EXPECT_TRUE(offeredInsertPlugins("vst-page-insert-chooser-without-gain.png").empty());
}

} // namespace
