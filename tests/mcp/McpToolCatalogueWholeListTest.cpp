// The complete tool list as agents read it: its totals by shape and read-only flag, the stale-read
// guard where it belongs, every tool name a description mentions; and for the sample job, insert,
// render, stem, track and bounce tools, chosen arguments, the stem pair's shared properties and
// handler type, and an answer of each tool's own body.
#include "McpCapturedRegistry.h"
#include "McpHostFixture.h"
#include "McpJsonText.h"
#include "McpResultChecks.h"
#include "mcp/McpJson.h"
#include "mcp/McpSchemaBuilders.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/McpCatalogueGolden.h"
#include "tests/support/TemporaryFolder.h"

#include <algorithm>
#include <set>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
// Size of the service's part of the list. Positions in these tests count from 1, as a person would
// count entries, hence the position - 1 at each index.
constexpr int wholeListSize = 184;

// The guard's shape; two mapping tools describe it in other words.
const juce::String staleGuardPrefix = R"({"type": "integer", "minimum": 0, "maximum": 2147483647, "description": )";
// The prefix above stops just before the description's value, so it matches whatever the wording
// is. This exact sentence is then asked of the guarded tools other than the two mapping tools.
const juce::String staleGuardDescription = "modelGeneration from a previous read; refused when stale";

// CapturedRegistry stands before the host among the bases so that its pointer already exists when
// the host's constructor runs the callback that writes it. Swapping the two would write into a
// base that has not been built.
class McpToolCatalogueWholeListTest : protected CapturedRegistry, public McpHostFixture
{
protected:
    McpToolCatalogueWholeListTest()
        : McpHostFixture([this](ToolRegistry& tools) { registry = &tools; })
    {
    }

    // The service's tools as "tools/list" reports them over HTTP.
    juce::var listedTools()
    {
        // A failed status is only recorded, since the function has to return a value; each caller
        // checks the size before it indexes the array.
        const auto reply = postDispatching(rpcRequest(1, "tools/list"));
        EXPECT_EQ(reply.status, 200);
        return reply.json["result"]["tools"];
    }

    // Gives the service's own definition, with its handler and the original schema objects, which
    // the identity checks below depend on. An unknown name throws and so fails the test that
    // asked.
    const ToolDefinition& tool(const juce::String& name) const
    {
        const auto found = std::find_if(registry->begin(), registry->end(),
                                        [&](const ToolDefinition& definition) { return definition.name == name; });
        if (found == registry->end())
            throw std::runtime_error(("no tool " + name).toStdString());
        return *found;
    }

    // The copy shares its object with the registered schema. An argument that does not exist gives
    // a void value, so it shows as a mismatch in the comparison and not as a crash.
    juce::var argument(const char* toolName, const char* name) const
    {
        return tool(toolName).inputSchema["properties"][name];
    }
};

// Names of the listed tools at these positions (counted from 1).
std::set<juce::String> namesAt(const juce::var& tools, std::initializer_list<int> positions)
{
    // Positions must lie between 1 and the size of the list, so callers check the size first. A
    // repeated position is merged by the set.
    std::set<juce::String> names;
    for (const auto position : positions)
        names.insert(tools[position - 1]["name"].toString());
    return names;
}

