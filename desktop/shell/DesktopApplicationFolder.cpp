/*
 * Gives the desktop code the per-user folder that the project code determines.
 */
#include "desktop/shell/DesktopApplicationFolder.h"

#include "project/UserApplicationFolder.h"

namespace nolk::desktop
{

juce::File desktopApplicationFolder()
{
    return project::userApplicationFolder();
}

} // namespace nolk::desktop
