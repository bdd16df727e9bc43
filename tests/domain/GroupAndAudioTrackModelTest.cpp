/*
 * Checks the mutable channel models through their public setters: what a refused call leaves
 * untouched, what an accepted call clamps or drops, and what construction stores. A typed fixture
 * builds either a group or an audio track, so the rules shared by both run once per type, while
 * plain tests cover pad ownership in groups and the instrument-only state of tracks. Insert chains
 * and automation are linked, since a lane for an insert parameter survives only while that insert
 * is in the chain, so the chain is set before such lanes. The models are built inside the tests,
 * which therefore do not depend on run order.
 */
#include "domain/AudioTrackModel.h"
#include "domain/GroupModel.h"
#include "tests/domain/DomainTestValues.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace nolk::domain;

namespace
{
using nolk::domain::test::nan;

using nolk::domain::test::plugin;

// The kind and bypass flag stay at their defaults, which gives an active internal insert that
// passes validation when the id is not empty.
InsertEffectState delay(std::string id)
{
    InsertEffectState effect;
    effect.id = std::move(id);
    effect.type = InsertEffectType::delay;
    // Reads the type stored just above, so the type has to be assigned first.
    effect.params = defaultInsertEffectParams(effect.type);
    return effect;
}

// The value goes in raw, so a caller can hand over something out of range, such as 40.0 for a
// level, and look at what the model clamps it to.
AutomationLane laneWithPointAtOne(std::string id, double value)
{
    AutomationLane result;
    result.parameterId = std::move(id);
    result.points = { { 1.0, value } };
    return result;
}

// The three empty braces default-construct the members between the name and the channel mode. The
// plug-in and MIDI input are passed on whatever the kind, which leaves it to the constructor to
// keep or drop them.
AudioTrackModel track(std::uint64_t id, std::string name, AudioTrackKind kind,
                      std::optional<ExternalPluginInsertState> instrument = std::nullopt, std::string midiInput = {})
{
    return { id, std::move(name), {}, {}, {}, AudioTrackChannelMode::stereo, kind, std::move(instrument), std::move(midiInput) };
}

// The id (1) and the index (7) differ, so code that mixes them up shows in the assertions.
GroupModel group()
{
    std::vector<PadTrackModel> pads;
    // Pad numbers start at 1 while vector positions start at 0, so padTracks()[2] is pad 3 and its
    // id reads "pad-track-1-3".
    for (std::uint16_t pad = 1; pad <= 3; ++pad)
        pads.emplace_back(PadTrackId { GroupId { 1 }, pad }, pad, "EMPTY", PadSourceKind::empty);
    return { GroupId { 1 }, 7, "GROUP A", std::move(pads), {}, {}, {} };
}

// Keeps the stored order and ignores the points, so a comparison covers which lanes exist and in
// what order, but not their values.
std::vector<std::string> laneIds(const AutomationState& state)
{
    std::vector<std::string> ids;
    for (const auto& each : state.lanes)
        ids.push_back(each.parameterId);
    return ids;
}

// The channel rules are the same for groups and tracks; each test runs on both.
template <typename Channel>
class ChannelModelTest : public testing::Test
{
protected:
    // Has no general definition. A type added to ChannelTypes needs its own specialisation below,
    // or the test program fails to link.
    Channel make();
};

// Explicit specialisations must be declared before the typed tests use make(), so they stand ahead
// of the suite.
template <>
GroupModel ChannelModelTest<GroupModel>::make()
{
    return group();
}

template <>
AudioTrackModel ChannelModelTest<AudioTrackModel>::make()
{
    return track(3, "TRACK", AudioTrackKind::audio);
}

using ChannelTypes = testing::Types<GroupModel, AudioTrackModel>;
// Instantiates the typed tests below once for the group and once for the track.
TYPED_TEST_SUITE(ChannelModelTest, ChannelTypes);

// Each refused state puts one field out of range, or makes it NaN, and leaves the others at zero
// or false, so a single bad field is enough to refuse the whole state. Comparing the complete
// state afterwards would also reveal a partial write.
TYPED_TEST(ChannelModelTest, MixStateBoundsAreInclusive)
{
    auto channel = this->make();
    const MixerChannelState before = channel.mixState();

    for (const MixerChannelState refused : { MixerChannelState { -96.5, 0.0, 0.0, 0.0, false, false },
                                             MixerChannelState { 0.0, 1.5, 0.0, 0.0, false, false },
                                             MixerChannelState { 0.0, 0.0, -0.1, 0.0, false, false },
                                             MixerChannelState { 0.0, 0.0, 0.0, 1.1, false, false },
                                             MixerChannelState { nan, 0.0, 0.0, 0.0, false, false } })
    {
        EXPECT_FALSE(channel.setMixState(refused));
        EXPECT_EQ(channel.mixState(), before);
    }

    // The four numbers sit exactly on a bound and must come back unchanged, neither refused nor
    // moved.
    const MixerChannelState edges { 12.0, -1.0, 0.0, 1.0, true, true };
    EXPECT_TRUE(channel.setMixState(edges));
    EXPECT_EQ(channel.mixState(), edges);

    EXPECT_TRUE(channel.setTrackColour({ true, 4, 5, 6 }));
    EXPECT_EQ(channel.trackColour(), (TrackColour { true, 4, 5, 6 }));
}

// The two ways to set lanes treat a foreign parameter differently: setAutomationLane refuses it
// and returns false, while setAutomationState drops that lane, keeps the rest and returns true.
TYPED_TEST(ChannelModelTest, LanesFollowTheChannelParameterSet)
{
    auto channel = this->make();
    // The insert "d" has to exist before a lane can address one of its parameters.
    ASSERT_TRUE(channel.setInsertChain({ { delay("d") } }));
    ASSERT_TRUE(channel.setAutomationLane(laneWithPointAtOne("mix.levelDecibels", 40.0)));
    EXPECT_EQ(channel.automationState().lanes[0].points[0].value, 12.0);
    // Delay uses three parameters, so index 2 is the last one a lane may address and index 3 is
    // refused below.
    ASSERT_TRUE(channel.setAutomationLane(laneWithPointAtOne("insert:d:param:2", 0.5)));

    const auto before = channel.automationState();
    EXPECT_FALSE(channel.setAutomationLane(laneWithPointAtOne("pad.pitch", 0.0)));
    EXPECT_FALSE(channel.setAutomationLane(laneWithPointAtOne("pad.chopCue1", 0.0)));
    EXPECT_FALSE(channel.setAutomationLane(laneWithPointAtOne("insert:d:param:3", 0.0)));
    EXPECT_EQ(channel.automationState(), before);

    // Emptying the chain also removes the lane of insert "d"; the mix lane does not depend on an
    // insert and stays.
    ASSERT_TRUE(channel.setInsertChain({}));
    EXPECT_EQ(laneIds(channel.automationState()), (std::vector<std::string> { "mix.levelDecibels" }));

    // Insert "d" is gone by now, so its bypass lane is dropped together with the pad lane, and the
    // pan of -4.0 is clamped to -1.0.
    AutomationState withPadLanes;
    withPadLanes.lanes = { laneWithPointAtOne("pad.pitch", 0.0), laneWithPointAtOne("mix.pan", -4.0), laneWithPointAtOne("insert:d:bypass", 1.0) };
    ASSERT_TRUE(channel.setAutomationState(withPadLanes));
    EXPECT_EQ(laneIds(channel.automationState()), (std::vector<std::string> { "mix.pan" }));
    EXPECT_EQ(channel.automationState().lanes[0].points[0].value, -1.0);

    // An empty parameter id is not dropped like a foreign one: it makes the whole state invalid,
    // and the earlier lanes stay in place.
    AutomationState invalid;
    invalid.lanes = { laneWithPointAtOne("", 0.0) };
    EXPECT_FALSE(channel.setAutomationState(invalid));
    EXPECT_EQ(laneIds(channel.automationState()), (std::vector<std::string> { "mix.pan" }));

    EXPECT_TRUE(channel.removeAutomationLaneForParameter("mix.pan"));
    EXPECT_FALSE(channel.removeAutomationLaneForParameter("mix.pan"));
}

TYPED_TEST(ChannelModelTest, InsertChainAndParamRules)
{
    auto channel = this->make();
    auto invalid = delay("x");
    // Delay does not use slot 4, yet its value is still checked, so 2.0 spoils the insert.
    invalid.params[4] = 2.0f;
    // One invalid insert refuses the whole chain; the valid "a" is not stored either.
    EXPECT_FALSE(channel.setInsertChain({ { delay("a"), invalid } }));
    EXPECT_TRUE(channel.insertChain().effects.empty());

    ASSERT_TRUE(channel.setInsertChain({ { delay("a") } }));
    EXPECT_FALSE(channel.setInsertEffectParam("a", 5, 0.1f));
    EXPECT_FALSE(channel.setInsertEffectParam("a", 1, 0.50009f)) << "within 0.0001 of the stored 0.5";
    // The value is clamped to 0.0 first, and the call returns true because that differs from the
    // stored 0.5.
    EXPECT_TRUE(channel.setInsertEffectParam("a", 1, -4.0f));
    EXPECT_EQ(channel.insertChain().effects[0].params[1], 0.0f);
    EXPECT_FALSE(channel.setInsertEffectParam("b", 1, 0.7f));
}

TEST(GroupModelTest, ConstructorStoresAsGiven)
{
    const MixerChannelState loud { 50.0, 0.0, 0.0, 0.0, false, false };
    // Even a level of 50.0, far above the 12.0 at which a level lane is clamped, is kept; limits
    // are applied by the setters.
    const GroupModel unchecked { GroupId { 0 }, 0, "", {}, loud, {}, {} };
    EXPECT_EQ(unchecked.mixState(), loud) << "the constructor checks nothing";

    const auto g = group();
    EXPECT_EQ(g.id(), GroupId { 1 });
    EXPECT_EQ(g.groupIndex(), 7);
    EXPECT_EQ(g.name(), "GROUP A");
    ASSERT_EQ(g.padTracks().size(), 3u);
    EXPECT_EQ(g.padTracks()[2].id().value(), "pad-track-1-3");
    EXPECT_TRUE(g.automationState().lanes.empty());
}

// Checks both directions: edits to the copy must not reach the original, and a later edit of the
// original must not reach the copy.
TEST(GroupModelTest, CopyCarriesDeepCopiesOfItsPads)
{
    auto original = group();
    auto copy = original;
    copy.padTracks()[0].setCustomName("KICK");
    copy.padTracks().pop_back();
    ASSERT_TRUE(copy.setInsertChain({ { delay("d") } }));

    EXPECT_EQ(original.padTracks()[0].name(), "EMPTY");
    EXPECT_EQ(original.padTracks().size(), 3u);
    EXPECT_TRUE(original.insertChain().effects.empty());

    original.padTracks()[1].setCustomName("SNARE");
    EXPECT_EQ(copy.padTracks()[1].name(), "EMPTY");
}

// Only the instrument kind keeps a plug-in and a MIDI input or gets a fallback name; other kinds
// lose both and keep even an empty name.
TEST(AudioTrackModelTest, ConstructionRuleByKind)
{
    const auto audio = track(5, "DRUMS", AudioTrackKind::audio, plugin("Synth", ""), "midi-in");
    EXPECT_FALSE(audio.isInstrumentTrack());
    EXPECT_EQ(audio.instrumentPluginSource(), nullptr);
    EXPECT_TRUE(audio.instrumentMidiInputSourceId().empty());

    const auto unnamedAudio = track(5, "", AudioTrackKind::audio);
    EXPECT_EQ(unnamedAudio.name(), "");

    const auto unnamed = track(42, "", AudioTrackKind::instrument);
    EXPECT_EQ(unnamed.name(), "INSTRUMENT 42");
    // The largest 64-bit unsigned id must print in full, which would fail if it were narrowed or
    // treated as signed.
    EXPECT_EQ(track(18446744073709551615ull, "", AudioTrackKind::instrument).name(), "INSTRUMENT 18446744073709551615");
    EXPECT_EQ(track(42, "KEYS", AudioTrackKind::instrument).name(), "KEYS");

    // An incomplete plug-in is dropped on its own; the MIDI input given with it is still stored.
    auto noFormat = plugin("Synth", "");
    noFormat.formatName.clear();
    const auto dropped = track(1, "KEYS", AudioTrackKind::instrument, noFormat, "midi-in");
    EXPECT_EQ(dropped.instrumentPluginSource(), nullptr);
    EXPECT_EQ(dropped.instrumentMidiInputSourceId(), "midi-in");

    const auto kept = track(1, "KEYS", AudioTrackKind::instrument, plugin("Synth", ""));
    ASSERT_NE(kept.instrumentPluginSource(), nullptr);
    EXPECT_EQ(*kept.instrumentPluginSource(), plugin("Synth", ""));
    EXPECT_EQ(kept.name(), "KEYS") << "construction does not rename after the plug-in";

    const auto odd = track(1, "X", static_cast<AudioTrackKind>(9), plugin("Synth", ""), "in");
    EXPECT_EQ(odd.instrumentPluginSource(), nullptr);
    EXPECT_TRUE(odd.instrumentMidiInputSourceId().empty());
}

TEST(AudioTrackModelTest, InstrumentPluginSetters)
{
    auto audio = track(1, "DRUMS", AudioTrackKind::audio);
    EXPECT_FALSE(audio.setInstrumentPluginSource(plugin("Synth", "")));
    EXPECT_FALSE(audio.clearInstrumentPluginSource());
    EXPECT_FALSE(audio.setInstrumentMidiInputSourceId("in"));
    EXPECT_EQ(audio.name(), "DRUMS");

    auto keys = track(7, "MY KEYS", AudioTrackKind::instrument);
    EXPECT_FALSE(keys.clearInstrumentPluginSource()) << "nothing to clear";

    // A refused plug-in must not rename the track either.
    auto noIdentifier = plugin("Synth", "");
    noIdentifier.identifier.clear();
    EXPECT_FALSE(keys.setInstrumentPluginSource(noIdentifier));
    EXPECT_EQ(keys.name(), "MY KEYS");

    // The track takes the descriptive name if there is one and otherwise the plain name, as with
    // "Organ" below.
    EXPECT_TRUE(keys.setInstrumentPluginSource(plugin("Synth", "Synth Deluxe")));
    EXPECT_EQ(keys.name(), "Synth Deluxe") << "no custom-name protection on tracks";
    EXPECT_TRUE(keys.setInstrumentPluginSource(plugin("Organ", "")));
    EXPECT_EQ(keys.name(), "Organ");
    EXPECT_EQ(keys.instrumentPluginSource()->name, "Organ");

    EXPECT_TRUE(keys.clearInstrumentPluginSource());
    EXPECT_EQ(keys.instrumentPluginSource(), nullptr);
    EXPECT_EQ(keys.name(), "Organ") << "a non-empty name stays";

    // A plug-in has to be set again, because clearing without one returns false. With the name
    // emptied first, clearing builds the fallback name from id 7.
    ASSERT_TRUE(keys.setInstrumentPluginSource(plugin("Organ", "")));
    keys.setName("");
    EXPECT_TRUE(keys.clearInstrumentPluginSource());
    EXPECT_EQ(keys.name(), "INSTRUMENT 7");
}

// Setting the MIDI input that is already stored returns false, and an empty string is accepted as
// a way to clear it.
TEST(AudioTrackModelTest, MidiInputAndChannelMode)
{
    auto keys = track(7, "KEYS", AudioTrackKind::instrument, std::nullopt, "in-1");
    EXPECT_FALSE(keys.setInstrumentMidiInputSourceId("in-1"));
    EXPECT_TRUE(keys.setInstrumentMidiInputSourceId("in-2"));
    EXPECT_EQ(keys.instrumentMidiInputSourceId(), "in-2");
    EXPECT_TRUE(keys.setInstrumentMidiInputSourceId(""));
    EXPECT_TRUE(keys.instrumentMidiInputSourceId().empty());

    EXPECT_TRUE(keys.setChannelMode(AudioTrackChannelMode::mono));
    EXPECT_EQ(keys.channelMode(), AudioTrackChannelMode::mono);
    EXPECT_TRUE(keys.setChannelMode(static_cast<AudioTrackChannelMode>(5)));
    EXPECT_EQ(keys.channelMode(), static_cast<AudioTrackChannelMode>(5));
}
} // namespace
