/*
 * Gives instrument tracks their instrument, opens that instrument's editor and picks their MIDI
 * input. Each handler checks the model generation, resolves the track, validates the remaining
 * arguments and only then acts. The two that change the project do so inside an undo gesture, with
 * a step name worked out beforehand, so refused arguments leave no step behind. Tracks and
 * instruments are read from the project session, while the scanned plug-ins and the editor window
 * come from host callbacks that may be absent.
 */
#include "mcp/tools/McpInstrumentTrackHandlers.h"

#include "domain/AudioTrackModel.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpIdBounds.h"
#include "mcp/McpJson.h"
#include "mcp/McpResultFragments.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "mcp/tools/McpAudioTrackArguments.h"
#include "mcp/tools/McpHandlerReaders.h"
#include "platform/UnicodeText.h"
#include "runtime/ProjectSession.h"

#include <algorithm>
#include <optional>

namespace nolk::mcp::handlers
{
using desktop::DesktopMcpService;
using desktop::effectiveInstanceId;
using desktop::instrumentDisplayName;
using desktop::instrumentVar;

namespace
{
using detail::requireTrackId;
using detail::upperCaseName;

// A reserved source id rather than a device identifier, which is why it is tested before the
// device list is searched.
constexpr auto internalKeyboardSourceId = "__internal_keyboard";

// A track of another kind gives the same error as a missing one. The result refers into the
// session, so use it at once or copy what is needed before an edit runs.
const domain::AudioTrackModel& requireInstrumentTrack(const DesktopMcpService& service, std::uint64_t trackId)
{
    const auto* track = service.projectSession().findAudioTrack(trackId);
    if (track == nullptr || ! track->isInstrumentTrack())
        throw ToolError("Unknown instrument track audioTrackId");
    return *track;
}

std::vector<domain::ExternalPluginInsertState> scannedInstrumentChoices(const DesktopMcpService& service)
{
    // The callback itself is tested, since calling an empty std::function throws. Its rows are
    // fetched again on each call, so a new scan counts without rebuilding the handler.
    const auto& rows = service.getCallbacks().scannedPlugins;
    // Without the host's list nothing is known, so no plug-in may load.
    return enabledScannedPluginDescriptors(rows ? rows() : std::vector<desktop::McpExternalPluginListItem> {});
}

// Looks the track up again instead of taking it as an argument, so it must be called after the
// assignment to show the new instrument and generation. A missing track or instrument gives a void
// "instrumentPlugin".
juce::var instrumentResult(const DesktopMcpService& service, std::uint64_t trackId)
{
    const auto* track = service.projectSession().findAudioTrack(trackId);
    const auto* plugin = track != nullptr ? track->instrumentPluginSource() : nullptr;
    return json::object({ { "ok", true },
                          { "modelGeneration", static_cast<int>(service.projectSession().getModelGeneration()) },
                          { "audioTrackId", static_cast<juce::int64>(trackId) },
                          { "instrumentPlugin", plugin != nullptr ? instrumentVar(*plugin) : juce::var() } });
}
} // namespace

juce::String midiInputSourceLabelForId(const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& sourceId)
{
    if (sourceId.isEmpty())
        return "ALL MIDI + KEYBOARD";
    // Both special ids are settled before the search, so they get their fixed labels whatever the
    // device list holds.
    if (sourceId == internalKeyboardSourceId)
        return "INTERNAL KEYBOARD";
    for (const auto& device : devices)
        if (device.identifier == sourceId)
            return device.name.isNotEmpty() ? device.name : sourceId;
    // setInstrumentTrackMidiInputSource refuses unlisted ids before asking for a label, so its
    // calls do not end here. Other callers get the id itself back as a readable fallback.
    return sourceId;
}

// Handles two separate ways to an instrument, each with its own gesture and step name. When both
// arguments are present, "sharedInstanceId" is not even read, so a bad value there goes
// unreported.
ToolHandler setInstrumentTrackInput(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto trackId = requireTrackId(arguments);
        // Resolved before the two ways part, so an unknown track is reported ahead of any fault in
        // the instrument arguments.
        const auto trackName = upperCaseName(requireInstrumentTrack(service, trackId));
        auto& session = service.projectSession();

        // A plug-in wins over a shared instance named beside it.
        if (hasArgument(arguments, "plugin"))
        {
            // The argument is matched against the enabled scanned rows before the gesture begins,
            // so a plug-in that is refused costs no undo step.
            const auto plugin = requireExternalPluginObject(arguments, scannedInstrumentChoices(service));
            const auto stepName = "Load instrument " + platform::upperCaseText(instrumentDisplayName(plugin)) + " to MIDI TRACK "
                                  + trackName;
            return desktop::runInUndoGesture(service.beginProjectEdit(stepName), [&] {
                // The session can still refuse a plug-in that passed the check above. Throwing
                // inside the gesture keeps a success answer from being built.
                if (! session.assignInstrumentPluginToInstrumentTrack(trackId, plugin))
                    throw ToolError("Instrument assignment failed");
                return instrumentResult(service, trackId);
            });
        }

        if (! hasArgument(arguments, "sharedInstanceId"))
            throw ToolError("Provide sharedInstanceId or plugin");

        // Trimmed before the empty test, so "  " is refused as empty and " abc " is looked up as
        // "abc".
        const auto sharedId = requireString(arguments, "sharedInstanceId").trim();
        if (sharedId.isEmpty())
            throw ToolError("sharedInstanceId must not be empty");

        // The last instance with that key names the step; one that matches nothing is refused
        // before any undo step begins.
        std::optional<juce::String> label;
        // Compared by effective id, not by the stored sharedInstanceId field, so callers must send
        // the "effectiveInstanceId" kind of key. The loop runs on after a match, and label keeps
        // the latest name.
        for (const auto& shared : session.sharedInstrumentPlugins())
            if (effectiveInstanceId(shared) == sharedId)
                label = platform::upperCaseText(instrumentDisplayName(shared));
        if (! label.has_value())
            throw ToolError("Unknown sharedInstanceId");

        const auto stepName = "Change INPUT INSTRUMENT to " + *label + " for MIDI TRACK " + trackName;
        return desktop::runInUndoGesture(service.beginProjectEdit(stepName), [&] {
            // Finding a label does not prove that the session will accept the id for this track,
            // so its own refusal is checked too and reported in the same words.
            if (! session.assignSharedInstrumentToInstrumentTrack(trackId, sharedId.toStdString()))
                throw ToolError("Unknown sharedInstanceId");
            return instrumentResult(service, trackId);
        });
    };
}

