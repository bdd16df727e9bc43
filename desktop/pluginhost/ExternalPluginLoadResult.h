#pragma once

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

// The outcome of loading, probing, preparing or showing a hosted plug-in: ok only for a plug-in
// that is ready; the message is an upper-case status or error text for the user.
struct ExternalPluginLoadResult
{
    bool ok { false };
    juce::String message;

    bool operator==(const ExternalPluginLoadResult&) const = default;
};

} // namespace nolk::desktop
