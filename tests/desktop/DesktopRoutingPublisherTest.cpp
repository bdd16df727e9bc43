// Routing publications: structural changes publish at once, bursts are coalesced into one, and
// an immediate or dropped publication leaves nothing queued.
#include "desktop/controller/DesktopRoutingPublisher.h"

#include "audio/engine/MixerRoutingSnapshot.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
using nolk::desktop::DesktopRoutingPublisher;

// The port plays both the engine and the transport. The steps of a publication are logged in
// order, while scheduling is kept as a flag, so a test decides when, or whether, the queued work
// runs.
class RecordingPort final : public DesktopRoutingPublisher::Port
{
public:
    std::vector<std::string> calls;
    std::vector<bool> publishedPrepareFlags;
    bool asyncScheduled = false;

    // What the controller's async update does when the message loop reaches it.
    void runScheduled(DesktopRoutingPublisher& publisher)
    {
        // The flag is cleared before the call, as an async update is delivered once per request. A
        // second run without a new request does nothing.
        if (std::exchange(asyncScheduled, false))
            publisher.publishQueued();
    }

private:
    void retainUsedPluginInserts() override { calls.push_back("retain"); }
    // The snapshot is left as it is; what counts is the tick. An empty one asks for the stored
    // values, a set one for the automated values at that tick.
    void buildRoutingSnapshot(nolk::audio::MixerRoutingSnapshot&, std::optional<std::int64_t> tick) override
    {
        calls.push_back("build");
        builtTicks.push_back(tick);
    }
    void publishRoutingSnapshot(const nolk::audio::MixerRoutingSnapshot&, bool prepare) override
    {
        calls.push_back("publish");
        publishedPrepareFlags.push_back(prepare);
    }
    // Scheduling twice leaves the same flag set, so several requests lead to a single run.
    void scheduleQueuedPublication() override { asyncScheduled = true; }
    void cancelQueuedPublication() override { asyncScheduled = false; }
    bool isSequencerPlaying() const override { return playing; }
    bool isSequencerCountingIn() const override { return countingIn; }
    std::int64_t sequencerPlayheadTick() const override { return playhead; }
    bool computeProjectHasPlayableAutomation() const override
    {
        // The searches are counted to show that the publisher remembers the answer. The counter is
        // mutable because the port's question is const.
        ++automationSearches;
        return hasAutomation;
    }
    void showAutomationPlaybackTick(std::optional<std::int64_t> tick) override { shownTick = tick; }

public:
    std::vector<std::optional<std::int64_t>> builtTicks;
    bool playing = false;
    bool countingIn = false;
    std::int64_t playhead = 0;
    bool hasAutomation = false;
    mutable int automationSearches = 0;
    std::optional<std::int64_t> shownTick;
};

TEST(DesktopRoutingPublisherTest, AnImmediatePublicationReleasesUnusedInsertsFirst)
{
    RecordingPort port;
    DesktopRoutingPublisher publisher(port);
    // With both arguments true, inserts no longer used are released before the snapshot is built;
    // with both false, as below, that step is left out.
    publisher.publish(true, true);
    EXPECT_EQ(port.calls, (std::vector<std::string> { "retain", "build", "publish" }));

    port.calls.clear();
    publisher.publish(false, false);
    EXPECT_EQ(port.calls, (std::vector<std::string> { "build", "publish" }));
    // The flags were not cleared together with the calls, so both publications are in the list.
    EXPECT_EQ(port.publishedPrepareFlags, (std::vector<bool> { true, false }));
}

TEST(DesktopRoutingPublisherTest, TenQueuedChangesPublishOncePreparingWhenAnyRequestAskedForIt)
{
    struct Case
    {
        const char* name;
        std::vector<bool> parameterChanges;
        bool prepares;
    };
    // The combined publication goes without preparation only if all requests were parameter
    // changes. A single pad change is enough to ask for it, whether it comes first, last or in
    // between.
    const std::vector<Case> cases {
        { "ten pad changes", std::vector<bool>(10, false), true },
        { "pad changes with a parameter change among them", { false, false, false, false, true, false, false, false, false, false }, true },
        { "a pad change, then a parameter change", { false, true }, true },
        { "a parameter change, then a pad change", { true, false }, true },
        { "two parameter changes", { true, true }, false },
    };
    for (const auto& c : cases)
    {
        RecordingPort port;
        DesktopRoutingPublisher publisher(port);
        for (const bool parameterChange : c.parameterChanges)
            publisher.queue(parameterChange);
        // The second run must find nothing left, or the calls would be listed twice. The expected
        // calls also show that a queued publication does not release inserts.
        port.runScheduled(publisher);
        port.runScheduled(publisher);

        EXPECT_EQ(port.calls, (std::vector<std::string> { "build", "publish" })) << c.name;
        EXPECT_EQ(port.publishedPrepareFlags, (std::vector<bool> { c.prepares })) << c.name;
        EXPECT_FALSE(publisher.isQueued()) << c.name;
    }
}

