/*
 * Keeps a thread's stop scopes as a stack linked through previous: the constructor puts its scope
 * on top and the destructor puts the one below back, so scopes must end in reverse order. Only the
 * innermost is asked.
 */
#include "audio/engine/OfflineRenderStop.h"

namespace nolk::audio
{
namespace
{
thread_local const ScopedOfflineRenderStop* currentStop = nullptr;
}

ScopedOfflineRenderStop::ScopedOfflineRenderStop(std::function<bool()> stopRequested)
    : stop(std::move(stopRequested)), previous(currentStop)
{
    currentStop = this;
}

ScopedOfflineRenderStop::~ScopedOfflineRenderStop()
{
    currentStop = previous;
}

bool ScopedOfflineRenderStop::requested()
{
    return currentStop != nullptr && currentStop->stop && currentStop->stop();
}

std::function<bool()> ScopedOfflineRenderStop::inScope()
{
    return currentStop != nullptr ? currentStop->stop : std::function<bool()>();
}

} // namespace nolk::audio
