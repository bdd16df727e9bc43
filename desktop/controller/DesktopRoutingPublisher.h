#pragma once

#include <memory>

namespace nolk::audio
{
struct MixerRoutingSnapshot;
}

namespace nolk::desktop
{

// Turns the project's mixer into the routing the engine plays from. Structural changes publish
// at once; bursts of pad and parameter edits are queued and published once per pass of the
// message loop. An immediate publication absorbs a queued one. Message thread only.
class DesktopRoutingPublisher
{
public:
    // What a publication needs from the controller.
    class Port
    {
    public:
        virtual ~Port() = default;
        // Keeps loaded only the hosted plug-in inserts the project still uses.
        virtual void retainUsedPluginInserts() = 0;
        virtual void buildRoutingSnapshot(audio::MixerRoutingSnapshot& snapshot) = 0;
        virtual void publishRoutingSnapshot(const audio::MixerRoutingSnapshot& snapshot, bool preparePlugins) = 0;
        // The controller's async update, which calls publishQueued.
        virtual void scheduleQueuedPublication() = 0;
        virtual void cancelQueuedPublication() = 0;
    };

    explicit DesktopRoutingPublisher(Port& port);
    ~DesktopRoutingPublisher();

    DesktopRoutingPublisher(const DesktopRoutingPublisher&) = delete;
    DesktopRoutingPublisher& operator=(const DesktopRoutingPublisher&) = delete;

    // Drops a queued publication, then publishes at once.
    void publish(bool releaseStalePluginInserts, bool preparePlugins);
    // Builds and hands over the routing; release asks the host first to let go of inserts the
    // project no longer uses.
    void publishNow(bool releaseStalePluginInserts, bool preparePlugins);
    // Queues one publication; a parameter change makes it skip plug-in preparation.
    void queue(bool parameterChange);
    // The queued publication, if one is still queued; it never releases inserts.
    void publishQueued();
    // Forgets a queued publication: nothing will be published for it.
    void dropQueued();
    bool isQueued() const noexcept { return pending; }

    // The routing last built (held here because it is megabytes).
    const audio::MixerRoutingSnapshot& snapshot() const noexcept { return *routing; }

private:
    Port& port;
    std::unique_ptr<audio::MixerRoutingSnapshot> routing;
    bool pending = false;
    bool prepareQueuedPlugins = true;
};

} // namespace nolk::desktop
