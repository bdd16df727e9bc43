// The service's tool list as agents read it: the hand-written catalogue byte for byte, the
// schema conventions over every definition, the builders and the shared values, the BROWSER
// forwarding.
#include "McpHostFixture.h"
#include "McpJsonText.h"
#include "McpResultChecks.h"
#include "mcp/McpBrowserTools.h"
#include "mcp/McpJson.h"
#include "mcp/McpSchemaBuilders.h"
#include "mcp/catalogue/McpToolCatalogue.h"
#include "tests/support/McpCatalogueGolden.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
// How many leading entries of the listed tools count as the service's own. Loops run to this
// number and not to the size of the reply, so tools the host adds behind them are not held to the
// catalogue's rules. A new tool needs both this number and the hand-written list changed, since
// the first test compares the two.
constexpr int catalogueToolCount = 184;

// Every key of `schema` appears in the order of `order`, and no key outside it.
void expectKeysInOrder(const juce::var& schema, const std::vector<const char*>& order, const juce::String& where)
{
    // Starting at -1 lets a first key of rank 0 pass. Ranks only have to rise, so optional keys
    // may be left out: against type, properties, required, additionalProperties, a schema with
    // "type" and "additionalProperties" gives 0 then 3 and passes, while "required" before
    // "properties" gives 2 then 1 and fails.
    int lastRank = -1;
    for (const auto& key : memberNames(schema))
    {
        const auto found = std::find_if(order.begin(), order.end(), [&](const char* name) { return key == name; });
        // An ASSERT leaves this helper only, not the test that called it, so one unknown key ends
        // the check of this object and the caller goes on with the next one. It also keeps the end
        // iterator from being turned into a rank below.
        ASSERT_NE(found, order.end()) << where << " has the key " << key;
        const auto rank = static_cast<int>(found - order.begin());
        EXPECT_GT(rank, lastRank) << where << ": " << key << " out of order in " << text(schema);
        lastRank = rank;
    }
}

// Depth-first search through objects and arrays; a plain value ends the descent with false.
// Argument names are keys of the "properties" object, so an argument that is itself called by the
// searched key counts as a hit too, not just a schema keyword.
bool containsKeyAnywhere(const juce::var& value, const juce::Identifier& key)
{
    if (auto* object = value.getDynamicObject())
    {
        if (object->hasProperty(key))
            return true;
        for (const auto& property : object->getProperties())
            if (containsKeyAnywhere(property.value, key))
                return true;
    }
    if (const auto* items = value.getArray())
        for (const auto& item : *items)
            if (containsKeyAnywhere(item, key))
                return true;
    return false;
}

// Made before the host, which hands it the service's own list while it is being made.
struct CapturedToolList
{
    // Points into the list the service owns, so it may be used only while the host lives. It is
    // null until the host's constructor has run the callback that sets it.
    ToolRegistry* registry = nullptr;
};

// The order of the bases matters. Bases are built from left to right, so the pointer has been set
// to null before McpHostFixture's constructor runs the callback that fills it. As a member of this
// class it would be initialised after the host, and its null initialiser would wipe the captured
// address.
class McpToolCatalogueTest : protected CapturedToolList, public McpHostFixture
{
protected:
    // Both callbacks run or are installed while the base is being built, when the browser members
    // below do not exist yet. Saving the registry's address is fine at that point; the browser
    // hook must not be called before construction ends, because it appends to those vectors.
    McpToolCatalogueTest()
        : McpHostFixture([this](ToolRegistry& tools) { registry = &tools; },
                         [this](desktop::DesktopMcpService::Callbacks& hooks) {
                             // Notes the call, then answers with whatever browserReply holds at
                             // that moment, so a test can swap the reply between calls. Copying a
                             // juce::var that holds an object shares the object, which is why the
                             // tests can compare addresses and not just text.
                             hooks.browserTool = [this](const juce::String& action, const juce::var& arguments) {
                                 browserActions.push_back(action);
                                 browserArguments.push_back(arguments);
                                 return browserReply;
                             };
                         })
    {
    }

