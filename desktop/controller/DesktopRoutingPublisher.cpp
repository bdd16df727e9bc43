#include "desktop/controller/DesktopRoutingPublisher.h"

#include "audio/engine/MixerRoutingSnapshot.h"

namespace nolk::desktop
{

DesktopRoutingPublisher::DesktopRoutingPublisher(Port& portToUse)
    : port(portToUse), routing(std::make_unique<audio::MixerRoutingSnapshot>())
{
}

DesktopRoutingPublisher::~DesktopRoutingPublisher() = default;

void DesktopRoutingPublisher::publish(bool releaseStalePluginInserts, bool preparePlugins)
{
    dropQueued();
    publishNow(releaseStalePluginInserts, preparePlugins);
}

void DesktopRoutingPublisher::publishNow(bool releaseStalePluginInserts, bool preparePlugins)
{
    if (releaseStalePluginInserts)
        port.retainUsedPluginInserts();
    port.buildRoutingSnapshot(*routing);
    port.publishRoutingSnapshot(*routing, preparePlugins);
}

void DesktopRoutingPublisher::queue(bool parameterChange)
{
    pending = true;
    if (parameterChange)
        prepareQueuedPlugins = false;
    port.scheduleQueuedPublication();
}

void DesktopRoutingPublisher::publishQueued()
{
    if (!pending)
        return;
    const bool prepare = prepareQueuedPlugins;
    pending = false;
    prepareQueuedPlugins = true;
    publishNow(false, prepare);
}

void DesktopRoutingPublisher::dropQueued()
{
    pending = false;
    prepareQueuedPlugins = true;
    port.cancelQueuedPublication();
}

} // namespace nolk::desktop
