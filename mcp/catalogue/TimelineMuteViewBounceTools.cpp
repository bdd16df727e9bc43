// The last tools of the list: clip mutes, the timeline's cursor tool and waveform detail, the
// sidebar's mute and solo clearing, recording state, arm and input, and the three bounces. The
// view and recording tools forward to the desktop's timeline hooks.
#include "mcp/McpJson.h"
#include "mcp/McpSchemaBuilders.h"
#include "mcp/catalogue/McpToolCatalogue.h"
#include "mcp/tools/McpClipMuteHandlers.h"
#include "mcp/tools/McpTimelineBounceHandlers.h"

namespace nolk::mcp
{
namespace
{
// The four id arrays that name a bounce's source clips, always in this order.
juce::var bounceSourceProperties()
{
    // Ids are kept apart by clip kind, so the array an id stands in tells what it refers to. A
    // selection may mix kinds, and none is marked required. Each call builds a new object, which
    // lets the bounces add different properties to their own.
    return json::object({ { "sequenceBlockIds", idArraySchema("Sequence block id from the SONG timeline header") },
                          { "padClipIds", idArraySchema("Pad/pattern clip id on the SONG timeline") },
                          { "audioClipIds", idArraySchema("Audio clip id on the SONG timeline") },
                          { "midiClipIds", idArraySchema("MIDI clip id on the SONG timeline") } });
}

// Used by the two clearing tools, which act on the whole sidebar and so need no target. The guard
// is optional, and an empty arguments object satisfies the schema.
juce::var guardOnlySchema()
{
    return objectSchema(json::object({ { "expectedGeneration", expectedGenerationSchema() } }));
}

// Both tools accept a single id or an array of ids. Since either form will do, neither is in the
// required list, and the schema cannot say that at least one must be present.
void registerClipMuteTools(McpToolCatalogue& catalogue)
{
    // "muted" is required, so there is no toggle as with the reverse tool, and sending the same
    // call twice asks for the same state.
    catalogue.add("nolk_set_audio_clip_mute", "Set Audio Clip Mute",
                  "Mute or unmute one or more SONG timeline audio clips. This affects only the clip objects, not the "
                  "audio track mute state. Undoable as a timeline edit.",
                  objectSchema(json::object({ { "audioClipId",
                                                integerSchema(1, maxToolInteger, "Single audio clip id from "
                                                                                 "nolk_get_project_state.timelineItems") },
                                              { "audioClipIds",
                                                idArraySchema("Audio clip ids from nolk_get_project_state.timelineItems") },
                                              { "muted", booleanSchema("true to mute the audio clips, false to unmute "
                                                                       "them") },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "muted" }),
                  changesState, handlers::setAudioClipMute(catalogue.service));
    // Kept in step with the audio clip tool above: the same shape with MIDI ids. The clip's own
    // mute is separate from the track's, so unmuting a clip does not lift a mute on its instrument
    // track.
    catalogue.add("nolk_set_midi_clip_mute", "Set MIDI Clip Mute",
                  "Mute or unmute one or more SONG timeline MIDI clips. This affects only the clip objects, not the "
                  "instrument track mute state. Undoable as a timeline edit.",
                  objectSchema(json::object({ { "midiClipId",
                                                integerSchema(1, maxToolInteger, "Single MIDI clip id from "
                                                                                 "nolk_get_project_state.timelineItems") },
                                              { "midiClipIds",
                                                idArraySchema("MIDI clip ids from nolk_get_project_state.timelineItems") },
                                              { "muted", booleanSchema("true to mute the MIDI clips, false to unmute "
                                                                       "them") },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "muted" }),
                  changesState, handlers::setMidiClipMute(catalogue.service));
}

// These tools are added without a handler, as the desktop hooks do the work. The two clears take
// the generation guard because they are undoable project edits; the cursor tool and the waveform
// detail are view settings and take none.
void registerTimelineViewTools(McpToolCatalogue& catalogue)
{
    // The enum is a closed list, so a new cursor tool has to be added both to it and to the names
    // in the description.
    catalogue.addDesktopHookTool(
        "nolk_set_timeline_tool", "Set Timeline Tool",
        "Select the active desktop SONG timeline cursor tool. tool must be one of select, cut, erase, listen, bend, "
        "or draw. This matches the SELECT/CUT/ERASE/LISTEN/BEND/DRAW toolbar buttons and keyboard shortcuts.",
        objectSchema(json::object({ { "tool", stringEnumSchema({ "select", "cut", "erase", "listen", "bend", "draw" }) } }),
                     { "tool" }),
        changesState);
    // An empty arguments object satisfies the schema; the hook refuses it.
    catalogue.addDesktopHookTool(
        "nolk_set_timeline_waveform_lod", "Set Timeline Waveform LOD",
        "Configure desktop SONG timeline waveform level-of-detail switches from Settings > UI. lodOnMovement controls "
        "lower waveform detail during scroll, clip moves, and zoom. lodOnAudioClipEdit controls lower waveform detail "
        "during timeline audio clip trim, fade, gain, BEND, and Shift-timestretch edits. lodOnPlay controls lower "
        "waveform detail while the SONG transport is playing. Provide at least one option.",
        objectSchema(json::object({ { "lodOnMovement", plainSchema("boolean") },
                                    { "lodOnAudioClipEdit", plainSchema("boolean") },
                                    { "lodOnPlay", plainSchema("boolean") } })),
        changesState);
    // Reaches groups, pads and audio tracks in one undoable step. Mutes set on single clips
    // through the tools above are not among the things it lists.
    catalogue.addDesktopHookTool("nolk_clear_timeline_mutes", "Clear Timeline Mutes",
                                 "Turn off MUTE for every muted group, pad, and audio track shown in the SONG timeline "
                                 "sidebar. This matches the header M button and is undoable as one project action.",
                                 guardOnlySchema(), changesState);
    // The counterpart for solos, with the same schema; clearing one kind is a separate call and a
    // separate undo step from clearing the other.
    catalogue.addDesktopHookTool("nolk_clear_timeline_solos", "Clear Timeline Solos",
                                 "Turn off SOLO for every soloed group, pad, and audio track shown in the SONG timeline "
                                 "sidebar. This matches the header S button and is undoable as one project action.",
                                 guardOnlySchema(), changesState);
}

// Covers the state a caller reads before recording and the two settings it changes. None of the
// three takes the generation guard, since arm and input are described as UI state rather than
// project data.
void registerRecordingTools(McpToolCatalogue& catalogue)
{
    // This is where the sourceId values for nolk_set_audio_track_input come from, so it should be
    // read before an input is chosen. It is also what a caller polls after starting a live bounce.
    catalogue.addDesktopHookTool(
        "nolk_get_recording_state", "Get Recording State",
        "Timeline recording state: per-audio-track record arm and input source selection, the available recording "
        "inputSources (device stereo/mono channels plus SYSTEM AUDIO), systemAudioCapture status, "
        "hardwareInputRequired/hardwareInputActive, and whether a recording is currently running. Combine with "
        "nolk_transport (record_arm + play, SONG target) to record.",
        noArgumentsSchema(), readsOnly);
    // Arming does more than set the dot: it switches the playback target to SONG and, for a DEVICE
    // input, opens the hardware input. A caller that was playing another target has to set it back
    // itself, as disarming is described as closing the input and nothing more. "armed" is
    // required, so the call states a result and does not toggle.
    catalogue.addDesktopHookTool(
        "nolk_set_audio_track_record_arm", "Set Audio Track Record Arm",
        "Arm or disarm an audio track for timeline input recording (the REC dot in the sidebar). When armed is true, "
        "the active playback target is switched to SONG so timeline recording goes to the song context. Arming a "
        "DEVICE input track activates hardware input; disarming the last DEVICE input track closes it again. The arm "
        "dot itself is UI state, not project data.",
        objectSchema(json::object({ { "audioTrackId", integerSchema(1, maxToolInteger, "Audio track id") },
                                    { "armed", plainSchema("boolean") } }),
                     { "audioTrackId", "armed" }),
        changesState);
    // The source can be given in two ways: a sourceId, or firstChannel with channelCount for older
    // callers. Just the track id is required, as neither way can be demanded by itself. Channels
    // count from 0, so firstChannel 2 with channelCount 2 means the input channels with indices 2
    // and 3, and channelCount 1 takes index 2 alone.
    catalogue.addDesktopHookTool(
        "nolk_set_audio_track_input", "Set Audio Track Input",
        "Choose which input source records onto an audio track. Prefer sourceId values from "
        "nolk_get_recording_state.inputSources, for example device:0, device-mono:0, or system:audio. firstChannel is "
        "still accepted for compatibility and maps to a device source; pass channelCount 1 for mono. The change is "
        "undoable UI state.",
        objectSchema(json::object(
                         { { "audioTrackId", integerSchema(1, maxToolInteger, "Audio track id") },
                           { "sourceId",
                             stringSchema("Recording input source id from nolk_get_recording_state.inputSources") },
                           { "firstChannel",
                             integerSchema(0, 15, "Compatibility: first device input channel of the pair") },
                           { "channelCount", integerSchema(1, 2, "Compatibility: 1 for mono, 2 for stereo") } }),
                     { "audioTrackId" }),
        changesState);
}

// The live bounce runs through a desktop hook because it records hardware input during playback,
// while the two offline bounces get handlers on the service. They differ in where the result goes:
// the first two make a new track, and the last needs a lane that exists.
void registerBounceTools(McpToolCatalogue& catalogue)
{
    // One properties object under the live bounce and the offline bounce to a new track.
    auto bounceSelectionProperties = bounceSourceProperties();
    // Set before either tool is added, so both schemas are complete when they are built from the
    // shared object.
    bounceSelectionProperties.getDynamicObject()->setProperty("expectedGeneration", expectedGenerationSchema());

    // The schema takes the full set of id arrays, but the selection has to come down to one MIDI
    // instrument pad with MIDI output and audio input, a condition that depends on the project and
    // so stands in the description. The call returns while recording goes on in real time, and the
    // new clip should be looked for once recording reads false.
    catalogue.addDesktopHookTool(
        "nolk_start_live_midi_bounce_to_new_track", "Start Live MIDI Bounce To New Track",
        "Start a real-time SONG timeline bounce for a selection that contains one MIDI instrument pad with MIDI "
        "output and audio input. It creates a new audio track, copies the source pad insert chain to that audio "
        "track, arms it, respects the desktop count-in setting, and records the dry hardware audio input while "
        "playback runs. This is asynchronous: poll nolk_get_recording_state until recording is false, then refresh "
        "nolk_get_project_state for the created audio clip.",
        objectSchema(bounceSelectionProperties), changesState);
    // The start position comes from the selection, not from an argument: clips at ticks 3840 and
    // 1920 give a result that starts at 1920. Source clips stay, so playing them along with the
    // bounce sounds the material twice unless they are muted.
    catalogue.add("nolk_bounce_to_new_track", "Bounce Clips To New Track",
                  "Offline-render the given SONG timeline clips (sequence blocks, pad/pattern clips, audio clips, MIDI "
                  "clips) through the full mixer and place the result on a newly created audio track, starting where "
                  "the leftmost clip starts. Source clips are kept. Undoable as one project edit. Ids come from "
                  "nolk_get_project_state / nolk_get_pattern.",
                  objectSchema(bounceSelectionProperties), changesState, handlers::bounceToNewTrack(catalogue.service));

    // A second object is needed because the destination lane added below would otherwise also
    // appear in the two new-track bounces, whose schemas hold the first one by reference.
    auto inPlaceProperties = bounceSourceProperties();
    // A plain pointer into the object that inPlaceProperties keeps alive, so it must not be used
    // after that var is gone or reassigned.
    auto* inPlace = inPlaceProperties.getDynamicObject();
    // The id starts at 1, not at 0 as in the import tools, because this bounce has no "create a
    // new track" choice.
    inPlace->setProperty("destinationAudioLaneId",
                         integerSchema(1, maxToolInteger,
                                       "Audio lane the bounce lands on (e.g. the lane of a bounced audio clip)"));
    inPlace->setProperty("expectedGeneration", expectedGenerationSchema());
    // The lane is the one required argument, since the result has nowhere to land without it.
    // Placing the result and deleting the source clips form one edit, so a single undo restores
    // the clips and removes the bounce together.
    catalogue.add("nolk_bounce_in_place", "Bounce Clips In Place",
                  "Offline-render the given SONG timeline clips and replace them: the result lands on the given audio "
                  "lane at the leftmost clip's start and the source clips are deleted. Undoable as one project edit.",
                  objectSchema(inPlaceProperties, { "destinationAudioLaneId" }), changesState,
                  handlers::bounceInPlace(catalogue.service));
}
} // namespace

// Recording tools go in before the bounces, whose live variant points callers back to
// nolk_get_recording_state for its progress.
void registerTimelineMuteViewBounceTools(McpToolCatalogue& catalogue)
{
    registerClipMuteTools(catalogue);
    registerTimelineViewTools(catalogue);
    registerRecordingTools(catalogue);
    registerBounceTools(catalogue);
}

} // namespace nolk::mcp
