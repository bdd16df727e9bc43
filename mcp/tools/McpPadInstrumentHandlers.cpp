/*
 * Opens the editor of a pad's instrument plugin, changes the note the pad plays on it, and assigns
 * or removes the instrument. A handler checks the generation, reads the pad address and looks up
 * what it needs before it opens an undo gesture; opening the editor needs no gesture because it
 * does not edit the project. Pads can share one plugin instance, which is found by its instance
 * key, while the pad note is kept for each pad. Answers start from the service's result for the
 * pad, read after the action.
 */
#include "mcp/tools/McpPadInstrumentHandlers.h"

#include "domain/PadTrackModel.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpResultFragments.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "mcp/tools/McpPadAddress.h"
#include "runtime/ProjectSession.h"

#include <optional>

namespace nolk::mcp::handlers
{
using desktop::DesktopMcpService;

namespace
{

// Returns a reference to the state the project holds, so a caller that wants to change it works on
// a copy and hands that back to the session.
const domain::ExternalPluginInsertState& requireInstrument(const DesktopMcpService& service, const McpPadAddress& pad)
{
    const auto* plugin = service.requirePad(pad.groupIndex, pad.padIndex).instrumentPluginSource();
    if (plugin == nullptr)
        throw ToolError("Pad has no assigned instrument plugin");
    return *plugin;
}

juce::var padAnswer(const DesktopMcpService& service, const McpPadAddress& pad)
{
    return service.padResult(static_cast<int>(pad.groupIndex), static_cast<int>(pad.padIndex));
}

// The first pad, groups and their pads in order, whose instrument has this instance key.
std::optional<domain::ExternalPluginInsertState> instrumentWithInstanceKey(const runtime::ProjectSession& session,
                                                                           const juce::String& key)
{
    for (const auto& group : session.getProject().groups())
        for (const auto& pad : group.padTracks())
        {
            const auto* plugin = pad.instrumentPluginSource();
            // Returned by value, so the caller can change the pad note without touching the pad
            // the state was found on.
            if (plugin != nullptr && desktop::effectiveInstanceId(*plugin) == key)
                return *plugin;
        }
    return std::nullopt;
}

} // namespace

ToolHandler openPadInstrumentEditor(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto pad = requirePadAddress(arguments);
        // Called for its throw alone: a pad without an instrument is refused before the hook is
        // tried.
        requireInstrument(service, pad);

        const auto& open = service.getCallbacks().openPadInstrumentEditor;
        // A hook that was not installed and one that returns false give the same error.
        if (! open || ! open(pad.padTrackId()))
            throw ToolError(desktop::unavailableHook::openPadInstrumentEditor);

        auto answer = padAnswer(service, pad);
        answer.getDynamicObject()->setProperty("editorOpened", true);
        return answer;
    };
}

ToolHandler setPadInstrumentNote(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto pad = requirePadAddress(arguments);
        const auto note = static_cast<std::int32_t>(requireInt(arguments, "midiNote", 36, 96));
        // A copy of the whole state with only the note replaced, because the session takes the
        // full state and not a single field.
        auto descriptor = requireInstrument(service, pad);
        descriptor.padNoteMidi = note;

        return desktop::runInUndoGesture(service.beginProjectEdit("Change PAD NOTE for " + pad.label()), [&] {
            if (! service.projectSession().setPadInstrumentPluginState(pad.padTrackId(), descriptor))
                throw ToolError("Failed to set pad instrument note");
            return padAnswer(service, pad);
        });
    };
}

ToolHandler setPadInstrumentInstance(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto pad = requirePadAddress(arguments);
        const auto instanceId = requireString(arguments, "sharedInstanceId").trim();
        auto& session = service.projectSession();

        // Looked up before the gesture: a refusal then leaves the generation alone.
        std::function<void()> assign;
        // Empty text, or spaces alone after the trim, means the slot is to be emptied. Both
        // branches only prepare the edit in "assign"; it runs later, inside the gesture.
        if (instanceId.isEmpty())
        {
            requireExistingPad(session, pad, "Failed to set instrument slot to EMPTY");
            assign = [&] {
                if (! session.setPadSource(pad.padTrackId(), domain::PadSource::instrumentPluginSource({})))
                    throw ToolError("Failed to set instrument slot to EMPTY");
            };
        }
        else
        {
            auto shared = instrumentWithInstanceKey(session, instanceId);
            if (! shared.has_value())
                throw ToolError("Unknown shared VST instrument instance");
            const auto* current = service.requirePad(pad.groupIndex, pad.padIndex).instrumentPluginSource();
            // The pad keeps its own note when it joins a shared instance: a pad on note 48 stays
            // on 48 even if the state was found on a pad using 60. A pad without an instrument
            // starts at 60.
            shared->padNoteMidi = current != nullptr ? current->padNoteMidi : 60;
            // The state is moved into the closure because "shared" ends with this block, before
            // assign() runs. The session and pad can be captured by reference, as they live until
            // the handler returns.
            assign = [&, descriptor = std::move(*shared)] {
                if (! session.assignInstrumentPluginToPad(pad.padTrackId(), descriptor))
                    throw ToolError("Failed to assign shared instrument instance");
            };
        }

        return desktop::runInUndoGesture(service.beginProjectEdit("Change INSTRUMENT for " + pad.label()), [&] {
            assign();
            return padAnswer(service, pad);
        });
    };
}

ToolHandler removePadInstrument(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto pad = requirePadAddress(arguments);
        // Read before the edit, while the pad still holds its instrument. The removal goes by
        // instance key, so the pad address serves only to find that key and other pads sharing the
        // instance are affected too.
        const auto key = desktop::effectiveInstanceId(requireInstrument(service, pad));

        return desktop::runInUndoGesture(service.beginProjectEdit("Remove instrument from " + pad.label()), [&] {
            const auto removed = service.projectSession().removeInstrumentPluginInstance(key.toStdString());
            // A count of zero means no instance matched the key, and is reported as a failure
            // rather than an empty success.
            if (removed <= 0)
                throw ToolError("Failed to remove instrument instance");

            auto answer = padAnswer(service, pad);
            answer.getDynamicObject()->setProperty("removedPadCount", removed);
            answer.getDynamicObject()->setProperty("removedInstanceCount", removed);
            return answer;
        });
    };
}

} // namespace nolk::mcp::handlers
