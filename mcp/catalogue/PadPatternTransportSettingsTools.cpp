// Reads of one pad and one pattern, the transport buttons, the settings that sit beside the
// project (metronome, audio device, import format, palette, INVERT PADS), tempo and signature.
#include "mcp/McpJson.h"
#include "mcp/McpSchemaBuilders.h"
#include "mcp/catalogue/McpToolCatalogue.h"
#include "mcp/tools/McpTempoSignatureHandlers.h"
#include "mcp/tools/McpQueryTransportHandlers.h"
#include "mcp/tools/McpHostSettingsHandlers.h"

namespace nolk::mcp
{
namespace
{
// Describes to MCP clients the tools that read a pad or pattern, drive the transport and read or
// change host and sequencer settings. Each entry joins an argument schema to a handler built from
// catalogue.service and is marked readsOnly or changesState. Most settings come as a pair, a read
// that reports the current state and a write that changes it. Only the metronome, tempo and
// signature tools accept expectedGeneration; the other writes take no such argument. Where a value
// has a fixed set of choices the schema lists them, and the description often repeats them, so
// both places must be changed together.
juce::var blockSizeSchema()
{
    // The entries are the powers of two from 8 to 2048, so a size such as 480 is outside the list.
    // The unit is samples: at 48000 Hz a block of 256 lasts about 5.3 ms.
    return integerEnumSchema({ 8, 16, 32, 64, 128, 256, 512, 1024, 2048 });
}

// Two lookups by address or id, followed by the transport control. The lookups have no
// expectedGeneration, since they write nothing that a stale read could spoil.
void registerPadPatternAndTransportTools(McpToolCatalogue& catalogue)
{
    // Both indexes are required because padIndex counts within a group: pad 1 of group 2 is a
    // different pad from pad 1 of group 1. Counting starts at 1, so 0 is outside the schema.
    catalogue.add("nolk_get_pad", "Get Pad Details",
                  "Full playback state of one pad: sample, trigger mode, pitch, region, ADSR, loop, chop cues, and "
                  "mixer channel state.",
                  objectSchema(json::object({ { "groupIndex", groupIndexSchema() },
                                              { "padIndex", integerSchema(1, 16, "Pad 1-16 within the group") } }),
                               { "groupIndex", "padIndex" }),
                  readsOnly, handlers::getPad(catalogue.service));
    // The id is a stable handle taken from the project state, not a position in a list. The
    // reply's stepCount and ticksPerStep are what a caller needs before addressing steps with
    // nolk_set_step.
    catalogue.add("nolk_get_pattern", "Get Pattern Details",
                  "One pattern with all its pad phrases and events, plus stepCount/ticksPerStep for step addressing "
                  "(nolk_set_step).",
                  objectSchema(json::object({ { "patternId", integerSchema(1, maxToolInteger,
                                                                           "Pattern id from nolk_get_project_state") } }),
                               { "patternId" }),
                  readsOnly, handlers::getPattern(catalogue.service));
    // One mark covers the whole tool, so panic is registered as changesState too, although it
    // leaves project data alone. By its description record_arm is a toggle: sending it twice ends
    // where it began, so a caller who wants a given REC state has to know the present one.
    catalogue.add("nolk_transport", "Control Transport",
                  "Drive the transport like the footer buttons: play (honours the active playback target), pause, stop "
                  "(resets the playhead), record_arm (toggles REC), panic (kill all audio now; changes no project "
                  "data).",
                  objectSchema(json::object({ { "action", stringEnumSchema({ "play", "pause", "stop", "record_arm",
                                                                             "panic" }) } }),
                               { "action" }),
                  changesState, handlers::transport(catalogue.service));
}

// Metronome, audio device and import format. None of the writes in this group names a required
// argument, so a request may carry just the fields it wants to set.
void registerMetronomeAndAudioSettingsTools(McpToolCatalogue& catalogue)
{
    // The choices are matched as whole strings, spaces included, so "PLAY + REC" has to be sent
    // exactly like that. The four accents are separate gains from 0 to 1, not shares of a total,
    // and may all be 1.
    catalogue.add(
        "nolk_set_metronome", "Set Metronome",
        "Configure the desktop metronome used by PLAY/REC. division accepts 1/4, 1/8, 1/16; type accepts REC, PLAY, "
        "PLAY + REC, NO METRONOME; countIn accepts 4 BEATS, 8 BEATS, NO COUNT IN; accent values are normalized "
        "0.0-1.0.",
        objectSchema(json::object({ { "division", stringEnumSchema({ "1/4", "1/8", "1/16" }) },
                                    { "type", stringEnumSchema({ "REC", "PLAY", "PLAY + REC", "NO METRONOME" }) },
                                    { "countIn", stringEnumSchema({ "4 BEATS", "8 BEATS", "NO COUNT IN" }) },
                                    { "barAccent", numberSchema(0.0, 1.0, "1 bar accent gain") },
                                    { "quarterAccent", numberSchema(0.0, 1.0, "1/4 accent gain") },
                                    { "eighthAccent", numberSchema(0.0, 1.0, "1/8 accent gain") },
                                    { "sixteenthAccent", numberSchema(0.0, 1.0, "1/16 accent gain") },
                                    { "expectedGeneration", expectedGenerationSchema() } })),
        changesState, handlers::setMetronome(catalogue.service));
    // Comes before the two device writes in use as well: its availableInputChannels supplies the
    // sourceId values and its block size list shows which sizes the current device offers.
    catalogue.add("nolk_get_audio_device_settings", "Get Audio Device Settings",
                  "Read Settings / AUDIO device state including the active input channel source, "
                  "available stereo/mono input channels, blockSize/bufferSize, and available block "
                  "sizes.",
                  emptyPropertiesSchema(), readsOnly, handlers::getAudioDeviceSettings(catalogue.service));
    // blockSize and bufferSize are two names for one setting and share a schema, so their lists
    // cannot drift apart. Since either name may be used, neither can be listed as required. The
    // fixed list is the same for every device; what the active device offers is in the settings
    // read.
    catalogue.add(
        "nolk_set_audio_block_size", "Set Audio Block Size",
        "Configure Settings / AUDIO BLOCK SIZE. This changes the active audio device buffer size in samples.",
        objectSchema(json::object({ { "blockSize", blockSizeSchema() }, { "bufferSize", blockSizeSchema() } })),
        changesState, handlers::setAudioBlockSize(catalogue.service));
    // A source can be named by sourceId or by channel numbers. firstChannel counts from 0 while
    // the labels count from 1: firstChannel 0 with channelCount 2 is the stereo pair 1/2, and
    // firstChannel 2 with channelCount 1 is mono 3.
    catalogue.add(
        "nolk_set_audio_input_channel", "Set Audio Input Channel",
        "Configure Settings / AUDIO INPUT CHANNELS. Prefer sourceId values from "
        "nolk_get_audio_device_settings.availableInputChannels, for example device:0 for stereo 1/2 or device-mono:0 "
        "for mono 1.",
        objectSchema(json::object(
            { { "sourceId",
                stringSchema("Input channel source id from nolk_get_audio_device_settings.availableInputChannels") },
              { "firstChannel", integerSchema(0, 127, "Compatibility: zero-based first device input channel") },
              { "channelCount", integerSchema(1, 2, "1 for mono, 2 for stereo") } })),
        changesState, handlers::setAudioInputChannel(catalogue.service));
    catalogue.add("nolk_get_audio_import_settings", "Get Audio Import Settings",
                  "Read Settings / AUDIO import format. Newly loaded samples are converted to this "
                  "sampleRate and bitRate.",
                  emptyPropertiesSchema(), readsOnly, handlers::getAudioImportSettings(catalogue.service));
    // bitRate takes the labels of the settings page and bitDepth takes plain numbers, so "24 BIT"
    // and 24 express the same choice. All three fields are optional in the schema. By the read
    // tool's description the format applies to newly loaded samples.
    catalogue.add(
        "nolk_set_audio_import_settings", "Set Audio Import Settings",
        "Configure Settings / AUDIO sample import format. sampleRate accepts 44100 or 48000. bitRate accepts 16 BIT, 24 "
        "BIT, or 32 BIT FLOAT; bitDepth accepts 16, 24, or 32.",
        objectSchema(json::object({ { "sampleRate", integerEnumSchema({ 44100, 48000 }) },
                                    { "bitRate", stringEnumSchema({ "16 BIT", "24 BIT", "32 BIT FLOAT" }) },
                                    { "bitDepth", integerEnumSchema({ 16, 24, 32 }) } })),
        changesState, handlers::setAudioImportSettings(catalogue.service));
}

// Palette, pad orientation, tempo and signature. Unlike the audio settings above, the writes in
// this group each name their required arguments.
void registerUiTempoAndSignatureTools(McpToolCatalogue& catalogue)
{
    catalogue.add("nolk_get_ui_theme_palette", "Get UI Theme Palette",
                  "Read Settings / UI colour palette preset state and available presets.",
                  emptyPropertiesSchema(), readsOnly, handlers::getUiThemePalette(catalogue.service));
    // The four ids stand in the description and in the enum. A new preset has to be added in both,
    // or clients will be told of a value the schema excludes, or the reverse.
    catalogue.add(
        "nolk_set_ui_theme_palette", "Set UI Theme Palette",
        "Set Settings / UI colour palette preset. preset accepts dark, light, dark2, or light2. Undoable as 'Change UI "
        "palette to ...'.",
        objectSchema(json::object({ { "preset",
                                      stringEnumSchema({ "dark", "light", "dark2", "light2" }, "Palette preset id") } }),
                     { "preset" }),
        changesState, handlers::setUiThemePalette(catalogue.service));
    catalogue.add("nolk_get_ui_invert_pads", "Get UI Invert Pads",
                  "Read the Settings / UI INVERT PADS switch. When enabled, PADS, NOTES, and SLICES "
                  "grids place pad 1 at bottom-left and pad 16 at top-right.",
                  emptyPropertiesSchema(), readsOnly, handlers::getUiInvertPads(catalogue.service));
    // Takes the wanted state and does not flip the current one, so repeating a request asks for
    // the same result. That is the opposite of record_arm in nolk_transport.
    catalogue.add(
        "nolk_set_ui_invert_pads", "Set UI Invert Pads",
        "Set Settings / UI INVERT PADS. Undoable as 'Enable invert pads' or 'Disable invert pads'.",
        objectSchema(json::object({ { "enabled", plainSchema("boolean") } }), { "enabled" }), changesState,
        handlers::setUiInvertPads(catalogue.service));
    // The bounds are floating point, so a fractional tempo such as 92.5 fits the schema. The range
    // also appears in the description and must be kept equal there.
    catalogue.add("nolk_set_tempo", "Set Tempo", "Set the sequencer tempo in BPM (30-320). Undoable as 'Change TEMPO'.",
                  objectSchema(json::object({ { "bpm", numberRangeSchema(30.0, 320.0) },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "bpm" }),
                  changesState, handlers::setTempo(catalogue.service));
    // The two bounds are checked apart and are wider than the five supported pairs. For example
    // 5/8 satisfies both ranges, yet it is not in the list given by the description, so the schema
    // alone does not tell a caller whether a pair is supported.
    catalogue.add("nolk_set_signature", "Set Time Signature",
                  "Set the desktop sequencer transport time signature. Supported values are 4/4, 3/4, 5/4, 6/8, and "
                  "7/8. Undoable as 'Change SIGNATURE'.",
                  objectSchema(json::object({ { "numerator", integerSchema(1, 16, "Time signature numerator") },
                                              { "denominator", integerSchema(1, 16, "Time signature denominator") },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "numerator", "denominator" }),
                  changesState, handlers::setSignature(catalogue.service));
}
} // namespace

// Registers the three groups in the order they are defined. Each group depends only on the
// catalogue it is given, so a tool can move between groups without affecting the others.
void registerPadPatternTransportSettingsTools(McpToolCatalogue& catalogue)
{
    registerPadPatternAndTransportTools(catalogue);
    registerMetronomeAndAudioSettingsTools(catalogue);
    registerUiTempoAndSignatureTools(catalogue);
}

} // namespace nolk::mcp
