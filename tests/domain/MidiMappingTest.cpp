/*
 * Checks how MIDI mappings are validated, compared and kept in a project's list. Small builders
 * make sources and parameters whose labels are already filled, so a test can spoil one part at a
 * time. The value tests call isValid and the two equality functions directly. The list tests pass
 * mappings to a ProjectModel through its constructor, setMidiMappings, setMidiMapping or
 * removeMidiMappingForParameter, then read midiMappings back. The rule behind the list tests is
 * that a valid new mapping pushes out earlier ones that share its parameter or its source.
 */
#include "domain/MidiMapping.h"
#include "domain/ProjectModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace nolk::domain;

namespace
{
MidiControlSource source(MidiControlSourceKind kind, int channel, int number)
{
    return { kind, channel, number };
}

MidiControlSource controller(int channel, int number)
{
    return source(MidiControlSourceKind::controller, channel, number);
}

// Both labels are filled because an empty one makes the parameter invalid. The pad, group and
// track ids keep their defaults, so a kind that needs an id stays invalid until the caller sets
// it.
MidiMappedParameter parameterOf(MidiMappedTargetKind kind, std::string parameterId)
{
    MidiMappedParameter parameter;
    parameter.targetKind = kind;
    parameter.parameterId = std::move(parameterId);
    parameter.targetLabel = "TARGET";
    parameter.parameterLabel = "PARAM";
    return parameter;
}

// The pad id is wrapped without a check, so passing an empty string gives an invalid parameter on
// purpose.
MidiMappedParameter padParameter(std::string padId, std::string parameterId)
{
    auto parameter = parameterOf(MidiMappedTargetKind::pad, std::move(parameterId));
    parameter.padTrackId = PadTrackId { std::move(padId) };
    return parameter;
}

struct SourceCase
{
    // Becomes part of the generated test name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    std::string name;
    MidiControlSource source;
    bool valid;
};

class MidiSourceValidityTest : public testing::TestWithParam<SourceCase> {};

TEST_P(MidiSourceValidityTest, ChannelAndNumberRules)
{
    EXPECT_EQ(GetParam().source.isValid(), GetParam().valid);
}

// Channels run from 1 to 16. Controllers and note pressure take numbers 0 to 127, while pitch
// wheel and channel pressure have no number to choose and accept only 0. So controller(17, 1)
// fails on its channel alone, and a pitch wheel on channel 2 with number 1 fails on its number
// alone.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases,
    MidiSourceValidityTest,
    testing::Values(SourceCase { "channelZero", controller(0, 1), false },
                    SourceCase { "channelOne", controller(1, 1), true },
                    SourceCase { "channelSixteen", controller(16, 1), true },
                    SourceCase { "channelSeventeen", controller(17, 1), false },
                    SourceCase { "controller127", controller(1, 127), true },
                    SourceCase { "controller128", controller(1, 128), false },
                    SourceCase { "controllerNegative", controller(1, -1), false },
                    SourceCase { "notePressure0", source(MidiControlSourceKind::notePressure, 1, 0), true },
                    SourceCase { "notePressure128", source(MidiControlSourceKind::notePressure, 1, 128), false },
                    SourceCase { "pitchWheelZero", source(MidiControlSourceKind::pitchWheel, 2, 0), true },
                    SourceCase { "pitchWheelOne", source(MidiControlSourceKind::pitchWheel, 2, 1), false },
                    SourceCase { "channelPressureOne", source(MidiControlSourceKind::channelPressure, 2, 1), false },
                    SourceCase { "kindFour", source(static_cast<MidiControlSourceKind>(4), 1, 0), false },
                    SourceCase { "defaultConstructed", MidiControlSource {}, false }),
    [] (const auto& testInfo) { return testInfo.param.name; });

TEST(MidiMappedParameterTest, ValidityByTargetKind)
{
    EXPECT_TRUE(padParameter("pad-track-1-1", "mix.pan").isValid());
    EXPECT_FALSE(padParameter("", "mix.pan").isValid());
    EXPECT_TRUE(padParameter("not-a-pad-id", "mix.pan").isValid()) << "only emptiness is checked";

    // A group parameter is invalid until a group id is set, and an audio track parameter likewise
    // needs its track id.
    auto group = parameterOf(MidiMappedTargetKind::group, "mix.pan");
    EXPECT_FALSE(group.isValid());
    group.groupId = GroupId { 3 };
    EXPECT_TRUE(group.isValid());

    auto track = parameterOf(MidiMappedTargetKind::audioTrack, "mix.pan");
    EXPECT_FALSE(track.isValid());
    track.audioTrackId = 9;
    EXPECT_TRUE(track.isValid());

    // The master kind has no target of its own, so ids of zero do not affect its validity.
    auto master = parameterOf(MidiMappedTargetKind::master, "mix.levelDecibels");
    master.groupId = GroupId { 0 };
    master.audioTrackId = 0;
    EXPECT_TRUE(master.isValid());

    // Pointers to members let one loop clear each of the three strings. Every pass starts from a
    // fresh copy of the valid master parameter, so exactly one string is empty when isValid runs.
    for (const auto label : { &MidiMappedParameter::parameterId, &MidiMappedParameter::targetLabel,
                         &MidiMappedParameter::parameterLabel })
    {
        auto missing = master;
        missing.*label = {};
        EXPECT_FALSE(missing.isValid());
    }

    EXPECT_FALSE(parameterOf(static_cast<MidiMappedTargetKind>(8), "mix.pan").isValid());
}

