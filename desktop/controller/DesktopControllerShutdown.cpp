/*
 * Runs the eleven shutdown steps one after another on the calling thread, with no checks in
 * between, so each step must cope with parts never started.
 */
#include "desktop/controller/DesktopControllerShutdown.h"

namespace nolk::desktop
{

void DesktopControllerShutdown::run(Steps& steps)
{
    steps.deleteMcpService();
    steps.cancelStemSeparation();
    steps.stopWorkerThreads();
    steps.stopPeriodicTimer();
    steps.deleteDragFiles();
    steps.dropQueuedRoutingPublication();
    steps.clearPerformanceStatusProvider();
    steps.detachFromDevices();
    steps.leaveSessionAndTheme();
    steps.saveSettings();
    steps.releaseMembers();
}

} // namespace nolk::desktop
