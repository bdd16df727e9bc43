// The MIXER page's meters: instant rise, a gradual fall per 24 Hz tick, tracks followed by id
// when the engine reorders them, and a tick that touches no allocator.
#include "MixerWorkspaceFixture.h"

#include "tests/support/AllocationCounter.h"

#include <optional>

namespace nolk::desktop::test
{
namespace
{

using audio::MixerMeterSnapshot;
using audio::MixerStereoPeak;

// Feeds hand-made peak snapshots to the mixer page and checks the levels it holds and shows. Data
// moves in two stages: smoothMeterSnapshot() blends a snapshot into the held values, and
// refreshMeterValues() then passes those to the strips, so the order of the two calls matters. The
// held values carry over from tick to tick, which is why the fall depends on earlier snapshots and
// why opening a project anew gives a clean start.
class DesktopMixerWorkspaceMetersTest : public MixerWorkspaceFixture
{
protected:
    // Both sides of a track get the same peak. The count can be given apart from the list, so that
    // a snapshot may claim more or fewer tracks than it holds.
    static MixerMeterSnapshot withTracks(std::vector<std::pair<std::uint64_t, float>> tracks,
                                         std::optional<int> count = std::nullopt)
    {
        MixerMeterSnapshot snapshot;
        for (std::size_t i = 0; i < tracks.size() && i < snapshot.audioTracks.size(); ++i)
            snapshot.audioTracks[i] = { tracks[i].first, { tracks[i].second, tracks[i].second } };
        snapshot.audioTrackCount = count.value_or(static_cast<int>(tracks.size()));
        return snapshot;
    }
};

TEST_F(DesktopMixerWorkspaceMetersTest, PeaksRiseAtOnceAndFallByTheTickRule)
{
    open(domain::createDefaultDesktopProject());
    const struct
    {
        const char* what;
        std::vector<MixerStereoPeak> inputs;
        MixerStereoPeak shown;
    } cases[] = {
        { "1.0 then 0.5", { { 1.0f, 1.0f }, { 0.5f, 0.5f } }, { 0.91f, 0.91f } },
        { "1.0 then 0.5 twice", { { 1.0f, 1.0f }, { 0.5f, 0.5f }, { 0.5f, 0.5f } }, { 0.8362f, 0.8362f } },
        { "above full scale", { { 1.4f, 1.4f } }, { 1.0f, 1.0f } },
        { "below silence", { { -0.2f, -0.2f } }, { 0.0f, 0.0f } },
        { "a rise", { { 0.2f, 0.2f }, { 0.7f, 0.7f } }, { 0.7f, 0.7f } },
        { "sides apart", { { 0.8f, 0.1f }, { 0.4f, 0.6f } }, { 0.728f, 0.6f } },
    };
    for (const auto& c : cases)
    {
        // Without a fresh project the levels of the row before would still be falling and would
        // spoil the expected numbers.
        open(domain::createDefaultDesktopProject());
        for (const auto& input : c.inputs)
        {
            MixerMeterSnapshot snapshot;
            snapshot.pads[5] = input;
            snapshot.groups[2] = input;
            snapshot.master = input;
            workspace->smoothMeterSnapshot(snapshot);
        }
        const auto& meters = workspace->meterValues();
        for (const auto& peak : { meters.pads[5], meters.groups[2], meters.master })
        {
            EXPECT_NEAR(peak.left, c.shown.left, 1.0e-6f) << c.what;
            EXPECT_NEAR(peak.right, c.shown.right, 1.0e-6f) << c.what;
        }
        workspace->refreshMeterValues();
        EXPECT_NEAR(workspace->outputSectionComponent().masterStripComponent().meterLeft(), c.shown.left, 1.0e-6f)
            << c.what;
    }
}

TEST_F(DesktopMixerWorkspaceMetersTest, TracksKeepTheirHistoryByIdAndOnlySixtyFourAreKept)
{
    auto project = domain::createDefaultDesktopProject();
    project.addAudioTrack(track(40, "Vocals"));
    open(std::move(project));

    workspace->smoothMeterSnapshot(withTracks({ { 10, 0.0f }, { 20, 0.0f }, { 30, 0.0f }, { 40, 1.0f } }));
    // Track 40 moves from slot 3 to slot 0. Matched by id it falls from 1.0 to 0.91; matched by
    // slot it would follow track 10's silence and show 0.5.
    workspace->smoothMeterSnapshot(withTracks({ { 40, 0.5f }, { 10, 0.0f } }));
    const auto& meters = workspace->meterValues();
    EXPECT_EQ(meters.audioTrackCount, 2);
    EXPECT_EQ(meters.audioTracks[0].trackId, 40u);
    EXPECT_NEAR(meters.audioTracks[0].peak.left, 0.91f, 1.0e-6f) << "the moved track kept its fall";
    EXPECT_EQ(meters.audioTracks[2], audio::MixerAudioTrackMeter {}) << "entries past the count are cleared";
    workspace->refreshMeterValues();
    ASSERT_EQ(workspace->dynamicStripCount(), 1);
    EXPECT_NEAR(workspace->dynamicStrip(0).meterLeft(), 0.91f, 1.0e-6f);

    // Missing from one snapshot: the next starts again from its input.
    workspace->smoothMeterSnapshot(withTracks({ { 10, 0.0f } }));
    workspace->smoothMeterSnapshot(withTracks({ { 40, 0.3f } }));
    // Had the old 0.91 survived the gap, the meter would read 0.91 - 0.18 * 0.61 = 0.8002 instead.
    EXPECT_NEAR(workspace->meterValues().audioTracks[0].peak.left, 0.3f, 1.0e-6f);

    std::vector<std::pair<std::uint64_t, float>> many;
    for (std::uint64_t id = 1; id <= 64; ++id)
        many.push_back({ id, 0.5f });
    // The count is held to the 64 slots: 70 becomes 64 and -3 becomes 0, so loops over the held
    // tracks stay within the array.
    for (const int count : { 70, -3 })
    {
        workspace->smoothMeterSnapshot(withTracks(many, count));
        EXPECT_EQ(workspace->meterValues().audioTrackCount, std::clamp(count, 0, 64)) << count;
    }
}

TEST_F(DesktopMixerWorkspaceMetersTest, WithoutAnEngineTheTimerNeverRunsAndMetersStayAtZero)
{
    auto project = projectWith({ { pad(1, 1), "Kick" } });
    open(std::move(project));
    workspace->setVisible(true);
    workspace->setAuditionEngine(nullptr);
    EXPECT_FALSE(workspace->meterTimerRunning());
    // The tick is called by hand because the timer is stopped; even then it must leave the meters
    // at zero.
    workspace->runMeterTick();
    EXPECT_EQ(workspace->meterValues(), MixerMeterSnapshot {});
    EXPECT_EQ(workspace->dynamicStrip(0).meterLeft(), 0.0f);

    // Taking the engine away zeroes what was smoothed before.
    MixerMeterSnapshot loud;
    loud.groups[0] = { 0.9f, 0.9f };
    // Smoothing works without an engine and lifts the group to 0.9 at once, so there is something
    // to clear.
    workspace->smoothMeterSnapshot(loud);
    workspace->setAuditionEngine(nullptr);
    EXPECT_EQ(workspace->meterValues(), MixerMeterSnapshot {});
    EXPECT_EQ(workspace->dynamicStrip(0).meterLeft(), 0.0f);
}

TEST_F(DesktopMixerWorkspaceMetersTest, ATickWithEveryPadAndSixtyFourTracksAllocatesNothing)
{
    auto project = domain::createDefaultDesktopProject();
    // Pads need a sample to get a strip, so each one is filled to reach the full count of 8
    // groups, 128 pads and 64 tracks.
    for (auto& group : project.groups())
        for (auto& padTrack : group.padTracks())
            padTrack.setAudioSampleSource(sample("S"));
    for (std::uint64_t id = 1; id <= 64; ++id)
        project.addAudioTrack(track(id, "T" + std::to_string(id)));
    open(std::move(project));
    for (std::uint16_t g = 1; g <= 8; ++g)
        workspace->toggleGroup(domain::GroupId { g });
    ASSERT_EQ(workspace->dynamicStripCount(), 8 + 128 + 64);

    MixerMeterSnapshot snapshot;
    for (std::size_t i = 0; i < snapshot.pads.size(); ++i)
        snapshot.pads[i] = { 0.5f, 0.25f };
    for (auto& group : snapshot.groups)
        group = { 0.6f, 0.3f };
    // The ids run from 64 down, opposite to the order in which the project's tracks were added, so
    // slot and strip order disagree and the lookup by id has real work to do.
    for (std::size_t i = 0; i < snapshot.audioTracks.size(); ++i)
        snapshot.audioTracks[i] = { 64 - i, { 0.7f, 0.2f } };
    snapshot.audioTrackCount = 64;
    snapshot.master = { 0.8f, 0.8f };

    // The first tick lifts every meter, the next ones let them fall: each moves every strip.
    nolk::test::AllocationCounter counter;
    // Counting starts just before this call, after the project, the strips and the snapshot have
    // been built, since building them may allocate.
    workspace->smoothMeterSnapshot(snapshot);
    workspace->refreshMeterValues();
    // The same tracks, silent: they stay in the list and fall.
    for (auto& entry : snapshot.audioTracks)
        entry.peak = {};
    snapshot.pads.fill({});
    snapshot.groups.fill({});
    snapshot.master = {};
    for (int tick = 0; tick < 3; ++tick)
    {
        workspace->smoothMeterSnapshot(snapshot);
        workspace->refreshMeterValues();
    }
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(counter.deallocations(), 0u);
    // Strip 136 is the first track strip. After three silent ticks it still holds about 0.7 *
    // 0.82^3 = 0.386, which proves that the ticks did work and were not free of allocations merely
    // by doing nothing.
    EXPECT_GT(workspace->dynamicStrip(8 + 128).meterLeft(), 0.0f);
}

} // namespace
} // namespace nolk::desktop::test
