#pragma once

// Test Gain scanned into a fresh home before the application starts, the way the application's
// own plug-in host scans (with the application as its scan worker), so that the application
// finds it in its known-plug-in list.
#include "tests/desktop/ApplicationSettingsFile.h"
#include "tests/support/DesktopExternalPluginHostTestAccess.h"
#include "tests/support/MessageLoop.h"

#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "domain/ExternalPluginInsertState.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <optional>

namespace nolk::test
{

// Copies Test Gain into `pluginFolder` and scans that folder into the home's settings file;
// what the scan found, or nothing when it found anything but Test Gain alone.
inline std::optional<domain::ExternalPluginInsertState> scanTestGainInto(const juce::File& home,
                                                                        const juce::File& pluginFolder)
{
    if (! pluginFolder.createDirectory()
        || ! juce::File(NOLK_TEST_GAIN_VST3).copyDirectoryTo(pluginFolder.getChildFile("Test Gain.vst3")))
        return std::nullopt;

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto settingsFolder = applicationSettingsFile(home).getParentDirectory();
    if (! settingsFolder.createDirectory())
        return std::nullopt;
    juce::ApplicationProperties properties;
    properties.setStorageParameters(settingsOptionsIn(settingsFolder));
    ui::ThemeSettings theme;
    desktop::DesktopExternalPluginHost host(properties, theme);
    desktop::DesktopExternalPluginHostTestAccess::impl(host).scanWorkerExecutable = juce::File(NOLK_STUDIO_EXECUTABLE);
    if (! host.addCustomScanPath(pluginFolder))
        return std::nullopt;
    bool finished = false;
    host.scanKnownPluginsAsync([&](const desktop::ExternalPluginScanStatus& status) {
        finished = finished || ! status.active;
    });
    // Only a guard against a hang.
    if (! dispatchMessagesUntil([&] { return finished; }, std::chrono::minutes(3)))
        return std::nullopt;
    const auto effects = host.availableEffectPlugins();
    if (effects.size() != 1)
        return std::nullopt;
    return effects[0].state;
}

} // namespace nolk::test
