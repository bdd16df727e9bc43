#pragma once

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

// The one per-user folder of the application: the settings file, the logs, the
// "Diagnostics" folder and the other per-user files live in it.
juce::File desktopApplicationFolder();

} // namespace nolk::desktop