    // The service's tools as "tools/list" reports them over HTTP, and the hand-written catalogue.
    juce::var listedTools()
    {
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
        // After a failed request the callers are stopped by their own size check, which has to
        // come before they index the array: juce::var does not check the range.
        const auto reply = postDispatching(rpcRequest(1, "tools/list"));
        EXPECT_EQ(reply.status, 200);
        return reply.json["result"]["tools"];
    }

    // Reads the definition straight from the service's list, not from a reply. Only there do the
    // handler and the original schema objects exist; a trip through JSON would give new objects.
    // The reference stays good as long as the list is unchanged. An unknown name throws, which
    // GoogleTest reports as a failure of that test, so the end iterator is never dereferenced.
    const ToolDefinition& tool(const juce::String& name) const
    {
        const auto found = std::find_if(registry->begin(), registry->end(),
                                        [&](const ToolDefinition& definition) { return definition.name == name; });
        if (found == registry->end())
            throw std::runtime_error(("no tool " + name).toStdString());
        return *found;
    }

    const juce::var golden = nolk::test::loadMcpCatalogueGolden();
    std::vector<juce::String> browserActions;
    std::vector<juce::var> browserArguments;
    // The default answer of the browser hook. The forwarding test first checks that this very
    // object comes back, then replaces it with a failure.
    juce::var browserReply = json::object({ { "ok", true }, { "from", "browser" } });
};

TEST_F(McpToolCatalogueTest, TheListedToolsAreTheHandWrittenCatalogueByteForByte)
{
    ASSERT_TRUE(golden.isArray());
    // Ties the constant to the hand-written list: a tool added to one of them alone stops the test
    // here, before any index is used.
    ASSERT_EQ(golden.size(), catalogueToolCount);
    const auto tools = listedTools();
    // At least, not exactly, because the host's own tools follow the catalogue in the same reply.
    ASSERT_GE(tools.size(), catalogueToolCount);

    // Comparing text and not values makes the order of keys and the spelling of numbers count: a
    // bound written 30 where the list has 30.0 is a difference. The message counts entries from 1.
    for (int position = 0; position < catalogueToolCount; ++position)
        EXPECT_EQ(text(tools[position]), text(golden[position])) << "entry " << position + 1;

    // Then the host's own.
    EXPECT_EQ(tools[catalogueToolCount]["name"].toString(), "test_describe_project");
}

