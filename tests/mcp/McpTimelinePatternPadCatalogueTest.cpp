// The catalogue's song timeline, automation, MIDI clip, pattern, pad sound and mixer tools: the
// arguments agents rely on most, the alias pairs and the values shared by reference.
#include "McpCapturedRegistry.h"
#include "McpHostFixture.h"
#include "McpJsonText.h"
#include "mcp/McpJson.h"
#include "mcp/ToolError.h"
#include "tests/support/McpCatalogueGolden.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
// A copied juce::var still refers to the same object, so clearing a description in a plain copy
// would change the registered schema itself. Going through JSON text yields objects that belong to
// the copy alone.
juce::var deepCopy(const juce::var& value)
{
    return juce::JSON::parse(text(value));
}

// The positions these tools hold in the list, counted from 1.
std::vector<int> familyPositions()
{
    // Two separate runs, 63 to 65 and 81 to 128, which makes 51 positions. A tool added or removed
    // ahead of either run shifts its positions, and these bounds must follow.
    std::vector<int> positions { 63, 64, 65 };
    for (int position = 81; position <= 128; ++position)
        positions.push_back(position);
    return positions;
}

// CapturedRegistry comes first in the base list because bases are built in that order: the
// registry pointer has to exist before the host fixture is built with a callback that writes to
// it.
class McpTimelinePatternPadCatalogueTest : private CapturedRegistry, public McpHostFixture
{
protected:
    // The callback keeps just the address of the registry it is given. Nothing is copied, so the
    // tests look at the very definitions the host registered, including which objects their
    // schemas share.
    McpTimelinePatternPadCatalogueTest()
        : McpHostFixture([this](ToolRegistry& tools) { registry = &tools; })
    {
    }

    // Searches by exact name and throws when nothing matches, so a misspelt or removed tool fails
    // the test with its name instead of dereferencing the end of the list. The result refers into
    // the registry and must not be modified; the alias test works on deep copies for that reason.
    const ToolDefinition& tool(const juce::String& name) const
    {
        const auto found = std::find_if(registry->begin(), registry->end(),
                                        [&](const ToolDefinition& definition) { return definition.name == name; });
        if (found == registry->end())
            throw std::runtime_error(("no tool " + name).toStdString());
        return *found;
    }

    // The returned var refers to the same object as the schema, not to a copy of it. The last test
    // depends on this when it compares addresses.
    juce::var argument(const juce::String& toolName, const char* name) const
    {
        return tool(toolName).inputSchema["properties"][name];
    }
};

// "tools/list" over the wire against the hand-written file, each tool at its own position.
TEST_F(McpTimelinePatternPadCatalogueTest, TheToolsAreListedAsWrittenByHandAtTheirPositions)
{
    const auto golden = nolk::test::loadMcpCatalogueGolden();
    // Fatal, as a golden file that did not load as an array would make each later position
    // meaningless.
    ASSERT_TRUE(golden.isArray());
    const auto reply = postDispatching(rpcRequest(1, "tools/list"));
    ASSERT_EQ(reply.status, 200);
    const auto& tools = reply.json["result"]["tools"];

    for (const auto position : familyPositions())
    {
        // Both lengths are checked before indexing. Position 128 is read at index 127 and needs at
        // least 128 entries, and a list that is too short stops here with both numbers shown.
        ASSERT_LE(position, golden.size());
        ASSERT_LE(position, tools.size());
        EXPECT_EQ(text(tools[position - 1]), text(golden[position - 1])) << "position " << position;
    }
}

