/*
 * Turns tool calls into changes to a pad's external-MIDI settings and lists the inputs and outputs
 * to choose from. Each setter checks the caller's model generation, reads the pad and its own
 * fields, then hands setMidiInstrument a small function that alters just those fields. That helper
 * builds the complete settings, opens the undo step and stores them through the project session.
 * Argument errors therefore surface before a step exists, while a refusal by the session is thrown
 * from inside it.
 */
#include "mcp/tools/McpPadMidiInstrumentHandlers.h"

#include "domain/PadTrackModel.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpJson.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "mcp/tools/McpPadAddress.h"
#include "runtime/ProjectSession.h"

namespace nolk::mcp::handlers
{
using desktop::DesktopMcpService;

namespace
{

using SourceChange = std::function<void(domain::MidiInstrumentSource&)>;

// The setters' one algorithm: the pad's MIDI-instrument settings (the defaults when it plays
// something else) with the tool's fields changed, stored so that the pad becomes or stays a
// MIDI-instrument pad.
juce::var setMidiInstrument(DesktopMcpService& service, const McpPadAddress& pad, const juce::String& stepName,
                            const char* refusal, const SourceChange& change)
{
    // This is a reference to the live pad, so what is needed from it is taken before the edit:
    // whether it is a MIDI-instrument pad, and a copy of its settings. Reading it after the
    // session has stored a new source could see a replaced pad.
    const auto& model = service.requirePad(pad.groupIndex, pad.padIndex);
    const auto isMidiInstrumentPad = model.midiInstrumentSource() != nullptr;
    auto settings = isMidiInstrumentPad ? *model.midiInstrumentSource() : domain::MidiInstrumentSource {};
    // The change runs on the local copy, so fields the tool doesn't touch keep their values.
    // Setting root note 60 on a sample pad gives the default settings with only the root note
    // changed to 60.
    change(settings);

    return desktop::runInUndoGesture(service.beginProjectEdit(stepName), [&] {
        // A pad that already plays a MIDI instrument has its state updated; any other pad gets its
        // whole source replaced, which is what converts it.
        auto& session = service.projectSession();
        const auto id = pad.padTrackId();
        const auto stored = isMidiInstrumentPad
                                ? session.setPadMidiInstrumentState(id, settings)
                                : session.setPadSource(id, domain::PadSource::midiInstrumentSource(settings));
        // Thrown inside the gesture, so the refusal leaves through runInUndoGesture and no pad
        // state is answered.
        if (! stored)
            throw ToolError(refusal);
        return service.padResult(static_cast<int>(pad.groupIndex), static_cast<int>(pad.padIndex));
    });
}

} // namespace

ToolHandler listMidiInstrumentIo(DesktopMcpService& service)
{
    // Needs no fresh generation, since it only reads; the answer carries the current one instead.
    return [&service](const juce::var&) {
        const auto& state = service.getCallbacks().midiInstrumentIoState;
        auto answer = state ? state()
                            : json::object({ { "ok", false },
                                             { "error", desktop::unavailableHook::midiInstrumentIoState } });
        // An answer that isn't a JSON object has no place for the generation and is passed on as
        // it came.
        if (auto* object = answer.getDynamicObject())
            object->setProperty("modelGeneration", static_cast<int>(service.projectSession().getModelGeneration()));
        return answer;
    };
}

ToolHandler setMidiInstrumentOutput(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto pad = requirePadAddress(arguments);
        // Trimmed before the empty test below, so an identifier of spaces alone counts as no
        // output and also clears the name.
        const auto identifier = requireString(arguments, "midiOutputIdentifier").trim();
        const auto given = optionalTrimmedString(arguments, "midiOutputName", identifier);
        // Without an output there is nothing to name.
        const auto name = identifier.isEmpty() ? juce::String() : given;

        // The change may capture locals by reference because setMidiInstrument calls it before
        // returning.
        return setMidiInstrument(service, pad, "Change MIDI OUT for " + pad.label(),
                                 "Failed to set MIDI instrument output", [&](auto& settings) {
                                     settings.midiOutputIdentifier = identifier.toStdString();
                                     settings.midiOutputName = name.toStdString();
                                 });
    };
}

ToolHandler setMidiInstrumentRootNote(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto pad = requirePadAddress(arguments);
        // The bounds 36 to 96 fit easily in 32 bits, so the cast loses nothing.
        const auto note = static_cast<std::int32_t>(requireInt(arguments, "midiNote", 36, 96));

        return setMidiInstrument(service, pad, "Change ROOT NOTE for " + pad.label(),
                                 "Failed to set MIDI instrument root note",
                                 [&](auto& settings) { settings.rootNoteMidi = note; });
    };
}

ToolHandler setMidiInstrumentAudioInput(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto pad = requirePadAddress(arguments);
        const auto channel = static_cast<std::int32_t>(requireInt(arguments, "audioInputFirstChannel", -1, 127));
        const auto given = optionalTrimmedString(arguments, "audioInputName", {});
        // The lower bound -1 is the one negative value that gets here. Channel -1 with the name
        // "Return" stores -1 and an empty name, so no stale name stays beside it.
        const auto name = channel < 0 ? juce::String() : given;

        return setMidiInstrument(service, pad, "Change AUDIO IN for " + pad.label(),
                                 "Failed to set MIDI instrument audio input", [&](auto& settings) {
                                     settings.audioInputFirstChannel = channel;
                                     settings.audioInputName = name.toStdString();
                                 });
    };
}

ToolHandler setMidiInstrumentLatencyCompensation(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto pad = requirePadAddress(arguments);
        const auto latency = static_cast<std::int32_t>(requireInt(arguments, "latencyCompensationMs", 0, 100));

        // The value is part of the step name, so 25 gives "Change LATENCY to 25 ms for" and the
        // pad's label.
        return setMidiInstrument(service, pad,
                                 "Change LATENCY to " + juce::String(latency) + " ms for " + pad.label(),
                                 "Failed to set MIDI instrument latency compensation",
                                 [&](auto& settings) { settings.latencyCompensationMs = latency; });
    };
}

} // namespace nolk::mcp::handlers
