/*
 * Fills the known-plug-in list kept under a test home by copying bundles into a folder and running
 * the plug-in host's own scan over it until it ends. Both single-plug-in helpers go through
 * scanTestPluginsInto and then require exactly one entry in the list they care about. Only plug-in
 * states leave the function, because the host and the properties it works on are gone when the
 * call returns.
 */
#include "McpScannedTestPlugins.h"

#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "tests/desktop/ApplicationSettingsFile.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/DesktopExternalPluginHostTestAccess.h"
#include "tests/support/MessageLoop.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_events/juce_events.h>

#include <chrono>

namespace nolk::test
{

std::optional<ScannedTestPlugins> scanTestPluginsInto(const juce::File& home, const juce::File& pluginFolder,
                                                      const std::vector<juce::File>& bundles)
{
    // Declared first so that it is destroyed last: the host and the message loop below need JUCE's
    // message manager.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    if (! pluginFolder.createDirectory())
        return std::nullopt;
    // A bundle is copied as a directory tree under its own name, so a missing one ends the call
    // before the settings are touched.
    for (const auto& bundle : bundles)
        if (! bundle.copyDirectoryTo(pluginFolder.getChildFile(bundle.getFileName())))
            return std::nullopt;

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
    // The flag latches: one status that is not active sets it, and a later active one cannot clear
    // it, so the wait below cannot miss the end.
    host.scanKnownPluginsAsync(
        [&](const desktop::ExternalPluginScanStatus& status) { finished = finished || ! status.active; });
    // Only a guard against a hang.
    if (! dispatchMessagesUntil([&] { return finished; }, std::chrono::minutes(3)))
        return std::nullopt;

    ScannedTestPlugins scanned;
    for (const auto& effect : host.availableEffectPlugins())
        scanned.effects.push_back(effect.state);
    for (const auto& instrument : host.availableInstrumentPlugins())
        scanned.instruments.push_back(instrument.state);
    return scanned;
}

std::optional<domain::ExternalPluginInsertState> scanTestGainInto(const juce::File& home, const juce::File& pluginFolder)
{
    const auto scanned = scanTestPluginsInto(home, pluginFolder, { juce::File(NOLK_TEST_GAIN_VST3) });
    if (! scanned || scanned->effects.size() != 1)
        return std::nullopt;
    return scanned->effects[0];
}

std::optional<domain::ExternalPluginInsertState> scanTestSynthIntoHome(const juce::File& home)
{
    const auto scanned =
        scanTestPluginsInto(home, home.getChildFile("Plug-ins"), { juce::File(NOLK_TEST_SYNTH_VST3) });
    if (! scanned || scanned->instruments.size() != 1 || scanned->instruments[0].name != "Test Synth")
        return std::nullopt;
    return scanned->instruments[0];
}

} // namespace nolk::test
