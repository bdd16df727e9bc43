/*
 * Reads the environment afresh on each call and caches nothing; an unset, empty or relative value
 * falls through to JUCE's location. The folder is not created here.
 */
#include "platform/UserApplicationDataDirectory.h"

#include <cstdlib>

namespace nolk::platform
{

juce::File userApplicationDataDirectory()
{
    // The base-directory convention ignores relative values.
    if (const char* configured = std::getenv("XDG_CONFIG_HOME"))
        if (juce::File::isAbsolutePath(juce::String::fromUTF8(configured)))
            return juce::File(juce::String::fromUTF8(configured));

    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
}

} // namespace nolk::platform