TEST_F(McpToolCatalogueTest, EverySchemaFollowsTheCatalogueConventions)
{
    const auto tools = listedTools();
    ASSERT_GE(tools.size(), catalogueToolCount);
    // The order in which a tool's input schema must write its keys. "properties" and "required"
    // may be absent; the loop below asks for "type" and "additionalProperties" by value.
    const std::vector<const char*> topLevel { "type", "properties", "required", "additionalProperties" };
    // The same for a single argument, as one list covering strings, numbers, arrays and nested
    // objects; an argument uses only the keys that fit its type. The check looks at the argument's
    // own keys and does not go down into "items" or nested "properties".
    const std::vector<const char*> argument { "type",     "properties", "required", "minimum",     "maximum",
                                              "enum",     "items",      "minItems", "maxItems",    "description",
                                              "additionalProperties" };
    // Tools that take no arguments but still write an empty "properties" object. They are told
    // apart from those that leave the key out, which are counted separately below, because the two
    // forms differ as text.
    const std::set<juce::String> emptyPropertiesAt { "nolk_list_midi_instrument_io", "nolk_get_audio_device_settings",
                                                     "nolk_get_audio_import_settings", "nolk_get_ui_theme_palette",
                                                     "nolk_get_ui_invert_pads", "nolk_cancel_stem_separation",
                                                     "nolk_cancel_audio_midi_extraction" };
    const std::set<juce::String> readOnlyTools {
        "nolk_get_workspace_window_state", "nolk_get_project_state",        "nolk_get_diagnostics_status",
        "nolk_list_diagnostic_sessions",   "nolk_get_last_crash_summary",   "nolk_get_desktop_diagnostics",
        "nolk_list_vst_scan_paths",        "nolk_get_plugin_scan_format",   "nolk_list_scanned_plugins",
        "nolk_list_midi_mappings",         "nolk_list_midi_mapping_presets", "nolk_browser_get_state",
        "nolk_browser_list_current_folder", "nolk_browser_list_instruments", "nolk_browser_get_analyze_status",
        "nolk_browser_list_folder_slots",  "nolk_browser_find_samples",     "nolk_list_midi_instrument_io",
        "nolk_get_pad",                    "nolk_get_pattern",              "nolk_get_audio_device_settings",
        "nolk_get_audio_import_settings",  "nolk_get_ui_theme_palette",     "nolk_get_ui_invert_pads",
        "nolk_list_automation_targets",    "nolk_list_automation_parameters", "nolk_get_automation_lanes",
        "nolk_get_automation_value",       "nolk_analyze_pad_waveform",     "nolk_analyze_audio_clip_silence",
        "nolk_get_job_status",             "nolk_get_internal_effect_types", "nolk_get_external_insert_plugins",
        "nolk_get_insert_chain",           "nolk_get_stem_separation_job",  "nolk_get_recording_state",
    };
    // A std::set drops duplicates silently, so a name entered twice would leave the list one
    // short; the size check brings that out.
    ASSERT_EQ(readOnlyTools.size(), 36u);

    int withoutArguments = 0;
    std::set<juce::String> names;
    for (int position = 0; position < catalogueToolCount; ++position)
    {
        const auto& listed = tools[position];
        const auto name = listed["name"].toString();
        SCOPED_TRACE(name.toStdString());
        names.insert(name);
        EXPECT_TRUE(name.startsWith("nolk_"));
        // One joined string fixes the set of keys and their order at the same time.
        EXPECT_EQ(memberNames(listed).joinIntoString(","), "name,title,description,inputSchema,annotations");
        EXPECT_TRUE(listed["title"].toString().isNotEmpty());
        EXPECT_TRUE(listed["description"].toString().isNotEmpty());
        // Whole-text comparison asks for exactly one annotation with a real boolean. It works in
        // both directions: a reading tool that is not in the set fails, and so does an editing
        // tool flagged as a read.
        EXPECT_EQ(text(listed["annotations"]),
                  readOnlyTools.count(name) > 0 ? "{\"readOnlyHint\": true}" : "{\"readOnlyHint\": false}");

        const auto& schema = listed["inputSchema"];
        expectKeysInOrder(schema, topLevel, name);
        EXPECT_EQ(schema["type"].toString(), "object");
        // isBool comes first because a void juce::var converts to false. With the cast alone, a
        // schema without the key would pass as if it had forbidden extra arguments.
        EXPECT_TRUE(schema["additionalProperties"].isBool() && !static_cast<bool>(schema["additionalProperties"]));
        EXPECT_FALSE(containsKeyAnywhere(schema, "default"));
        // A tool without mandatory arguments leaves the key out; an empty array is not accepted in
        // its place.
        if (schema.hasProperty("required"))
        {
            EXPECT_GT(schema["required"].size(), 0);
        }

        if (text(schema) == "{\"type\": \"object\", \"additionalProperties\": false}")
            ++withoutArguments;
        // A schema without "properties" yields a void value here, which does not read as "{}", so
        // only the explicitly empty form is matched. The comparison below then fails both for a
        // listed tool that has arguments and for an unlisted one whose object is empty.
        const auto hasEmptyProperties = text(schema["properties"]) == "{}";
        EXPECT_EQ(hasEmptyProperties, emptyPropertiesAt.count(name) > 0);

        for (const auto& key : memberNames(schema["properties"]))
        {
            const auto& property = schema["properties"][juce::Identifier(key)];
            expectKeysInOrder(property, argument, name + "." + key);
            // getArray gives null when nothing is required, which skips the loop. Otherwise each
            // required name must also be declared as a property, because a caller could not
            // otherwise satisfy it when extra arguments are refused.
            if (const auto* required = schema["required"].getArray())
            {
                for (const auto& requiredName : *required)
                    EXPECT_TRUE(schema["properties"].hasProperty(juce::Identifier(requiredName.toString())));
            }
        }
    }
    EXPECT_EQ(withoutArguments, 27);
    // Equal sizes mean that no name occurs twice, since a repeated one would have been merged in
    // the set.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(catalogueToolCount));
}