TEST(DesktopRoutingPublisherTest, AnImmediatePublicationAbsorbsAQueuedOne)
{
    RecordingPort port;
    DesktopRoutingPublisher publisher(port);
    // The queued parameter change alone would publish without preparing; the immediate publication
    // takes its place and prepares.
    publisher.queue(true);
    publisher.publish(true, true);
    // Even a stale async message finds nothing queued.
    publisher.publishQueued();

    EXPECT_EQ(port.publishedPrepareFlags, (std::vector<bool> { true }));
    EXPECT_FALSE(port.asyncScheduled);

    // The parameter flag of the absorbed request does not stick to the next one.
    publisher.queue(false);
    port.runScheduled(publisher);
    // A pad change on its own prepares, so a second true shows that nothing of the earlier
    // parameter change was left over.
    EXPECT_EQ(port.publishedPrepareFlags, (std::vector<bool> { true, true }));

    // Nor does an absorbed pad request's preparation stick to a later parameter change.
    publisher.queue(false);
    // This publication absorbs the pad request and sends false itself. The parameter change after
    // it must send false as well, which gives the last two entries.
    publisher.publish(false, false);
    publisher.queue(true);
    port.runScheduled(publisher);
    EXPECT_EQ(port.publishedPrepareFlags, (std::vector<bool> { true, true, false, false }));
}

TEST(DesktopRoutingPublisherTest, ADroppedPublicationNeverHappens)
{
    RecordingPort port;
    DesktopRoutingPublisher publisher(port);
    publisher.queue(false);
    ASSERT_TRUE(publisher.isQueued());

    publisher.dropQueued();
    // Dropping takes back the scheduled run as well as the request; the direct call below then
    // shows that the request itself is gone.
    EXPECT_FALSE(port.asyncScheduled);
    publisher.publishQueued();
    EXPECT_TRUE(port.calls.empty());
}

TEST(DesktopRoutingPublisherTest, WithoutPlayableAutomationTheRoutingIsNeverAutomated)
{
    RecordingPort port;
    port.playing = true;
    // The transport is playing at a real position, so the missing automation is the only reason
    // for the empty ticks.
    port.playhead = 500;
    DesktopRoutingPublisher publisher(port);
    publisher.publish(false, false);
    for (int tick = 0; tick < 3; ++tick)
        publisher.runAutomationPlaybackTick();

    for (const auto& built : port.builtTicks)
        EXPECT_FALSE(built.has_value());
    EXPECT_FALSE(port.shownTick.has_value());
    EXPECT_FALSE(publisher.isAutomationSnapshotApplied());
    // One publication and three timer ticks share a single search of the project.
    EXPECT_EQ(port.automationSearches, 1) << "the answer is cached";
}

