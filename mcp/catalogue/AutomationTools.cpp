// Track automation: which tracks own lanes, their parameters and lanes, one lane's value at a
// tick, and a lane set or removed. Lane points count in beats; only the value read takes a tick.
#include "mcp/McpJson.h"
#include "mcp/McpSchemaBuilders.h"
#include "mcp/catalogue/McpToolCatalogue.h"
#include "mcp/tools/McpAutomationHandlers.h"

namespace nolk::mcp
{
namespace
{
// Each tool gets a target object of its own.
juce::var targetOnlySchema()
{
    // The second argument lists the names a caller must send, so a call without a target does not
    // fit the schema. The parameter list and the lane list both use this shape.
    return objectSchema(json::object({ { "target", automationTargetSchema() } }), { "target" });
}

// Appends the four reads, list positions 87 to 90. The handler factories are called here, once,
// with the bound service; what they return is stored and runs at the later tool calls. A client
// goes down the same order: targets first, then one target's parameters or lanes, then a value.
void registerAutomationReads(McpToolCatalogue& catalogue)
{
    catalogue.add("nolk_list_automation_targets", "List Automation Targets",
                  "List all project tracks that can own track automation: groups, pads, and SONG audio tracks.",
                  noArgumentsSchema(), readsOnly, handlers::listAutomationTargets(catalogue.service));
    catalogue.add("nolk_list_automation_parameters", "List Automation Parameters",
                  "List all automatable parameters for one target. Pad targets include pad details, mixer controls, "
                  "and insert effect params; group/audio_track targets include mixer controls and insert effect "
                  "params.",
                  targetOnlySchema(), readsOnly, handlers::listAutomationParameters(catalogue.service));
    catalogue.add("nolk_get_automation_lanes", "Get Automation Lanes",
                  "Read the automation lanes currently assigned to one target, including points and parameter "
                  "descriptors.",
                  targetOnlySchema(), readsOnly, handlers::getAutomationLanes(catalogue.service));
    // All three arguments are required: one target can own several lanes, so parameterId picks the
    // lane, and no default stands in for a missing tick. The lower bound of 0 rules out positions
    // before the start of the timeline.
    catalogue.add(
        "nolk_get_automation_value", "Get Automation Value",
        "Evaluate one automation lane at a timeline tick without starting playback.",
        objectSchema(json::object({ { "target", automationTargetSchema() },
                                    { "parameterId", stringSchema("parameterId from nolk_list_automation_parameters") },
                                    { "timelineTick",
                                      integerSchema(0, maxToolInteger, "Timeline tick to evaluate") } }),
                     { "target", "parameterId", "timelineTick" }),
        readsOnly, handlers::getAutomationValue(catalogue.service));
}

// Appends the two edits, list positions 91 and 92. Both offer expectedGeneration and neither
// requires it, so a call may leave it out.
void registerAutomationEdits(McpToolCatalogue& catalogue)
{
    // Just target and parameterId are required, because points and value are alternatives and this
    // flat schema cannot say "one of these"; sorting that out falls to the handler. A call with
    // value 0.5 and no endBeat describes a lane whose second point lies at beat 384, which is 384
    // / 4 = 96 bars of 4/4.
    catalogue.add(
        "nolk_set_automation_lane", "Set Automation Lane",
        "Create or replace one target automation lane. Provide either explicit points [{beat,value}] or a single "
        "value plus optional endBeat. Undoable as a project edit.",
        objectSchema(
            json::object(
                { { "target", automationTargetSchema() },
                  { "parameterId", stringSchema("parameterId from nolk_list_automation_parameters") },
                  { "curve", stringEnumSchema({ "linear", "step" }) },
                  { "enabled", booleanSchema("Whether the lane is active") },
                  // The catalogue's one point schema, placed by reference.
                  { "points", json::object({ { "type", "array" }, { "items", catalogue.automationPointSchema } }) },
                  { "value", numberSchema(-1000000.0, 1000000.0, "Constant value to use when points are omitted") },
                  { "endBeat", numberSchema(0.0, 1000000.0,
                                            "End beat for the default second point when points are omitted; "
                                            "default 384") },
                  { "expectedGeneration", expectedGenerationSchema() } }),
            { "target", "parameterId" }),
        changesState, handlers::setAutomationLane(catalogue.service));
    // The id is to come from the target's existing lanes, not from the wider parameter list: a
    // parameter without a lane has nothing to remove.
    catalogue.add("nolk_remove_automation_lane", "Remove Automation Lane",
                  "Remove one automation lane from a target. This clears its timeline points and removes it from "
                  "the automation selector list. Undoable as a project edit.",
                  objectSchema(json::object({ { "target", automationTargetSchema() },
                                              { "parameterId",
                                                stringSchema("parameterId from nolk_get_automation_lanes") },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "target", "parameterId" }),
                  changesState, handlers::removeAutomationLane(catalogue.service));
}
} // namespace

void registerAutomationTools(McpToolCatalogue& catalogue)
{
    // Reads go before edits because add appends: swapping these two calls would put the edits at
    // 87 and 88 and push the reads to 89 to 92.
    registerAutomationReads(catalogue);
    registerAutomationEdits(catalogue);
}

} // namespace nolk::mcp
