/*
 * Checks the project model through its public calls: what the constructor stores, which values the
 * setters refuse, how inserts are counted, what a default project holds, and that copies are
 * independent. The setter tests start from a small project with no groups, and the default
 * projects come from the two factory functions. A refused setter is checked twice, by its false
 * result and by the old value still being there. The helpers build reverb inserts, compare a whole
 * default project and take a generated id apart, so the tests state only what differs.
 */
#include "domain/ProjectModel.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace nolk::domain;

namespace
{
// The type has to be set before the parameters, since the defaults are looked up by type. Later
// tests rely on two of these defaults: parameter 0 is 0.0 and parameter 1 is 0.5.
InsertEffectState reverbInsert(std::string id, bool bypassed = false)
{
    InsertEffectState effect;
    effect.id = std::move(id);
    effect.type = InsertEffectType::reverb;
    effect.bypassed = bypassed;
    effect.params = defaultInsertEffectParams(effect.type);
    return effect;
}

// The tempo of 90.0 and version 1.2 differ from the 120.0 and 0.9 of a default project, so a
// refused or unrelated setter that fell back to defaults would show.
ProjectModel bareProject()
{
    return { ProjectId { "p-1" }, "SONG", 90.0, { 1, 2 }, PlaybackTarget::song(), {}, {}, {}, {}, {}, {} };
}

TEST(ProjectModelTest, ConstructorStoresEverythingWithoutGroups)
{
    const InsertEffectChain chain { { reverbInsert("a") } };
    const AudioTrackModel track { 3, "T", {}, {}, {}, AudioTrackChannelMode::stereo, AudioTrackKind::audio, {}, {} };
    const MixerChannelState loud { 40.0, 0.0, 0.0, 0.0, false, false };
    // The send B chain is empty between two filled ones, so a mix-up with a neighbouring argument
    // shows. The tempo of 500.0 is one that setTempo would refuse, being above 320.
    const ProjectModel project { ProjectId { "id" }, "NAME", 500.0, { 0, 14 }, PlaybackTarget::pattern(), loud,
                                 chain, {}, chain, { track }, {} };

    EXPECT_EQ(project.id().value(), "id");
    EXPECT_EQ(project.name(), "NAME");
    EXPECT_EQ(project.tempo(), 500.0) << "the constructor checks no tempo";
    EXPECT_EQ(project.formatVersion(), (ProjectFormatVersion { 0, 14 }));
    EXPECT_TRUE(project.activePlaybackTarget().isPattern());
    EXPECT_EQ(project.masterMixState(), loud);
    EXPECT_EQ(project.sendAInsertChain(), chain);
    EXPECT_TRUE(project.sendBInsertChain().effects.empty());
    EXPECT_EQ(project.masterInsertChain(), chain);
    EXPECT_TRUE(project.groups().empty());
    ASSERT_EQ(project.audioTracks().size(), 1u);
    EXPECT_EQ(project.audioTracks()[0].id(), 3u);
    EXPECT_TRUE(project.sequencerStateJson().empty());
}

TEST(ProjectModelTest, TempoRange)
{
    auto project = bareProject();

    // The values just outside the limits pin the range to 20 through 320, both ends included. NaN
    // needs its own case because it compares false with both limits, so a check that only asks
    // "below 20 or above 320" would let it in.
    for (const double refused : { 19.99, 320.01, 0.0, -120.0, std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity() })
    {
        EXPECT_FALSE(project.setTempo(refused)) << refused;
        EXPECT_EQ(project.tempo(), 90.0);
    }

    EXPECT_TRUE(project.setTempo(20.0));
    EXPECT_EQ(project.tempo(), 20.0);
    EXPECT_TRUE(project.setTempo(320.0));
    EXPECT_EQ(project.tempo(), 320.0);
}

TEST(ProjectModelTest, PlainSetters)
{
    auto project = bareProject();
    project.setId(ProjectId { "other" });
    project.setName("");
    project.setActivePlaybackTarget(PlaybackTarget::sequence(SequenceNumber::from(4).value()));
    // The sequencer state is kept as an opaque string: text that cannot be parsed as JSON goes in
    // and comes back unchanged.
    project.setSequencerStateJson("{ not even json");

    EXPECT_EQ(project.id().value(), "other");
    EXPECT_EQ(project.name(), "");
    EXPECT_EQ(project.activePlaybackTarget(), PlaybackTarget::sequence(SequenceNumber::from(4).value()));
    EXPECT_EQ(project.sequencerStateJson(), "{ not even json");
    EXPECT_EQ(project.formatVersion(), (ProjectFormatVersion { 1, 2 }));

    // One bad number, the -1.5, refuses the whole state: the master mix is still the default one
    // afterwards, with nothing taken over in part.
    EXPECT_FALSE(project.setMasterMixState({ 0.0, -1.5, 0.0, 0.0, false, false }));
    EXPECT_EQ(project.masterMixState(), MixerChannelState {});
    const MixerChannelState master { -12.0, 0.5, 0.0, 1.0, true, false };
    EXPECT_TRUE(project.setMasterMixState(master));
    EXPECT_EQ(project.masterMixState(), master);
}

// The two sends and the master have the same rules, so one body runs over a table of member
// pointers. A new project chain with such setters needs only a row here.
TEST(ProjectModelTest, ProjectChainsRefuseInvalidInserts)
{
    auto project = bareProject();
    auto invalid = reverbInsert("bad");
    // Only the type changes, so the insert claims to be a pitch effect while still carrying the
    // reverb's parameters. That mismatch is what the chain setters must refuse.
    invalid.type = InsertEffectType::pitch;

    using ChainSetter = bool (ProjectModel::*)(InsertEffectChain);
    using ChainGetter = const InsertEffectChain& (ProjectModel::*)() const;
    using ParamSetter = bool (ProjectModel::*)(const std::string&, int, float);
    const struct
    {
        ChainSetter set;
        ChainGetter get;
        ParamSetter setParam;
    } chains[] {
        { &ProjectModel::setSendAInsertChain, &ProjectModel::sendAInsertChain, &ProjectModel::setSendAInsertEffectParam },
        { &ProjectModel::setSendBInsertChain, &ProjectModel::sendBInsertChain, &ProjectModel::setSendBInsertEffectParam },
        { &ProjectModel::setMasterInsertChain, &ProjectModel::masterInsertChain, &ProjectModel::setMasterInsertEffectParam },
    };

    for (const auto& chain : chains)
    {
        // The parentheses around project.*chain.set are required, because a call binds tighter
        // than the member pointer operator.
        ASSERT_TRUE((project.*chain.set)({ { reverbInsert("a") } }));
        // The invalid insert sits between two valid ones to show that a chain is taken whole or
        // not at all: neither "b" nor "c" gets in, and "a" stays.
        EXPECT_FALSE((project.*chain.set)({ { reverbInsert("b"), invalid, reverbInsert("c") } }));
        ASSERT_EQ((project.*chain.get)().effects.size(), 1u);
        EXPECT_EQ((project.*chain.get)().effects[0].id, "a");

        EXPECT_FALSE((project.*chain.setParam)("a", 5, 0.5f));
        // Parameter 1 starts at 0.5, so this asks for a change of only 0.00005, which counts as no
        // change and returns false.
        EXPECT_FALSE((project.*chain.setParam)("a", 1, 0.50005f));
        // A value above the range is clamped, not refused: 2.0 is stored as 1.0, and the call
        // returns true because 0.5 became 1.0.
        EXPECT_TRUE((project.*chain.setParam)("a", 1, 2.0f));
        EXPECT_EQ((project.*chain.get)().effects[0].params[1], 1.0f);

        EXPECT_TRUE((project.*chain.set)({}));
        EXPECT_TRUE((project.*chain.get)().effects.empty());
    }
}

// Adding does not look for duplicates or check numbers: the same track id 3 goes in twice, and so
// does a group with id 0, index 0 and no name. Callers have to keep ids unique themselves.
TEST(ProjectModelTest, AddAppendsWithoutChecks)
{
    auto project = bareProject();
    const AudioTrackModel track { 3, "A", {}, {}, {}, AudioTrackChannelMode::stereo, AudioTrackKind::audio, {}, {} };
    project.addAudioTrack(track);
    project.addAudioTrack(track);
    EXPECT_EQ(project.audioTracks().size(), 2u);

    project.addGroup({ GroupId { 0 }, 0, "", {}, {}, {}, {} });
    project.addGroup({ GroupId { 0 }, 0, "", {}, {}, {}, {} });
    EXPECT_EQ(project.groups().size(), 2u);
}

// Bypassed inserts do not count. The pad, the track and send B give 3, with the master's bypassed
// insert adding nothing; then group 8 adds one of its two and send A adds one, which makes 5.
TEST(ProjectModelTest, ActiveInsertCountCoversEveryChain)
{
    auto project = createDefaultDesktopProject();
    EXPECT_EQ(activeInsertEffectCount(project), 0);

    ASSERT_TRUE(project.groups()[1].padTracks()[0].setInsertChain({ { reverbInsert("pad") } }));
    project.addAudioTrack({ 1, "T", {}, {}, {}, AudioTrackChannelMode::stereo, AudioTrackKind::audio, {}, {} });
    ASSERT_TRUE(project.audioTracks()[0].setInsertChain({ { reverbInsert("track") } }));
    ASSERT_TRUE(project.setSendBInsertChain({ { reverbInsert("send") } }));
    ASSERT_TRUE(project.setMasterInsertChain({ { reverbInsert("master", true) } }));
    EXPECT_EQ(activeInsertEffectCount(project), 3);

    ASSERT_TRUE(project.groups()[7].setInsertChain({ { reverbInsert("g"), reverbInsert("h", true) } }));
    ASSERT_TRUE(project.setSendAInsertChain({ { reverbInsert("a") } }));
    EXPECT_EQ(activeInsertEffectCount(project), 5);
}

// Shared by the desktop and mobile tests, which differ only in the group count. It returns void
// because the ASSERT macros return from the function they stand in, without a value.
void expectDefaultProject(const ProjectModel& project, std::size_t groupCount)
{
    EXPECT_EQ(project.name(), "NEW PROJECT");
    EXPECT_EQ(project.tempo(), 120.0);
    EXPECT_EQ(project.formatVersion(), (ProjectFormatVersion { 0, 9 }));
    EXPECT_EQ(project.activePlaybackTarget(), PlaybackTarget::defaultTarget());
    EXPECT_EQ(project.activePlaybackTarget().sequenceNumber()->value(), 1);
    EXPECT_EQ(project.masterMixState(), MixerChannelState {});
    EXPECT_TRUE(project.sendAInsertChain().effects.empty());
    EXPECT_TRUE(project.sendBInsertChain().effects.empty());
    EXPECT_TRUE(project.masterInsertChain().effects.empty());
    EXPECT_TRUE(project.sequencerStateJson().empty());
    EXPECT_TRUE(project.audioTracks().empty());
    EXPECT_TRUE(project.midiMappings().empty());
    EXPECT_EQ(activeInsertEffectCount(project), 0);

    // The size must hold before the loop indexes the groups; a mismatch ends this helper here
    // instead of reading past the end.
    ASSERT_EQ(project.groups().size(), groupCount);

    // Ids and indices count from 1 while the vectors count from 0, hence the g - 1. For g = 8 the
    // letter is 'A' + 7, so "GROUP H", and its last pad is "pad-track-8-16".
    for (std::size_t g = 1; g <= groupCount; ++g)
    {
        const auto& group = project.groups()[g - 1];
        SCOPED_TRACE("group " + std::to_string(g));
        EXPECT_EQ(group.id().value, g);
        EXPECT_EQ(group.groupIndex(), g);
        EXPECT_EQ(group.name(), std::string("GROUP ") + static_cast<char>('A' + g - 1));
        EXPECT_EQ(group.mixState(), MixerChannelState {});
        EXPECT_TRUE(group.insertChain().effects.empty());
        EXPECT_TRUE(group.automationState().lanes.empty());
        EXPECT_EQ(group.trackColour(), TrackColour {});
        ASSERT_EQ(group.padTracks().size(), 16u);

        for (std::size_t p = 1; p <= 16; ++p)
        {
            const auto& pad = group.padTracks()[p - 1];
            SCOPED_TRACE("pad " + std::to_string(p));
            EXPECT_EQ(pad.id().value(), "pad-track-" + std::to_string(g) + "-" + std::to_string(p));
            EXPECT_EQ(pad.id().groupNumber(), g);
            EXPECT_EQ(pad.id().padNumber(), p);
            EXPECT_EQ(pad.slotIndex(), p);
            EXPECT_EQ(pad.metadata(), (PadTrackMetadata { "EMPTY", PadNameMode::automatic }));
            EXPECT_EQ(pad.source(), PadSource::empty());
            EXPECT_EQ(pad.mixState(), PadTrackMixState {});
            EXPECT_TRUE(pad.insertChain().effects.empty());
            EXPECT_TRUE(pad.automationState().lanes.empty());
            EXPECT_EQ(pad.runtimeFlags().value, 0);
            EXPECT_EQ(pad.trackColour(), TrackColour {});
        }
    }
}

TEST(DefaultProjectTest, DesktopHasEightGroupsOfSixteenPads)
{
    expectDefaultProject(createDefaultDesktopProject(), 8);
    EXPECT_EQ(createDefaultDesktopProject().groups()[7].name(), "GROUP H");
}

TEST(DefaultProjectTest, MobileHasFourGroups)
{
    expectDefaultProject(createDefaultMobileProject(), 4);
    EXPECT_EQ(createDefaultMobileProject().groups()[3].name(), "GROUP D");
}

struct ParsedProjectId
{
    long long clock;
    unsigned long long counter;
};

// Splits "project-<clock>-<counter>". The search for the dash starts after the 8 characters of the
// prefix, which ends in a dash itself: in "project-123-4" it finds position 11, giving "123" and
// "4". The checks are EXPECTs because ASSERT cannot be used in a function that returns a value.
ParsedProjectId parseDefaultId(const std::string& id)
{
    const std::string prefix = "project-";
    EXPECT_EQ(id.rfind(prefix, 0), 0u) << id;
    const auto dash = id.find('-', prefix.size());
    EXPECT_NE(dash, std::string::npos) << id;
    const auto clock = id.substr(prefix.size(), dash - prefix.size());
    const auto counter = id.substr(dash + 1);
    EXPECT_FALSE(clock.empty());
    EXPECT_FALSE(counter.empty());
    // The digit checks catch what the conversion below would pass over: std::stoll reads "12x" as
    // 12 without complaint.
    EXPECT_EQ(clock.find_first_not_of("0123456789"), std::string::npos) << id;
    EXPECT_EQ(counter.find_first_not_of("0123456789"), std::string::npos) << id;
    return { std::stoll(clock), std::stoull(counter) };
}

TEST(DefaultProjectTest, IdsCarryTheClockAndANewCounterEachTime)
{
    const auto first = createDefaultMobileProject();
    const auto second = createDefaultDesktopProject();
    EXPECT_NE(first.id(), second.id());

    const auto a = parseDefaultId(first.id().value());
    const auto b = parseDefaultId(second.id().value());
    // Both factories draw from one counter, so no default project may be created between the two
    // above. The test compares the counters with each other and not with fixed numbers, since
    // tests run earlier in the same process may have raised them.
    EXPECT_EQ(b.counter, a.counter + 1);
    EXPECT_GE(a.counter, 1u);
    // Two calls in quick succession can read the same clock value, so equality is allowed; the
    // counter is what keeps the ids apart.
    EXPECT_LE(a.clock, b.clock) << "steady clock";
}

// Edits the copy and checks the original, then edits the original and checks the copy, since
// storage shared by mistake could show in just one direction. The references to both pads are held
// throughout, so the edits go straight into the pads.
TEST(ProjectCopyTest, CopiesShareNothing)
{
    auto original = createDefaultDesktopProject();
    ASSERT_TRUE(original.setSendAInsertChain({ { reverbInsert("s") } }));
    auto& originalPad = original.groups()[0].padTracks()[0];
    ASSERT_TRUE(originalPad.setInsertChain({ { reverbInsert("p") } }));
    ASSERT_TRUE(originalPad.setAutomationLane({ "mix.pan", AutomationCurve::linear, true, { { 0.0, 0.25 } } }));
    MidiMapping mapping;
    mapping.source = { MidiControlSourceKind::controller, 1, 10 };
    mapping.parameter.targetKind = MidiMappedTargetKind::master;
    mapping.parameter.parameterId = "mix.levelDecibels";
    mapping.parameter.targetLabel = "MASTER";
    mapping.parameter.parameterLabel = "LEVEL";
    ASSERT_TRUE(original.setMidiMapping(mapping));

    auto copy = original;
    auto& copiedPad = copy.groups()[0].padTracks()[0];
    copiedPad.setCustomName("COPY");
    ASSERT_TRUE(copiedPad.setInsertEffectParam("p", 0, 0.75f));
    ASSERT_TRUE(copiedPad.setAutomationLane({ "mix.pan", AutomationCurve::step, true, { { 0.0, -0.5 } } }));
    ASSERT_TRUE(copy.setSendAInsertEffectParam("s", 0, 0.5f));
    // Same parameter, different controller number: the copy replaces its mapping instead of
    // gaining a second one, which is why it still has one mapping at the end.
    auto otherMapping = mapping;
    otherMapping.source.number = 11;
    ASSERT_TRUE(copy.setMidiMapping(otherMapping));
    copy.groups()[1].padTracks().clear();

    EXPECT_EQ(originalPad.name(), "EMPTY");
    // 0.0 is the reverb's default for parameter 0, so the copy's 0.75 has not reached the
    // original.
    EXPECT_EQ(originalPad.insertChain().effects[0].params[0], 0.0f);
    EXPECT_EQ(originalPad.automationState().lanes[0].points[0].value, 0.25);
    EXPECT_EQ(originalPad.automationState().lanes[0].curve, AutomationCurve::linear);
    EXPECT_EQ(original.sendAInsertChain().effects[0].params[0], 0.0f);
    ASSERT_EQ(original.midiMappings().size(), 1u);
    EXPECT_EQ(original.midiMappings()[0].source.number, 10);
    EXPECT_EQ(original.groups()[1].padTracks().size(), 16u);

    // And the other way round.
    originalPad.setCustomName("ORIGINAL");
    ASSERT_TRUE(originalPad.setInsertEffectParam("p", 1, 0.0f));
    // Removal goes by the mapped parameter and not by the control, so the same call on the copy
    // would match its mapping too, although that one listens to number 11.
    ASSERT_TRUE(original.removeMidiMappingForParameter(mapping.parameter));
    EXPECT_EQ(copiedPad.name(), "COPY");
    EXPECT_EQ(copiedPad.insertChain().effects[0].params[1], 0.5f);
    EXPECT_EQ(copy.midiMappings().size(), 1u);
}

TEST(ProjectCopyTest, MoveAssignmentReplacesTheWholeProject)
{
    auto project = createDefaultDesktopProject();
    auto replacement = createDefaultMobileProject();
    // The id is copied before the move, because the replacement's content must not be relied on
    // afterwards. Going from 8 groups to 4 shows that the old groups are dropped and not merged.
    const auto replacementId = replacement.id();
    project = std::move(replacement);
    EXPECT_EQ(project.id(), replacementId);
    EXPECT_EQ(project.groups().size(), 4u);
}
} // namespace
