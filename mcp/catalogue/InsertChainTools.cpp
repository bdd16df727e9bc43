// The mixer's insert chains: the effect types and plug-ins an agent may insert, one chain's
// inserts, and the edits of one insert at a time. Every schema is built fresh for its tool.
#include "mcp/McpJson.h"
#include "mcp/McpSchemaBuilders.h"
#include "mcp/catalogue/McpToolCatalogue.h"
#include "mcp/tools/McpInsertParameterHandlers.h"
#include "mcp/tools/McpInsertChainEditHandlers.h"

namespace nolk::mcp
{
namespace
{
// Both parameter tools take their value through this helper, so addressing a parameter by index or
// by name accepts the same range of 0 to 1, not the parameter's own units.
juce::var normalizedValueSchema()
{
    return numberSchema(0.0, 1.0, "Normalized parameter value");
}

// Appends list positions 142 to 144. These reads supply what the edits ask for: effectType comes
// from the first, a plugin object from the second and effectId from the third.
void registerInsertChainReads(McpToolCatalogue& catalogue)
{
    // This factory is handed no service, unlike the others in this family, so its answer is not
    // tied to the service that the catalogue binds.
    catalogue.add("nolk_get_internal_effect_types", "Get Internal Effect Types",
                  "List assignable internal insert effect types and their parameter layouts. Use effectType with "
                  "nolk_add_insert, then use paramId/param name with nolk_set_internal_effect_param.",
                  noArgumentsSchema(), readsOnly, handlers::getInternalEffectTypes());
    // An entry of this list fits nolk_replace_external_plugin_insert and not nolk_add_insert,
    // which takes internal effect types.
    catalogue.add("nolk_get_external_insert_plugins", "Get External Insert Plugins",
                  "List enabled scanned external effect plugins available in the insert chooser. Pass one plugin "
                  "object to nolk_replace_external_plugin_insert to replace an insert with a VST/AU effect.",
                  noArgumentsSchema(), readsOnly, handlers::getExternalInsertPlugins(catalogue.service));
    // The target is required, so a client reads one chain per call and repeats the call for each
    // further track or send.
    catalogue.add("nolk_get_insert_chain", "Get Insert Chain",
                  "Read the insert chain for a pad/group/audio_track/send/master target, including effectId values "
                  "needed by nolk_set_insert_param.",
                  objectSchema(json::object({ { "target", mixerTargetSchema() } }), { "target" }), readsOnly,
                  handlers::getInsertChain(catalogue.service));
}

// Appends list positions 145 to 149, the edits that add, move, copy, switch or remove an insert.
// Each offers expectedGeneration and none requires it.
void registerInsertPlacementEdits(McpToolCatalogue& catalogue)
{
    // There is no position argument: a client that wants a certain slot follows up with
    // nolk_reorder_insert, using the effectId from addedEffect. To bring in an external plug-in it
    // adds an internal effect first and then passes that effectId to
    // nolk_replace_external_plugin_insert.
    catalogue.add("nolk_add_insert", "Add Insert",
                  "Add an internal insert effect to a pad/group/audio_track/send/master target. Returns the new "
                  "insert as addedEffect, whose effectId names it in the other insert tools. Undoable as 'Add INSERT'.",
                  objectSchema(json::object({ { "target", mixerTargetSchema() },
                                              { "effectType", assignableInsertEffectTypeSchema() },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "target", "effectType" }),
                  changesState, handlers::addInsert(catalogue.service));
    // Slots are the gaps around the effects, not the effects themselves. In a chain A, B, C, N is
    // 3: slot 0 lies before A, slot 1 between A and B, slot 3 after C. N differs from chain to
    // chain while the schema is fixed at registration, so the upper bound here is the general
    // maxToolInteger and a check against N cannot be part of the schema.
    catalogue.add("nolk_reorder_insert", "Reorder Insert",
                  "Move an existing insert effect within one pad/group/audio_track/send/master target. insertIndex is "
                  "the insertion slot 0..N: 0 before the first effect, N after the last effect. Undoable as 'Reorder "
                  "INSERT'.",
                  objectSchema(json::object({ { "target", mixerTargetSchema() },
                                              { "effectId", stringSchema() },
                                              { "insertIndex", integerSchema(0, maxToolInteger,
                                                                             "Insertion slot 0..N in the same insert "
                                                                             "chain") },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "target", "effectId", "insertIndex" }),
                  changesState, handlers::reorderInsert(catalogue.service));
    // Two targets are needed because effectId belongs to the source chain while insertIndex counts
    // slots in the destination chain. If the destination holds two effects, its slots are 0 to 2,
    // however long the source chain is.
    catalogue.add(
        "nolk_duplicate_insert", "Duplicate Insert",
        "Copy an insert effect from one pad/group/audio_track/send/master target into another target. The source "
        "chain is unchanged; the duplicate gets a new effectId and its own plugin runtime identity. insertIndex is "
        "the destination insertion slot 0..N. Undoable as 'Duplicate INSERT'.",
        objectSchema(json::object({ { "sourceTarget", mixerTargetSchema() },
                                    { "effectId", stringSchema("Source effectId from sourceTarget") },
                                    { "destinationTarget", mixerTargetSchema() },
                                    { "insertIndex", integerSchema(0, maxToolInteger, "Destination insertion slot 0..N") },
                                    { "expectedGeneration", expectedGenerationSchema() } }),
                     { "sourceTarget", "effectId", "destinationTarget", "insertIndex" }),
        changesState, handlers::duplicateInsert(catalogue.service));
    // bypassed must stay out of the required list, or a client could not ask for the toggle. A
    // toggle depends on the state before it: sent twice, it ends where it began, while bypassed =
    // true sent twice ends bypassed both times. A client that may repeat a call should therefore
    // send the value.
    catalogue.add("nolk_set_insert_bypass", "Set Insert Bypass",
                  "Set or toggle BYPASS for one insert effect by effectId. When bypassed is omitted, the current "
                  "bypass state is toggled. Undoable as 'Bypass INSERT' or 'Enable INSERT'.",
                  objectSchema(json::object({ { "target", mixerTargetSchema() },
                                              { "effectId", stringSchema() },
                                              { "bypassed", booleanSchema("Desired bypass state; omit to toggle") },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "target", "effectId" }),
                  changesState, handlers::setInsertBypass(catalogue.service));
    // effectId is required, so leaving it out cannot stand for the whole chain: emptying a chain
    // of three inserts with this tool takes three calls.
    catalogue.add("nolk_remove_insert", "Remove Insert",
                  "Remove one insert effect from a pad/group/audio_track/send/master target by effectId. Undoable as "
                  "'Remove INSERT'.",
                  objectSchema(json::object({ { "target", mixerTargetSchema() },
                                              { "effectId", stringSchema() },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "target", "effectId" }),
                  changesState, handlers::removeInsert(catalogue.service));
}

// Appends list positions 150 to 153: two tools that swap the effect at a position and two that set
// one parameter of an effect.
void registerInsertReplacementAndParameterEdits(McpToolCatalogue& catalogue)
{
    // The position is kept but the identity is not: the old effectId no longer names this insert
    // and its parameter settings are not carried over. A client must take up the new id before it
    // sets parameters or moves the insert.
    catalogue.add("nolk_replace_insert", "Replace Insert",
                  "Replace one insert effect with a new internal insert effect at the same chain position. The "
                  "replacement gets a new effectId and default parameters. Undoable as 'Change INSERT'.",
                  objectSchema(json::object({ { "target", mixerTargetSchema() },
                                              { "effectId", stringSchema("Effect to replace") },
                                              { "effectType", assignableInsertEffectTypeSchema() },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "target", "effectId", "effectType" }),
                  changesState, handlers::replaceInsert(catalogue.service));
    // The plug-in object passes through with its fields unlisted: the handler reads them.
    catalogue.add(
        "nolk_replace_external_plugin_insert", "Replace External Plugin Insert",
        "Replace one insert effect with an external VST/AU insert plugin at the same chain position. Use a plugin "
        "object from nolk_get_external_insert_plugins. The replacement gets a new effectId and plugin runtime "
        "identity. Undoable as 'Change INSERT'.",
        objectSchema(json::object({ { "target", mixerTargetSchema() },
                                    { "effectId", stringSchema("Effect to replace") },
                                    { "plugin", json::object({ { "type", "object" },
                                                               { "description", "Plugin descriptor object from "
                                                                                "nolk_get_external_insert_plugins" } }) },
                                    { "expectedGeneration", expectedGenerationSchema() } }),
                     { "target", "effectId", "plugin" }),
        changesState, handlers::replaceExternalPluginInsert(catalogue.service));
    // The range 0 to 4 addresses up to five parameters. It is the same whatever effectId names, so
    // the schema cannot tell whether that effect has a parameter at the given index; that depends
    // on the layout read from the chain.
    catalogue.add("nolk_set_insert_param", "Set Insert Param",
                  "Set a normalized internal insert parameter by effectId and 0-based paramIndex. Use "
                  "nolk_get_insert_chain or nolk_add_insert to discover effectId and parameter layout. Undoable as "
                  "'Change INSERT PARAM'.",
                  objectSchema(json::object({ { "target", mixerTargetSchema() },
                                              { "effectId", stringSchema() },
                                              { "paramIndex", integerSchema(0, 4, "0-based parameter index") },
                                              { "normalized", normalizedValueSchema() },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "target", "effectId", "paramIndex", "normalized" }),
                  changesState, handlers::setInsertParam(catalogue.service));
    // paramName is a free string and not an enum, because the names depend on the effect. A
    // misspelt name therefore still fits the schema and has to be resolved by the handler.
    catalogue.add("nolk_set_internal_effect_param", "Set Internal Effect Param",
                  "Set a normalized internal insert parameter by effectId and paramName/paramId. This is the "
                  "agent-friendly variant of nolk_set_insert_param; use nolk_get_insert_chain or "
                  "nolk_get_internal_effect_types to discover parameter names.",
                  objectSchema(json::object({ { "target", mixerTargetSchema() },
                                              { "effectId", stringSchema() },
                                              { "paramName", stringSchema("Parameter display name or paramId, e.g. "
                                                                          "cutoff, mix, feedback, threshold") },
                                              { "normalized", normalizedValueSchema() },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "target", "effectId", "paramName", "normalized" }),
                  changesState, handlers::setInternalEffectParam(catalogue.service));
}
} // namespace

void registerInsertChainTools(McpToolCatalogue& catalogue)
{
    // The call order fixes the list: 3 reads, 5 placement edits and 4 replacement or parameter
    // edits fill positions 142 to 153. A tool added to one group moves up the number of every tool
    // registered after it, here and in the later families.
    registerInsertChainReads(catalogue);
    registerInsertPlacementEdits(catalogue);
    registerInsertReplacementAndParameterEdits(catalogue);
}

} // namespace nolk::mcp