// Texts of single arguments an agent relies on, and the builders' values with their types.
TEST_F(McpToolCatalogueTest, BuildersAndChosenArgumentsReadAsTheCatalogueSays)
{
    // Gives the schema of one argument as the service registered it. An unknown key yields a void
    // value, which then fails against the expected text under its label.
    const auto argumentOf = [this](const char* name, const char* key) {
        return tool(name).inputSchema["properties"][key];
    };
    // Made here for its two shared schemas, the automation point and the timeline item kind, which
    // are members of the catalogue and not free functions like the other builders.
    const McpToolCatalogue catalogue(*registry, host.service());
    const auto renderOptions = renderOptionProperties();
    const auto automationTarget = automationTargetSchema();
    const auto mixerTarget = mixerTargetSchema();

    struct Case
    {
        const char* label;
        juce::var value;
        const char* expected;
    };
    // Each row sets a value beside its exact JSON. Similar names do not mean equal ranges:
    // groupIndex runs from 1 to 8 in an automation target but to 26 in a MIDI mapping, and
    // padIndex to 16 in the one and 128 in the other. Folding them into one shared schema would
    // change what agents may send.
    const std::vector<Case> cases {
        { "idArraySchema", idArraySchema("Clip ids"),
          R"({"type": "array", "items": {"type": "integer", "minimum": 1, "maximum": 2147483647, "description": "Clip ids"}})" },
        { "automation point", catalogue.automationPointSchema,
          R"({"type": "object", "properties": {"beat": {"type": "number", "minimum": 0.0, "maximum": 1.0e6, "description": "Timeline beat position, where 4 beats equals one 4/4 bar"}, "value": {"type": "number", "minimum": -1.0e6, "maximum": 1.0e6, "description": "Parameter value in descriptor units"}}, "required": ["beat", "value"], "additionalProperties": false})" },
        { "timeline item kind", catalogue.timelineItemKindSchema,
          R"({"type": "string", "enum": ["sequence_block", "pad_clip", "audio_clip", "midi_clip"]})" },
        { "automation target", automationTarget,
          R"({"type": "object", "properties": {"kind": {"type": "string", "enum": ["pad", "group", "audio_track"], "description": "Automation owner kind"}, "groupIndex": {"type": "integer", "minimum": 1, "maximum": 8, "description": "Group 1-8; required for pad and group targets"}, "padIndex": {"type": "integer", "minimum": 1, "maximum": 16, "description": "Pad 1-16; required for pad targets"}, "audioTrackId": {"type": "integer", "minimum": 1, "maximum": 2147483647, "description": "Audio track id; required for audio_track targets"}}, "required": ["kind"], "additionalProperties": false})" },
        { "mixer target kinds", mixerTarget["properties"]["kind"],
          R"({"type": "string", "enum": ["pad", "group", "audio_track", "send_a", "send_b", "master"], "description": "Mixer/insert target kind"})" },
        { "mixer target required", mixerTarget["required"], R"(["kind"])" },
        { "render options", renderOptions,
          R"({"range": {"type": "string", "enum": ["loop", "all"], "description": "Render LOOP or ALL. Omit to follow the current app loop state."}, "destinationDirectory": {"type": "string", "description": "Optional absolute folder path. If omitted, Nolk Studio Projects/Renders is used."}, "name": {"type": "string", "description": "File name for master, or prefix/folder name for stems. Defaults to project name."}, "fileType": {"type": "string", "enum": ["wav", "mp3"]}, "sampleRate": {"type": "integer", "enum": [44100, 48000]}, "bitDepth": {"type": "integer", "enum": [16, 24, 32], "description": "WAV bit depth. MP3 is always written as 16-bit encoder input."}, "mp3BitRateKbps": {"type": "integer", "enum": [128, 192, 256, 320]}})" },
        { "pane", argumentOf("nolk_set_workspace_pane_page", "pane"),
          R"({"type": "string", "enum": ["top", "bottom", "left", "right"]})" },
        { "page", argumentOf("nolk_set_workspace_pane_page", "page"),
          R"({"type": "string", "enum": ["pads", "steps", "piano", "sequence", "song", "pool", "mixer", "live", "browser"]})" },
        { "mapping groupIndex", argumentOf("nolk_remove_midi_mapping", "groupIndex"),
          R"({"type": "integer", "minimum": 1, "maximum": 26, "description": "Required for pad/group targets"})" },
        { "mapping padIndex", argumentOf("nolk_set_midi_mapping", "padIndex"),
          R"({"type": "integer", "minimum": 1, "maximum": 128, "description": "Required for pad targets"})" },
        { "mapping required", tool("nolk_set_midi_mapping").inputSchema["required"],
          R"(["sourceKind", "sourceChannel", "sourceNumber", "targetKind", "parameterId"])" },
        { "slotIndex", argumentOf("nolk_browser_clear_folder_slot", "slotIndex"),
          R"({"type": "integer", "minimum": 3, "maximum": 10, "description": "Browser folder slot button number"})" },
        { "plugin", argumentOf("nolk_browser_load_instrument_to_pad", "plugin"),
          R"({"type": "object", "additionalProperties": true})" },
        { "bpm", argumentOf("nolk_set_tempo", "bpm"), R"({"type": "number", "minimum": 30.0, "maximum": 320.0})" },
        { "ratio", argumentOf("nolk_set_workspace_split_ratio", "ratio"),
          R"({"type": "number", "minimum": 0.25, "maximum": 0.75, "description": "Top pane height ratio"})" },
    };
    // (The writer puts a million as 1.0e6.)
    for (const auto& [label, value, expected] : cases)
        EXPECT_EQ(text(value), juce::String(expected)) << label;

    // JSON text hides the width of an integer: bounds are 64-bit, enum members 32-bit.
    const auto integer = integerSchema(-1, maxToolInteger, "x");
    // -1 would fit in 32 bits as well, so this shows that the builder's choice of width does not
    // depend on the size of the bound.
    EXPECT_TRUE(integer["minimum"].isInt64() && integer["maximum"].isInt64());
    const auto number = numberSchema(0, 1000000, "x");
    // The bounds go in as whole numbers and must come out as doubles; this is what makes them read
    // as 0.0 and not 0 in the listed text.
    EXPECT_TRUE(number["minimum"].isDouble() && number["maximum"].isDouble());
    EXPECT_TRUE(catalogue.automationPointSchema["properties"]["beat"]["maximum"].isDouble());
    for (const auto* key : { "sampleRate", "bitDepth", "mp3BitRateKbps" })
        for (const auto& member : *renderOptions[key]["enum"].getArray())
            EXPECT_TRUE(member.isInt()) << key;
    // The value returned by argumentOf is gone before the loop body runs. The array is still there
    // because it belongs to the schema object that the registry keeps.
    for (const auto& member : *argumentOf("nolk_set_audio_block_size", "blockSize")["enum"].getArray())
        EXPECT_TRUE(member.isInt());

    const auto timing = timingDivisionSchema();
    ASSERT_EQ(timing["enum"].size(), 20);
    // String comparison in juce::var respects case, so these are two separate entries and both
    // spellings must stay in the list.
    EXPECT_TRUE(timing["enum"].getArray()->contains("no") && timing["enum"].getArray()->contains("NO"));
    EXPECT_EQ(timing["description"].toString(),
              "Pattern timing grid. Accepts readable names, no quantize aliases, or engine labels.");

    const auto effects = assignableInsertEffectTypeSchema();
    // The size is checked before entries are read by index; with 16 entries the last is at 15. The
    // first three and the last pin the order without repeating the whole list, and the loop below
    // names four types that must not be offered.
    ASSERT_EQ(effects["enum"].size(), 16);
    EXPECT_EQ(text(effects["enum"][0]) + text(effects["enum"][1]) + text(effects["enum"][2]),
              "\"filter-low-pass\"\"filter-high-pass\"\"filter-band-pass\"");
    EXPECT_EQ(effects["enum"][15].toString(), "vinyl-sim");
    for (const auto* legacy : { "pitch", "pitch-free", "time-stretch", "stutter" })
        EXPECT_FALSE(effects["enum"].getArray()->contains(legacy)) << legacy;
    EXPECT_EQ(memberNames(effects).joinIntoString(","), "type,enum,description");
}