TEST_F(McpToolCatalogueWholeListTest, TheWholeListHasItsTotals)
{
    const auto golden = nolk::test::loadMcpCatalogueGolden();
    ASSERT_EQ(golden.size(), wholeListSize);
    const auto tools = listedTools();
    ASSERT_GE(tools.size(), wholeListSize);
    // With 184 entries the last one is at index 183, and index 184 is the first that belongs to
    // the host. Pinning both ends shows that the block has not shifted as a whole.
    EXPECT_EQ(tools[0]["name"].toString(), "nolk_get_workspace_window_state");
    EXPECT_EQ(tools[wholeListSize - 1]["name"].toString(), "nolk_bounce_in_place");
    // Nothing of the service's own follows the last catalogue tool: the host's tools come next.
    EXPECT_FALSE(tools[wholeListSize]["name"].toString().startsWith("nolk_"));

    // Given as positions, so the order is tested along with the shapes. A tool inserted in the
    // middle moves all later ones: after a new entry at position 60, the numbers from 70 on in
    // this row have to go up by one, and those in the row below in the same way.
    const std::set<juce::String> emptyPropertiesAt = namesAt(tools, { 51, 70, 73, 75, 77, 160, 171 });
    const std::set<juce::String> readOnlyAt = namesAt(
        tools, { 1,  6,  8,  10, 11, 13, 16, 17, 18, 23, 26, 30, 31, 32,  38,  41,  47,  51,  66,
                 67, 70, 73, 75, 77, 87, 88, 89, 90, 125, 138, 141, 142, 143, 144, 157, 179 });
    // Catches a position typed twice, which the set would otherwise hide.
    ASSERT_EQ(readOnlyAt.size(), 36u);

    // The first four counters exclude one another, so each tool adds to exactly one of them; the
    // read-only count runs beside them.
    int exactlyNoArguments = 0, emptyProperties = 0, optionalOnly = 0, withRequired = 0, readOnly = 0;
    std::set<juce::String> names;
    for (int position = 1; position <= wholeListSize; ++position)
    {
        const auto& listed = tools[position - 1];
        const auto name = listed["name"].toString();
        SCOPED_TRACE(name.toStdString() + " at " + std::to_string(position));
        names.insert(name);
        const auto& schema = listed["inputSchema"];

        // The whole schema must match, not just its "properties", so the extra-argument rule and
        // the key order are part of the shape.
        const bool hasEmptyProperties =
            text(schema) == R"({"type": "object", "properties": {}, "additionalProperties": false})";
        EXPECT_EQ(hasEmptyProperties, emptyPropertiesAt.count(name) > 0);
        // The two forms without arguments are sorted out first. What is left has arguments, and
        // the presence of "required" decides between the last two groups; testing for that last
        // would count the argument-less tools as optional.
        if (text(schema) == R"({"type": "object", "additionalProperties": false})")
            ++exactlyNoArguments;
        else if (hasEmptyProperties)
            ++emptyProperties;
        else if (schema.hasProperty("required"))
            ++withRequired;
        else
            ++optionalOnly;

        const bool flagged = static_cast<bool>(listed["annotations"]["readOnlyHint"]);
        readOnly += flagged ? 1 : 0;
        EXPECT_EQ(flagged, readOnlyAt.count(name) > 0);
    }
    EXPECT_EQ(names.size(), static_cast<std::size_t>(wholeListSize)) << "names are unique";
    // The four shapes add up to the list: 27 + 7 + 21 + 129 = 184. Making the first argument of a
    // tool mandatory moves it from the third group to the fourth, so the totals would become 20
    // and 130.
    EXPECT_EQ(exactlyNoArguments, 27);
    EXPECT_EQ(emptyProperties, 7);
    EXPECT_EQ(optionalOnly, 21);
    EXPECT_EQ(withRequired, 129);
    EXPECT_EQ(readOnly, 36);
}

TEST_F(McpToolCatalogueWholeListTest, TheStaleReadGuardEndsTheEditingToolsOnly)
{
    const auto tools = listedTools();
    ASSERT_GE(tools.size(), wholeListSize);
    // Editing tools that must not gain the guard. This is not the full set of unguarded editors:
    // 184 tools less 36 reads leaves 148, of which 106 are guarded, so 42 are without it and five
    // of those are named here.
    const std::set<juce::String> editingWithoutGuard {
        "nolk_render_song_master",        "nolk_render_song_stems", "nolk_set_instrument_track_record_arm",
        "nolk_set_timeline_tool",         "nolk_set_timeline_waveform_lod",
    };

    int guarded = 0;
    for (int position = 1; position <= wholeListSize; ++position)
    {
        const auto& listed = tools[position - 1];
        const auto name = listed["name"].toString();
        SCOPED_TRACE(name.toStdString());
        const auto& schema = listed["inputSchema"];
        const auto keys = memberNames(schema["properties"]);
        // Tools without the guard are passed over here, so the loop alone would not notice one
        // that lost it. The total after the loop does.
        if (!keys.contains("expectedGeneration"))
            continue;

        ++guarded;
        // The index is valid because the list of keys was just found to contain the guard and so
        // is not empty.
        EXPECT_EQ(keys[keys.size() - 1], "expectedGeneration") << "the guard comes last";
        const auto& guard = schema["properties"]["expectedGeneration"];
        EXPECT_TRUE(text(guard).startsWith(staleGuardPrefix)) << text(guard);
        if (name != "nolk_set_midi_mapping" && name != "nolk_remove_midi_mapping")
        {
            EXPECT_EQ(guard["description"].toString(), staleGuardDescription);
        }
        // Tools with only optional arguments have no "required" array. Where there is one, the
        // guard must stay out of it, so that an edit can be sent without quoting an earlier read.
        if (const auto* required = schema["required"].getArray())
        {
            EXPECT_FALSE(required->contains("expectedGeneration"));
        }
        EXPECT_FALSE(static_cast<bool>(listed["annotations"]["readOnlyHint"])) << "a read takes no guard";
        EXPECT_EQ(editingWithoutGuard.count(name), 0u);
    }
    // An exact number, so it changes with each tool that gains or loses the guard.
    EXPECT_EQ(guarded, 106);
}

