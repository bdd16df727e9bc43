#pragma once

#include <memory>

namespace nolk::desktop
{

// Software update checks. The menu's "Check for Updates..." item is enabled only
// when an updater exists and can check.
class DesktopUpdater
{
public:
    virtual ~DesktopUpdater() = default;

    virtual void checkForUpdates() = 0;
    virtual bool canCheckForUpdates() const = 0;

    // The updater of this platform, or none when updates are not delivered
    // through the application itself.
    static std::unique_ptr<DesktopUpdater> createIfConfigured();
};

} // namespace nolk::desktop