TEST_F(McpToolCatalogueTest, SharedValuesAreOneObjectAndBuildersMakeANewOneEachCall)
{
    // Returns the address of the object, not a copy of it. Equal addresses prove that the tools
    // hold one object, which equal text could not. Such an object must not be edited through one
    // tool's schema, because the change would show in the others as well.
    const auto propertiesOf = [this](const char* name) {
        return tool(name).inputSchema["properties"].getDynamicObject();
    };
    EXPECT_EQ(propertiesOf("nolk_browser_open_folder"), propertiesOf("nolk_browser_analyze_tags"));
    EXPECT_EQ(propertiesOf("nolk_browser_open_folder"), propertiesOf("nolk_browser_preview_audio"));
    // The same check one level down: here only the schema of the "tags" argument has to be shared,
    // and the surrounding "properties" objects are not compared.
    const auto tagsOf = [this](const char* name) {
        return tool(name).inputSchema["properties"]["tags"].getDynamicObject();
    };
    EXPECT_EQ(tagsOf("nolk_browser_set_tag_filters"), tagsOf("nolk_browser_assign_tags_to_audio"));
    EXPECT_EQ(tagsOf("nolk_browser_set_tag_filters"), tagsOf("nolk_browser_find_samples"));

    // Wrapped in lambdas so that builders with different parameters fit one list. Each entry has
    // to return an object: for anything else both addresses would be null, and the inequality
    // below would fail.
    const std::vector<std::function<juce::var()>> builders {
        [] { return numberSchema(0, 1, "d"); },         [] { return integerSchema(0, 1, "d"); },
        [] { return booleanSchema("d"); },              [] { return idArraySchema("d"); },
        [] { return automationTargetSchema(); },        [] { return mixerTargetSchema(); },
        [] { return timingDivisionSchema(); },          [] { return assignableInsertEffectTypeSchema(); },
        [] { return renderOptionProperties(); },
    };
    for (std::size_t i = 0; i < builders.size(); ++i)
    {
        // Both results are kept alive until they are compared. If the first were released before
        // the second call, the second could be placed at the same address and look like the same
        // object.
        const auto first = builders[i]();
        const auto second = builders[i]();
        EXPECT_NE(first.getDynamicObject(), second.getDynamicObject()) << "builder " << i;
        EXPECT_EQ(text(first), text(second)) << "builder " << i;
    }
}