// Also catches a name mistyped in the hand-written list.
TEST_F(McpToolCatalogueWholeListTest, EveryToolNamedInADescriptionIsRegistered)
{
    const auto tools = listedTools();
    ASSERT_GE(tools.size(), wholeListSize);
    // Holds the service's names only. The host's tools are left out, so a description may not
    // refer to one of them by a name starting with "nolk_".
    std::set<juce::String> registered;
    for (int i = 0; i < wholeListSize; ++i)
        registered.insert(tools[i]["name"].toString());

    std::vector<juce::String> descriptions;
    // A std::function because the lambda calls itself through the captured name. It gathers each
    // value stored under "description" at any depth, including those inside array items and nested
    // objects; plain values end the recursion.
    const std::function<void(const juce::var&)> collect = [&](const juce::var& value) {
        if (auto* object = value.getDynamicObject())
            for (const auto& property : object->getProperties())
            {
                if (property.name.toString() == "description")
                    descriptions.push_back(property.value.toString());
                collect(property.value);
            }
        if (const auto* items = value.getArray())
            for (const auto& item : *items)
                collect(item);
    };
    for (int i = 0; i < wholeListSize; ++i)
    {
        // The tool's own description sits beside the schema and not in it, so it is added
        // separately. Titles are not searched.
        descriptions.push_back(tools[i]["description"].toString());
        collect(tools[i]["inputSchema"]);
    }

    int mentions = 0;
    // The search resumes one character after each hit, so a text that names several tools yields
    // all of them; indexOf returns -1 when none is left, which ends the loop.
    for (const auto& description : descriptions)
        for (int at = description.indexOf("nolk_"); at >= 0; at = description.indexOf(at + 1, "nolk_"))
        {
            // Skips a hit inside a longer word: in "my_nolk_get_pad" the character before it is an
            // underscore. The at > 0 test comes first because a hit at the start has no character
            // before it.
            if (at > 0 && (juce::CharacterFunctions::isLetterOrDigit(description[at - 1]) || description[at - 1] == '_'))
                continue;
            // Runs to the first character that can't be part of a name, so
            // "nolk_separate_timeline_stem." loses its full stop. The word must be a complete
            // name: a shorthand such as "nolk_browser_*" would be cut to "nolk_browser_" and fail,
            // so descriptions have to spell names out.
            int end = at;
            while (end < description.length()
                   && (juce::CharacterFunctions::isLowerCase(description[end])
                       || juce::CharacterFunctions::isDigit(description[end]) || description[end] == '_'))
                ++end;
            const auto word = description.substring(at, end);
            ++mentions;
            EXPECT_EQ(registered.count(word), 1u) << word << " in: " << description;
        }
    // Keeps the test from passing with nothing checked, for instance if the descriptions were no
    // longer collected.
    EXPECT_GT(mentions, 100);
}

