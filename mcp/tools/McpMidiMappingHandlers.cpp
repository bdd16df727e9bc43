/*
 * Turns MIDI mapping tool calls into edits of the project's mapping list, and that list into the
 * JSON the tools answer with. A call passes the generation check first, then its arguments are
 * read into domain values and tested, and only then does an undo gesture open around the session
 * edit. Setting and removing share one reader for the target parameter, so both address a mapping
 * in the same way. The answer is built inside the gesture after the session has accepted the
 * change, so it shows the list and generation as the edit left them.
 */
#include "mcp/tools/McpMidiMappingHandlers.h"

#include "domain/MidiMapping.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpJson.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "runtime/ProjectSession.h"

#include <algorithm>
#include <limits>

namespace nolk::mcp::handlers
{
namespace
{
using domain::MidiControlSourceKind;
using domain::MidiMappedTargetKind;

// Position matters: setMidiMapping casts a word's index straight to MidiControlSourceKind, so the
// order here has to follow that enum. sourceKindWord goes the other way through a switch and has
// to be kept in step by hand.
const juce::StringArray sourceKindWords { "controller", "pitch_wheel", "channel_pressure", "note_pressure" };
// Used in both directions, index to MidiMappedTargetKind when reading and enum value to index when
// answering, so reordering one side alone would point mappings at another kind of target. "master"
// has to stay last because targetKindWord uses it as the fallback.
const juce::StringArray targetKindWords { "pad",          "group",  "current_pad", "current_group",
                                          "audio_track", "send_a", "send_b",      "master" };

juce::String sourceKindWord(MidiControlSourceKind kind)
{
    switch (kind)
    {
        case MidiControlSourceKind::pitchWheel:
            return "pitch_wheel";
        case MidiControlSourceKind::channelPressure:
            return "channel_pressure";
        case MidiControlSourceKind::notePressure:
            return "note_pressure";
        case MidiControlSourceKind::controller:
            break;
    }
    // Reached for the controller kind and for a value outside the enum, so the answer still
    // carries a kind word.
    return "controller";
}

juce::String targetKindWord(MidiMappedTargetKind kind)
{
    const auto index = static_cast<int>(kind);
    // Value 4 passes the test and gives "audio_track"; value 7, the last index, fails it and gives
    // "master", as does a larger one.
    return index < targetKindWords.size() - 1 ? targetKindWords[index] : juce::String("master");
}

juce::String mappingText(const std::string& value)
{
    // Domain strings are decoded as UTF-8 explicitly, because juce::String's plain constructor
    // from char* expects ASCII and would garble accented labels.
    return juce::String::fromUTF8(value.c_str());
}

juce::var mappingVar(const domain::MidiMapping& mapping)
{
    const auto& parameter = mapping.parameter;
    auto parameterVar = json::object({ { "targetKind", targetKindWord(parameter.targetKind) },
                                       { "parameterId", mappingText(parameter.parameterId) },
                                       { "targetLabel", mappingText(parameter.targetLabel) },
                                       { "parameterLabel", mappingText(parameter.parameterLabel) } });
    // This points at the object parameterVar holds, so members set through it appear in the result
    // below. Only a pad, a group or an audio track gets an extra member; the other kinds are fully
    // told by "targetKind".
    auto* members = parameterVar.getDynamicObject();
    if (parameter.targetKind == MidiMappedTargetKind::pad)
        members->setProperty("padTrackId", mappingText(parameter.padTrackId.value()));
    else if (parameter.targetKind == MidiMappedTargetKind::group)
        members->setProperty("groupIndex", static_cast<int>(parameter.groupId.value));
    else if (parameter.targetKind == MidiMappedTargetKind::audioTrack)
        members->setProperty("audioTrackId", static_cast<juce::int64>(parameter.audioTrackId));

    return json::object({ { "source", json::object({ { "kind", sourceKindWord(mapping.source.kind) },
                                                     { "channel", mapping.source.channel },
                                                     { "number", mapping.source.number } }) },
                          { "parameter", parameterVar } });
}

// An optional label must be text when it is sent.
std::string optionalLabel(const juce::var& arguments, const char* name, const std::string& fallback)
{
    return hasArgument(arguments, name) ? requireString(arguments, name).toStdString() : fallback;
}

juce::var mappingListAfterEdit(const desktop::DesktopMcpService& service)
{
    return mappingListResult(service.projectSession());
}
} // namespace

juce::var mappingListResult(const runtime::ProjectSession& session)
{
    juce::Array<juce::var> mappings;
    for (const auto& mapping : session.midiMappings())
        mappings.add(mappingVar(mapping));

    return json::object({ { "ok", true },
                          { "modelGeneration", static_cast<int>(session.getModelGeneration()) },
                          { "mappings", mappings } });
}

// Works in three stages: the kind word and labels, then the kind's own target looked up in the
// live project, then the default label and the validity test. It edits nothing, so handlers can
// call it before they open an undo step.
domain::MidiMappedParameter readMidiMappedParameter(const desktop::DesktopMcpService& service,
                                                    const juce::var& arguments)
{
    const auto kindWord = requireOneOf(requireString(arguments, "targetKind"), targetKindWords, "targetKind");

    domain::MidiMappedParameter parameter;
    // indexOf gives -1 for an unknown word, so the cast depends on requireOneOf having let only
    // listed words through.
    parameter.targetKind = static_cast<MidiMappedTargetKind>(targetKindWords.indexOf(kindWord));
    parameter.parameterId = requireString(arguments, "parameterId").toStdString();
    parameter.parameterLabel = optionalLabel(arguments, "parameterLabel", parameter.parameterId);
    parameter.targetLabel = optionalLabel(arguments, "targetLabel", {});

    const auto& session = service.projectSession();
    juce::String defaultTargetLabel;
    switch (parameter.targetKind)
    {
        case MidiMappedTargetKind::pad:
        {
            const auto groupIndex = requireInt(arguments, "groupIndex", 1, 26);
            const auto padIndex = requireInt(arguments, "padIndex", 1, 128);
            // The two numbers are just an address: the parameter keeps the id of the pad found
            // there, and the numbers themselves survive only in the default label.
            parameter.padTrackId = requirePad(session, groupIndex, padIndex).id();
            defaultTargetLabel = padLabel(groupIndex, padIndex);
            break;
        }
        case MidiMappedTargetKind::group:
        {
            const auto groupIndex = requireInt(arguments, "groupIndex", 1, 26);
            // An index of at most 26 fits the 16-bit id, so the cast loses nothing.
            const domain::GroupId group { static_cast<std::uint16_t>(groupIndex) };
            if (session.findGroup(group) == nullptr)
                throw ToolError(("No group at groupIndex " + juce::String(groupIndex)).toStdString());
            parameter.groupId = group;
            defaultTargetLabel = groupLabel(groupIndex);
            break;
        }
        case MidiMappedTargetKind::audioTrack:
        {
            // The lower limit of 1 keeps zero and negative numbers from reaching the unsigned cast
            // below.
            const auto trackId = requireInt(arguments, "audioTrackId", 1, std::numeric_limits<std::int32_t>::max());
            if (session.findAudioTrack(static_cast<std::uint64_t>(trackId)) == nullptr)
                throw ToolError(("No audio track with id " + juce::String(trackId)).toStdString());
            parameter.audioTrackId = static_cast<std::uint64_t>(trackId);
            defaultTargetLabel = "AUDIO TRACK " + juce::String(trackId);
            break;
        }
        // The kinds from here on read no index and look nothing up; the kind and the parameter id
        // are enough to name the target.
        case MidiMappedTargetKind::currentPad:
            defaultTargetLabel = "PADS CURRENT PAD";
            break;
        case MidiMappedTargetKind::currentGroup:
            defaultTargetLabel = "PADS CURRENT GROUP";
            break;
        case MidiMappedTargetKind::sendA:
            defaultTargetLabel = "SEND A";
            break;
        case MidiMappedTargetKind::sendB:
            defaultTargetLabel = "SEND B";
            break;
        case MidiMappedTargetKind::master:
            defaultTargetLabel = "MASTER";
            break;
    }

    // The test is on the text, not on whether the argument was sent, so an empty label also takes
    // the default.
    if (parameter.targetLabel.empty())
        parameter.targetLabel = defaultTargetLabel.toStdString();
    // Runs after the labels are filled in, so the check sees the parameter exactly as the caller
    // will receive it.
    if (! parameter.isValid())
        throw ToolError("MIDI mapped parameter is invalid");
    return parameter;
}

ToolHandler setMidiMapping(desktop::DesktopMcpService& service)
{
    // The handler keeps a reference to the service, so the service has to outlive it.
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);