TEST_F(McpToolCatalogueTest, BrowserToolsForwardTheirActionAndArgumentsUnchanged)
{
    // One object serves all the calls, so a handler that copied or rebuilt its arguments would
    // show up as a different address.
    const auto arguments = json::object({ { "x", 1 } });
    for (const auto* action : browserToolActions)
    {
        // The tool's name is the prefix plus the action, so "nolk_browser_search" has to pass on
        // plain "search".
        const auto name = "nolk_browser_" + juce::String(action);
        SCOPED_TRACE(name.toStdString());
        // Called directly and not over HTTP, since a reply parsed from JSON could never be the
        // same object as browserReply.
        const auto reply = tool(name).handler(arguments);
        EXPECT_EQ(reply.getDynamicObject(), browserReply.getDynamicObject()) << "the reply comes back as it is";
        // Needed before back(), which is undefined on an empty vector. In later rounds a tool that
        // forwards nothing leaves the previous action at the back, and the next line catches it.
        ASSERT_FALSE(browserActions.empty());
        EXPECT_EQ(browserActions.back(), action);
        EXPECT_EQ(browserArguments.back().getDynamicObject(), arguments.getDynamicObject());
        // The same address would not reveal a key added or changed in place, so the content is
        // compared too.
        EXPECT_EQ(text(browserArguments.back()), "{\"x\": 1}");
    }
    // One call for each action; a tool that called the hook twice would raise the total.
    EXPECT_EQ(browserActions.size(), 18u);

    // A failure whose error text is empty. Over the wire the result must be marked as an error and
    // must carry a general message in place of the empty one.
    browserReply = json::object({ { "ok", false }, { "error", "" } });
    const auto failed = postDispatching(toolCall(2, "nolk_browser_search", json::object({ { "query", "kick" } })));
    ASSERT_EQ(failed.status, 200);
    EXPECT_TRUE(failed.json["result"]["isError"].equals(true));
    EXPECT_EQ(text(failed.json["result"]["structuredContent"]), R"({"ok": false, "error": "Browser tool failed"})");
}