TEST_F(McpToolCatalogueWholeListTest, ChosenArgumentsAndTheStemPairReadAsTheCatalogueSays)
{
    // Returns a copy that still points to the registered object, so both the text comparisons and
    // the identity checks at the end can use it.
    const auto schemaOf = [this](const char* name) { return tool(name).inputSchema; };
    const auto stemsProperties = schemaOf("nolk_render_song_stems")["properties"];
    // Taken from the builder and not typed out, so a new render option is expected in the stems
    // tool as well, ahead of "stems".
    const auto renderOptionKeys = memberNames(renderOptionProperties()).joinIntoString(",");

    struct Case
    {
        const char* label;
        juce::String actual;
        juce::String expected;
    };
    // Both sides are text, so a row can set a tool against a builder, another tool or a literal.
    // The pad index row covers 0 to 127: group 1, pad 1 gives 0, and group 8, pad 16 gives 7 * 16
    // + 15 = 127. Its raw string needs the json delimiter because its text contains a closing
    // bracket followed by a quote, which would end a plain one. The 1,1 row means exactly one stem
    // per call.
    const std::vector<Case> cases {
        { "add effectType", text(argument("nolk_add_insert", "effectType")), text(assignableInsertEffectTypeSchema()) },
        { "replace effectType", text(argument("nolk_replace_insert", "effectType")),
          text(assignableInsertEffectTypeSchema()) },
        { "effectType size", juce::String(argument("nolk_add_insert", "effectType")["enum"].size()), "16" },
        { "master render options", text(schemaOf("nolk_render_song_master")["properties"]),
          text(renderOptionProperties()) },
        { "master required", juce::String(schemaOf("nolk_render_song_master").hasProperty("required") ? "yes" : "no"),
          "no" },
        { "stems last", memberNames(stemsProperties).joinIntoString(","), renderOptionKeys + ",stems" },
        { "stems count",
          text(stemsProperties["stems"]["minItems"]) + "," + text(stemsProperties["stems"]["maxItems"]), "1,1" },
        { "stems pad indices", text(stemsProperties["stems"]["items"]["properties"]["globalPadIndices"]),
          R"json({"type": "array", "items": {"type": "integer", "minimum": 0, "maximum": 127, "description": "Global pad index: (groupIndex - 1) * 16 + (padIndex - 1)"}})json" },
        { "stems required", text(schemaOf("nolk_render_song_stems")["required"]), R"(["stems"])" },
        { "paramIndex", text(argument("nolk_set_insert_param", "paramIndex")),
          R"({"type": "integer", "minimum": 0, "maximum": 4, "description": "0-based parameter index"})" },
        { "sample bpm", text(argument("nolk_set_pad_sample_bpm", "bpm")),
          R"({"type": "number", "minimum": 20.0, "maximum": 320.0, "description": "Manual BPM value"})" },
        { "targetBeats", text(argument("nolk_stretch_pad", "targetBeats")),
          R"({"type": "number", "minimum": 0.25, "maximum": 256.0, "description": "Stretch target length in quarter-note beats"})" },
        { "timeline tool", text(argument("nolk_set_timeline_tool", "tool")),
          R"({"type": "string", "enum": ["select", "cut", "erase", "listen", "bend", "draw"]})" },
        { "firstChannel", text(argument("nolk_set_audio_track_input", "firstChannel")),
          R"({"type": "integer", "minimum": 0, "maximum": 15, "description": "Compatibility: first device input channel of the pair"})" },
        { "stem ids", text(argument("nolk_separate_timeline_stem", "stem")["enum"]),
          R"(["vocals", "drum", "bass", "piano", "electric_guitar", "acoustic_guitar", "synthesizer", "strings", "wind"])" },
        { "instrument plugin", text(argument("nolk_set_instrument_track_input", "plugin")),
          R"({"type": "object", "description": "External instrument plugin object from nolk_browser_list_instruments", "additionalProperties": true})" },
        { "insert plugin", text(argument("nolk_replace_external_plugin_insert", "plugin")),
          R"({"type": "object", "description": "Plugin descriptor object from nolk_get_external_insert_plugins"})" },
        // The stem pair.
        { "stem alias schema", text(schemaOf("nolk_request_stem_separation")), text(schemaOf("nolk_separate_timeline_stem")) },
        { "stem alias description",
          tool("nolk_request_stem_separation").description.upToFirstOccurrenceOf(".", true, false),
          "Compatibility alias for nolk_separate_timeline_stem." },
        { "cancel alias without jobId", text(schemaOf("nolk_cancel_stem_separation")),
          R"({"type": "object", "properties": {}, "additionalProperties": false})" },
    };
    for (const auto& [label, actual, expected] : cases)
        EXPECT_EQ(actual, expected) << label;

    // Placed by reference: one object, not equal copies.
    const auto objectOf = [](const juce::var& value) { return value.getDynamicObject(); };
    // The addresses stay valid after the temporary schemas are gone, because the registered
    // definitions still hold the objects. A change to one tool's properties is therefore a change
    // to its partner's too.
    EXPECT_EQ(objectOf(schemaOf("nolk_request_stem_separation")["properties"]),
              objectOf(schemaOf("nolk_separate_timeline_stem")["properties"]));
    EXPECT_EQ(objectOf(schemaOf("nolk_bounce_to_new_track")["properties"]),
              objectOf(schemaOf("nolk_start_live_midi_bounce_to_new_track")["properties"]));
    EXPECT_NE(objectOf(schemaOf("nolk_bounce_in_place")["properties"]),
              objectOf(schemaOf("nolk_bounce_to_new_track")["properties"]));
    EXPECT_NE(objectOf(schemaOf("nolk_render_song_master")["properties"]),
              objectOf(stemsProperties)) << "each render tool builds its own options";
}

