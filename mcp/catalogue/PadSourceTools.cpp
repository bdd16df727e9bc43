// What a pad plays: source type, shared instrument instance, MIDI instrument routing; and the
// pad as a whole (clear, copy, rename).
#include "mcp/McpJson.h"
#include "mcp/McpSchemaBuilders.h"
#include "mcp/catalogue/McpToolCatalogue.h"
#include "mcp/tools/McpPadInstrumentHandlers.h"
#include "mcp/tools/McpPadMidiInstrumentHandlers.h"
#include "mcp/tools/McpPadSourceHandlers.h"

#include <initializer_list>
#include <utility>

namespace nolk::mcp
{
namespace
{
using Property = std::pair<juce::Identifier, juce::var>;

// groupIndex and padIndex first, then the tool's own arguments, then the stale-read guard.
juce::var padEditProperties(std::initializer_list<Property> own = {})
{
    // Built anew on each call because the object is extended below. Sharing one between tools
    // would let the arguments of one appear in the schema of another.
    auto properties = json::object({ { "groupIndex", groupIndexSchema() }, { "padIndex", padIndexSchema() } });
    // Points into the object that properties owns, so the additions below need no copying back.
    auto* object = properties.getDynamicObject();

    // With the default empty list this loop does nothing, and the result is just the pad address
    // and the guard. A name already present would be replaced.
    for (const auto& [name, schema] : own)
        object->setProperty(name, schema);

    // Added without a condition, so this helper suits edits only. The one read in this group takes
    // no arguments and uses emptyPropertiesSchema instead.
    object->setProperty("expectedGeneration", expectedGenerationSchema());
    return properties;
}

// For tools that need to know which pad and nothing more: opening the editor, removing the
// instrument and clearing the pad.
juce::var padOnlySchema()
{
    // The required names are listed here because padEditProperties returns properties only.
    // expectedGeneration is left out of the list, which keeps it optional.
    return objectSchema(padEditProperties(), { "groupIndex", "padIndex" });
}

// Shared by the VST instrument note and the MIDI instrument root note, so both accept the same
// keys.
juce::var midiNoteSchema()
{
    // With C3 at 60 and 12 semitones to an octave, C1 is 60 - 24 = 36 and C6 is 60 + 36 = 96.
    // Other conventions call note 60 C4, so the text has to name the one used here.
    return integerSchema(36, 96, "MIDI note from C1 to C6. C3 is 60.");
}
} // namespace

// Covers three kinds of pad source, and several tools apply to one kind only. The schemas do not
// show this, so the descriptions carry it.
void registerPadSourceTools(McpToolCatalogue& catalogue)
{
    // Marked changesState although it only opens a window, so it is not offered as a plain read.
    catalogue.add("nolk_pad_open_instrument_editor", "Open Pad Instrument Editor",
                  "Open the VST instrument editor window for a pad that has an assigned instrument.",
                  padOnlySchema(), changesState, handlers::openPadInstrumentEditor(catalogue.service));
    // Lists the devices and input pairs that the output and audio input tools below take as
    // arguments, so a client would call it before them.
    catalogue.add("nolk_list_midi_instrument_io", "List MIDI Instrument IO",
                  "List available MIDI OUT devices and AUDIO IN pairs for MIDI Instrument pads.",
                  emptyPropertiesSchema(), readsOnly, handlers::listMidiInstrumentIo(catalogue.service));
    // The three strings are case sensitive identifiers, not the labels shown to the user. An
    // instrument mode may leave the pad with an empty slot, to be filled by a separate call.
    catalogue.add("nolk_pad_set_source_type", "Set Pad Source Type",
                  "Set a pad source type to audioSample, instrumentPlugin, or midiInstrument. Instrument modes may "
                  "create an empty slot.",
                  objectSchema(padEditProperties({ { "sourceType", stringEnumSchema({ "audioSample", "instrumentPlugin",
                                                                                     "midiInstrument" }) } }),
                               { "groupIndex", "padIndex", "sourceType" }),
                  changesState, handlers::setPadSourceType(catalogue.service));
    catalogue.add("nolk_pad_set_instrument_note", "Set Pad Instrument Note",
                  "Set the MIDI note played by a pad assigned to a VST instrument. C3 is MIDI 60.",
                  objectSchema(padEditProperties({ { "midiNote", midiNoteSchema() } }),
                               { "groupIndex", "padIndex", "midiNote" }),
                  changesState, handlers::setPadInstrumentNote(catalogue.service));
    // sharedInstanceId is required even when the pad is to be emptied: the caller must send an
    // empty string, so forgetting the argument is not mistaken for a request to unassign.
    catalogue.add("nolk_pad_set_instrument_instance", "Set Pad Instrument Instance",
                  "Assign an existing shared VST instrument instance to a pad, or pass an empty sharedInstanceId for "
                  "EMPTY.",
                  objectSchema(padEditProperties({ { "sharedInstanceId",
                                                    stringSchema("effectiveInstanceId from nolk_get_project_state/"
                                                                 "nolk_get_pad, or empty for EMPTY") } }),
                               { "groupIndex", "padIndex", "sharedInstanceId" }),
                  changesState, handlers::setPadInstrumentInstance(catalogue.service));
    // The pad only serves to find the instance; the removal reaches each pad and instrument track
    // that uses it. To detach a single pad, use nolk_pad_set_instrument_instance with an empty id.
    catalogue.add("nolk_pad_remove_instrument", "Remove Pad Instrument",
                  "Remove the shared VST instrument instance assigned to this pad from every pad or instrument track "
                  "using it; pads remain VST Instrument with INSTRUMENT set to EMPTY.",
                  padOnlySchema(), changesState, handlers::removePadInstrument(catalogue.service));
    // Wider than removing the source, since the mix settings and inserts are reset as well.
    catalogue.add("nolk_clear_pad", "Clear Pad",
                  "Reset a pad to its default empty state, including source, mix, and inserts.", padOnlySchema(),
                  changesState, handlers::clearPad(catalogue.service));
    // Needs two pad addresses, so it cannot use padEditProperties and writes its properties out,
    // with source and target in the names to keep them apart. For VST instruments the copy refers
    // to the same shared instance, so a later change to that instance concerns both pads.
    catalogue.add("nolk_copy_pad_source", "Copy Pad Source",
                  "Copy a pad to another pad, including source, playback settings, CHOP/SLICES cues, and pad insert "
                  "effects. VST instruments copy the shared instance assignment; MIDI instruments copy routing/root "
                  "note.",
                  objectSchema(json::object({ { "sourceGroupIndex", integerSchema(1, 8, "Source group 1-8") },
                                              { "sourcePadIndex", integerSchema(1, 16, "Source pad 1-16") },
                                              { "targetGroupIndex", integerSchema(1, 8, "Target group 1-8") },
                                              { "targetPadIndex", integerSchema(1, 16, "Target pad 1-16") },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "sourceGroupIndex", "sourcePadIndex", "targetGroupIndex", "targetPadIndex" }),
                  changesState, handlers::copyPadSource(catalogue.service));
    // The name is required, but its schema sets no description or length.
    catalogue.add("nolk_rename_pad", "Rename Pad", "Rename a pad with a custom display name.",
                  objectSchema(padEditProperties({ { "name", stringSchema() } }), { "groupIndex", "padIndex", "name" }),
                  changesState, handlers::renamePad(catalogue.service));
    // The identifier selects the device and is required; the name is optional. An empty identifier
    // is a real choice, NONE, and must still be sent.
    catalogue.add("nolk_pad_set_midi_instrument_output", "Set MIDI Instrument Output",
                  "Set the MIDI OUT device for a MIDI Instrument pad. Empty midiOutputIdentifier means NONE.",
                  objectSchema(padEditProperties({ { "midiOutputIdentifier", stringSchema() },
                                                  { "midiOutputName", stringSchema() } }),
                               { "groupIndex", "padIndex", "midiOutputIdentifier" }),
                  changesState, handlers::setMidiInstrumentOutput(catalogue.service));
    // Uses the same argument name and range as nolk_pad_set_instrument_note, but is meant for pads
    // that play an external MIDI instrument rather than a plug-in.
    catalogue.add("nolk_pad_set_midi_instrument_root_note", "Set MIDI Instrument Root Note",
                  "Set the root note played by a MIDI Instrument pad. C3 is MIDI 60.",
                  objectSchema(padEditProperties({ { "midiNote", midiNoteSchema() } }),
                               { "groupIndex", "padIndex", "midiNote" }),
                  changesState, handlers::setMidiInstrumentRootNote(catalogue.service));
    // The minimum is -1 so that NONE has a value of its own and 0 remains available as a channel.
    // Only the first channel is sent, as the second follows from it: 2 stands for channels 2 and
    // 3.
    catalogue.add("nolk_pad_set_midi_instrument_audio_input", "Set MIDI Instrument Audio Input",
                  "Set the AUDIO IN pair returned into a MIDI Instrument pad mixer channel. Use -1 for NONE.",
                  objectSchema(padEditProperties({ { "audioInputFirstChannel",
                                                    integerSchema(-1, 127,
                                                                  "First input channel of the pair, or -1 for NONE") },
                                                  { "audioInputName", stringSchema() } }),
                               { "groupIndex", "padIndex", "audioInputFirstChannel" }),
                  changesState, handlers::setMidiInstrumentAudioInput(catalogue.service));
    // Whole milliseconds, with 0 as the lowest setting. At 48000 Hz, 10 ms corresponds to 480
    // samples, so the same setting spans a different number of samples at another rate.
    catalogue.add("nolk_pad_set_midi_instrument_latency_compensation", "Set MIDI Instrument Latency Compensation",
                  "Set the MIDI Instrument latency compensator in milliseconds. Range 0-100 ms.",
                  objectSchema(padEditProperties({ { "latencyCompensationMs",
                                                    integerSchema(0, 100, "Latency compensation in milliseconds") } }),
                               { "groupIndex", "padIndex", "latencyCompensationMs" }),
                  changesState, handlers::setMidiInstrumentLatencyCompensation(catalogue.service));
}

} // namespace nolk::mcp
