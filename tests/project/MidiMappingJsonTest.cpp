/*
 * Tests how MIDI mappings are read from JSON and written back. Small helpers glue JSON text
 * together from a source and target keys, and mapping builds the expected value with the same
 * labels, so reading is checked by comparing whole mappings. A table of named cases covers single
 * mappings, where a missing expected value means refusal; separate tests cover lists and writing.
 * In both directions an unusable mapping is left out while its neighbours stay.
 */
#include "project/json/MidiMappingJson.h"
#include "tests/project/JsonTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace nolk::project;
using namespace nolk::domain;
using nolk::project::test::hasKey;
using nolk::project::test::keysOf;
using nolk::project::test::parseJsonValue;

namespace
{
// A fragment of object keys without a closing comma, so it goes last and any keys before it must
// end in a comma. The values match those set by mapping below; changing one side alone breaks the
// comparisons.
constexpr const char* labels = R"("parameterId": "mix.pan", "targetLabel": "TRACK", "parameterLabel": "PAN")";

// An empty source leaves the key out altogether, which is how the cases reach the reader's default
// source. Source text goes in raw, so it may be something other than an object, such as [7].
std::string mappingElement(const std::string& source, const std::string& targetKeys)
{
    std::string json = "{";

    if (! source.empty())
        json += "\"source\": " + source + ", ";

    return json + "\"parameter\": {" + targetKeys + "}}";
}

std::string mappingJson(const std::string& source, const std::string& targetKeys)
{
    return "[" + mappingElement(source, targetKeys) + "]";
}

struct MappingCase
{
    std::string name;
    std::string json;
    std::optional<MidiMapping> expected; // none: the mapping is refused
};

// GoogleTest finds this by argument lookup and prints the name of a failing case; without it the
// struct would be shown as raw bytes.
void PrintTo(const MappingCase& c, std::ostream* out) { *out << c.name; }

// The fill step runs after the common values are set, so it may add an id or replace a value. It
// is a plain function pointer, so the lambdas passed in cannot capture anything.
MidiMapping mapping(MidiControlSource source, MidiMappedTargetKind kind, void (*fill)(MidiMappedParameter&) = nullptr)
{
    MidiMappedParameter parameter;
    parameter.targetKind = kind;
    parameter.parameterId = "mix.pan";
    parameter.targetLabel = "TRACK";
    parameter.parameterLabel = "PAN";

    if (fill != nullptr)
        fill(parameter);

    return MidiMapping { source, parameter };
}

class MidiMappingReadTest : public testing::TestWithParam<MappingCase> {};

TEST_P(MidiMappingReadTest, ReadsValidMappingsOnly)
{
    const auto mappings = deserializeMidiMappings(parseJsonValue(GetParam().json));

    // A refused mapping must leave an empty list, not a default entry. Returning here also keeps
    // the optional from being read without a value.
    if (! GetParam().expected)
    {
        EXPECT_TRUE(mappings.empty());
        return;
    }

    ASSERT_EQ(mappings.size(), 1u);
    EXPECT_EQ(mappings[0], *GetParam().expected);
}

// labels is a bare character pointer, so the left side has to be a std::string for + to join them.
const std::string sendA = std::string(R"("targetKind": "sendA", )") + labels;

// Several rows sit on a limit. Channel 16 with number 127 passes while channel 17 is refused.
// Kinds are matched by exact case: pitchWheel with number 5 is refused, but PitchWheel is unknown,
// is read as a controller and so may have number 5. Group 65537 is 65536 + 1 and would become
// group 1 if it were cut to 16 bits before the check. Audio track 18446744073709551615 is 2^64 -
// 1, beyond what a signed 64-bit integer holds and what a double holds exactly, so it is given as
// text.
INSTANTIATE_TEST_SUITE_P(
    Mappings,
    MidiMappingReadTest,
    testing::Values(
        MappingCase { "withoutSourceIsController0OnChannel1", mappingJson("", sendA),
                      mapping({ MidiControlSourceKind::controller, 1, 0 }, MidiMappedTargetKind::sendA) },
        MappingCase { "sourceNotAnObject", mappingJson("[7]", sendA),
                      mapping({ MidiControlSourceKind::controller, 1, 0 }, MidiMappedTargetKind::sendA) },
        MappingCase { "withoutParameterIsRefused", R"([{"source": {"kind": "controller", "channel": 2, "number": 7}}])", std::nullopt },
        MappingCase { "controllerWithNumber", mappingJson(R"({"kind": "controller", "channel": 16, "number": 127})", sendA),
                      mapping({ MidiControlSourceKind::controller, 16, 127 }, MidiMappedTargetKind::sendA) },
        MappingCase { "channelAboveSixteen", mappingJson(R"({"channel": 17, "number": 1})", sendA), std::nullopt },
        MappingCase { "pitchWheelWithNumberFive", mappingJson(R"({"kind": "pitchWheel", "channel": 1, "number": 5})", sendA), std::nullopt },
        MappingCase { "pitchWheelWithNumberZero", mappingJson(R"({"kind": "pitchWheel", "channel": 3, "number": 0})", sendA),
                      mapping({ MidiControlSourceKind::pitchWheel, 3, 0 }, MidiMappedTargetKind::sendA) },
        MappingCase { "notePressure", mappingJson(R"({"kind": "notePressure", "channel": 1, "number": 60})", sendA),
                      mapping({ MidiControlSourceKind::notePressure, 1, 60 }, MidiMappedTargetKind::sendA) },
        MappingCase { "unknownSourceKindIsController", mappingJson(R"({"kind": "PitchWheel", "channel": 1, "number": 5})", sendA),
                      mapping({ MidiControlSourceKind::controller, 1, 5 }, MidiMappedTargetKind::sendA) },
        MappingCase { "unknownTargetIsMaster", mappingJson("", std::string(R"("targetKind": "bogus", )") + labels),
                      mapping({ MidiControlSourceKind::controller, 1, 0 }, MidiMappedTargetKind::master) },
        MappingCase { "emptyLabelRefused", mappingJson("", R"("targetKind": "master", "parameterId": "mix.pan", "targetLabel": "", "parameterLabel": "PAN")"),
                      std::nullopt },
        MappingCase { "padTarget", mappingJson("", std::string(R"("targetKind": "pad", "padTrackId": "pad-track-2-5", )") + labels),
                      mapping({ MidiControlSourceKind::controller, 1, 0 }, MidiMappedTargetKind::pad,
                              [] (MidiMappedParameter& p) { p.padTrackId = PadTrackId("pad-track-2-5"); }) },
        MappingCase { "padTargetWithoutId", mappingJson("", std::string(R"("targetKind": "pad", )") + labels), std::nullopt },
        MappingCase { "groupTarget", mappingJson("", std::string(R"("targetKind": "group", "groupId": 3, )") + labels),
                      mapping({ MidiControlSourceKind::controller, 1, 0 }, MidiMappedTargetKind::group,
                              [] (MidiMappedParameter& p) { p.groupId = GroupId { 3 }; }) },
        MappingCase { "groupIdZero", mappingJson("", std::string(R"("targetKind": "group", "groupId": 0, )") + labels), std::nullopt },
        MappingCase { "groupIdMissing", mappingJson("", std::string(R"("targetKind": "group", )") + labels), std::nullopt },
        MappingCase { "groupIdBeyondSixteenBitsDoesNotWrap", mappingJson("", std::string(R"("targetKind": "group", "groupId": 65537, )") + labels),
                      std::nullopt },
        MappingCase { "audioTrackIdInteger", mappingJson("", std::string(R"("targetKind": "audioTrack", "audioTrackId": 12, )") + labels),
                      mapping({ MidiControlSourceKind::controller, 1, 0 }, MidiMappedTargetKind::audioTrack,
                              [] (MidiMappedParameter& p) { p.audioTrackId = 12; }) },
        MappingCase { "audioTrackIdOlderFloat", mappingJson("", std::string(R"("targetKind": "audioTrack", "audioTrackId": 12.0, )") + labels),
                      mapping({ MidiControlSourceKind::controller, 1, 0 }, MidiMappedTargetKind::audioTrack,
                              [] (MidiMappedParameter& p) { p.audioTrackId = 12; }) },
        MappingCase { "audioTrackIdDecimalText",
                      mappingJson("", std::string(R"("targetKind": "audioTrack", "audioTrackId": "18446744073709551615", )") + labels),
                      mapping({ MidiControlSourceKind::controller, 1, 0 }, MidiMappedTargetKind::audioTrack,
                              [] (MidiMappedParameter& p) { p.audioTrackId = 18446744073709551615ull; }) },
        MappingCase { "audioTrackIdZero", mappingJson("", std::string(R"("targetKind": "audioTrack", "audioTrackId": 0, )") + labels),
                      std::nullopt },
        MappingCase { "idsOfOtherTargetsAreNotRead",
                      mappingJson("", std::string(R"("targetKind": "sendB", "groupId": 4, "audioTrackId": 9, "padTrackId": "pad-track-1-1", )") + labels),
                      mapping({ MidiControlSourceKind::controller, 1, 0 }, MidiMappedTargetKind::sendB) }));

TEST(MidiMappingReadTest, KeepsFileOrderAndDuplicatesAndSkipsUnusableElements)
{
    // Six elements, of which 1, null and "x" are no objects and are skipped. The two equal
    // mappings both stay, since nothing is merged, and number 3 stays behind number 7, since
    // nothing is sorted.
    const auto json = "[1, null, " + mappingElement(R"({"channel": 1, "number": 7})", sendA) + ", \"x\", "
                    + mappingElement(R"({"channel": 1, "number": 7})", sendA) + ", "
                    + mappingElement(R"({"channel": 1, "number": 3})", sendA) + "]";
    const auto mappings = deserializeMidiMappings(parseJsonValue(json));

    ASSERT_EQ(mappings.size(), 3u);
    EXPECT_EQ(mappings[0], mappings[1]);
    EXPECT_EQ(mappings[2].source.number, 3);
    // A single mapping that is valid in itself gives nothing when it is not inside an array.
    EXPECT_TRUE(deserializeMidiMappings(parseJsonValue(mappingElement("", sendA))).empty());
}

TEST(MidiMappingWriteTest, CurrentPadTargetHasNoIdKeys)
{
    const auto written = serializeMidiMappings({ mapping({ MidiControlSourceKind::controller, 1, 20 }, MidiMappedTargetKind::currentPad) });
    ASSERT_EQ(written.size(), 1);

    const auto& parameter = written[0]["parameter"];
    EXPECT_EQ(parameter["targetKind"].toString(), "currentPad");
    EXPECT_EQ(keysOf(parameter), (std::vector<std::string> { "targetKind", "parameterId", "targetLabel", "parameterLabel" }));
    EXPECT_FALSE(hasKey(parameter, "padTrackId"));
    EXPECT_FALSE(hasKey(parameter, "groupId"));
    EXPECT_FALSE(hasKey(parameter, "audioTrackId"));
    EXPECT_EQ(keysOf(written[0]), (std::vector<std::string> { "source", "parameter" }));
    EXPECT_EQ(keysOf(written[0]["source"]), (std::vector<std::string> { "kind", "channel", "number" }));
}

TEST(MidiMappingWriteTest, OnlyTheTargetsOwnIdIsWritten)
{
    // The first mapping carries a group id along with its pad id, so the group key must be left
    // out because of the target kind and not because the id is unset. The last id is 2^53 + 1, the
    // smallest positive whole number a double cannot hold.
    const auto written = serializeMidiMappings({
        mapping({ MidiControlSourceKind::controller, 1, 1 }, MidiMappedTargetKind::pad,
                [] (MidiMappedParameter& p) { p.padTrackId = PadTrackId("pad-track-1-2"); p.groupId = GroupId { 4 }; }),
        mapping({ MidiControlSourceKind::controller, 1, 2 }, MidiMappedTargetKind::group, [] (MidiMappedParameter& p) { p.groupId = GroupId { 4 }; }),
        mapping({ MidiControlSourceKind::controller, 1, 3 }, MidiMappedTargetKind::audioTrack,
                [] (MidiMappedParameter& p) { p.audioTrackId = (1ull << 53) + 1; }),
    });

    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(keysOf(written[0]["parameter"]).back(), "padTrackId");
    EXPECT_FALSE(hasKey(written[0]["parameter"], "groupId"));
    EXPECT_EQ(keysOf(written[1]["parameter"]).back(), "groupId");
    EXPECT_EQ(keysOf(written[2]["parameter"]).back(), "audioTrackId");
    // Checked in the text, where rounding through a double would show as 9007199254740992.
    EXPECT_NE(writeSingleLineJson(written).find("\"audioTrackId\": 9007199254740993"), std::string::npos);
}

TEST(MidiMappingWriteTest, InvalidMappingsAreLeftOut)
{
    // Channel 0 is below the lowest channel accepted, 1. The invalid mapping comes first, so the
    // valid one has to move up to index 0.
    auto invalid = mapping({ MidiControlSourceKind::controller, 0, 1 }, MidiMappedTargetKind::master);
    const auto valid = mapping({ MidiControlSourceKind::controller, 1, 1 }, MidiMappedTargetKind::master);

    const auto written = serializeMidiMappings({ invalid, valid });
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(static_cast<int>(written[0]["source"]["channel"]), 1);
}

} // namespace
