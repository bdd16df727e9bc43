#pragma once

#include "desktop/pluginhost/DesktopExternalPluginHostImpl.h"

namespace nolk::desktop
{

// Tests' view of the plug-in host's insides: its Impl (slots, realtime table, known list,
// instance creation) and its timer. Message thread only.
class DesktopExternalPluginHostTestAccess
{
public:
    using Impl = DesktopExternalPluginHost::Impl;

    static Impl& impl(DesktopExternalPluginHost& host) noexcept { return *host.impl; }

    static bool timerRunning(DesktopExternalPluginHost& host) { return timer(host).isTimerRunning(); }
    static int timerIntervalMs(DesktopExternalPluginHost& host) { return timer(host).getTimerInterval(); }
    // One housekeeping tick, as the timer would run it.
    static void tick(DesktopExternalPluginHost& host) { host.impl->timerCallback(); }

private:
    static juce::Timer& timer(DesktopExternalPluginHost& host) { return *host.impl; }
};

} // namespace nolk::desktop