TEST_F(McpTimelinePatternPadCatalogueTest, ArgumentsAgentsRelyOnReadAsWritten)
{
    // Three rows expect this same text, so a kind added to the tools is added here once.
    const juce::String itemKinds =
        R"({"type": "string", "enum": ["sequence_block", "pad_clip", "audio_clip", "midi_clip"]})";
    // The pieces are neighbouring raw literals that the compiler joins into one string. A space at
    // a seam, as in the one after "sixteenth", is part of the expected text.
    const juce::String timing =
        R"({"type": "string", "enum": ["quarter", "quarter_triplet", "eighth", "eighth_triplet", "sixteenth", )"
        R"("sixteenth_triplet", "thirty_second", "thirty_second_triplet", "no", "none", "off", "NO", "1/4", )"
        R"("1/4t", "1/8", "1/8t", "1/16", "1/16t", "1/32", "1/32t"], "description": "Pattern timing grid. )"
        R"(Accepts readable names, no quantize aliases, or engine labels."})";
    const juce::String automationKinds =
        R"({"type": "string", "enum": ["pad", "group", "audio_track"], "description": "Automation owner kind"})";

    // One row pins one argument of one tool as complete JSON text, so an added, missing or
    // reordered property fails it just as a changed value does.
    struct Case
    {
        const char* tool;
        const char* argument;
        juce::String expected;
    };
    // The text also fixes the kind of number: a floating-point bound is written as 0.0 or 1.0e6,
    // an integer bound as 0 or 64. Declaring a number's minimum as an integer would therefore fail
    // its row.
    const std::vector<Case> cases {
        { "nolk_timeline_move_item", "kind", itemKinds },
        { "nolk_timeline_delete_item", "kind", itemKinds },
        { "nolk_erase_timeline_item", "kind", itemKinds },
        { "nolk_set_automation_lane", "curve", R"({"type": "string", "enum": ["linear", "step"]})" },
        { "nolk_set_automation_lane", "points",
          R"({"type": "array", "items": {"type": "object", "properties": {"beat": {"type": "number", "minimum": 0.0, )"
          R"("maximum": 1.0e6, "description": "Timeline beat position, where 4 beats equals one 4/4 bar"}, )"
          R"("value": {"type": "number", "minimum": -1.0e6, "maximum": 1.0e6, "description": "Parameter )"
          R"(value in descriptor units"}}, "required": ["beat", "value"], "additionalProperties": false}})" },
        { "nolk_create_pattern", "timing", timing },
        { "nolk_update_pattern", "timing", timing },
        { "nolk_set_pad_pitch", "semitones",
          R"({"type": "integer", "minimum": -24, "maximum": 24, "description": "Pitch offset in semitones"})" },
        { "nolk_set_pad_chop", "cuePositionsNormalized",
          R"({"type": "array", "items": {"type": "number", "minimum": 0.0, "maximum": 0.999999, "description": )"
          R"("Cue position"}, "maxItems": 64, "description": "Sorted positions are preferred; include 0.0 for cue 1 )"
          R"(or it will be inserted when needed"})" },
        { "nolk_browser_add_audio_files_to_song_timeline", "paths",
          R"({"type": "array", "items": {"type": "string"}, "minItems": 1})" },
        { "nolk_browser_add_audio_to_song_timeline", "destinationAudioLaneId",
          R"({"type": "integer", "minimum": 0, "maximum": 2147483647, "description": "Existing audio lane id, )"
          R"(or 0"})" },
        { "nolk_timeline_move_item", "destinationAudioLaneId",
          R"({"type": "integer", "minimum": 1, "maximum": 2147483647, "description": "Optional destination audio )"
          R"(lane for audio_clip"})" },
        { "nolk_set_step", "enabled", R"({"type": "boolean"})" },
        { "nolk_add_pattern_event", "sliceNumber",
          R"({"type": "integer", "minimum": 0, "maximum": 64, "description": "Slice number"})" },
        { "nolk_set_pad_trigger_mode", "triggerMode", R"({"type": "string", "enum": ["one_shot", "gate"]})" },
        { "nolk_set_mixer_channel", "levelDecibels",
          R"({"type": "number", "minimum": -96.0, "maximum": 12.0, "description": "Channel level in dB"})" },
    };
    for (const auto& [toolName, name, expected] : cases)
        EXPECT_EQ(text(argument(toolName, name)), expected) << toolName << "." << name;

    // The colour goes to a sidebar track only; the mixer also reaches both sends and the master.
    EXPECT_EQ(text(argument("nolk_set_timeline_track_color", "target")["properties"]["kind"]), automationKinds);
    // Only the enum is compared here, whereas the colour tool's kind above is compared whole, with
    // its description.
    EXPECT_EQ(text(argument("nolk_set_mixer_channel", "target")["properties"]["kind"]["enum"]),
              R"(["pad", "group", "audio_track", "send_a", "send_b", "master"])");

    // Who must be named: a velocity the note add may leave out, one of noteId or startTick that
    // only the description asks for, and an enabled flag required without a description.
    struct Required
    {
        const char* tool;
        const char* expected;
    };
    // The order of the names counts as well, because the arrays are compared as text.
    const std::vector<Required> required {
        { "nolk_midi_clip_add_note", R"(["midiClipId", "startTick", "lengthTicks", "key"])" },
        { "nolk_midi_clip_set_note_velocity", R"(["midiClipId", "velocity"])" },
        { "nolk_set_step", R"(["patternId", "groupIndex", "padIndex", "stepIndex", "enabled"])" },
        { "nolk_timeline_move_item", R"(["kind", "itemId", "timelineStartTick"])" },
        { "nolk_set_mixer_channel", R"(["target"])" },
    };
    for (const auto& [toolName, expected] : required)
        EXPECT_EQ(text(tool(toolName).inputSchema["required"]), expected) << toolName;
    // A tool whose arguments are all optional leaves the key out altogether; an empty "required"
    // array would fail this check.
    for (const auto* optionalOnly : { "nolk_create_pattern", "nolk_create_sequence" })
        EXPECT_FALSE(tool(optionalOnly).inputSchema.hasProperty("required")) << optionalOnly;
    // A tool without arguments has no "properties" key either, yet it still turns away additional
    // ones.
    EXPECT_EQ(text(tool("nolk_list_automation_targets").inputSchema),
              R"({"type": "object", "additionalProperties": false})");
}

