#pragma once

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

// Who quarantined a plug-in: a scan candidate that crashed, hung or failed in its child stays
// out for good; a probe's quarantine lasts until the user's next rescan.
enum class PluginQuarantineCause
{
    scan,
    probe,
};

// One quarantined candidate. A key stored before causes were kept counts as the scan's, with
// an empty reason.
struct PluginQuarantineEntry
{
    juce::String formatName;
    juce::String fileOrIdentifier;
    juce::String reason;
    PluginQuarantineCause cause { PluginQuarantineCause::scan };

    bool operator==(const PluginQuarantineEntry&) const = default;
};

} // namespace nolk::desktop