TEST(DesktopRoutingPublisherTest, AutomationFollowsThePlayheadOncePerTickAndEndsWhenPlaybackStops)
{
    RecordingPort port;
    port.hasAutomation = true;
    DesktopRoutingPublisher publisher(port);

    // A play start before the song's beginning evaluates at tick 0.
    publisher.publishAutomationRoutingSnapshotForTick(-96, false);
    // The tick -96 is held at 0, both for the routing and for the values shown.
    EXPECT_EQ(port.builtTicks.back(), std::optional<std::int64_t> { 0 });
    EXPECT_EQ(port.shownTick, std::optional<std::int64_t> { 0 });

    port.playing = true;
    // The position differs from the last built tick, 0, so the first timer tick publishes. The
    // second finds 192 again and does nothing, and the move to 200 publishes once more.
    port.playhead = 192;
    publisher.runAutomationPlaybackTick();
    publisher.runAutomationPlaybackTick(); // the playhead has not moved
    port.playhead = 200;
    publisher.runAutomationPlaybackTick();
    EXPECT_EQ(port.builtTicks, (std::vector<std::optional<std::int64_t>> { 0, 192, 200 }));
    // Following the playhead changes values alone, so none of these publications asks for
    // preparation.
    EXPECT_EQ(port.publishedPrepareFlags, (std::vector<bool> { false, false, false }));

    // An immediate publication while playing stays automated at the playhead.
    publisher.publish(true, true);
    // Tick 200 was already built, but an immediate publication is not skipped for an unchanged
    // position. It is the fourth build.
    EXPECT_EQ(port.builtTicks.back(), std::optional<std::int64_t> { 200 });

    // Counting in keeps the routing; stopped, the next tick returns to the stored values once.
    port.playing = false;
    // During the count-in the transport is not playing yet, but the automated routing must not
    // fall back to the stored values in between.
    port.countingIn = true;
    publisher.runAutomationPlaybackTick();
    EXPECT_EQ(port.builtTicks.size(), 4u);
    port.countingIn = false;
    publisher.runAutomationPlaybackTick();
    publisher.runAutomationPlaybackTick();
    // The first tick after the stop makes the fifth build, with an empty tick for the stored
    // values; the second finds them already in place.
    EXPECT_EQ(port.builtTicks.size(), 5u);
    EXPECT_FALSE(port.builtTicks.back().has_value());
    EXPECT_FALSE(port.shownTick.has_value());

    // A model change asks again.
    publisher.forgetPlayableAutomation();
    // The remembered answer was yes. After forgetting it the next tick searches again, finds no
    // automation and builds nothing, as the stored values are already in the engine.
    port.hasAutomation = false;
    port.playing = true;
    publisher.runAutomationPlaybackTick();
    EXPECT_EQ(port.builtTicks.size(), 5u);
}

} // namespace

namespace
{
// A seek while the transport stands shows the automated values at the tick, once per tick, and
// the periodic timer keeps them until the transport starts or the project loses its automation.
TEST(DesktopRoutingPublisherPreviewTest, ASeekPreviewsTheTickOnceAndOnlyWhileStopped)
{
    RecordingPort port;
    DesktopRoutingPublisher publisher(port);
    // The project gains its automation after the publisher was made, which works because the
    // search waits until the answer is needed.
    port.hasAutomation = true;

    publisher.previewAutomationAtTimelineTick(-50);
    EXPECT_EQ(port.calls, (std::vector<std::string> { "build", "publish" }));
    EXPECT_EQ(port.builtTicks.back(), std::optional<std::int64_t>(0)) << "a negative tick previews tick 0";
    EXPECT_EQ(port.publishedPrepareFlags.back(), false);
    EXPECT_EQ(port.shownTick, std::optional<std::int64_t>(0));

    publisher.previewAutomationAtTimelineTick(0);
    EXPECT_EQ(port.calls.size(), 2u) << "the same tick again refreshes nothing";

    // After playback such a timer tick would return to the stored values; after a seek it must
    // leave the previewed ones.
    publisher.runAutomationPlaybackTick();
    EXPECT_EQ(port.calls.size(), 2u) << "the timer keeps the preview while stopped";
    EXPECT_EQ(port.shownTick, std::optional<std::int64_t>(0));

    publisher.previewAutomationAtTimelineTick(384);
    EXPECT_EQ(port.builtTicks.back(), std::optional<std::int64_t>(384));

    port.calls.clear();
    port.playing = true;
    // Tick 768 has not been shown before, so the silence comes from the transport's state and not
    // from the rule that skips a repeated tick.
    publisher.previewAutomationAtTimelineTick(768);
    port.playing = false;
    port.countingIn = true;
    publisher.previewAutomationAtTimelineTick(768);
    EXPECT_TRUE(port.calls.empty()) << "a seek while playing or counting in publishes nothing";
}

TEST(DesktopRoutingPublisherPreviewTest, WithoutAutomationASeekClearsTheShownValues)
{
    RecordingPort port;
    DesktopRoutingPublisher publisher(port);
    port.hasAutomation = true;
    // The preview first puts automated values in place, so there is something to clear later.
    publisher.previewAutomationAtTimelineTick(96);
    ASSERT_EQ(port.shownTick, std::optional<std::int64_t>(96));

    port.hasAutomation = false;
    // Without this the remembered yes would still apply, and the next seek would be previewed as
    // automated.
    publisher.forgetPlayableAutomation();
    port.calls.clear();
    publisher.previewAutomationAtTimelineTick(192);
    EXPECT_EQ(port.shownTick, std::nullopt);
    EXPECT_EQ(port.calls, (std::vector<std::string> { "build", "publish" })) << "the stored values go back to the engine";
    // The tick of the seek, 192, is not used: the build gets an empty one, which stands for the
    // stored values.
    EXPECT_EQ(port.builtTicks.back(), std::nullopt);
}
} // namespace
