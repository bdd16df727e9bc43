#pragma once

// A settings dialog in a test window, over settings of its own and a device coordinator with
// no devices, with the window's menu overlay stored as the controller stores it.
#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "desktop/settings/SettingsModal.h"
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/theme/ThemeSettings.h"

#include <memory>

namespace nolk::test
{

class SettingsModalFixture : public InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        juce::PropertiesFile::Options options;
        options.applicationName = "Settings Modal Test";
        options.filenameSuffix = "settings";
        options.folderName = folder.file("settings").getFullPathName();
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        properties.setStorageParameters(options);
        addDeviceTypes();
        coordinator = std::make_unique<audio::SafeAudioDeviceCoordinator>(properties, deviceManager, midiPorts);
        build();
    }

    // Before the coordinator exists: fixtures with device types of their own add them here.
    virtual void addDeviceTypes() {}

    void TearDown() override
    {
        modal.reset();
        menuOverlay.reset();
    }

    void build()
    {
        modal = std::make_unique<desktop::SettingsModal>(
            theme, properties, *coordinator, [this] { ++themeChanges; },
            [this] {
                ++closeRequests;
                modal->close();
            });
        menuOverlay = std::make_unique<ui::DropdownMenuOverlay>(theme);
        window.addChildComponent(*modal);
        window.addChildComponent(*menuOverlay);
        modal->setBounds(window.getLocalBounds());
        menuOverlay->setBounds(window.getLocalBounds());
        modal->menuOverlay = menuOverlay.get();
    }

    // Opens the dialog the way the controller does: PROJECT, lists at the top, in front.
    void open()
    {
        modal->setPage(desktop::SettingsPage::project);
        modal->scrollListsToTop();
        modal->setVisible(true);
        modal->toFront(true);
    }

    void openMenu(juce::Component& anchor)
    {
        std::vector<ui::DropdownMenuItem> items(2);
        items[0].id = 1;
        items[0].text = "ONE";
        items[1].id = 2;
        items[1].text = "TWO";
        menuOverlay->showMenu(anchor, std::move(items), [](int) {});
    }

    TemporaryFolder folder;
    // The phone import panel's server keeps its work folders in the (test's own) library.
    TemporaryFolder environmentRoot;
    IsolatedEnvironment environment { environmentRoot };
    juce::ApplicationProperties properties;
    juce::AudioDeviceManager deviceManager;
    // Null: the system's MIDI ports.
    audio::MidiDevicePorts* midiPorts = nullptr;
    std::unique_ptr<audio::SafeAudioDeviceCoordinator> coordinator;
    ui::ThemeSettings theme;
    TestWindow window { { 0, 0, 1280, 720 } };
    std::unique_ptr<ui::DropdownMenuOverlay> menuOverlay;
    std::unique_ptr<desktop::SettingsModal> modal;
    int themeChanges = 0;
    int closeRequests = 0;
};

} // namespace nolk::test
