#include "desktop/shell/DesktopUpdater.h"

namespace nolk::desktop
{

std::unique_ptr<DesktopUpdater> DesktopUpdater::createIfConfigured()
{
    // On Linux the system's package manager delivers updates; there is no
    // update framework to drive from here.
    return nullptr;
}

} // namespace nolk::desktop
