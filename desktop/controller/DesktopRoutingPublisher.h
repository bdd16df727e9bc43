#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace nolk::audio
{
struct MixerRoutingSnapshot;
}

namespace nolk::domain
{
class ProjectModel;
}

namespace nolk::desktop
{

// The publication's flags, named at the call: whether the inserts the new routing no longer uses
// are released, whether hosted plug-ins are prepared before it is handed over, and whether
// clearing the automation snapshot publishes the plain routing again.
inline constexpr bool releaseStaleInserts = true;
inline constexpr bool keepStaleInserts = false;
inline constexpr bool preparePluginsFirst = true;
inline constexpr bool leavePluginsUnprepared = false;
inline constexpr bool republishAfterClearing = true;

// Turns the project's mixer into the routing the engine plays from. Structural changes publish
// at once; bursts of pad and parameter edits are queued and published once per pass of the
// message loop. An immediate publication absorbs a queued one. While the sequencer plays, a
// project with automation gets its routing evaluated at the playhead, republished by the
// periodic timer whenever the playhead tick moved. Message thread only.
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
        // The routing from the model, with automation at the tick when one is given, patched
        // for input monitoring and a live bounce.
        virtual void buildRoutingSnapshot(audio::MixerRoutingSnapshot& snapshot,
                                          std::optional<std::int64_t> automationTick) = 0;
        virtual void publishRoutingSnapshot(const audio::MixerRoutingSnapshot& snapshot, bool preparePlugins) = 0;
        // The controller's async update, which calls publishQueued.
        virtual void scheduleQueuedPublication() = 0;
        virtual void cancelQueuedPublication() = 0;
        // The engine's sequencer transport.
        virtual bool isSequencerPlaying() const = 0;
        virtual bool isSequencerCountingIn() const = 0;
        virtual std::int64_t sequencerPlayheadTick() const = 0;
        virtual bool computeProjectHasPlayableAutomation() const = 0;
        // Mixers, pad strips and effect editors show the values automated at this tick, or the
        // stored ones without a tick.
        virtual void showAutomationPlaybackTick(std::optional<std::int64_t> tick) = 0;
    };

    explicit DesktopRoutingPublisher(Port& port);
    ~DesktopRoutingPublisher();

    DesktopRoutingPublisher(const DesktopRoutingPublisher&) = delete;
    DesktopRoutingPublisher& operator=(const DesktopRoutingPublisher&) = delete;

    // Drops a queued publication, then publishes at once.
    void publish(bool releaseStalePluginInserts, bool preparePlugins);
    // Builds and hands over the routing (automated while the sequencer runs); release asks the
    // host first to let go of inserts the project no longer uses.
    void publishNow(bool releaseStalePluginInserts, bool preparePlugins);
    // Queues one publication. It prepares plug-ins when any request queued with it was not a
    // parameter change.
    void queue(bool parameterChange);
    // The queued publication, if one is still queued; it never releases inserts.
    void publishQueued();
    // Forgets a queued publication: nothing will be published for it.
    void dropQueued();
    bool isQueued() const noexcept { return pending; }

    // Automation playback. A tick below 0 is evaluated at 0.
    void publishAutomationRoutingSnapshotForTick(std::int64_t tick, bool preparePlugins);
    // Back to the stored values in the views and, with republish, in the engine.
    void clearAutomationSnapshotAndUi(bool republish);
    // Every tick of the periodic timer. A preview stays while the transport stands.
    void runAutomationPlaybackTick();
    // A seek while the transport stands: the engine and the views take the automated values at
    // the tick (from 0), once per tick; without automation the views show the stored values.
    // Nothing while the transport plays or counts in.
    void previewAutomationAtTimelineTick(std::int64_t tick);
    // Cached until the model changes.
    bool projectHasPlayableAutomation();
    void forgetPlayableAutomation() noexcept { playableAutomation.reset(); }
    bool isAutomationSnapshotApplied() const noexcept { return automationSnapshotApplied; }

    // The routing last built (held here because it is megabytes).
    const audio::MixerRoutingSnapshot& snapshot() const noexcept { return *routing; }

private:
    Port& port;
    std::unique_ptr<audio::MixerRoutingSnapshot> routing;
    bool pending = false;
    bool prepareQueuedPlugins = false;
    std::optional<bool> playableAutomation;
    bool automationSnapshotApplied = false;
    bool automationSnapshotPreview = false;
    std::int64_t lastAutomationTick = 0;
};

// An enabled lane with at least one point, on any group, pad or audio track.
bool computeProjectHasPlayableAutomation(const domain::ProjectModel& project);

} // namespace nolk::desktop
