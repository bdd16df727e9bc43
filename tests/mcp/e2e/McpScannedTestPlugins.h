#pragma once

// The application's known-plug-in list under a test home, filled before the application starts
// by a scan of a custom folder, the way its own plug-in host scans.
#include <juce_core/juce_core.h>

namespace nolk::test
{

// Adds `pluginFolder` to the custom scan folders in the home's settings and scans it with the
// application as the scan worker; whether an instrument named `instrumentName` was found.
bool scanPluginFolderInto(const juce::File& home, const juce::File& pluginFolder, const juce::String& instrumentName);

} // namespace nolk::test
