// Plug-in scan settings of Settings / VST, the project's MIDI mappings and the mapping presets.
#include "mcp/McpJson.h"
#include "mcp/McpSchemaBuilders.h"
#include "mcp/catalogue/McpToolCatalogue.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/tools/McpMidiMappingHandlers.h"
#include "mcp/tools/McpMidiMappingPresetHandlers.h"
#include "mcp/tools/McpPluginScanHandlers.h"

namespace nolk::mcp
{
namespace
{
// Registers the tools for plug-in scanning, MIDI mappings and mapping presets with the catalogue.
// Tools that only read take no arguments and wrap a result producer held by the catalogue, while
// tools that change something get a handler made from the service or its callbacks. The scan tools
// work on application settings and carry no generation guard; the tools that edit the project's
// mappings offer one. The small schema helpers keep the target description identical between
// setting and removing a mapping, so a target accepted by one can be named in the same way to the
// other.
juce::var mappingTargetKindSchema()
{
    return stringEnumSchema(
        { "pad", "group", "current_pad", "current_group", "audio_track", "send_a", "send_b", "master" });
}

// Mapping targets reach past the pad tools' 8 groups and 16 pads.
juce::var mappingGroupIndexSchema()
{
    return integerSchema(1, 26, "Required for pad/group targets");
}

// Needed only when targetKind is pad, and then together with groupIndex. The condition stands in
// the description because the plain required list cannot depend on the value of another argument.
juce::var mappingPadIndexSchema()
{
    return integerSchema(1, 128, "Required for pad targets");
}

// Names the track by id, not by position, and applies to audio_track alone. The sends and the
// master are fully named by their targetKind.
juce::var mappingAudioTrackIdSchema()
{
    return integerSchema(1, maxToolInteger, "Required for audio_track targets");
}

// The list tools ignore their arguments and answer the shared list.
ToolHandler answer(const ResultProducer& produce)
{
    // The producer is copied into the handler, so the handler does not depend on the reference
    // passed in. It runs on each call, which means the answer is produced when the client asks and
    // not at registration. A producer assigned to the catalogue after registration would not be
    // picked up.
    return [produce](const juce::var&) { return produce(); };
}

// Starts at 0, unlike the ids, so generation 0 can be passed as a guard. Setting and removing a
// mapping use this version; loading a preset uses expectedGenerationSchema.
juce::var staleWriteGuardSchema()
{
    return integerSchema(0, maxToolInteger, "Optional stale-write guard");
}

void registerPluginScanTools(McpToolCatalogue& catalogue)
{
    // The four tools that change scan settings are built from these callbacks and not from the
    // service itself, unlike the mapping tools below.
    const auto& callbacks = catalogue.service.getCallbacks();
    catalogue.add("nolk_list_vst_scan_paths", "List VST Scan Paths",
                  "List custom plugin scan folders configured in Settings / VST plus the selected scan format.",
                  noArgumentsSchema(), readsOnly, answer(catalogue.vstScanPathsResult));
    catalogue.add("nolk_get_plugin_scan_format", "Get Plugin Scan Format",
                  "Read the Settings / VST plugin scan format. mode is vst, au, or vst_au.", noArgumentsSchema(),
                  readsOnly,
                  answer(catalogue.pluginScanFormatResult));
    catalogue.add("nolk_list_scanned_plugins", "List Scanned Plugins",
                  "List scanned external plugins and whether each is enabled for insert/browser selection.",
                  noArgumentsSchema(), readsOnly, answer(catalogue.scannedPluginsResult));
    // Takes the wanted state and not a toggle, so repeating a call with the same values asks for
    // the same result. Both arguments are required, because a missing enabled flag would leave the
    // request without a direction.
    catalogue.add(
        "nolk_set_scanned_plugin_enabled", "Set Scanned Plugin Enabled",
        "Enable or disable one scanned external plugin by identifier. Disabled plugins remain scanned but disappear "
        "from insert and instrument browser lists.",
        objectSchema(json::object({ { "identifier", stringSchema("Plugin identifier from nolk_list_scanned_plugins") },
                                    { "enabled",
                                      booleanSchema("Whether the plugin should be available in insert/browser lists") } }),
                     { "identifier", "enabled" }),
        changesState, handlers::setScannedPluginEnabled(callbacks));
    // On this platform "vst" scans VST3 and "au" finds nothing; the text keeps the catalogue's wording.
    catalogue.add("nolk_set_plugin_scan_format", "Set Plugin Scan Format",
                  "Set the Settings / VST plugin scan format. Use vst for VST2+VST3, au for AudioUnit, or vst_au for "
                  "both.",
                  objectSchema(json::object({ { "mode", stringEnumSchema({ "vst", "au", "vst_au" }) } }), { "mode" }),
                  changesState, handlers::setPluginScanFormat(callbacks));
    // The folder has to exist already. The path is offered to future scans, so adding it does not
    // by itself put new plug-ins in the list.
    catalogue.add("nolk_add_vst_scan_path", "Add VST Scan Path",
                  "Add an existing folder to Settings / VST custom scan locations.",
                  objectSchema(json::object({ { "path", stringSchema("Existing folder to include in future VST scans") } }),
                               { "path" }),
                  changesState, handlers::addVstScanPath(callbacks));
    catalogue.add("nolk_remove_vst_scan_path", "Remove VST Scan Path",
                  "Remove a folder from Settings / VST custom scan locations.",
                  objectSchema(json::object({ { "path", stringSchema("Custom scan folder path to remove") } }),
                               { "path" }),
                  changesState, handlers::removeVstScanPath(callbacks));
}

void registerMidiMappingTools(McpToolCatalogue& catalogue)
{
    catalogue.add("nolk_list_midi_mappings", "List MIDI Mappings",
                  "List project MIDI mappings, including view-scoped targets such as current_pad and current_group.",
                  noArgumentsSchema(), readsOnly, answer(catalogue.midiMappingsResult));
    // sourceNumber is required even for sources that have no number; pitch wheel and channel
    // pressure pass 0. The target arguments depend on targetKind: pad needs groupIndex and
    // padIndex, group needs only groupIndex, and audio_track needs audioTrackId. With current_pad
    // none of them is needed, because the target follows the selection.
    catalogue.add(
        "nolk_set_midi_mapping", "Set MIDI Mapping",
        "Create or replace one MIDI mapping. Use targetKind current_pad/current_group for PADS-view controls that "
        "follow selection.",
        objectSchema(
            json::object(
                { { "sourceKind", stringEnumSchema({ "controller", "pitch_wheel", "channel_pressure", "note_pressure" }) },
                  { "sourceChannel", integerSchema(1, 16, "MIDI channel") },
                  { "sourceNumber",
                    integerSchema(0, 127, "CC number, note-pressure note number, or 0 for pitch/channel pressure") },
                  { "targetKind", mappingTargetKindSchema() },
                  { "groupIndex", mappingGroupIndexSchema() },
                  { "padIndex", mappingPadIndexSchema() },
                  { "audioTrackId", mappingAudioTrackIdSchema() },
                  { "parameterId", stringSchema("Mapped parameter id, for example pad.start or mix.levelDecibels") },
                  { "targetLabel", stringSchema() },
                  { "parameterLabel", stringSchema() },
                  { "expectedGeneration", staleWriteGuardSchema() } }),
            { "sourceKind", "sourceChannel", "sourceNumber", "targetKind", "parameterId" }),
        changesState, handlers::setMidiMapping(catalogue.service));
    // Identifies the mapping by what it controls and not by the controller that drives it, so no
    // source arguments are taken. For a pad target the group and pad are still needed to tell, for
    // example, pad 1 from pad 2 with the same parameterId.
    catalogue.add("nolk_remove_midi_mapping", "Remove MIDI Mapping",
                  "Remove one MIDI mapping by targetKind plus parameterId. Use current_pad/current_group for PADS-view "
                  "mappings.",
                  objectSchema(json::object({ { "targetKind", mappingTargetKindSchema() },
                                              { "groupIndex", mappingGroupIndexSchema() },
                                              { "padIndex", mappingPadIndexSchema() },
                                              { "audioTrackId", mappingAudioTrackIdSchema() },
                                              { "parameterId", stringSchema() },
                                              { "targetLabel", stringSchema() },
                                              { "parameterLabel", stringSchema() },
                                              { "expectedGeneration", staleWriteGuardSchema() } }),
                               { "targetKind", "parameterId" }),
                  changesState, handlers::removeMidiMapping(catalogue.service));
    catalogue.add("nolk_list_midi_mapping_presets", "List MIDI Mapping Presets",
                  "List internally saved MIDI mapping presets used by Settings > MIDI.", noArgumentsSchema(), readsOnly,
                  answer(catalogue.midiMappingPresetsResult));
    // The name is required because the internal copy is made in any case; path only adds a second
    // file. The tool is marked changesState because it writes a preset, although the project's
    // mappings are only read, and so there is no generation guard.
    catalogue.add("nolk_save_midi_mapping_preset", "Save MIDI Mapping Preset",
                  "Save current project MIDI mappings to the internal preset folder and optionally to an absolute file "
                  "path for sharing.",
                  objectSchema(json::object({ { "name", stringSchema("Preset display name") },
                                              { "path", stringSchema("Optional absolute .nolkmidimap file path to also "
                                                                     "write") } }),
                               { "name" }),
                  changesState, handlers::saveMidiMappingPreset(catalogue.service));
    // Takes a name and no path, which limits removal to the internal folder.
    catalogue.add("nolk_remove_midi_mapping_preset", "Remove MIDI Mapping Preset",
                  "Remove one internally saved MIDI mapping preset. This does not delete any user-exported preset "
                  "file.",
                  objectSchema(json::object({ { "name", stringSchema("Internal preset name") } }), { "name" }),
                  changesState,
                  handlers::removeMidiMappingPreset(catalogue.service));
    // Either name or path can select the preset, and a plain required list cannot say "one of the
    // two", so nothing is listed as required. When path is given, name becomes the label of the
    // imported copy. Loading replaces project data, hence the generation guard that saving and
    // removing presets do not have.
    catalogue.add("nolk_load_midi_mapping_preset", "Load MIDI Mapping Preset",
                  "Load MIDI mappings from an internal preset name or an absolute preset path. A path import is copied "
                  "into the internal preset folder. Undoable as a project edit.",
                  objectSchema(json::object(
                      { { "name", stringSchema("Internal preset name, or name for the imported path") },
                        { "path", stringSchema("Optional absolute preset file path to import and load") },
                        { "expectedGeneration", expectedGenerationSchema() } })),
                  changesState, handlers::loadMidiMappingPreset(catalogue.service));
}
} // namespace

// Adds the scan tools first and the mapping tools second. Neither group uses anything the other
// sets up, so the order affects only the order of registration.
void registerPluginScanAndMappingTools(McpToolCatalogue& catalogue)
{
    registerPluginScanTools(catalogue);
    registerMidiMappingTools(catalogue);
}

} // namespace nolk::mcp