// The stem tool and its alias run one body; the argument-less cancel runs its own.
TEST_F(McpToolCatalogueWholeListTest, TheStemPairSharesOneHandlerType)
{
    // Each lambda expression has a type of its own, so equal target types mean that both handlers
    // come from the same piece of code. They say nothing about captured values. Writing the alias
    // as a second lambda with the same text would fail here.
    const auto& separate = tool("nolk_separate_timeline_stem").handler;
    const auto& request = tool("nolk_request_stem_separation").handler;
    const auto& cancel = tool("nolk_cancel_stem_separation").handler;
    EXPECT_EQ(separate.target_type(), request.target_type());
    EXPECT_NE(separate.target_type(), cancel.target_type());
    EXPECT_NE(cancel.target_type(), tool("nolk_cancel_stem_separation_job").handler.target_type());
}

// The split, extraction and cancel tools answer from their own bodies over the wire.
TEST_F(McpToolCatalogueWholeListTest, TheClipSplitAndExtractionToolsReachTheirBodies)
{
    struct Case
    {
        const char* tool;
        juce::var arguments;
        const char* error;
    };
    // The arguments fit the tools' schemas, so the refusals come from the bodies: the fresh
    // session has no clip 1 to find.
    const std::vector<Case> cases {
        { "nolk_separate_audio_clip_lr", json::object({ { "audioClipId", 1 } }), "Unknown audioClipId" },
        { "nolk_extract_audio_clip_to_midi", json::object({ { "audioClipId", 1 }, { "mode", "drums" } }),
          "Unknown audioClipId" },
        { "nolk_cancel_audio_midi_extraction", json::object({}),
          "Audio MIDI extraction cancellation is not available in this host" },
    };
    const auto generationBefore = generation();
    // Incremented before use, so the requests carry the ids 41, 42 and 43, each different from the
    // others.
    int id = 40;
    for (const auto& [name, arguments, error] : cases)
    {
        const auto reply = postDispatching(toolCall(++id, name, arguments));
        ASSERT_EQ(reply.status, 200) << name;
        EXPECT_TRUE(reply.json["result"]["isError"].equals(true)) << name;
        // The expected object goes through the same writer as the reply, which leaves only content
        // and key order to differ.
        EXPECT_EQ(text(reply.json["result"]["structuredContent"]),
                  text(json::object({ { "ok", false }, { "error", error } })))
            << name;
    }
    // A refused call must leave no trace: the model's generation stays as it was before the three
    // calls, and the session does not ask to be saved.
    EXPECT_EQ(generation(), generationBefore);
    EXPECT_FALSE(host.session().isDirty());
}

// A home of its own, set before the host starts: a tool called with nothing may write where the
// user's files would be (a render, a support bundle).
struct IsolatedHome
{
    // The folder comes first because the environment is built from it. On the way out the
    // environment goes first, while the folder still exists.
    nolk::test::TemporaryFolder root;
    nolk::test::IsolatedEnvironment environment { root };
};

// The isolated home is the first base, so it is in place before the host starts and is taken down
// only after the host has gone.
class McpToolCatalogueEveryToolTest : protected IsolatedHome, public McpHostFixture
{
};

// Every listed tool has its own body: called with no arguments on the headless host, each comes
// back with an answer (an argument error is a fine one), never a protocol error, and none with the
// refusal a tool without its body would give.
TEST_F(McpToolCatalogueEveryToolTest, EveryListedToolAnswersWithItsOwnBody)
{
    const auto golden = nolk::test::loadMcpCatalogueGolden();
    ASSERT_EQ(golden.size(), wholeListSize);
    // Names come from the hand-written list, so a tool that is no longer registered is still
    // called and noticed. One host serves the whole loop, so each call meets the state left by
    // those before it.
    for (int position = 0; position < golden.size(); ++position)
    {
        const auto name = golden[position]["name"].toString();
        const auto reply = postDispatching(toolCall(position + 1, name, json::object({})));
        ASSERT_EQ(reply.status, 200) << name;
        const auto& result = reply.json["result"];
        // Status 200 is not enough, because a JSON-RPC error can arrive with it too; such a reply
        // has "error" in place of "result". Whether the result is itself marked as an error is
        // left open here.
        ASSERT_TRUE(result.isObject()) << name << ": " << text(reply.json);
        EXPECT_FALSE(text(result).contains("Tool is not implemented yet")) << name << ": " << text(result);
    }
}
} // namespace
} // namespace nolk::mcp::test
