#pragma once

#include "desktop/controller/DesktopBackgroundWorkers.h"

namespace nolk::desktop
{

// Starts a job on the stem-service worker once the operation flag was taken. The previous job
// on that worker has then handed back its result already and only still has to return, so a
// short wait for it is bounded; a worker that is still busy after that refuses the start.
bool startStemServiceWorker(DesktopBackgroundWorkers& workers, DesktopBackgroundWorkers::Job job);

} // namespace nolk::desktop
