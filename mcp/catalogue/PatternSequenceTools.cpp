// Sequencer editing: patterns and their settings, sequences and the pattern clips inside them, one
// pad's phrase in a pattern, single pattern events and single steps of a pad's row.
#include "mcp/McpJson.h"
#include "mcp/McpSchemaBuilders.h"
#include "mcp/catalogue/McpToolCatalogue.h"
#include "mcp/catalogue/TickSchema.h"
#include "mcp/tools/McpPatternEventStepHandlers.h"
#include "mcp/tools/McpPatternSequenceHandlers.h"

namespace nolk::mcp
{
namespace
{
// Registers the sequencer editing tools with the catalogue, each as a name, a title, a
// description, an argument schema, the changesState mark and a handler. Small helpers build the
// number ranges, so tools taking the same kind of value accept the same limits, and larger helpers
// assemble the argument objects that several tools share. The register functions receive one set
// of sequencer sources from the entry point at the end and hand it to the factory that makes each
// handler. Each schema offers expectedGeneration without requiring it. Schemas state only ranges
// and required names; rules that depend on the project, such as overlaps between clips, are left
// to the handlers.
juce::var patternIdSchema(const char* description = "Pattern id")
{
    return integerSchema(1, maxToolInteger, description);
}

// The number counts inside one group, so it identifies a pad only together with groupIndex. Pad 3
// of group 2 is groupIndex 2 and padIndex 3; a running number such as 19 falls outside the range.
juce::var padInGroupSchema()
{
    return integerSchema(1, 16, "Pad 1-16 within the group");
}

// Steps count from 0, while pads, groups and sequences count from 1. The range holds 1024 steps,
// which is 64 pages of 16. It is only an outer bound: a pattern with 32 steps ends at index 31,
// and the schema still admits 32, because the real step count is known only once the pattern has
// been looked up.
juce::var stepIndexSchema(const char* description)
{
    return integerSchema(0, 1023, description);
}

// Event ids are obtained by reading the pattern first, so the description names the tool that
// lists them. The range starts at 1, which leaves 0 outside the valid ids.
juce::var eventIdSchema()
{
    return integerSchema(1, maxToolInteger, "Event id from nolk_get_pattern");
}

// The minimum of 1 keeps zero-length events out of the schema. The upper bound is only the general
// integer limit, so the schema does not relate the length to where the pattern ends.
juce::var eventLengthSchema()
{
    return integerSchema(1, maxToolInteger, "Event length in sequencer ticks");
}

// Shared by the event and step tools, so a nudge read from an event made by one can be passed to
// the other. Both ends are included, and 0 lies in the middle of the range.
juce::var nudgeSchema()
{
    return integerSchema(-30, 30, "Timing nudge percent");
}

// Signed and symmetric around 0, with both ends included. The event and step tools share it, so a
// change to the limits reaches all of them together.
juce::var panSchema()
{
    return integerSchema(-100, 100, "Pan percent");
}

// Covers the full span of MIDI note numbers, 0 to 127. Key 0 is a real note, so a missing key has
// to be told apart from 0 by its absence and not by its value.
juce::var keySchema()
{
    return integerSchema(0, 127, "MIDI key");
}

// Zero is an accepted value here, so the range holds 65 values and not 64. As with the key,
// leaving the property out and passing 0 are different inputs.
juce::var sliceSchema()
{
    return integerSchema(0, 64, "Slice number");
}

// Changes the object in place: a juce::var refers to a shared DynamicObject, so other copies of
// the same var see the new property too. The var must already hold such an object, because
// getDynamicObject returns null for any other kind of value. Setting a name that is already
// present replaces its value.
void setProperty(juce::var& object, const juce::Identifier& name, const juce::var& value)
{
    object.getDynamicObject()->setProperty(name, value);
}

// The settings a pattern is created with and updated by, in one order; the update names its
// pattern first and describes the group and bars without the creation defaults.
juce::var patternSettingsSchema(bool namesExistingPattern)
{
    // Both branches yield an object, even the empty one for creation, because setProperty needs
    // one to write into. Properties keep the order in which they are added, so starting with
    // patternId puts it first in the update schema.
    auto properties = namesExistingPattern ? json::object({ { "patternId", patternIdSchema() } }) : json::object({});
    setProperty(properties, "name", plainSchema("string"));
    // Only the wording depends on the mode; the limits of 1-8 here and 1-64 for bars are the same
    // in both. An update that leaves the group out keeps the current one, so mentioning a default
    // there would mislead the caller.
    setProperty(properties, "groupIndex",
                integerSchema(1, 8, namesExistingPattern ? "Group 1-8" : "Group 1-8; default active group"));
    setProperty(properties, "bars",
                integerSchema(1, 64, namesExistingPattern ? "Pattern bars" : "Pattern bars; default engine value"));
    setProperty(properties, "timing", timingDivisionSchema());
    setProperty(properties, "swingPercent", integerSchema(50, 75, "Swing percent"));
    setProperty(properties, "humanizePercent", integerSchema(0, 99, "Humanize percent"));
    // This value applies to the whole pattern. The tool for a single pad row uses the same
    // property name, probabilityPercent, with the same 0-99 range, so the tool that is called
    // decides the scope.
    setProperty(properties, "probabilityPercent", integerSchema(0, 99, "Legacy whole-pattern probability percent"));
    setProperty(properties, "signatureNumerator", integerSchema(1, 16, "Time signature numerator"));
    setProperty(properties, "signatureDenominator", integerSchema(1, 16, "Time signature denominator"));
    setProperty(properties, "expectedGeneration", expectedGenerationSchema());

    // An update must say which pattern it edits, and nothing else is required, so {"patternId": 4,
    // "bars": 8} is a complete request that leaves the other settings alone. Creation requires
    // nothing, so an empty argument object is valid.
    if (namesExistingPattern)
        return objectSchema(properties, { "patternId" });

    return objectSchema(properties);
}

// One pattern named alone: {"patternId", "expectedGeneration"}.
juce::var patternOnlySchema(const char* patternDescription = "Pattern id")
{
    // Fits the operations that need no input beyond the pattern itself. The description can be
    // replaced so that a tool can say what the id is for, as duplication does. A tool with one
    // more option, such as clearing, builds its own object instead.
    return objectSchema(json::object({ { "patternId", patternIdSchema(patternDescription) },
                                       { "expectedGeneration", expectedGenerationSchema() } }),
                        { "patternId" });
}

// A pattern clip inside a sequence, named by the values of its pattern slot; the position is
// called "oldStartTick" by the move and "startTick" by the removal.
juce::var sequenceClipProperties(const char* startTickName)
{
    // Returns the properties alone, without a required list, so that the caller can add its own
    // before closing the schema. The caller must repeat the name given as startTickName in its
    // required list, because the two are not tied together here. A new object is built on each
    // call, so additions for the move do not show up in the removal.
    return json::object(
        { { "sequenceNumber", integerSchema(1, 99, "Sequence number from nolk_get_project_state.sequences") },
          { "groupIndex", integerSchema(1, 8, "Group 1-8 from the sequence pattern slot") },
          { "patternId", patternIdSchema("Pattern id from the sequence pattern slot") },
          { startTickName, tickSchema("Current bar-aligned start tick of the slot") } });
}

// Holds creation only; the tools that act on an existing pattern are added by
// registerPatternEditTools. Both use patternSettingsSchema, so a new pattern setting added there
// appears in creation and update together, and both handlers have to understand it.
void registerPatternTools(McpToolCatalogue& catalogue, const McpSequencerEditSources& sources)
{
    catalogue.add("nolk_create_pattern", "Create Pattern",
                  "Create a sequencer pattern, optionally configuring group, bars, timing, swing, humanize, legacy "
                  "whole-pattern probability, and signature. Use nolk_set_pad_phrase_probability for the PAD PROP "
                  "control. Undoable as 'Create PATTERN'.",
                  patternSettingsSchema(false), changesState, handlers::createPattern(sources));
}

void registerSequenceTools(McpToolCatalogue& catalogue, const McpSequencerEditSources& sources)
{
    // No argument is required, so a sequence can be created without a name. The call also moves
    // the active playback target, which callers should expect even when they only wanted an extra
    // sequence.
    catalogue.add("nolk_create_sequence", "Create Sequence",
                  "Create a sequencer sequence/scene and make it the active SEQUENCE playback target. Fresh projects "
                  "already start with SEQUENCE 1; use this when you need another active sequence. Use "
                  "nolk_sequence_assign_pattern to place group patterns inside it before adding it to SONG. Undoable "
                  "as 'Create SEQUENCE'.",
                  objectSchema(json::object({ { "name", plainSchema("string") },
                                              { "expectedGeneration", expectedGenerationSchema() } })),
                  changesState, handlers::createSequence(sources));
    // startTick stays out of the required list because its absence selects a different operation:
    // without it the group's lane is replaced, with it one clip is added. A startTick of 0 is
    // therefore not the same as none. There is no groupIndex argument, since the pattern's own
    // group decides the lane.
    catalogue.add(
        "nolk_sequence_assign_pattern", "Assign Pattern To Sequence",
        "Add a pattern to its matching group inside a sequence. If startTick is omitted, the pattern replaces that "
        "group's lane and repeats to fill the sequence length; if startTick is provided, it adds a bar-aligned "
        "pattern clip without overlapping an existing clip in that group. Undoable as 'Assign PATTERN to SEQUENCE'.",
        objectSchema(
            json::object({ { "sequenceNumber",
                             integerSchema(1, 99, "Sequence number from nolk_create_sequence or "
                                                  "nolk_get_project_state.sequences") },
                           { "patternId", patternIdSchema("Pattern id from nolk_get_project_state.patterns") },
                           { "startTick",
                             tickSchema("Optional bar-aligned start tick for an additional pattern clip") },
                           { "expectedGeneration", expectedGenerationSchema() } }),
            { "sequenceNumber", "patternId" }),
        changesState, handlers::sequenceAssignPattern(sources));
    // Sequence, group, pattern and old start tick together pick out the clip. The tick is needed
    // because one pattern can occur several times in a lane, so the first three values alone could
    // match more than one clip.
    catalogue.add("nolk_sequence_move_pattern_clip", "Move Pattern Clip In Sequence",
                  "Move one existing pattern clip inside a sequence. Use values from "
                  "nolk_get_project_state.sequences[].patternSlots: sequenceNumber, groupIndex, patternId, and "
                  "oldStartTick. newStartTick must be bar-aligned and must not create invalid overlaps. Undoable as "
                  "'Move PATTERN in SEQUENCE'.",
                  [] {
                      // The immediately called lambda lets the shared properties be extended step
                      // by step inside the argument list. The name passed here has to match the
                      // "oldStartTick" in the required list below, and newStartTick is required as
                      // well, since a move without a target has no meaning.
                      auto properties = sequenceClipProperties("oldStartTick");
                      setProperty(properties, "newStartTick", tickSchema("New bar-aligned start tick"));
                      setProperty(properties, "expectedGeneration", expectedGenerationSchema());
                      return objectSchema(properties, { "sequenceNumber", "groupIndex", "patternId", "oldStartTick",
                                                        "newStartTick" });
                  }(),
                  changesState, handlers::sequenceMovePatternClip(sources));
    catalogue.add("nolk_sequence_remove_pattern_clip", "Remove Pattern Clip From Sequence",
                  "Remove one existing pattern clip from a sequence. Use values from "
                  "nolk_get_project_state.sequences[].patternSlots: sequenceNumber, groupIndex, patternId, and "
                  "startTick. Undoable as 'Remove PATTERN from SEQUENCE'.",
                  [] {
                      // Uses the plain name startTick, as there is no second position to tell it
                      // apart from. Otherwise the clip is identified by the same four values as in
                      // the move, and all four are required.
                      auto properties = sequenceClipProperties("startTick");
                      setProperty(properties, "expectedGeneration", expectedGenerationSchema());
                      return objectSchema(properties, { "sequenceNumber", "groupIndex", "patternId", "startTick" });
                  }(),
                  changesState, handlers::sequenceRemovePatternClip(sources));
}

void registerPatternEditTools(McpToolCatalogue& catalogue, const McpSequencerEditSources& sources)
{
    catalogue.add("nolk_update_pattern", "Update Pattern",
                  "Update pattern metadata: name, group, bars, timing, swing, humanize, legacy whole-pattern "
                  "probability, or signature. Use nolk_set_pad_phrase_probability for the PAD PROP control. Omitted "
                  "fields keep their current values. Undoable as 'Edit PATTERN'.",
                  patternSettingsSchema(true), changesState, handlers::updatePattern(sources));
    // Duplication takes no name or settings for the copy. The result returns the new pattern, so a
    // caller can pass its id to nolk_update_pattern afterwards.
    catalogue.add("nolk_duplicate_pattern", "Duplicate Pattern",
                  "Duplicate an existing pattern and return the new pattern. Undoable as 'Duplicate PATTERN'.",
                  patternOnlySchema("Pattern id to duplicate"), changesState, handlers::duplicatePattern(sources));
    catalogue.add("nolk_delete_pattern", "Delete Pattern", "Delete a pattern by id. Undoable as 'Delete PATTERN'.",
                  patternOnlySchema(), changesState, handlers::deletePattern(sources));
    // resetDefaults is optional, and the settings are restored only when it is true, so a call
    // with just patternId removes the events and leaves bars, timing and the rest as they are.
    catalogue.add("nolk_clear_pattern", "Clear Pattern",
                  "Clear all events from a pattern. If resetDefaults is true, also restores default pattern "
                  "settings. Undoable as 'Clear PATTERN'.",
                  objectSchema(json::object({ { "patternId", patternIdSchema() },
                                              { "resetDefaults",
                                                booleanSchema("Reset bars/signature/timing/swing/humanize/probability "
                                                              "to defaults") },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "patternId" }),
                  changesState, handlers::clearPattern(sources));
    // Whether a pattern can be doubled does not show in the arguments, since the schema carries no
    // bar count. For example, 32 bars become 64, the upper limit of the settings schema, while 40
    // would become 80 and exceed it.
    catalogue.add("nolk_double_pattern", "Double Pattern",
                  "Double a pattern's length and repeat its current events into the new second half. Undoable as "
                  "'Double PATTERN'.",
                  patternOnlySchema(), changesState, handlers::doublePattern(sources));
}

// A phrase is the row of one pad in one pattern, and it has no id of its own. Pattern, group and
// pad address it together, so both tools require all three.
void registerPadPhraseTools(McpToolCatalogue& catalogue, const McpSequencerEditSources& sources)
{
    catalogue.add("nolk_clear_pad_phrase", "Clear Pad Phrase",
                  "Clear all events for one pad row inside a pattern. Undoable as 'Clear pad phrase'.",
                  objectSchema(json::object({ { "patternId", patternIdSchema() },
                                              { "groupIndex", groupIndexSchema() },
                                              { "padIndex", padInGroupSchema() },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "patternId", "groupIndex", "padIndex" }),
                  changesState, handlers::clearPadPhrase(sources));
    // The probability is required because it is the only thing this tool changes; a call without
    // it would have nothing to apply. The range includes 0, so 0 is a value to set and not a sign
    // that the argument is missing.
    catalogue.add("nolk_set_pad_phrase_probability", "Set Pad Phrase Probability",
                  "Set PAD PROP for one pad row inside a pattern. This controls probability for that pad phrase "
                  "only, for example a hi-hat row, without randomising the whole pattern. Undoable as 'Change PAD "
                  "PROP'.",
                  objectSchema(json::object({ { "patternId", patternIdSchema() },
                                              { "groupIndex", groupIndexSchema() },
                                              { "padIndex", padInGroupSchema() },
                                              { "probabilityPercent",
                                                integerSchema(0, 99, "Pad phrase probability percent") },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "patternId", "groupIndex", "padIndex", "probabilityPercent" }),
                  changesState, handlers::setPadPhraseProbability(sources));
}

void registerEventTools(McpToolCatalogue& catalogue, const McpSequencerEditSources& sources)
{
    // Only the place of the event is required: pattern, group, pad and start tick. The others may
    // be left out. Velocity starts at 1, in keeping with MIDI, where a note-on with velocity 0
    // acts as a note-off. The position is a tick and not a step, so events can lie between the
    // steps of the grid.
    catalogue.add("nolk_add_pattern_event", "Add Pattern Event",
                  "Add one note/event to a pattern pad row at an exact startTick. Supports lengthTicks, velocity, "
                  "nudgePercent, panPercent, key, and sliceNumber. Undoable as 'Add pattern event'.",
                  objectSchema(json::object({ { "patternId", patternIdSchema() },
                                              { "groupIndex", groupIndexSchema() },
                                              { "padIndex", padInGroupSchema() },
                                              { "startTick", tickSchema("Event start tick inside the pattern") },
                                              { "lengthTicks", eventLengthSchema() },
                                              { "velocity", integerSchema(1, 127, "Event velocity") },
                                              { "nudgePercent", nudgeSchema() },
                                              { "panPercent", panSchema() },
                                              { "key", keySchema() },
                                              { "sliceNumber", sliceSchema() },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "patternId", "groupIndex", "padIndex", "startTick" }),
                  changesState, handlers::addPatternEvent(sources));
    // The event is found by pattern and event id, so group and pad are not arguments and an event
    // cannot be sent to another pad's row through this schema. An omitted field means no change:
    // {"patternId": 4, "eventId": 9, "velocity": 100} leaves start, length, nudge, pan, key and
    // slice untouched.
    catalogue.add("nolk_update_pattern_event", "Update Pattern Event",
                  "Update one pattern event by eventId. Omitted fields keep their current values. Supports "
                  "startTick, lengthTicks, velocity, nudgePercent, panPercent, key, and sliceNumber. Undoable as "
                  "'Edit pattern event'.",
                  objectSchema(json::object({ { "patternId", patternIdSchema() },
                                              { "eventId", eventIdSchema() },
                                              { "startTick", tickSchema("Event start tick inside the pattern") },
                                              { "lengthTicks", eventLengthSchema() },
                                              { "velocity", integerSchema(1, 127, "Event velocity") },
                                              { "nudgePercent", nudgeSchema() },
                                              { "panPercent", panSchema() },
                                              { "key", keySchema() },
                                              { "sliceNumber", sliceSchema() },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "patternId", "eventId" }),
                  changesState, handlers::updatePatternEvent(sources));
    catalogue.add("nolk_remove_pattern_event", "Remove Pattern Event",
                  "Remove one pattern event by eventId. Undoable as 'Remove pattern event'.",
                  objectSchema(json::object({ { "patternId", patternIdSchema() },
                                              { "eventId", eventIdSchema() },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "patternId", "eventId" }),
                  changesState, handlers::removePatternEvent(sources));
}

// Addresses events by grid position instead of by event id, so a caller can work from step numbers
// without first looking up ids. Pad numbers are 1-based while step indexes are 0-based: the first
// step of the first pad is padIndex 1 with stepIndex 0.
void registerStepTools(McpToolCatalogue& catalogue, const McpSequencerEditSources& sources)
{
    // The event parameters follow the order the description names them, length fifth.
    catalogue.add("nolk_set_step", "Set Step",
                  "Enable or disable one step of a pad's row in a pattern (deterministic, unlike a toggle). "
                  "stepIndex is 0-based; the pattern's stepCount and ticksPerStep come from nolk_get_pattern. When "
                  "enabled, optional event parameters can set velocity, nudgePercent, panPercent, key, lengthTicks, "
                  "and sliceNumber. Undoable like a Steps-page edit.",
                  objectSchema(json::object({ { "patternId", patternIdSchema() },
                                              { "groupIndex", groupIndexSchema() },
                                              { "padIndex", padInGroupSchema() },
                                              { "stepIndex", stepIndexSchema("0-based step index") },
                                              { "enabled", plainSchema("boolean") },
                                              { "velocity", integerSchema(1, 127, "Step velocity") },
                                              { "nudgePercent", nudgeSchema() },
                                              { "panPercent", panSchema() },
                                              { "key", keySchema() },
                                              { "lengthTicks", eventLengthSchema() },
                                              { "sliceNumber", sliceSchema() },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "patternId", "groupIndex", "padIndex", "stepIndex", "enabled" }),
                  changesState, handlers::setStep(sources));
    // Both step indexes span every page; that they share one 16-step page is the handler's check.
    catalogue.add(
        "nolk_move_step", "Move Step",
        "Move one event from sourceStepIndex to destinationStepIndex within the same pad row and the same 16-step "
        "page. The moved event keeps velocity, nudgePercent, panPercent, key, lengthTicks, and sliceNumber. If the "
        "destination step is occupied, its event is replaced. Undoable as 'Move step ...'.",
        objectSchema(json::object({ { "patternId", patternIdSchema() },
                                    { "groupIndex", groupIndexSchema() },
                                    { "padIndex", padInGroupSchema() },
                                    { "sourceStepIndex", stepIndexSchema("0-based source step index") },
                                    { "destinationStepIndex",
                                      stepIndexSchema("0-based destination step index on the same 16-step page") },
                                    { "expectedGeneration", expectedGenerationSchema() } }),
                     { "patternId", "groupIndex", "padIndex", "sourceStepIndex", "destinationStepIndex" }),
        changesState, handlers::moveStep(sources));
}
} // namespace

// Entry point for the whole family. The handlers are made here, at registration, but run later
// when a tool is called. The sources variable is local and ends with this function, so a handler
// that needs the sources during a call must hold its own copy and not a reference to this
// variable.
void registerPatternSequenceTools(McpToolCatalogue& catalogue)
{
    // One view of the engine's sequencer, shared by every body of the family.
    const auto sources = sequencerEditSources(catalogue.service);
    // The groups do not depend on one another; each needs only the catalogue and the sources.
    // Their order decides just the order in which the tools are added.
    registerPatternTools(catalogue, sources);
    registerSequenceTools(catalogue, sources);
    registerPatternEditTools(catalogue, sources);
    registerPadPhraseTools(catalogue, sources);
    registerEventTools(catalogue, sources);
    registerStepTools(catalogue, sources);
}

} // namespace nolk::mcp