// Registration builds values only: with every desktop hook missing (a call to one would throw),
// the service still lists the whole catalogue.
TEST(McpToolCatalogueRegistrationTest, RegistrationCallsNoHook)
{
    // These tests have no fixture, so each starts JUCE itself. Locals are destroyed in reverse
    // order, so JUCE, declared first, outlives the host.
    juce::ScopedJuceInitialiser_GUI juce;
    ToolRegistry* registry = nullptr;
    HeadlessMcpHost host([&registry](ToolRegistry& tools) { registry = &tools; },
                         [](desktop::DesktopMcpService::Callbacks& hooks) { hooks = {}; });
    const auto golden = nolk::test::loadMcpCatalogueGolden();
    ASSERT_NE(registry, nullptr);
    // The size check comes before the loop because indexing the list is unchecked. Only names are
    // compared here; the full text of each entry is covered by the HTTP test above.
    ASSERT_GE(static_cast<int>(registry->size()), golden.size());
    for (int position = 0; position < golden.size(); ++position)
        EXPECT_EQ((*registry)[static_cast<std::size_t>(position)].name, golden[position]["name"].toString());
}

// The list goes with the service, its last definition first.
TEST(McpToolCatalogueRegistrationTest, DefinitionsAreDestroyedLastFirst)
{
    // Writes its id into the log when it dies. The log is held by reference, so the vector has to
    // be declared before the host and outlive it.
    struct DestructionProbe
    {
        std::vector<int>& log;
        int id;
        ~DestructionProbe() { log.push_back(id); }
    };
    juce::ScopedJuceInitialiser_GUI juce;
    std::vector<int> destroyed;
    auto host = std::make_unique<HeadlessMcpHost>([&destroyed](ToolRegistry& tools) {
        for (int id = 1; id <= 3; ++id)
        {
            // std::function needs a callable that can be copied, and copies arise on the way into
            // the list. They all share one probe, so its id is logged once, when the last copy
            // goes; a probe captured by value would log for each temporary copy.
            std::shared_ptr<DestructionProbe> probe(new DestructionProbe { destroyed, id });
            // The handler is not called in this test; it is there to hold the probe for as long as
            // its definition exists.
            tools.push_back({ "test_probe_" + juce::String(id), {}, {}, noArgumentsSchema(), true,
                              [probe](const juce::var&) { return juce::var(probe->id); } });
        }
    });
    // Destroying the host ends the service and its list. The ids went in as 1, 2, 3 and must come
    // out as 3, 2, 1. std::vector makes no promise about the order in which it destroys its
    // elements, so this order should not be left to such a container.
    host.reset();
    EXPECT_EQ(destroyed, (std::vector<int> { 3, 2, 1 }));
}
} // namespace
} // namespace nolk::mcp::test
