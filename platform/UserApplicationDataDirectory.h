#pragma once

#include <juce_core/juce_core.h>

namespace nolk::platform
{

// The per-user folder for application data: $XDG_CONFIG_HOME when it names an
// absolute path, otherwise the framework's choice (~/.config). The framework
// itself never reads that variable, so users who move their configuration
// elsewhere would otherwise find the application writing beside it.
juce::File userApplicationDataDirectory();

} // namespace nolk::platform
