/*
 * Checks how a project becomes a mixer routing snapshot: gains, solo flags, insert chains and
 * processor slots in fixed tables. Most tests change a default project, pass it to buildFrom,
 * which builds through a real session, and then read routes by index. A pad's index comes from its
 * id as (group - 1) × 16 + pad - 1. Without a tick the stored values are used; with one,
 * automation lanes are read at tick / 96 beats. Slots are counted across all chains in one fixed
 * order, so a change in one chain can move or drop inserts in later ones.
 */
#include "SessionInTemporaryLibrary.h"
#include "audio/engine/MixerRoutingSnapshot.h"
#include "runtime/InsertChainSnapshotBuilder.h"
#include "runtime/ProjectSession.h"

#include <gtest/gtest.h>

#include <functional>

namespace nolk::runtime
{
namespace
{

using namespace test;
using audio::MixerRoutingSnapshot;

// Each point is a beat and a value, in that order.
domain::AutomationLane lane(std::string parameterId, std::vector<domain::AutomationPoint> points)
{
    domain::AutomationLane result;
    result.parameterId = std::move(parameterId);
    result.points = std::move(points);
    return result;
}

// With the defaults this is a plain stereo audio track without a plugin; the instrument cases pass
// the last two arguments.
domain::AudioTrackModel track(std::uint64_t id, domain::AudioTrackKind kind = domain::AudioTrackKind::audio,
                              std::optional<domain::ExternalPluginInsertState> plugin = std::nullopt)
{
    return domain::AudioTrackModel { id, "TRACK", {}, {}, {}, domain::AudioTrackChannelMode::stereo, kind,
                                     std::move(plugin), {} };
}

domain::MixerChannelState mixAt(double levelDecibels)
{
    domain::MixerChannelState mix;
    mix.levelDecibels = levelDecibels;
    return mix;
}

// Takes the model by value, so a test can build several snapshots from one model at different
// ticks. The session is gone on return, and the snapshot is read without it.
std::unique_ptr<MixerRoutingSnapshot> buildFrom(domain::ProjectModel model, std::optional<std::int64_t> tick = {})
{
    SessionInTemporaryLibrary fixture { std::move(model) };
    auto snapshot = std::make_unique<MixerRoutingSnapshot>();
    fixture.session->buildMixerRoutingSnapshot(*snapshot, tick);
    return snapshot;
}

// Reads only the first `count` entries, as the ones after it are unused places in a fixed array.
std::vector<std::string> effectIdsOf(const audio::MixerInsertChainSnapshot& chain)
{
    std::vector<std::string> ids;
    for (int i = 0; i < chain.count; ++i)
        ids.push_back(chain.inserts[static_cast<std::size_t>(i)].effectId);
    return ids;
}

// --- Numbers --------------------------------------------------------------------------------

TEST(MixerRoutingSnapshotBuildTest, LevelsBecomeLinearGains)
{
    // -96 dB has to give true silence: the plain formula 10^(-96/20) is about 0.000016, which
    // already misses zero by more than the tolerance of 0.00001. The others follow the formula, so
    // 6 dB is 10^0.3, about 1.99526.
    const struct
    {
        double decibels;
        float gain;
    } cases[] = { { -96.0, 0.0f }, { 0.0, 1.0f }, { 6.0, 1.99526f }, { -6.0, 0.501187f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.decibels);
        auto model = domain::createDefaultDesktopProject();
        model.groups()[2].setMixState(mixAt(c.decibels));
        const auto snapshot = buildFrom(std::move(model));
        EXPECT_NEAR(snapshot->groupRoutes[2].gain, c.gain, 1e-5f);
    }
}

TEST(MixerRoutingSnapshotBuildTest, RoutesAndCounts)
{
    const struct
    {
        const char* name;
        // Changes a default project before the build; `check` then sees only the finished
        // snapshot.
        std::function<void(domain::ProjectModel&)> prepare;
        std::function<void(const MixerRoutingSnapshot&)> check;
    } cases[] = {
        { "70 tracks give 64 routes",
          [](domain::ProjectModel& m)
          {
              for (std::uint64_t id = 1; id <= 70; ++id)
                  m.addAudioTrack(track(id));
          },
          [](const MixerRoutingSnapshot& s)
          {
              // The table ends at 64 routes. Tracks fill it in project order, so ids 65 to 70 are
              // the ones left out.
              EXPECT_EQ(s.audioTrackRouteCount, 64);
              EXPECT_EQ(s.audioTrackRoutes[0].trackId, 1u);
              EXPECT_EQ(s.audioTrackRoutes[63].trackId, 64u);
          } },
        { "group id 9 gives no routes",
          [](domain::ProjectModel& m)
          {
              // A level and a solo unlike the defaults, so the group would be noticed if it landed
              // in a route.
              auto soloed = mixAt(-10.0);
              soloed.soloed = true;
              m.groups().clear();
              m.addGroup(domain::GroupModel { domain::GroupId { 9 }, 9, "NINE",
                                              { domain::PadTrackModel { padId(1, 1), 1, "P", domain::PadSourceKind::empty } },
                                              soloed, {}, {} });
          },
          [](const MixerRoutingSnapshot& s)
          {
              // With the default groups cleared, group 9 is the only one left, and all the routes
              // must still have their default gain.
              for (const auto& group : s.groupRoutes)
                  EXPECT_EQ(group.gain, 1.0f);
              EXPECT_EQ(s.padRoutes[0].route.gain, 1.0f);
              EXPECT_FALSE(s.anyGroupSoloed);
          } },
        { "pad-track-3-5 fills route 36 of group index 2",
          [](domain::ProjectModel& m)
          {
              // Pad 5 of group 3 is (3 - 1) × 16 + 4, route 36. Its level of -96 dB shows there as
              // a gain of 0.
              domain::PadTrackMixState mix;
              mix.levelDecibels = -96.0;
              mix.soloed = true;
              m.groups()[2].padTracks()[4].setMixState(mix);
          },
          [](const MixerRoutingSnapshot& s)
          {
              EXPECT_EQ(s.padRoutes[36].route.gain, 0.0f);
              EXPECT_EQ(s.padRoutes[36].groupIndex, 2);
              EXPECT_TRUE(s.anyPadSoloed);
          } },
        { "the group index is that of the group holding the pad",
          [](domain::ProjectModel& m)
          {
              // Moves pad 3-5 into the group at index 1. Its id still picks route 36, while the
              // group index follows the group that now holds it.
              m.groups()[1].padTracks().push_back(domain::PadTrackModel { padId(3, 5), 17, "P", domain::PadSourceKind::empty });
              // The original must go, or two pads would claim the same route.
              m.groups()[2].padTracks().erase(m.groups()[2].padTracks().begin() + 4);
          },
          [](const MixerRoutingSnapshot& s) { EXPECT_EQ(s.padRoutes[36].groupIndex, 1); } },
        { "pad number 0 gets no route",
          [](domain::ProjectModel& m)
          {
              auto& pads = m.groups()[0].padTracks();
              pads.clear();
              pads.push_back(domain::PadTrackModel { padId(1, 0), 1, "P", domain::PadSourceKind::empty });
              domain::PadTrackMixState mix;
              // Silence makes a stray route visible: pad number 0 would work out as index -1, and
              // any route it reached would have a gain of 0 instead of 1.
              mix.levelDecibels = -96.0;
              pads[0].setMixState(mix);
          },
          [](const MixerRoutingSnapshot& s)
          {
              for (const auto& pad : s.padRoutes)
                  EXPECT_EQ(pad.route.gain, 1.0f);
          } },
        { "an instrument track without a shared id is keyed by its id",
          [](domain::ProjectModel& m)
          {
              auto plugin = somePlugin("Synth");
              // somePlugin comes with a shared id, as track 13 shows; without one the key is made
              // from the track's own id, here 12.
              plugin.sharedInstanceId.clear();
              m.addAudioTrack(track(12, domain::AudioTrackKind::instrument, plugin));
              m.addAudioTrack(track(13, domain::AudioTrackKind::instrument, somePlugin("Synth")));
              m.addAudioTrack(track(14));
          },
          [](const MixerRoutingSnapshot& s)
          {
              EXPECT_EQ(s.audioTrackRoutes[0].instrumentId, "pad-instrument:instrument-track:12");
              EXPECT_EQ(s.audioTrackRoutes[0].instrumentPlugin.name, "Synth");
              EXPECT_EQ(s.audioTrackRoutes[1].instrumentId, "pad-instrument:shared-1");
              EXPECT_EQ(s.audioTrackRoutes[2].instrumentId, "");
              // -1 means no input channel is chosen; the channel count still follows the track's
              // stereo mode.
              EXPECT_EQ(s.audioTrackRoutes[2].inputChannel, -1);
              EXPECT_EQ(s.audioTrackRoutes[2].inputChannelCount, 2);
          } },
        { "a MIDI instrument pad carries its audio input",
          [](domain::ProjectModel& m)
          {
              domain::MidiInstrumentSource midi;
              midi.midiOutputIdentifier = "out";
              midi.audioInputFirstChannel = 3;
              m.groups()[0].padTracks()[1].setMidiInstrumentSource(midi);
          },
          [](const MixerRoutingSnapshot& s)
          {
              EXPECT_EQ(s.padRoutes[1].audioInputChannel, 3);
              // A pad without a MIDI instrument has no audio input, marked by -1.
              EXPECT_EQ(s.padRoutes[0].audioInputChannel, -1);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh project, so no change carries over to the next.
        auto model = domain::createDefaultDesktopProject();
        c.prepare(model);
        // The temporary snapshot lives until the end of this statement, long enough for the check
        // to use the reference.
        c.check(*buildFrom(std::move(model)));
    }
}

TEST(MixerRoutingSnapshotBuildTest, SendReturnsUseTheSessionMix)
{
    const auto snapshot = buildFrom(domain::createDefaultDesktopProject());
    // -3 dB is 10^(-3/20), about 0.70795.
    EXPECT_NEAR(snapshot->sendARoute.gain, 0.70795f, 1e-5f) << "send returns start at -3 dB";
    EXPECT_NEAR(snapshot->sendBRoute.gain, 0.70795f, 1e-5f);
    EXPECT_EQ(snapshot->masterRoute.gain, 1.0f);
}

TEST(MixerRoutingSnapshotBuildTest, ParameterLaneValuesAreClampedAndIdentitiesAreNeverZero)
{
    domain::InsertEffectChain chain { { defaultInternalInsert("fx"), defaultInternalInsert("other") } };
    // Makes the second insert an external plugin, so that one chain covers both kinds.
    chain.effects[1].kind = domain::InsertEffectKind::externalPlugin;
    chain.effects[1].plugin = somePlugin();
    // Built by hand: the owners' setters would clamp the lane itself.
    domain::AutomationState lanes;
    // A lane names its target as insert, effect id, param and index. 1.4 must come out as 1 and
    // -0.5 as 0.
    lanes.lanes.push_back(lane("insert:fx:param:0", { { 0.0, 1.4 } }));
    lanes.lanes.push_back(lane("insert:fx:param:1", { { 0.0, -0.5 } }));
    auto snapshot = std::make_unique<audio::MixerInsertChainSnapshot>();
    // The running slot count belongs to the caller and goes on from chain to chain; these two
    // inserts take slots 0 and 1.
    int slots = 0;

    appendInsertChainSnapshot(chain, slots, *snapshot, &lanes, 0.0);

    ASSERT_EQ(snapshot->count, 2);
    EXPECT_EQ(snapshot->inserts[0].params[0], 1.0f);
    EXPECT_EQ(snapshot->inserts[0].params[1], 0.0f);
    // No lane covers parameter 2, so the stored value passes through.
    EXPECT_EQ(snapshot->inserts[0].params[2], chain.effects[0].params[2]);
    EXPECT_EQ(snapshot->inserts[1].externalPlugin, 1);
    EXPECT_EQ(snapshot->inserts[1].pluginState, chain.effects[1].plugin);
    for (int i = 0; i < snapshot->count; ++i)
        EXPECT_NE(snapshot->inserts[static_cast<std::size_t>(i)].identityKey, 0u);
    EXPECT_NE(snapshot->inserts[0].identityKey, snapshot->inserts[1].identityKey);

    // Writes the chain again from its first entry, but the slot count continues, so the first
    // insert now gets slot 2.
    appendInsertChainSnapshot(chain, slots, *snapshot, &lanes, std::nullopt);
    EXPECT_EQ(snapshot->inserts[0].params[0], chain.effects[0].params[0]) << "no beat: stored values";
    EXPECT_EQ(snapshot->inserts[0].processorIndex, 2);
}

// --- Slots and automation ---------------------------------------------------------------------

TEST(MixerRoutingSnapshotBuildTest, SlotsFollowSendsMasterGroupsWithTheirPadsThenTracks)
{
    auto model = domain::createDefaultDesktopProject();
    model.setSendAInsertChain({ { defaultInternalInsert("sa") } });
    model.setSendBInsertChain({ { defaultInternalInsert("sb") } });
    model.setMasterInsertChain({ { defaultInternalInsert("m") } });
    model.groups()[0].setInsertChain({ { defaultInternalInsert("g1") } });
    // Pad 2 of group 1 belongs in route 1; pad 1 of group 2, set below, in route 16.
    model.groups()[0].padTracks()[1].setInsertChain({ { defaultInternalInsert("p12") } });
    model.groups()[1].setInsertChain({ { defaultInternalInsert("g2") } });
    model.groups()[1].padTracks()[0].setInsertChain({ { defaultInternalInsert("p21") } });
    model.addAudioTrack(track(5));
    model.audioTracks()[0].setInsertChain({ { defaultInternalInsert("t") } });

    const auto s = buildFrom(std::move(model));

    const audio::MixerInsertChainSnapshot* inOrder[] = { &s->sendARoute.inserts, &s->sendBRoute.inserts,
                                                         &s->masterRoute.inserts, &s->groupRoutes[0].inserts,
                                                         &s->padRoutes[1].route.inserts, &s->groupRoutes[1].inserts,
                                                         &s->padRoutes[16].route.inserts,
                                                         &s->audioTrackRoutes[0].route.inserts };
    // With a single insert in each chain, the slot equals the chain's place in the order. The pad
    // of group 1 comes before group 2, so groups are walked with their pads, not all groups first.
    for (int slot = 0; slot < 8; ++slot)
    {
        ASSERT_EQ(inOrder[slot]->count, 1);
        EXPECT_EQ(inOrder[slot]->inserts[0].processorIndex, slot);
        EXPECT_EQ(inOrder[slot]->inserts[0].active, 1);
    }
}

TEST(MixerRoutingSnapshotBuildTest, BypassLaneGivesABypassedInsertASlot)
{
    auto model = domain::createDefaultDesktopProject();
    auto& group = model.groups()[0];
    // Only b is stored as bypassed. The setters report refusal, and the test stops there rather
    // than go on with a chain or lane that was not taken.
    ASSERT_TRUE(group.setInsertChain({ { defaultInternalInsert("a"), defaultInternalInsert("b", true), defaultInternalInsert("c"),
                                         defaultInternalInsert("d"), defaultInternalInsert("e") } }));
    // The lane bypasses b at beat 0 and lets it through at beat 4, where 0.2 counts as off.
    ASSERT_TRUE(group.setAutomationLane(lane("insert:b:bypass", { { 0.0, 1.0 }, { 4.0, 0.2 } })));

    // Without a tick the lane is not read and the stored bypass holds. The bypassed insert takes
    // no slot, so c follows a directly at slot 1.
    const auto stored = buildFrom(model);
    EXPECT_EQ(effectIdsOf(stored->groupRoutes[0].inserts), (std::vector<std::string> { "a", "c", "d", "e" }));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(stored->groupRoutes[0].inserts.inserts[static_cast<std::size_t>(i)].processorIndex, i);

    EXPECT_EQ(buildFrom(model, 0)->groupRoutes[0].inserts.count, 4) << "the lane says bypassed at beat 0";

    // Tick 384 is beat 4. The lane now overrides the stored bypass, and b returns between a and c
    // with slot 1.
    const auto later = buildFrom(model, 4 * 96);
    EXPECT_EQ(effectIdsOf(later->groupRoutes[0].inserts), (std::vector<std::string> { "a", "b", "c", "d", "e" }));
    EXPECT_EQ(later->groupRoutes[0].inserts.inserts[1].processorIndex, 1);
}

TEST(MixerRoutingSnapshotBuildTest, InsertsBeyondThirtyTwoActiveAreDropped)
{
    auto model = domain::createDefaultDesktopProject();
    domain::InsertEffectChain master;
    // 31 active inserts in the master chain, which comes before the groups, leave just slot 31 for
    // everything after it.
    for (int i = 0; i < 31; ++i)
        master.effects.push_back(defaultInternalInsert("m" + std::to_string(i)));
    model.setMasterInsertChain(master);
    auto& group = model.groups()[0];
    // Stored, the first insert is bypassed and "late" gets the last slot. The lane below lifts the
    // bypass, so with a tick "revived" comes first and takes it.
    ASSERT_TRUE(group.setInsertChain({ { defaultInternalInsert("revived", true), defaultInternalInsert("late") } }));
    ASSERT_TRUE(group.setAutomationLane(lane("insert:revived:bypass", { { 0.0, 0.0 } })));
    model.groups()[1].setInsertChain({ { defaultInternalInsert("later") } });

    const auto stored = buildFrom(model);
    EXPECT_EQ(effectIdsOf(stored->groupRoutes[0].inserts), (std::vector<std::string> { "late" }));

    const auto automated = buildFrom(model, 96);
    EXPECT_EQ(effectIdsOf(automated->groupRoutes[0].inserts), (std::vector<std::string> { "revived" }));
    EXPECT_EQ(automated->groupRoutes[0].inserts.inserts[0].processorIndex, 31);
    // The dropped insert leaves its place unused, with a processor index of -1, instead of an
    // entry without a slot.
    EXPECT_EQ(automated->groupRoutes[0].inserts.inserts[1].processorIndex, -1);
    // Group 2 comes after the last slot was given out, so its chain is empty.
    EXPECT_EQ(automated->groupRoutes[1].inserts.count, 0);
}

TEST(MixerRoutingSnapshotBuildTest, MixLanesApplyOnlyWithATick)
{
    auto model = domain::createDefaultDesktopProject();
    auto& group = model.groups()[0];
    ASSERT_TRUE(group.setMixState(mixAt(-6.0)));
    // Rises by 2 dB per beat, from -20 dB at beat 0 to 0 dB at beat 10.
    ASSERT_TRUE(group.setAutomationLane(lane("mix.levelDecibels", { { 0.0, -20.0 }, { 10.0, 0.0 } })));
    ASSERT_TRUE(group.setAutomationLane(lane("mix.solo", { { 0.0, 1.0 } })));

    const struct
    {
        const char* name;
        // At 96 ticks to the beat, tick 480 is beat 5 and reads -10 dB, a gain of 0.316228. The
        // lane is interpolated in decibels: halfway between the gains 0.1 and 1 would be 0.55. A
        // tick before zero takes the value at beat 0.
        std::optional<std::int64_t> tick;
        float gain;
        bool soloed;
    } cases[] = {
        { "no tick: stored values", std::nullopt, 0.501187f, false },
        { "negative tick reads beat 0", -50, 0.1f, true },
        { "tick 960 is beat 10", 960, 1.0f, true },
        { "beat 5 is halfway", 480, 0.316228f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto snapshot = buildFrom(model, c.tick);
        EXPECT_NEAR(snapshot->groupRoutes[0].gain, c.gain, 1e-5f);
        EXPECT_EQ(snapshot->groupRoutes[0].soloed, c.soloed);
        // No other group is soloed, so the overall flag has to follow the automated solo, not the
        // stored one.
        EXPECT_EQ(snapshot->anyGroupSoloed, c.soloed);
    }
}

TEST(MixerRoutingSnapshotBuildTest, RebuildingInPlaceLeavesNothingOfTheEarlierContent)
{
    SessionInTemporaryLibrary fixture;
    auto snapshot = std::make_unique<MixerRoutingSnapshot>();
    // Route 127 is the last pad, (8 - 1) × 16 + 15. The values written here differ from what the
    // default project gives, so any that survive the build are seen.
    snapshot->padRoutes[127].route.gain = 0.25f;
    snapshot->padRoutes[127].groupIndex = 5;
    snapshot->padRoutes[127].route.inserts.count = 3;
    snapshot->padRoutes[127].route.inserts.inserts[2].effectId = "stale";
    snapshot->padRoutes[127].route.inserts.inserts[2].processorIndex = 7;
    snapshot->audioTrackRoutes[10].trackId = 99;
    snapshot->audioTrackRoutes[10].instrumentPlugin.name = "stale";
    // Counts route 10 as used, so the build has to clear a route that was in use before and has no
    // track now.
    snapshot->audioTrackRouteCount = 11;
    snapshot->anyAudioTrackSoloed = true;

    // No tick is given, so this reads stored values into the caller's snapshot; the call further
    // down returns a new one.
    fixture.session->buildMixerRoutingSnapshot(*snapshot);

    const auto& pad = snapshot->padRoutes[127];
    EXPECT_EQ(pad.route.gain, 1.0f);
    EXPECT_EQ(pad.groupIndex, 7) << "the default project's group 8 holds pad 127";
    EXPECT_EQ(pad.route.inserts.count, 0);
    // Entries past the new count of 0 are reset as well, so no old effect id or slot stays behind
    // in the array.
    EXPECT_EQ(pad.route.inserts.inserts[2].effectId, "");
    EXPECT_EQ(pad.route.inserts.inserts[2].processorIndex, -1);
    EXPECT_EQ(snapshot->audioTrackRoutes[10].trackId, 0u);
    EXPECT_EQ(snapshot->audioTrackRoutes[10].instrumentPlugin.name, "");
    EXPECT_EQ(snapshot->audioTrackRouteCount, 0);
    EXPECT_FALSE(snapshot->anyAudioTrackSoloed);

    const auto fresh = fixture.session->buildMixerRoutingSnapshot(960);
    // Fatal because the result is dereferenced next.
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->padRoutes[127].groupIndex, 7);
}

} // namespace
} // namespace nolk::runtime
