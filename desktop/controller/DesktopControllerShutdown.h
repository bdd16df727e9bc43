#pragma once

namespace nolk::desktop
{

// What the controller's destructor does, in order. Steps 1 to 10 close every way in which
// another thread or party could still call the controller (agents, workers, the timer, the
// async update, the status provider, the devices, the session and the theme); only then are
// the members released.
class DesktopControllerShutdown
{
public:
    class Steps
    {
    public:
        virtual ~Steps() = default;
        virtual void deleteMcpService() = 0;
        virtual void cancelStemSeparation() = 0;
        virtual void stopWorkerThreads() = 0;
        virtual void stopPeriodicTimer() = 0;
        virtual void deleteDragFiles() = 0;
        virtual void dropQueuedRoutingPublication() = 0;
        virtual void clearPerformanceStatusProvider() = 0;
        virtual void detachFromDevices() = 0;
        virtual void leaveSessionAndTheme() = 0;
        virtual void saveSettings() = 0;
        // The components first, then the core: the session's jobs are drained before the
        // plug-in host and the engine they may use go.
        virtual void releaseMembers() = 0;
    };

    static void run(Steps& steps);
};

} // namespace nolk::desktop