TEST_F(McpTimelinePatternPadCatalogueTest, AliasPairsDifferOnlyWhereTheirDescriptionsSay)
{
    // The last three members are used when the two schemas are allowed to differ in one argument's
    // description. A null differingArgument means that the schemas must match completely.
    struct Pair
    {
        const char* older;
        const char* newer;
        const char* differingArgument;
        const char* olderDescription;
        const char* newerDescription;
    };
    const std::vector<Pair> pairs {
        { "nolk_song_add_pattern_block", "nolk_timeline_create_pattern_clips", "timelineStartTick",
          "Exact SONG timeline start tick for the first clip set", "Exact timeline start tick for the first clip set" },
        { "nolk_song_add_sequence_block", "nolk_timeline_create_sequence_block", "timelineStartTick",
          "Exact SONG timeline start tick for the first block", "Exact timeline start tick for the first block" },
        { "nolk_browser_add_audio_to_song_timeline", "nolk_timeline_create_audio_clip", nullptr, nullptr, nullptr },
        { "nolk_timeline_delete_item", "nolk_erase_timeline_item", nullptr, nullptr, nullptr },
    };
    for (const auto& pair : pairs)
    {
        SCOPED_TRACE(pair.newer);
        // Copies are needed because the descriptions are blanked further down, which would
        // otherwise alter the catalogue this fixture registered.
        auto older = deepCopy(tool(pair.older).inputSchema);
        auto newer = deepCopy(tool(pair.newer).inputSchema);

        if (pair.differingArgument != nullptr)
        {
            // getDynamicObject gives null when the argument is missing or is no object, so the two
            // ASSERTs that follow guard the reads after them.
            auto* olderArgument = older["properties"][pair.differingArgument].getDynamicObject();
            auto* newerArgument = newer["properties"][pair.differingArgument].getDynamicObject();
            ASSERT_NE(olderArgument, nullptr);
            ASSERT_NE(newerArgument, nullptr);
            // Each wording is checked by itself before it is blanked. Without this, the comparison
            // below would accept two arbitrary descriptions.
            EXPECT_EQ(olderArgument->getProperty("description").toString(), pair.olderDescription);
            EXPECT_EQ(newerArgument->getProperty("description").toString(), pair.newerDescription);
            // The property is emptied, not removed, and in both copies, so the key stays at its
            // place and the texts can differ only in something other than this description.
            olderArgument->setProperty("description", {});
            newerArgument->setProperty("description", {});
        }

        EXPECT_EQ(text(older), text(newer));
        // Even a pair with equal schemas has to describe itself differently at tool level.
        EXPECT_NE(tool(pair.older).description, tool(pair.newer).description);
    }

    // The pair table has already shown that both names take the same arguments, so counting them
    // for one name covers the other. The count of 6 catches an argument added to both at once,
    // which a comparison of the two would miss.
    auto* aliasArguments = tool("nolk_timeline_create_audio_clip").inputSchema["properties"].getDynamicObject();
    ASSERT_NE(aliasArguments, nullptr);
    EXPECT_EQ(aliasArguments->getProperties().size(), 6);
    EXPECT_TRUE(tool("nolk_browser_add_audio_to_song_timeline").description.contains("Undoable"));
    EXPECT_FALSE(tool("nolk_timeline_create_audio_clip").description.contains("Undoable"));
}

// A value built once sits by reference in every schema that takes it; the targets are built anew
// for each tool, so a change to one tool's schema could never reach another's.
TEST_F(McpTimelinePatternPadCatalogueTest, SharedValuesAreOneObjectAndTargetsOnePerTool)
{
    // The raw pointer outlives the temporary var because the registered schema keeps its own
    // reference to the object. Equal addresses below mean one shared object, which equal text
    // could not show.
    const auto* kind = argument("nolk_timeline_move_item", "kind").getDynamicObject();
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(argument("nolk_timeline_delete_item", "kind").getDynamicObject(), kind);
    EXPECT_EQ(argument("nolk_erase_timeline_item", "kind").getDynamicObject(), kind);

    std::vector<const juce::DynamicObject*> targets;
    for (const auto* name : { "nolk_list_automation_parameters", "nolk_get_automation_lanes",
                              "nolk_get_automation_value", "nolk_set_automation_lane", "nolk_remove_automation_lane",
                              "nolk_set_timeline_track_color", "nolk_set_mixer_channel" })
    {
        const auto* target = argument(name, "target").getDynamicObject();
        ASSERT_NE(target, nullptr) << name;
        // Each target is compared with those collected before it and then added, so after the
        // seventh tool every pair has been checked. Two tools sharing one target object would give
        // a count of 1.
        EXPECT_EQ(std::count(targets.begin(), targets.end(), target), 0) << name;
        targets.push_back(target);
    }
}
} // namespace
} // namespace nolk::mcp::test
