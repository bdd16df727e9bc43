// Song timeline MIDI clips and their notes. Clip tools take timeline ticks; note tools take ticks
// local to the clip's visible start.
#include "mcp/McpJson.h"
#include "mcp/McpSchemaBuilders.h"
#include "mcp/catalogue/McpToolCatalogue.h"
#include "mcp/catalogue/TickSchema.h"
#include "mcp/tools/McpMidiClipHandlers.h"

namespace nolk::mcp
{
namespace
{
// Fills the MCP catalogue with the tools that edit timeline MIDI clips and the notes inside them;
// nothing is edited while this code runs. Each entry pairs a name, title, description and argument
// schema with the changesState mark and a handler made from catalogue.service, which is read
// during registration. The small schema helpers come first so that ids, lengths and velocities
// carry the same limits in each tool that uses them. Every tool here accepts expectedGeneration,
// and none lists it as required. Limits that involve two arguments at once, or the clip's own
// data, cannot be read from these schemas.
juce::var clipIdSchema()
{
    return integerSchema(1, maxToolInteger, "MIDI clip id from timelineItems or midiClips");
}

// Differs from clipIdSchema only in the text shown to the client, which names the full path where
// the id is found. The numeric bounds of the two must stay equal, because both describe the same
// kind of id.
juce::var noteClipIdSchema()
{
    return integerSchema(1, maxToolInteger, "MIDI clip id from nolk_get_project_state.midiClips");
}

// The default text serves the tools where the note id is mandatory. The velocity tool passes its
// own text, because there the id is one of two ways to choose notes.
juce::var noteIdSchema(const char* description = "Note id from nolk_get_project_state.midiClips.notes")
{
    // The lower bound of 1 puts 0 and negative numbers outside the schema, so 0 cannot be used to
    // mean "no note"; a caller leaves the argument out instead.
    return integerSchema(1, maxToolInteger, description);
}

// Also used for two positions, the exclusive end of a resize and the split tick, because they
// share the lower bound of 1 with real lengths. Raising that minimum for lengths would therefore
// shift the limits of those positions too.
juce::var lengthSchema(const char* description)
{
    return integerSchema(1, maxToolInteger, description);
}

// Shared by the add and set-velocity tools so that a note cannot be created with a velocity that
// the other tool's schema would refuse.
juce::var velocitySchema()
{
    // Zero is left out: in MIDI a note-on with velocity 0 is read as a note-off, so 1 is the
    // quietest value that still sounds a note.
    return integerSchema(1, 127, "MIDI velocity 1-127");
}

// Tools that act on a whole clip. Three of them address an existing clip by midiClipId, while
// drawing takes a track id because there is no clip yet.
void registerClipTools(McpToolCatalogue& catalogue)
{
    // Both edges are required, so trimming one side means sending the other side's current tick as
    // well. The end is exclusive: a start of 960 and an end of 1440 leave 480 visible ticks. Each
    // edge is bounded on its own, so the schema does not express that the end must follow the
    // start.
    catalogue.add("nolk_timeline_resize_midi_clip", "Timeline Resize MIDI Clip",
                  "Resize or trim one MIDI clip while preserving its hidden source notes for later left/right "
                  "untrim.",
                  objectSchema(json::object({ { "midiClipId", clipIdSchema() },
                                              { "timelineStartTick", tickSchema("New visible timeline start tick") },
                                              { "timelineEndTickExclusive",
                                                lengthSchema("New visible timeline end tick") },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "midiClipId", "timelineStartTick", "timelineEndTickExclusive" }),
                  changesState, handlers::resizeMidiClip(catalogue.service));
    // The split tick is a timeline position and not an offset into the clip. For a clip that
    // starts at tick 960, a cut 240 ticks in is sent as 1200.
    catalogue.add("nolk_timeline_split_midi_clip", "Timeline Split MIDI Clip",
                  "Split one MIDI clip at a timeline tick while preserving each side's hidden source notes.",
                  objectSchema(json::object({ { "midiClipId", clipIdSchema() },
                                              { "splitTick",
                                                lengthSchema("Timeline tick where the MIDI clip should be split") },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "midiClipId", "splitTick" }),
                  changesState, handlers::splitMidiClip(catalogue.service));
    // Only the new start is asked for; the schema has no length argument and no target track.
    catalogue.add("nolk_timeline_duplicate_midi_clip", "Timeline Duplicate MIDI Clip",
                  "Duplicate one MIDI clip to a new timeline start tick.",
                  objectSchema(json::object({ { "midiClipId", clipIdSchema() },
                                              { "timelineStartTick",
                                                tickSchema("New duplicated MIDI clip start tick") },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "midiClipId", "timelineStartTick" }),
                  changesState, handlers::duplicateMidiClip(catalogue.service));
    // Takes a start and a length, unlike the resize tool, which takes a start and an end. A clip
    // over ticks 960 to 1440 is drawn with a length of 480 but resized with an end of 1440.
    catalogue.add(
        "nolk_timeline_draw_midi_clip", "Timeline Draw MIDI Clip",
        "Create an empty SONG timeline MIDI clip on an instrument track, matching the desktop DRAW timeline tool. "
        "audioTrackId must belong to an instrument track; timelineStartTick and timelineLengthTicks are exact "
        "timeline ticks.",
        objectSchema(
            json::object({ { "audioTrackId",
                             integerSchema(1, maxToolInteger,
                                           "Instrument track id from nolk_get_project_state.audioTracks") },
                           { "timelineStartTick", tickSchema("MIDI clip timeline start tick") },
                           { "timelineLengthTicks", lengthSchema("MIDI clip length in ticks") },
                           { "expectedGeneration", expectedGenerationSchema() } }),
            { "audioTrackId", "timelineStartTick", "timelineLengthTicks" }),
        changesState, handlers::drawMidiClip(catalogue.service));
}

// Tools that act on notes within one clip. Each requires midiClipId, including those that also
// take a noteId, so a note is always addressed through its clip.
void registerNoteTools(McpToolCatalogue& catalogue)
{
    // Velocity is the one musical value that may be omitted; position, length and key are
    // required. Key starts at 0 while velocity starts at 1, since 0 is a valid MIDI key number.
    catalogue.add("nolk_midi_clip_add_note", "MIDI Clip Add Note",
                  "Add one note to a SONG timeline MIDI clip. startTick is local to the visible MIDI clip, matching "
                  "the MIDI clip piano-roll editor. Undoable as a timeline edit.",
                  objectSchema(json::object({ { "midiClipId", noteClipIdSchema() },
                                              { "startTick", tickSchema("Note start tick local to the MIDI clip") },
                                              { "lengthTicks", lengthSchema("Note length in ticks") },
                                              { "key", integerSchema(0, 127, "MIDI key 0-127") },
                                              { "velocity", velocitySchema() },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "midiClipId", "startTick", "lengthTicks", "key" }),
                  changesState, handlers::addMidiClipNote(catalogue.service));
    catalogue.add("nolk_midi_clip_remove_note", "MIDI Clip Remove Note",
                  "Remove one note from a SONG timeline MIDI clip. Undoable as a timeline edit.",
                  objectSchema(json::object({ { "midiClipId", noteClipIdSchema() },
                                              { "noteId", noteIdSchema() },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "midiClipId", "noteId" }),
                  changesState, handlers::removeMidiClipNote(catalogue.service));
    // Start and key are both required, so a move along one axis must repeat the current value of
    // the other. Length is not an argument here; the range tool takes it.
    catalogue.add("nolk_midi_clip_move_note", "MIDI Clip Move Note",
                  "Move one note in a SONG timeline MIDI clip. startTick is local to the visible MIDI clip. "
                  "Undoable as a timeline edit.",
                  objectSchema(json::object({ { "midiClipId", noteClipIdSchema() },
                                              { "noteId", noteIdSchema() },
                                              { "startTick", tickSchema("New note start tick local to the MIDI clip") },
                                              { "key", integerSchema(0, 127, "New MIDI key 0-127") },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "midiClipId", "noteId", "startTick", "key" }),
                  changesState, handlers::moveMidiClipNote(catalogue.service));
    // Start and length are set together, so dragging the left edge means working out a new length.
    // A note at 240 with length 480 ends at 720; to start it at 360 and keep that end, send start
    // 360 and length 360.
    catalogue.add("nolk_midi_clip_set_note_range", "MIDI Clip Set Note Range",
                  "Set one note start and length in a SONG timeline MIDI clip. startTick is local to the visible "
                  "MIDI clip. Undoable as a timeline edit.",
                  objectSchema(json::object({ { "midiClipId", noteClipIdSchema() },
                                              { "noteId", noteIdSchema() },
                                              { "startTick", tickSchema("New note start tick local to the MIDI clip") },
                                              { "lengthTicks", lengthSchema("New note length in ticks") },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "midiClipId", "noteId", "startTick", "lengthTicks" }),
                  changesState, handlers::setMidiClipNoteRange(catalogue.service));
    // Either noteId or startTick picks the notes; the rule is the handler's, so neither is required.
    catalogue.add(
        "nolk_midi_clip_set_note_velocity", "MIDI Clip Set Note Velocity",
        "Set velocity for one note by noteId, or for every visible note at a local startTick in a SONG timeline "
        "MIDI clip. This mirrors the MIDI clip velocity editor, where stacked notes at the same position are edited "
        "together. Undoable as a timeline edit.",
        objectSchema(
            json::object({ { "midiClipId", noteClipIdSchema() },
                           { "noteId",
                             noteIdSchema("Optional single note id from nolk_get_project_state.midiClips.notes") },
                           { "startTick", tickSchema("Optional note start tick local to the visible MIDI clip; edits "
                                                     "every note at that position") },
                           { "velocity", velocitySchema() },
                           { "expectedGeneration", expectedGenerationSchema() } }),
            { "midiClipId", "velocity" }),
        changesState, handlers::setMidiClipNoteVelocity(catalogue.service));
}
} // namespace

// The entry point for this group of tools and the one function here with external linkage; the
// helpers above sit in an unnamed namespace.
void registerMidiClipTools(McpToolCatalogue& catalogue)
{
    // Neither call uses anything the other adds, so their order decides only the order in which
    // the tools reach the catalogue.
    registerClipTools(catalogue);
    registerNoteTools(catalogue);
}

} // namespace nolk::mcp
