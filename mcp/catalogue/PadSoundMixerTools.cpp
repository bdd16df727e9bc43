// How one sampled pad sounds (pitch, trigger mode, envelope, region), its chop cues set by hand or
// from a transient analysis, a timeline track's colour and one mixer channel's values.
#include "mcp/McpJson.h"
#include "mcp/McpSchemaBuilders.h"
#include "mcp/catalogue/McpToolCatalogue.h"
#include "mcp/tools/McpPadSampleParameterHandlers.h"
#include "mcp/tools/McpTrackColourMixerHandlers.h"

#include <initializer_list>
#include <utility>

namespace nolk::mcp
{
namespace
{
// Registers the tools for a sampled pad's sound and chop cues, for track colour and for mixer
// channels. The pad tools build their argument lists through padProperties, which puts the pad's
// address first and uses this enum to decide whether expectedGeneration is added.
// transientAnalysisProperties passes the choice on, so the waveform read and the chop that writes
// cues share one set of analysis settings. padProperties returns properties only; each tool still
// has to name groupIndex and padIndex in its own required list. Colour and mixer tools address a
// target object instead and build their properties directly.
enum class Guard
{
    // For tools that write: the client may state which generation its view of the project came
    // from.
    stale,
    // For tools that only read, where there is no edit to hold back.
    none
};

// "groupIndex" and "padIndex", then the tool's own arguments, then the stale-read guard unless
// the tool only reads.
juce::var padProperties(std::initializer_list<std::pair<juce::Identifier, juce::var>> arguments,
                        Guard guard = Guard::stale)
{
    // A new object is built on each call. This matters because it is modified below, and a
    // juce::var holding an object shares it when copied, so a reused one would collect the
    // arguments of several tools.
    auto properties = json::object({ { "groupIndex", groupIndexSchema() },
                                     { "padIndex", integerSchema(1, 16, "Pad 1-16 within the group") } });
    // The pointer is borrowed from the var and refers to the same object, so what is set through
    // it shows up in properties without being stored back. It must not be used after the var has
    // released the object.
    auto* object = properties.getDynamicObject();

    // setProperty replaces a value whose name is already present. An argument that is itself
    // called padIndex would therefore overwrite the shared schema set above.
    for (const auto& [name, schema] : arguments)
        object->setProperty(name, schema);

    // Added after the tool's own arguments, so an argument with this name could not displace the
    // shared guard schema.
    if (guard == Guard::stale)
        object->setProperty("expectedGeneration", expectedGenerationSchema());

    // The object is reference counted, so it lives on in the returned var after the local pointer
    // is gone.
    return properties;
}

// For levels, fractions and normalized positions. Both ends belong to the range, which is why cue
// positions, where 1.0 is excluded, have a schema of their own.
juce::var unitSchema(const char* description)
{
    return numberSchema(0.0, 1.0, description);
}

// The read and the chop take the same analysis settings; their defaults stand in the descriptions.
juce::var transientAnalysisProperties(Guard guard)
{
    // The defaults appear here only as text, so a change to the values the handlers apply must be
    // repeated in these strings. maxSlices counts cue 1: the default of 32 leaves room for 31
    // further cues, and a value of 1 leaves none.
    return padProperties({ { "sensitivity", unitSchema("0 conservative, 1 sensitive; default 0.55") },
                           { "minSliceMs",
                             numberSchema(10.0, 5000.0, "Minimum spacing between detected slices; default 80") },
                           { "maxSlices", integerSchema(1, 64, "Maximum cue count including cue 1; default 32") } },
                         guard);
}

// Each write here requires its full set of values along with the pad address, so changing one ADSR
// value means sending all five.
void registerPadSoundTools(McpToolCatalogue& catalogue)
{
    // Whole semitones only, up to two octaves either way: 12 is one octave up and -24 is two down.
    // Whether the pad has a sample depends on the project, so the schema cannot state it.
    catalogue.add("nolk_set_pad_pitch", "Set Pad Pitch",
                  "Set a pad's pitch in semitones (-24..24). The pad must have a sample. Undoable as 'Change PITCH'.",
                  objectSchema(padProperties({ { "semitones", integerSchema(-24, 24, "Pitch offset in semitones") } }),
                               { "groupIndex", "padIndex", "semitones" }),
                  changesState,
                  handlers::setPadPitch(catalogue.service));
    // The values are one_shot and gate, while the description uses the SHOT and GATE labels. Both
    // are always valid to the schema; the refusal during an active loop depends on the pad's
    // state.
    catalogue.add("nolk_set_pad_trigger_mode", "Set Pad Trigger Mode",
                  "Set a sampled pad's trigger mode to one_shot or gate. SHOT is rejected while an active loop "
                  "requires GATE. Undoable as 'Change TYPE'.",
                  objectSchema(padProperties({ { "triggerMode", stringEnumSchema({ "one_shot", "gate" }) } }),
                               { "groupIndex", "padIndex", "triggerMode" }),
                  changesState,
                  handlers::setPadTriggerMode(catalogue.service));
    // The sum rule of the three durations is the handler's; each value is bounded alone here.
    catalogue.add("nolk_set_pad_adsr", "Set Pad ADSR",
                  "Set a sampled pad's ADSR fractions/levels. attack+decay+release must be <= 1. Undoable as 'Change "
                  "ADSR'.",
                  objectSchema(padProperties({ { "attackFraction", unitSchema("Attack duration fraction") },
                                               { "attackLevel", unitSchema("Attack level") },
                                               { "decayFraction", unitSchema("Decay duration fraction") },
                                               { "sustainLevel", unitSchema("Sustain level") },
                                               { "releaseFraction", unitSchema("Release duration fraction") } }),
                               { "groupIndex", "padIndex", "attackFraction", "attackLevel", "decayFraction",
                                 "sustainLevel", "releaseFraction" }),
                  changesState,
                  handlers::setPadAdsr(catalogue.service));
    // Positions are fractions of the source, not times. For a 4 second sample, 0.25 and 0.75 mark
    // the stretch from 1 to 3 seconds. The schema bounds each one alone and does not express their
    // order.
    catalogue.add("nolk_set_pad_region", "Set Pad Region",
                  "Set a sampled pad's START/END region using normalized source positions. Undoable as 'Change "
                  "REGION'.",
                  objectSchema(padProperties({ { "startNormalized", unitSchema("Region start") },
                                               { "endNormalized", unitSchema("Region end") } }),
                               { "groupIndex", "padIndex", "startNormalized", "endNormalized" }),
                  changesState,
                  handlers::setPadRegion(catalogue.service));
}

// Three ways to work with cues: set them by hand, ask for suggestions, or detect and set in one
// call.
void registerChopTools(McpToolCatalogue& catalogue)
{
    // A cue may sit at 0.0 but not at 1.0, the very end of the source.
    const auto cuePositions = json::object(
        { { "type", "array" },
          { "items", numberSchema(0.0, 0.999999, "Cue position") },
          { "maxItems", 64 },
          { "description",
            "Sorted positions are preferred; include 0.0 for cue 1 or it will be inserted when needed" } });

    // creationMode is optional; only the pad address and the cues are required. The limit of 64
    // cues equals the highest maxSlices of the analysis, so the largest result it may be asked for
    // still fits in one request here.
    catalogue.add("nolk_set_pad_chop", "Set Pad Chop Cues",
                  "Set non-destructive CHOP/SLICES cue points for a sampled pad. cuePositionsNormalized is against "
                  "the full source file; values are sanitized to the pad's safe slice spacing. Undoable as 'Set "
                  "CHOP'.",
                  objectSchema(padProperties({ { "creationMode", stringEnumSchema({ "manual", "split", "detect" }) },
                                               { "cuePositionsNormalized", cuePositions } }),
                               { "groupIndex", "padIndex", "cuePositionsNormalized" }),
                  changesState,
                  handlers::setPadChop(catalogue.service));
    // Guard::none goes together with readsOnly; if this tool ever wrote cues, both would have to
    // change. Its positions refer to the full source and not to the pad's region, so they can be
    // passed to nolk_set_pad_chop without conversion.
    catalogue.add("nolk_analyze_pad_waveform", "Analyze Pad Waveform",
                  "Analyze a pad's rendered waveform for transient/onset positions suitable for CHOP. Returns "
                  "transients and recommendedCuePositionsNormalized in full-source normalized coordinates, the same "
                  "domain expected by nolk_set_pad_chop.",
                  objectSchema(transientAnalysisProperties(Guard::none), { "groupIndex", "padIndex" }), readsOnly,
                  handlers::analyzePadWaveform(catalogue.service));
    // The one-step form of analysing and then setting cues. It takes the same settings as the
    // read, but with the guard, because this call writes. A caller who wants to adjust the
    // positions first uses the two separate tools.
    catalogue.add("nolk_chop_pad_by_transients", "Chop Pad By Transients",
                  "Analyze a pad waveform and set CHOP cue points from detected transient positions. Undoable as "
                  "'Set CHOP by transients'.",
                  objectSchema(transientAnalysisProperties(Guard::stale), { "groupIndex", "padIndex" }), changesState,
                  handlers::chopPadByTransients(catalogue.service));
}

// These tools take a target rather than groupIndex and padIndex, because they also reach channels
// that are not pads. That is why padProperties is not used.
void registerTrackColourAndMixerTools(McpToolCatalogue& catalogue)
{
    // Only sidebar tracks have a clip colour, so the target is an automation owner, never a send
    // or the master.
    catalogue.add("nolk_set_timeline_track_color", "Set Timeline Track Color",
                  "Set the custom clip color for a SONG timeline pad/group/audio_track sidebar track. Use colorHex as "
                  "#RRGGBB. Undoable as 'Change COLOR'.",
                  objectSchema(json::object({ { "target", automationTargetSchema() },
                                              { "colorHex", stringSchema("Custom track color as #RRGGBB or RRGGBB") },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "target", "colorHex" }),
                  changesState, handlers::setTimelineTrackColour(catalogue.service));
    // Only the target is required, which lets a caller change the pan without reading and
    // resending the rest. Level is in decibels, where 0 is unity and 12 is about four times the
    // amplitude, while the sends are plain 0 to 1 values.
    catalogue.add("nolk_set_mixer_channel", "Set Mixer Channel",
                  "Set level, pan, sends, mute, and solo for pad/group/audio_track/send/master mixer targets. Fields "
                  "omitted from the request keep their current values. Undoable as 'Change MIXER'.",
                  objectSchema(json::object({ { "target", mixerTargetSchema() },
                                              { "levelDecibels", numberSchema(-96.0, 12.0, "Channel level in dB") },
                                              { "pan", numberSchema(-1.0, 1.0, "Pan -1..1") },
                                              { "sendALevel", unitSchema("Send A level 0..1") },
                                              { "sendBLevel", unitSchema("Send B level 0..1") },
                                              { "muted", booleanSchema("Mute state") },
                                              { "soloed", booleanSchema("Solo state") },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "target" }),
                  changesState, handlers::setMixerChannel(catalogue.service));
}
} // namespace

// The entry point for this group; the helpers above are local to this translation unit.
void registerPadSoundMixerTools(McpToolCatalogue& catalogue)
{
    // The three calls are independent of each other, so a new group can be added at any position.
    registerPadSoundTools(catalogue);
    registerChopTools(catalogue);
    registerTrackColourAndMixerTools(catalogue);
}

} // namespace nolk::mcp
