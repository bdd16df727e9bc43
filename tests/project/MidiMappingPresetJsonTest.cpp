/*
 * Pins down the text form of a MIDI mapping preset from both sides: the exact string written, the
 * round trip, the inputs the reader tolerates and those it refuses. One helper builds a mapping as
 * a value and another builds the same mapping as text, so the two must change together. Two
 * parameterised suites feed the reader, one with texts it accepts and one with texts that must
 * throw.
 */
#include "project/json/MidiMappingPresetJson.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace nolk::project;
using namespace nolk::domain;

namespace
{
MidiMapping controllerMapping(int number, const std::string& parameterId = "mix.pan")
{
    MidiMapping mapping;
    mapping.source = MidiControlSource { MidiControlSourceKind::controller, 1, number };
    mapping.parameter.targetKind = MidiMappedTargetKind::master;
    mapping.parameter.parameterId = parameterId;
    mapping.parameter.targetLabel = "MASTER";
    mapping.parameter.parameterLabel = "PAN";
    return mapping;
}

// Must match the writer's output character for character, spaces and key order included, because
// the write test compares whole strings. It agrees with controllerMapping only while that keeps
// its default parameter id.
std::string presetMappingElement(int number)
{
    return R"({"source": {"kind": "controller", "channel": 1, "number": )" + std::to_string(number)
         + R"(}, "parameter": {"targetKind": "master", "parameterId": "mix.pan", "targetLabel": "MASTER", "parameterLabel": "PAN"}})";
}

TEST(MidiMappingPresetWriteTest, WritesTheFormatOnOneLine)
{
    EXPECT_EQ(serializeMidiMappingPreset({}), R"({"format": "nolk-midi-mapping-preset", "formatMajor": 1, "midiMappings": []})");

    // An empty target label makes a mapping invalid, and the writer leaves such a mapping out: two
    // go in, one element comes out.
    auto invalid = controllerMapping(7);
    invalid.parameter.targetLabel.clear();

    EXPECT_EQ(serializeMidiMappingPreset({ controllerMapping(7), invalid }),
              R"({"format": "nolk-midi-mapping-preset", "formatMajor": 1, "midiMappings": [)" + presetMappingElement(7) + "]}");
}

TEST(MidiMappingPresetWriteTest, ReadsBackWhatItWrote)
{
    const std::vector<MidiMapping> mappings { controllerMapping(7), controllerMapping(8, "mix.levelDecibels") };
    EXPECT_EQ(deserializeMidiMappingPreset(serializeMidiMappingPreset(mappings)), mappings);
}

struct PresetCase
{
    std::string name;
    std::string text;
    std::vector<int> expectedNumbers; // controller numbers of the mappings read, in order
};

void PrintTo(const PresetCase& c, std::ostream* out) { *out << c.name; }

class MidiMappingPresetReadTest : public testing::TestWithParam<PresetCase> {};

TEST_P(MidiMappingPresetReadTest, ReadsTheMappingArray)
{
    std::vector<int> numbers;

    for (const auto& mapping : deserializeMidiMappingPreset(GetParam().text))
        numbers.push_back(mapping.source.number);

    EXPECT_EQ(numbers, GetParam().expectedNumbers);
}

// Only null or an absent key lets the older array name take over; an empty object under the
// current name still wins and yields nothing. Entries are judged one by one: 200 lies above 127,
// the highest MIDI controller number, and a bare 17 is no object, so both drop out while their
// neighbours stay.
INSTANTIATE_TEST_SUITE_P(
    Presets,
    MidiMappingPresetReadTest,
    testing::Values(
        PresetCase { "emptyObject", "{}", {} },
        PresetCase { "current", R"({"format": "nolk-midi-mapping-preset", "formatMajor": 1, "midiMappings": [)" + presetMappingElement(3) + "]}", { 3 } },
        PresetCase { "olderArrayName", R"({"mappings": [)" + presetMappingElement(4) + ", " + presetMappingElement(5) + "]}", { 4, 5 } },
        PresetCase { "currentWinsOverOlder", R"({"midiMappings": [)" + presetMappingElement(6) + R"(], "mappings": [)" + presetMappingElement(4) + "]}", { 6 } },
        PresetCase { "currentNotAnArrayStillWins", R"({"midiMappings": {}, "mappings": [)" + presetMappingElement(4) + "]}", {} },
        PresetCase { "currentNullCountsAsMissing", R"({"midiMappings": null, "mappings": [)" + presetMappingElement(4) + "]}", { 4 } },
        PresetCase { "otherFormatVersionReadAlike",
                     R"({"format": "something-else", "formatMajor": 9, "midiMappings": [)" + presetMappingElement(3) + "]}", { 3 } },
        PresetCase { "duplicatesComeBack", R"({"midiMappings": [)" + presetMappingElement(3) + ", " + presetMappingElement(3) + ", 17]}", { 3, 3 } },
        PresetCase { "invalidEntriesSkipped", R"({"midiMappings": [{"source": {"channel": 0}}, )" + presetMappingElement(200) + ", " + presetMappingElement(9) + "]}",
                     { 9 } }));

class MidiMappingPresetRefusalTest : public testing::TestWithParam<std::string> {};

TEST_P(MidiMappingPresetRefusalTest, ThrowsTheInvalidPresetMessage)
{
    try
    {
        deserializeMidiMappingPreset(GetParam());
        FAIL() << "no error for: " << GetParam().substr(0, 40);
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Invalid Nolk Studio MIDI mapping preset JSON.");
    }
}

// The array and the number are valid JSON with the wrong root, unlike the empty object, which the
// read suite accepts. The last text nests 50,000 arrays, so a reader that recursed without a limit
// could exhaust the stack instead of throwing.
INSTANTIATE_TEST_SUITE_P(Texts,
                         MidiMappingPresetRefusalTest,
                         testing::Values(std::string(), std::string("[]"), std::string("42"), std::string("not json"), std::string("{\"a\": "),
                                         "{\"midiMappings\": " + std::string(50000, '[') + std::string(50000, ']') + "}"));

} // namespace
