#include "McpScannedTestPlugins.h"

#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "tests/desktop/ApplicationSettingsFile.h"
#include "tests/support/DesktopExternalPluginHostTestAccess.h"
#include "tests/support/MessageLoop.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_events/juce_events.h>

namespace nolk::test
{

bool scanPluginFolderInto(const juce::File& home, const juce::File& pluginFolder, const juce::String& instrumentName)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto settingsFolder = applicationSettingsFile(home).getParentDirectory();
    if (! settingsFolder.createDirectory())
        return false;
    juce::ApplicationProperties properties;
    properties.setStorageParameters(settingsOptionsIn(settingsFolder));
    ui::ThemeSettings theme;
    desktop::DesktopExternalPluginHost host(properties, theme);
    desktop::DesktopExternalPluginHostTestAccess::impl(host).scanWorkerExecutable = juce::File(NOLK_STUDIO_EXECUTABLE);
    if (! host.addCustomScanPath(pluginFolder))
        return false;
    bool finished = false;
    host.scanKnownPluginsAsync(
        [&](const desktop::ExternalPluginScanStatus& status) { finished = finished || ! status.active; });
    // Only a guard against a hang.
    if (! dispatchMessagesUntil([&] { return finished; }, std::chrono::minutes(3)))
        return false;
    for (const auto& instrument : host.availableInstrumentPlugins())
        if (juce::String(instrument.state.name) == instrumentName)
            return true;
    return false;
}

} // namespace nolk::test
