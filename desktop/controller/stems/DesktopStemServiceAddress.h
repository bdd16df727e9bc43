#pragma once

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

// The stem service's API address the application uses: the service's own, unless
// NOLKSTUDIO_LALAL_API_BASE_URL names a stand-in on this machine (end-to-end tests). Any other
// address there is ignored, so the environment can never send the key to another host.
juce::String stemServiceApiBaseUrlFromEnvironment();
// The same choice for a given value of that variable (empty: unset).
juce::String stemServiceApiBaseUrlFor(const juce::String& environmentValue);

} // namespace nolk::desktop
