/*
 * Picks the base address of the stem service from an environment value, or falls back to the
 * service's default. The value is trimmed and normalised first, so the checks look at the same
 * string that is returned.
 */
#include "desktop/controller/stems/DesktopStemServiceAddress.h"

#include "audio/samples/LalalAiStemSeparationService.h"
#include "audio/samples/StemServiceAddressRules.h"

#include <cstdlib>

namespace nolk::desktop
{

juce::String stemServiceApiBaseUrlFor(const juce::String& environmentValue)
{
    using Rules = audio::StemServiceAddressRules;
    const auto base = audio::LalalAiStemSeparationService::normalisedApiBaseUrl(environmentValue.trim());
    const auto address = Rules::parse(base);
    // A value that parses but names a remote host ends at the default.
    if (address.valid && Rules::isLoopbackHost(address.host) && Rules::isAllowedApiBase(base))
        return base;
    return audio::LalalAiStemSeparationService::defaultApiBaseUrl;
}

juce::String stemServiceApiBaseUrlFromEnvironment()
{
    const char* value = std::getenv("NOLKSTUDIO_LALAL_API_BASE_URL");
    return stemServiceApiBaseUrlFor(value != nullptr ? juce::String::fromUTF8(value) : juce::String());
}

} // namespace nolk::desktop
