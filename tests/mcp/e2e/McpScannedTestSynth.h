#pragma once

// Test Synth in the known-plug-in list of a test home before the application starts: its bundle
// copied into a folder of the home and scanned there the way the application's own plug-in host
// scans, with the application as the scan worker.
#include "tests/desktop/ApplicationSettingsFile.h"
#include "tests/support/DesktopExternalPluginHostTestAccess.h"
#include "tests/support/MessageLoop.h"

#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "domain/ExternalPluginInsertState.h"
#include "ui/theme/ThemeSettings.h"

#include <chrono>
#include <optional>

namespace nolk::test
{

// The scanned description of Test Synth, or nothing when the scan did not list it alone.
inline std::optional<domain::ExternalPluginInsertState> scanTestSynthIntoHome(const juce::File& home)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto plugins = home.getChildFile("Plug-ins");
    if (! plugins.createDirectory()
        || ! juce::File(NOLK_TEST_SYNTH_VST3).copyDirectoryTo(plugins.getChildFile("Test Synth.vst3")))
        return std::nullopt;

    const auto settingsFolder = applicationSettingsFile(home).getParentDirectory();
    if (! settingsFolder.createDirectory())
        return std::nullopt;
    juce::ApplicationProperties properties;
    properties.setStorageParameters(settingsOptionsIn(settingsFolder));
    ui::ThemeSettings theme;
    desktop::DesktopExternalPluginHost host(properties, theme);
    desktop::DesktopExternalPluginHostTestAccess::impl(host).scanWorkerExecutable = juce::File(NOLK_STUDIO_EXECUTABLE);
    if (! host.addCustomScanPath(plugins))
        return std::nullopt;

    bool finished = false;
    host.scanKnownPluginsAsync([&](const desktop::ExternalPluginScanStatus& status) {
        finished = finished || ! status.active;
    });
    // Only a guard against a hang.
    if (! dispatchMessagesUntil([&] { return finished; }, std::chrono::minutes(3)))
        return std::nullopt;

    const auto instruments = host.availableInstrumentPlugins();
    if (instruments.size() != 1 || instruments[0].state.name != "Test Synth")
        return std::nullopt;
    return instruments[0].state;
}

} // namespace nolk::test