// Opening a window is not a project edit, so no gesture is begun, yet the generation must still be
// fresh because the track is named by id.
ToolHandler openInstrumentTrackEditor(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto trackId = requireTrackId(arguments);
        const auto* plugin = requireInstrumentTrack(service, trackId).instrumentPluginSource();
        if (plugin == nullptr)
            throw ToolError("Instrument track has no assigned instrument plugin");

        // The window may change the track while it opens: answer with the state it was opened for.
        const auto opened = *plugin;
        // A missing callback and one that returns false give the same error. The short-circuit
        // keeps an empty callback from being called.
        const auto& openEditor = service.getCallbacks().openInstrumentTrackEditor;
        if (! openEditor || ! openEditor(trackId))
            throw ToolError(desktop::unavailableHook::openInstrumentTrackEditor);

        return json::object({ { "ok", true },
                              { "audioTrackId", static_cast<juce::int64>(trackId) },
                              { "editorOpened", true },
                              { "instrumentPlugin", instrumentVar(opened) } });
    };
}

// The device provider is moved into the handler, which calls it on each request, so whatever it
// captures must live as long as the handler does. Tests or other hosts can pass their own provider
// in place of the system list.
ToolHandler setInstrumentTrackMidiInputSource(DesktopMcpService& service, MidiInputDeviceList devices)
{
    return [&service, devices = std::move(devices)](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto trackId = requireTrackId(arguments);
        // Trimming comes first because the comparisons below are exact. A value of spaces alone
        // becomes "", which is accepted as a source in its own right, unlike an empty
        // sharedInstanceId.
        const auto sourceId = requireString(arguments, "midiInputSourceId").trim();
        const auto trackName = upperCaseName(requireInstrumentTrack(service, trackId));

        // One snapshot serves both the check and the label, so a device unplugged in between
        // cannot pass the check and then lose its name. An empty provider gives an empty list,
        // which leaves just "" and the internal keyboard as valid sources.
        const auto listed = devices ? devices() : juce::Array<juce::MidiDeviceInfo>();
        const auto isListed = std::any_of(listed.begin(), listed.end(),
                                          [&](const auto& device) { return device.identifier == sourceId; });
        if (sourceId.isNotEmpty() && sourceId != internalKeyboardSourceId && ! isListed)
            throw ToolError("Unknown midiInputSourceId; use nolk_get_project_state.midiInputSources");

        const auto label = midiInputSourceLabelForId(listed, sourceId);
        // The upper-case form is for the undo title; "displayName" in the answer keeps the label
        // as it was found.
        const auto stepName = "Change MIDI input to " + platform::upperCaseText(label) + " for " + trackName;
        return desktop::runInUndoGesture(service.beginProjectEdit(stepName), [&] {
            // The same source again is no failure: it answers "changed" false.
            const auto changed = service.projectSession().setInstrumentTrackMidiInputSource(trackId,
                                                                                            sourceId.toStdString());
            // The generation is read after the setter has run, so the caller gets the value that
            // follows the change.
            return json::object({ { "ok", true },
                                  { "modelGeneration", static_cast<int>(service.projectSession().getModelGeneration()) },
                                  { "changed", changed },
                                  { "audioTrackId", static_cast<juce::int64>(trackId) },
                                  { "midiInputSourceId", sourceId },
                                  { "displayName", label } });
        });
    };
}

} // namespace nolk::mcp::handlers
