#pragma once

// The application's known-plug-in list under a test home, filled before the application starts:
// test plug-in bundles copied into a custom folder and scanned there the way the application's
// own plug-in host scans, with the application as the scan worker.
#include "domain/ExternalPluginInsertState.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace nolk::test
{

struct ScannedTestPlugins
{
    std::vector<domain::ExternalPluginInsertState> effects;
    std::vector<domain::ExternalPluginInsertState> instruments;
};

// Copies each bundle into `pluginFolder`, adds that folder to the home's custom scan folders and
// scans it; what the scan found, or nothing when a copy, the settings or the scan failed.
std::optional<ScannedTestPlugins> scanTestPluginsInto(const juce::File& home, const juce::File& pluginFolder,
                                                      const std::vector<juce::File>& bundles);

// Test Gain scanned alone: its description, or nothing unless the scan found it and only it.
std::optional<domain::ExternalPluginInsertState> scanTestGainInto(const juce::File& home, const juce::File& pluginFolder);

// Test Synth scanned alone (into the home's "Plug-ins"): its description, or nothing unless the
// scan found it and only it.
std::optional<domain::ExternalPluginInsertState> scanTestSynthIntoHome(const juce::File& home);

} // namespace nolk::test
