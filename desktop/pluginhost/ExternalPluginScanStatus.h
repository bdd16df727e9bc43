#pragma once

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

// One progress report of a plug-in scan, handed to the caller's callback by value on the
// message thread.
struct ExternalPluginScanStatus
{
    bool active = false;
    // Estimated fraction done, 0..1.
    float progress = 0.0f;
    // Descriptions in the known list when the report was made.
    int knownCount = 0;
    // An upper-case status line ("SCANNING <file>", "SCAN COMPLETE").
    juce::String message;
};

} // namespace nolk::desktop
