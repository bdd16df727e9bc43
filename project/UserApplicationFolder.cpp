/*
 * Appends a fixed name to the platform's data directory; getChildFile creates nothing on disk.
 */
#include "project/UserApplicationFolder.h"

#include "platform/UserApplicationDataDirectory.h"

namespace nolk::project
{

juce::File userApplicationFolder()
{
    return platform::userApplicationDataDirectory().getChildFile("Nolk Studio");
}

} // namespace nolk::project
