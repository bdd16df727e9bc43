#pragma once

#include "desktop/workspace/DesktopLowerWorkspaceHost.h"

namespace nolk::desktop
{

// The host's private bases, for tests that drive its timer and session notifications.
class DesktopLowerWorkspaceHostTestAccess
{
public:
    static bool meterTimerRunning(const DesktopLowerWorkspaceHost& host) { return host.isTimerRunning(); }
    static int meterTimerIntervalMs(const DesktopLowerWorkspaceHost& host) { return host.getTimerInterval(); }
    static void runMeterTimer(DesktopLowerWorkspaceHost& host) { host.timerCallback(); }
    static runtime::ProjectSession::Listener& sessionListener(DesktopLowerWorkspaceHost& host) { return host; }
    static void setApplyingStripEdit(DesktopLowerWorkspaceHost& host, bool applying)
    {
        host.applyingStripEdit = applying;
    }
};

} // namespace nolk::desktop
