/*
 * Passes plug-ins between threads through one vector under a mutex: add moves entries to its end,
 * and take swaps in an empty vector, so each entry is handed out once and destroyed outside the
 * lock.
 */
#include "desktop/pluginhost/DetachedExternalPluginQueue.h"

#include <iterator>
#include <utility>

namespace nolk::desktop
{

void DetachedExternalPluginQueue::add(std::vector<DetachedExternalPlugin> detached)
{
    const std::lock_guard<std::mutex> guard(lock);
    waiting.insert(waiting.end(), std::make_move_iterator(detached.begin()), std::make_move_iterator(detached.end()));
}

std::vector<DetachedExternalPlugin> DetachedExternalPluginQueue::take()
{
    const std::lock_guard<std::mutex> guard(lock);
    return std::exchange(waiting, {});
}

std::size_t DetachedExternalPluginQueue::size() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return waiting.size();
}

} // namespace nolk::desktop