TEST(MidiMappedParameterTest, EqualityLooksAtKindIdAndTheKindsOwnTarget)
{
    auto a = padParameter("pad-track-1-2", "mix.pan");
    auto b = a;
    b.targetLabel = "OTHER";
    b.parameterLabel = "OTHER";
    b.groupId = GroupId { 5 };
    EXPECT_TRUE(midiMappedParametersEqual(a, b)) << "labels and unused ids do not count";

    // Both ids parse to group 1 and pad 2, yet they are different targets because the text
    // differs. Parameter ids are case-sensitive in the same strict way.
    EXPECT_FALSE(midiMappedParametersEqual(a, padParameter("pad-track-1-02", "mix.pan")))
        << "pads compare by text, not by number";
    EXPECT_FALSE(midiMappedParametersEqual(a, padParameter("pad-track-1-2", "mix.Pan")));

    // A send has no target id, so differing group and pad ids do not count, but sendA and sendB
    // remain distinct through their kind.
    auto sendA = parameterOf(MidiMappedTargetKind::sendA, "mix.levelDecibels");
    auto otherSendA = sendA;
    otherSendA.groupId = GroupId { 4 };
    otherSendA.padTrackId = PadTrackId { "pad-track-2-2" };
    EXPECT_TRUE(midiMappedParametersEqual(sendA, otherSendA));
    EXPECT_FALSE(midiMappedParametersEqual(sendA, parameterOf(MidiMappedTargetKind::sendB, "mix.levelDecibels")));

    auto group = parameterOf(MidiMappedTargetKind::group, "mix.pan");
    group.groupId = GroupId { 1 };
    auto otherGroup = group;
    otherGroup.groupId = GroupId { 2 };
    EXPECT_FALSE(midiMappedParametersEqual(group, otherGroup));

    auto track = parameterOf(MidiMappedTargetKind::audioTrack, "mix.pan");
    track.audioTrackId = 1;
    auto otherTrack = track;
    otherTrack.audioTrackId = 2;
    EXPECT_FALSE(midiMappedParametersEqual(track, otherTrack));

    // An unknown kind is not equal even to itself, so a search by equality cannot find such a
    // parameter.
    const auto unknown = parameterOf(static_cast<MidiMappedTargetKind>(9), "mix.pan");
    EXPECT_FALSE(midiMappedParametersEqual(unknown, unknown));

    EXPECT_TRUE(midiSourcesEqual(controller(1, 7), controller(1, 7)));
    EXPECT_FALSE(midiSourcesEqual(controller(1, 7), controller(2, 7)));
    // Channel and number agree here; only the kind tells the two sources apart.
    EXPECT_FALSE(midiSourcesEqual(controller(1, 0), source(MidiControlSourceKind::pitchWheel, 1, 0)));
}

class MidiMappingListTest : public testing::Test
{
protected:
    // All lists start empty, and GoogleTest builds a new fixture for each test, so no mapping
    // carries over from one test to another.
    MidiMappingListTest()
        : project(ProjectId { "p" }, "P", 120.0, {}, PlaybackTarget::defaultTarget(), {}, {}, {}, {}, {}, {})
    {
    }

    // Every mapping targets the master kind, which needs no id. The parameter id alone therefore
    // decides whether two mappings share a parameter.
    static MidiMapping mapping(const std::string& parameterId, MidiControlSource from)
    {
        return { from, parameterOf(MidiMappedTargetKind::master, parameterId) };
    }

    // Returns the ids in list order, so comparing the result checks order as well as content.
    std::vector<std::string> parameterIds() const
    {
        std::vector<std::string> ids;
        for (const auto& each : project.midiMappings())
            ids.push_back(each.parameter.parameterId);
        return ids;
    }

    ProjectModel project;
    // Three valid sources that differ in number, so they conflict only when a test uses the same
    // one twice.
    const MidiControlSource x = controller(1, 1);
    const MidiControlSource y = controller(1, 2);
    const MidiControlSource z = controller(1, 3);
};

struct ListCase
{
    std::string name;
    std::vector<std::pair<std::string, int>> given; // parameter id, source number (-1: invalid entry)
    std::vector<std::string> kept;
};