        domain::MidiMapping mapping;
        const auto kindWord = requireOneOf(requireString(arguments, "sourceKind"), sourceKindWords, "sourceKind");
        mapping.source.kind = static_cast<MidiControlSourceKind>(sourceKindWords.indexOf(kindWord));
        mapping.source.channel = static_cast<std::int32_t>(requireInt(arguments, "sourceChannel", 1, 16));
        mapping.source.number = static_cast<std::int32_t>(requireInt(arguments, "sourceNumber", 0, 127));
        // Pitch wheel and channel pressure messages carry no controller or note number, so 0 is
        // the one number accepted for them. "pitch_wheel" with number 7 is refused here, while
        // "controller" with 7 passes.
        if ((mapping.source.kind == MidiControlSourceKind::pitchWheel
             || mapping.source.kind == MidiControlSourceKind::channelPressure)
            && mapping.source.number != 0)
            throw ToolError("sourceNumber must be 0 for pitch_wheel and channel_pressure");
        if (! mapping.source.isValid())
            throw ToolError("MIDI control source is invalid");

        mapping.parameter = readMidiMappedParameter(service, arguments);

        // Built from the resolved labels: parameter id "volume" on send_a with no labels sent
        // reads "Map MIDI volume for SEND A".
        const auto stepName = "Map MIDI " + mappingText(mapping.parameter.parameterLabel) + " for "
                              + mappingText(mapping.parameter.targetLabel);
        return desktop::runInUndoGesture(service.beginProjectEdit(stepName), [&] {
            // The session can still refuse a mapping that passed the checks above; the throw then
            // leaves before an answer is built.
            if (! service.projectSession().setMidiMapping(mapping))
                throw ToolError("MIDI mapping change was rejected");
            return mappingListAfterEdit(service);
        });
    };
}

ToolHandler removeMidiMapping(desktop::DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto parameter = readMidiMappedParameter(service, arguments);
        // Nothing to remove is known before the step opens: a refusal then leaves no trace.
        const auto& mappings = service.projectSession().midiMappings();
        if (std::none_of(mappings.begin(), mappings.end(), [&](const domain::MidiMapping& mapping) {
                return domain::midiMappedParametersEqual(mapping.parameter, parameter);
            }))
            throw ToolError("MIDI mapping remove was rejected");

        // The labels come from this call, not from the stored mapping. A mapping stored with a
        // custom label is therefore named here by its parameter id and default target label unless
        // the labels are sent again.
        const auto stepName = "Remove MIDI map for " + mappingText(parameter.parameterLabel) + " from "
                              + mappingText(parameter.targetLabel);
        return desktop::runInUndoGesture(service.beginProjectEdit(stepName), [&] {
            if (! service.projectSession().removeMidiMappingForParameter(parameter))
                throw ToolError("MIDI mapping remove was rejected");
            return mappingListAfterEdit(service);
        });
    };
}

} // namespace nolk::mcp::handlers
