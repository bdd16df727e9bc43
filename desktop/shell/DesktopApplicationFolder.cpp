#include "desktop/shell/DesktopApplicationFolder.h"

#include "platform/UserApplicationDataDirectory.h"

namespace nolk::desktop
{

juce::File desktopApplicationFolder()
{
    return platform::userApplicationDataDirectory().getChildFile("Nolk Studio");
}

} // namespace nolk::desktop
