// The song timeline's tracks: adding, duplicating, configuring, arming, deleting and renaming
// them, splitting a stereo clip into two mono tracks and extracting MIDI from a clip.
#include "mcp/McpJson.h"
#include "mcp/McpSchemaBuilders.h"
#include "mcp/catalogue/McpToolCatalogue.h"
#include "mcp/tools/McpClipSplitExtractionHandlers.h"
#include "mcp/tools/McpInstrumentTrackHandlers.h"
#include "mcp/tools/McpTimelineTrackHandlers.h"

namespace nolk::mcp
{
namespace
{
// Gives the track id arguments in this file one range. Ids start at 1, so 0 cannot be used to mean
// "no track"; an optional track would have to be expressed by leaving the argument out.
juce::var trackIdSchema(const char* description)
{
    return integerSchema(1, maxToolInteger, description);
}

// One track named by id, then the guard.
juce::var oneTrackSchema(const char* description)
{
    // Serves the tools that act on a whole track and need no further settings: duplicate, open
    // editor and delete. The caller's text is the only part that varies, and it should say which
    // kind of track the tool accepts, since the property name does not.
    return objectSchema(json::object({ { "audioTrackId", trackIdSchema(description) },
                                       { "expectedGeneration", expectedGenerationSchema() } }),
                        { "audioTrackId" });
}

// Instrument tracks are listed under audioTracks in the project state and are addressed as
// audioTrackId, just like audio tracks. This text tells the agent where to find the id despite
// that name.
constexpr auto instrumentTrackFromProjectState = "Instrument track id from nolk_get_project_state.audioTracks";

// Registers the tools that bring a new track into being, either empty or as a copy of an existing
// one.
void registerTrackCreationTools(McpToolCatalogue& catalogue)
{
    // No required list is passed, so a call without arguments is valid and yields an unnamed
    // request for a stereo track. A mono track has to be asked for by name through channelMode.
    catalogue.add("nolk_add_audio_track", "Add Audio Track",
                  "Create a new, empty audio track (with one audio lane) on the SONG timeline. Undoable as a project "
                  "edit.",
                  objectSchema(json::object({ { "name", stringSchema("Optional track name") },
                                              { "channelMode", stringEnumSchema({ "stereo", "mono" },
                                                                                "Track channel mode. Defaults to "
                                                                                "stereo.") },
                                              { "expectedGeneration", expectedGenerationSchema() } })),
                  changesState, handlers::addAudioTrack(catalogue.service));
    // The track is created without choosing an instrument, which is why the guard is the only
    // argument. Giving it a sound is a second step through nolk_set_instrument_track_input, using
    // the id of the new track.
    catalogue.add("nolk_add_instrument_track", "Add Instrument Track",
                  "Create a new SONG timeline instrument track. It has its own mixer channel and can share VST "
                  "instruments with pad instrument sources via sharedInstanceId. Undoable as a project edit.",
                  objectSchema(json::object({ { "expectedGeneration", expectedGenerationSchema() } })), changesState,
                  handlers::addInstrumentTrack(catalogue.service));
    // An audio track is copied with its clips and settings, but a copied instrument track keeps
    // pointing at the same sharedInstanceId. The two tracks therefore play through one instrument,
    // and a change made inside that instrument affects both of them.
    catalogue.add("nolk_duplicate_timeline_track", "Duplicate Timeline Track",
                  "Duplicate an audio or MIDI/instrument track directly below the source track. Audio tracks copy "
                  "mixer state, colour, inserts, automation, audio lanes, audio clips and clip parameters. "
                  "MIDI/instrument tracks copy mixer state, inserts, automation, MIDI clips and notes, while the "
                  "assigned instrument remains the same shared instance by sharedInstanceId. Undoable as a project "
                  "edit.",
                  oneTrackSchema("Timeline audioTrackId from nolk_get_project_state.audioTracks"), changesState,
                  handlers::duplicateTimelineTrack(catalogue.service));
}

// Registers the tools for a track that already exists. Assigning an instrument accepts either
// sharedInstanceId or plugin; the schema requires only audioTrackId, so it does not enforce that
// choice and the handler receives whatever was sent. Record arm is the one tool here registered
// without a handler argument, because it goes through addDesktopHookTool.
void registerInstrumentTrackTools(McpToolCatalogue& catalogue)
{
    // The plug-in object passes through whatever members the browser gave it.
    catalogue.add(
        "nolk_set_instrument_track_input", "Set Instrument Track Input",
        "Assign a loaded shared instrument to an instrument track by sharedInstanceId, or load a new VST instrument "
        "by passing a plugin object from nolk_browser_list_instruments. The shared instrument pool is also returned "
        "as nolk_get_project_state.loadedInstruments. Undoable as a project edit.",
        objectSchema(json::object(
                         { { "audioTrackId", trackIdSchema(instrumentTrackFromProjectState) },
                           { "sharedInstanceId", stringSchema("effectiveInstanceId/sharedInstanceId from "
                                                              "nolk_get_project_state.loadedInstruments") },
                           { "plugin", json::object({ { "type", "object" },
                                                      { "description", "External instrument plugin object from "
                                                                       "nolk_browser_list_instruments" },
                                                      { "additionalProperties", true } }) },
                           { "expectedGeneration", expectedGenerationSchema() } }),
                     { "audioTrackId" }),
        changesState, handlers::setInstrumentTrackInput(catalogue.service));
    // The track must already have an instrument assigned, so this call belongs after
    // nolk_set_instrument_track_input. It is marked changesState and carries the generation guard
    // although its effect is to open a window.
    catalogue.add("nolk_open_instrument_track_editor", "Open Instrument Track Editor",
                  "Open the VST instrument editor window for a SONG timeline instrument track that has an assigned "
                  "instrument.",
                  oneTrackSchema(instrumentTrackFromProjectState), changesState,
                  handlers::openInstrumentTrackEditor(catalogue.service));
    // Arming is UI state, not project data: no generation guard.
    catalogue.addDesktopHookTool(
        "nolk_set_instrument_track_record_arm", "Set Instrument Track Record Arm",
        "Arm or disarm an instrument track. When armed, external MIDI input and the built-in keyboard focus route to "
        "this instrument track instead of pads. The arm state is UI state, not project data.",
        objectSchema(json::object({ { "audioTrackId", trackIdSchema("Instrument track id") },
                                    { "armed", plainSchema("boolean") } }),
                     { "audioTrackId", "armed" }),
        changesState);
    // Unlike record arm, the input source is project data, so this tool has the generation guard
    // and its change can be undone. midiInputSourceId is required, which makes listening to all
    // sources an explicit choice and not the outcome of a forgotten argument.
    catalogue.add(
        "nolk_set_instrument_track_midi_input_source", "Set Instrument Track MIDI Input Source",
        "Choose where recorded MIDI comes from for an instrument track. Use midiInputSourceId values from "
        "nolk_get_project_state.midiInputSources; empty string means all MIDI devices plus the internal keyboard. "
        "Undoable as a project edit.",
        objectSchema(json::object({ { "audioTrackId", trackIdSchema(instrumentTrackFromProjectState) },
                                    { "midiInputSourceId",
                                      stringSchema("Source identifier from nolk_get_project_state.midiInputSources; "
                                                   "empty means all MIDI + keyboard") },
                                    { "expectedGeneration", expectedGenerationSchema() } }),
                     { "audioTrackId", "midiInputSourceId" }),
        changesState, handlers::setInstrumentTrackMidiInputSource(catalogue.service));
    // The track goes from both the timeline and the mixer in one undoable edit, so a single undo
    // is meant to bring both back.
    catalogue.add("nolk_delete_instrument_track", "Delete Instrument Track",
                  "Delete an instrument track from the SONG timeline and mixer. Undoable as a project edit.",
                  oneTrackSchema("Instrument track id"), changesState,
                  handlers::deleteInstrumentTrack(catalogue.service));
}

// Registers the tools that turn one clip into new tracks, the cancel for the extraction job, and
// the renaming of a track. The conversions are addressed by audioClipId, taken from timelineItems,
// and not by a track id.
void registerClipConversionAndRenameTools(McpToolCatalogue& catalogue)
{
    // One clip id is enough because the tracks, the clip position and the panning all follow from
    // the source clip. That the clip must be stereo is stated only in words; the schema accepts
    // the id of a mono clip as well.
    catalogue.add("nolk_separate_audio_clip_lr", "Separate Audio Clip L/R",
                  "Split a stereo SONG timeline audio clip into two new mono audio tracks. The left and right channel "
                  "clips start at the original clip position; the created tracks are panned hard left and hard right. "
                  "Undoable as a project edit.",
                  objectSchema(json::object({ { "audioClipId",
                                                integerSchema(1, maxToolInteger, "Stereo audio clip id from "
                                                                                 "nolk_get_project_state.timelineItems") },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "audioClipId" }),
                  changesState, handlers::separateAudioClipLeftRight(catalogue.service));
    // The mode has no default and must be given, since it decides what is written: drum hits on
    // fixed notes, stacked chords or a single melodic line. The enum carries no description of its
    // own, so a new mode needs both an entry in the list and an explanation in the tool text.
    catalogue.add(
        "nolk_extract_audio_clip_to_midi", "Extract Audio Clip To MIDI",
        "Analyze one SONG timeline audio clip and write the detected notes into a new instrument track with a new "
        "MIDI clip at the same timeline position. mode=drums detects transients and maps them to C3 kick, C#3 snare, "
        "D3 hihat, D#3 percussion; mode=chords writes chord note stacks; mode=melody writes monophonic melody notes. "
        "Undoable as a project edit.",
        objectSchema(json::object({ { "audioClipId", integerSchema(1, maxToolInteger,
                                                                   "Audio clip id from "
                                                                   "nolk_get_project_state.timelineItems") },
                                    { "mode", stringEnumSchema({ "drums", "chords", "melody" }) },
                                    { "expectedGeneration", expectedGenerationSchema() } }),
                     { "audioClipId", "mode" }),
        changesState, handlers::extractAudioClipToMidi(catalogue.service));
    // Takes no job id because it acts on whichever extraction is active. It also has no generation
    // guard, so the caller does not need a current modelGeneration to stop a job that is already
    // running.
    catalogue.add("nolk_cancel_audio_midi_extraction", "Cancel Audio MIDI Extraction",
                  "Cancel the active desktop timeline EXTRACT audio-to-MIDI job, matching the UI CANCEL button shown "
                  "while extraction is running.",
                  emptyPropertiesSchema(), changesState, handlers::cancelAudioMidiExtraction(catalogue.service));
    // Here the name is required, whereas nolk_add_audio_track treats it as optional: a rename
    // without a name would have nothing to do.
    catalogue.add("nolk_rename_audio_track", "Rename Audio Track",
                  "Rename an existing audio track. Use audioTrackId values from nolk_get_project_state. Undoable as a "
                  "project edit.",
                  objectSchema(json::object({ { "audioTrackId", trackIdSchema("Audio track id") },
                                              { "name", stringSchema() },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "audioTrackId", "name" }),
                  changesState, handlers::renameAudioTrack(catalogue.service));
}
} // namespace

// The single entry point for the track tools; the three groups above are local to this file. A
// tool added to one of those groups is registered through here, while a new group has to be called
// from here too or its tools never reach the catalogue.
void registerTimelineTrackTools(McpToolCatalogue& catalogue)
{
    registerTrackCreationTools(catalogue);
    registerInstrumentTrackTools(catalogue);
    registerClipConversionAndRenameTools(catalogue);
}

} // namespace nolk::mcp
