#pragma once

// The real controller in-process, with settings, logs and diagnostics in a folder of the
// test's own.
#include "ApplicationSettingsFile.h"
#include "desktop/controller/DesktopControllerServices.h"
#include "desktop/controller/DesktopPlayerComponent.h"
#include "desktop/shell/DesktopDiagnosticsService.h"
#include "runtime/PerformanceStatusProvider.h"

#include "tests/desktop/DesktopPlayerComponentTestAccess.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/FakeAudioIODeviceType.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace nolk::test
{

class DesktopControllerFixture : public ::testing::Test
{
protected:
    DesktopControllerFixture()
        : diagnostics({ folder.file("logs"), folder.file("support"), [] { return juce::Time::getCurrentTime(); } })
    {
        const auto options = settingsOptionsIn(folder.file("settings"));
        settings.setStorageParameters(options);
        settingsFile = options.getDefaultFile();
    }

    // The settings file as it is on disk now.
    std::unique_ptr<juce::PropertiesFile> readBack() const
    {
        return std::make_unique<juce::PropertiesFile>(settingsFile, juce::PropertiesFile::Options());
    }

    // The controller with only these output devices in the system.
    std::unique_ptr<desktop::DesktopPlayerComponent> makeController(
        std::map<juce::String, FakeAudioDeviceSetup> outputDevices, desktop::DesktopControllerServices services = {})
    {
        services.prepareDeviceManager = [outputDevices](juce::AudioDeviceManager& deviceManager) {
            deviceManager.addAudioDeviceType(std::make_unique<FakeAudioIODeviceType>(outputDevices));
        };
        return makeControllerWithSystemDevices(std::move(services));
    }

    // The controller with the device types the system offers (ALSA, JACK).
    std::unique_ptr<desktop::DesktopPlayerComponent> makeControllerWithSystemDevices(
        desktop::DesktopControllerServices services = {})
    {
        return std::make_unique<desktop::DesktopPlayerComponent>(settings, performanceStatus, diagnostics,
                                                                 std::move(services));
    }

    // The device a controller with the system's devices opened; none if it never did. The JACK
    // server is opened in the background: the first look waits a second for it, and a server
    // answering later (a loaded machine) is opened by the controller once the JACK type's poll
    // on the message thread finds it, so the messages run until then.
    static juce::AudioIODevice* openedSystemDevice(desktop::DesktopPlayerComponent& controller)
    {
        auto& deviceManager = desktop::DesktopPlayerComponentTestAccess::core(controller).deviceManager;
        dispatchMessagesUntil([&] { return deviceManager.getCurrentAudioDevice() != nullptr; }, std::chrono::seconds(120));
        return deviceManager.getCurrentAudioDevice();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    TemporaryFolder folder;
    juce::ApplicationProperties settings;
    juce::File settingsFile;
    runtime::PerformanceStatusProvider performanceStatus;
    desktop::DesktopDiagnosticsService diagnostics;
    CapturingLogger log;
};

// The fixture's settings, folders, log and controllers, for a test of another base that owns a
// display (an InProcessGuiTest) and builds the controller inside it.
class DesktopControllerParts final : public DesktopControllerFixture
{
public:
    void TestBody() override {}
    using DesktopControllerFixture::folder;
    using DesktopControllerFixture::log;
    using DesktopControllerFixture::makeController;
    using DesktopControllerFixture::makeControllerWithSystemDevices;
    using DesktopControllerFixture::openedSystemDevice;
    using DesktopControllerFixture::readBack;
    using DesktopControllerFixture::settings;
};

} // namespace nolk::test
