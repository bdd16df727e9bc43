#pragma once

// A plug-in host over a settings file in a temporary folder, with the message thread set up. The
// home, temporary and configuration folders point into that folder too, so the scan log and the
// scan's temporary files stay there.
#include "ApplicationSettingsFile.h"
#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/DesktopExternalPluginHostTestAccess.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <memory>

namespace nolk::test
{

class PluginHostTest : public ::testing::Test
{
protected:
    PluginHostTest()
    {
        const auto options = settingsOptionsIn(folder.file("settings"));
        properties.setStorageParameters(options);
        settingsFile = options.getDefaultFile();
    }

    desktop::DesktopExternalPluginHostTestAccess::Impl& impl() { return desktop::DesktopExternalPluginHostTestAccess::impl(host); }

    void addKnown(const juce::PluginDescription& description) { impl().knownPlugins.addType(description); }

    // The settings file as another reader finds it on disk.
    juce::String storedSetting(const juce::String& key) const
    {
        return juce::PropertiesFile(settingsFile, juce::PropertiesFile::Options()).getValue(key);
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TemporaryFolder folder;
    IsolatedEnvironment environment { folder };
    juce::ApplicationProperties properties;
    juce::File settingsFile;
    ui::ThemeSettings theme;
    CapturingLogger log;
    desktop::DesktopExternalPluginHost host { properties, theme };
};

} // namespace nolk::test