TEST_F(MidiMappingListTest, NewestWinsPerParameterAndPerSource)
{
    // In conflictsOnBothSides, P holds source 1 and Q holds source 2. The last entry, P on 2,
    // shares its parameter with the first and its source with the second, so both go and one P is
    // left.
    const std::vector<ListCase> cases {
        { "sameParameter", { { "P", 1 }, { "P", 2 } }, { "P" } },
        { "sameSource", { { "P", 1 }, { "Q", 1 } }, { "Q" } },
        { "invalidEntryRemovesNothing", { { "P", 1 }, { "X", -1 }, { "Q", 2 } }, { "P", "Q" } },
        { "conflictsOnBothSides", { { "P", 1 }, { "Q", 2 }, { "P", 2 } }, { "P" } },
        { "keepsInputOrder", { { "A", 1 }, { "B", 2 }, { "C", 3 } }, { "A", "B", "C" } },
        { "empty", {}, {} },
    };

    for (const auto& c : cases)
    {
        std::vector<MidiMapping> given;
        // A negative number is turned into a source on channel 0, which is invalid. Such an entry
        // is dropped before it can push out a valid one.
        for (const auto& [id, number] : c.given)
            given.push_back(mapping(id, number < 0 ? controller(0, 0) : controller(1, number)));

        // setMidiMappings replaces the whole list, which is why one project can serve all cases.
        // It returns true even when entries were dropped or the list is empty.
        EXPECT_TRUE(project.setMidiMappings(given)) << c.name;
        EXPECT_EQ(parameterIds(), c.kept) << c.name;
    }

    // The ids alone cannot show which P survived, so this repeats the double conflict and compares
    // the full mapping, source included.
    ASSERT_TRUE(project.setMidiMappings({ mapping("P", x), mapping("Q", y), mapping("P", y) }));
    ASSERT_EQ(project.midiMappings().size(), 1u);
    EXPECT_EQ(project.midiMappings()[0], mapping("P", y)) << "A(P,X), B(Q,Y), C(P,Y) gives C alone";
}

TEST_F(MidiMappingListTest, SetMappingMovesARemappedParameterToTheEnd)
{
    ASSERT_TRUE(project.setMidiMappings({ mapping("A", x), mapping("B", y), mapping("C", z) }));

    // The equal mapping is taken out and appended again, so A, B, C becomes B, C, A.
    EXPECT_TRUE(project.setMidiMapping(mapping("A", x))) << "true also for an equal mapping";
    EXPECT_EQ(parameterIds(), (std::vector<std::string> { "B", "C", "A" }));

    const auto before = project.midiMappings();
    // Number 200 is above 127 and the second mapping has an empty parameter id. Both are refused
    // with the list untouched, including its order.
    EXPECT_FALSE(project.setMidiMapping(mapping("D", controller(1, 200))));
    EXPECT_FALSE(project.setMidiMapping(mapping("", controller(1, 4))));
    EXPECT_EQ(project.midiMappings(), before);

    // D takes source y from B, so B disappears: B, C, A becomes C, A, D.
    EXPECT_TRUE(project.setMidiMapping(mapping("D", y)));
    EXPECT_EQ(parameterIds(), (std::vector<std::string> { "C", "A", "D" }));
}

TEST_F(MidiMappingListTest, RemoveMatchesKindAndTarget)
{
    // Both mappings name the parameter "pad.pitch", but their kinds differ, so they count as
    // different parameters and can stand side by side.
    const MidiMapping current { x, parameterOf(MidiMappedTargetKind::currentPad, "pad.pitch") };
    const MidiMapping pad { y, padParameter("pad-track-1-1", "pad.pitch") };
    ASSERT_TRUE(project.setMidiMappings({ current, pad }));

    EXPECT_FALSE(project.removeMidiMappingForParameter(parameterOf(MidiMappedTargetKind::currentPad, "pad.start")));

    // Without its target label this parameter could not be stored, yet it still finds its mapping
    // because equality ignores labels.
    auto unlabelled = parameterOf(MidiMappedTargetKind::currentPad, "pad.pitch");
    unlabelled.targetLabel.clear(); // the given parameter is not validated
    EXPECT_TRUE(project.removeMidiMappingForParameter(unlabelled));
    ASSERT_EQ(project.midiMappings().size(), 1u);
    EXPECT_EQ(project.midiMappings()[0], pad);
}

TEST(MidiMappingConstructionTest, ProjectConstructorFiltersItsMappings)
{
    // A group parameter without a group id, so the constructor drops it.
    const MidiMapping invalid { controller(1, 1), parameterOf(MidiMappedTargetKind::group, "mix.pan") };
    const MidiMapping first { controller(1, 2), parameterOf(MidiMappedTargetKind::master, "mix.pan") };
    const MidiMapping later { controller(1, 3), parameterOf(MidiMappedTargetKind::master, "mix.pan") };

    // The mappings are the last constructor argument and pass through the same filter as the
    // setter: the invalid one goes, and later replaces first because both target the same master
    // parameter.
    const ProjectModel project { ProjectId { "p" }, "P", 120.0, {}, PlaybackTarget::defaultTarget(), {}, {}, {}, {},
                                 {}, { invalid, first, later } };
    ASSERT_EQ(project.midiMappings().size(), 1u);
    EXPECT_EQ(project.midiMappings()[0], later);
}
} // namespace
