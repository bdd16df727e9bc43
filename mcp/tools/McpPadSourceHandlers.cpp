/*
 * Builds the handlers that load, retype, clear, copy and rename a pad. A call checks the project
 * generation first, then reads its arguments and checks the pad, and after that opens a gesture
 * with beginProjectEdit, runs the session operation inside it and reads the pad's state back as
 * the answer. Refusals leave as ToolError, whether they arise before the gesture or within it. The
 * returned handlers hold a reference to the service, so it must outlive them.
 */
#include "mcp/tools/McpPadSourceHandlers.h"

#include "audio/samples/AudioAssetImporter.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpResultFragments.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "mcp/tools/McpHandlerReaders.h"
#include "mcp/tools/McpPadAddress.h"
#include "platform/UnicodeText.h"
#include "runtime/ProjectSession.h"

namespace nolk::mcp::handlers
{
using desktop::DesktopMcpService;

namespace
{

// Shared ending of the handlers whose session operation answers with a bool; loadAudioToPad has
// its own because its operation returns a message. The operations capture locals of the calling
// handler by reference, so they have to run before that handler returns.
juce::var editPad(DesktopMcpService& service, const McpPadAddress& pad, const juce::String& stepName,
                  const char* refusal, const std::function<bool(runtime::ProjectSession&)>& operation)
{
    // The gesture is opened while the argument is evaluated, so it is already open when the body
    // runs. A false result throws through runInUndoGesture, and padResult is read after the
    // operation to show the new state.
    return desktop::runInUndoGesture(service.beginProjectEdit(stepName), [&] {
        if (! operation(service.projectSession()))
            throw ToolError(refusal);
        return service.padResult(static_cast<int>(pad.groupIndex), static_cast<int>(pad.padIndex));
    });
}

// The scanned plug-ins the desktop lists, enabled ones only; none without the hook.
std::vector<domain::ExternalPluginInsertState> loadablePlugins(const DesktopMcpService& service)
{
    // Asked anew on every call, so plug-ins scanned after the handler was built are found as well.
    const auto& scanned = service.getCallbacks().scannedPlugins;
    if (! scanned)
        return {};
    return enabledScannedPluginDescriptors(scanned());
}

} // namespace

ToolHandler loadAudioToPad(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto file = requireAbsolutePath(arguments, "path");
        const auto pad = requirePadAddress(arguments);
        // A missing name goes to the session as an empty string.
        const auto displayName = hasArgument(arguments, "displayName") ? requireString(arguments, "displayName")
                                                                       : juce::String();

        // The session's own checks, in its order, made before the gesture: a refusal then
        // leaves the generation alone. The probe is the one its importer decodes with.
        auto& session = service.projectSession();
        requireExistingPad(session, pad, "Selected pad is not available.");
        if (! file.existsAsFile())
            throw ToolError("Dropped file is not available.");
        if (! session.audioAssetImporter().probe().probe(file).has_value())
            throw ToolError("Selected file could not be decoded as audio.");

        // Uses the plain numbers where the other steps use pad.label(): group 2, pad 5 gives "Load
        // audio to GROUP 2 PAD 5".
        const auto stepName = "Load audio to GROUP " + juce::String(pad.groupIndex) + " PAD "
                              + juce::String(pad.padIndex);
        return desktop::runInUndoGesture(service.beginProjectEdit(stepName), [&] {
            // The load can still fail after the checks above, for instance when the file
            // disappears in between, so its result is tested again.
            const auto loaded = session.replacePadSampleFromDroppedFile(pad.padTrackId(), file, &service.audioEngine(),
                                                                        displayName, true);
            if (! loaded.ok)
                throw ToolError(loaded.message.isNotEmpty() ? loaded.message.toStdString() : "Audio import failed");
            return service.padResult(static_cast<int>(pad.groupIndex), static_cast<int>(pad.padIndex));
        });
    };
}

ToolHandler loadInstrumentToPad(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        // Resolved before the pad is read, so a call with both wrong is told about the plug-in
        // first.
        const auto plugin = requireExternalPluginObject(arguments, loadablePlugins(service));
        const auto pad = requirePadAddress(arguments);
        // Uses the same sentence as a refused assignment below, so the agent reads one message in
        // both cases.
        requireExistingPad(service.projectSession(), pad, "Instrument assignment failed");

        const auto stepName =
            "Load instrument " + platform::upperCaseText(desktop::instrumentDisplayName(plugin)) + " to " + pad.label();
        return editPad(service, pad, stepName, "Instrument assignment failed", [&](auto& session) {
            return session.assignInstrumentPluginToPad(pad.padTrackId(), plugin);
        });
    };
}

ToolHandler setPadSourceType(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto pad = requirePadAddress(arguments);
        const auto sourceType = requireString(arguments, "sourceType");

        // Chosen before the gesture opens, so an unknown type throws without an undo step. The
        // lambdas refer to the local pad and are used up within this call.
        std::function<bool(runtime::ProjectSession&)> operation;
        if (sourceType == "audioSample")
            operation = [&](auto& session) { return session.clearPadSource(pad.padTrackId()); };
        else if (sourceType == "instrumentPlugin")
            operation = [&](auto& session) {
                // The empty braces name no particular plug-in; this switches the type, while
                // loadInstrumentToPad assigns a chosen one.
                return session.setPadSource(pad.padTrackId(), domain::PadSource::instrumentPluginSource({}));
            };
        else if (sourceType == "midiInstrument")
            operation = [&](auto& session) {
                return session.setPadSource(pad.padTrackId(), domain::PadSource::midiInstrumentSource({}));
            };
        else
            throw ToolError("sourceType must be audioSample, instrumentPlugin, or midiInstrument");
        requireExistingPad(service.projectSession(), pad, "Failed to set pad source type");

        return editPad(service, pad, "Set source type " + platform::upperCaseText(sourceType) + " for " + pad.label(),
                       "Failed to set pad source type", operation);
    };
}

ToolHandler clearPad(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto pad = requirePadAddress(arguments);
        requireExistingPad(service.projectSession(), pad, "Failed to clear pad");

        // clearPadToDefault is a different session operation from the clearPadSource that
        // setPadSourceType runs for audioSample; the two are not interchangeable here.
        return editPad(service, pad, "Clear " + pad.label(), "Failed to clear pad",
                       [&](auto& session) { return session.clearPadToDefault(pad.padTrackId()); });
    };
}

ToolHandler copyPadSource(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto source = requirePadAddress(arguments, "sourceGroupIndex", "sourcePadIndex");
        const auto target = requirePadAddress(arguments, "targetGroupIndex", "targetPadIndex");
        // Read once, before beginProjectEdit runs, and passed for both source and target because
        // both pads are taken from the same project state.
        const auto generation = static_cast<int>(service.projectSession().getModelGeneration());

        constexpr auto refusal = "Failed to copy pad source";
        // Tested before the pads are looked up. The same sentence serves for equal pads, a missing
        // source, a missing target and a copy the session refuses.
        if (source == target)
            throw ToolError(refusal);
        requireExistingPad(service.projectSession(), source, refusal);
        requireExistingPad(service.projectSession(), target, refusal);

        return editPad(service, target, "Copy pad from " + source.label() + " to " + target.label(), refusal,
                       [&](auto& session) {
                           return session.copyPadSourceAndSettings(source.padTrackId(), target.padTrackId(),
                                                                   generation, generation);
                       });
    };
}

ToolHandler renamePad(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto pad = requirePadAddress(arguments);
        // Trimming comes before the empty test because a name of spaces alone has length until
        // then.
        const auto name = requireName(arguments, "name").trim();
        if (name.isEmpty())
            throw ToolError("name cannot be empty");
        requireExistingPad(service.projectSession(), pad, "Failed to rename pad");

        // Upper case is for the step's name alone: " kick " appears there as "KICK", while the
        // session receives "kick".
        return editPad(service, pad, "Rename " + pad.label() + " to " + platform::upperCaseText(name), "Failed to rename pad",
                       [&](auto& session) { return session.renamePadTrack(pad.padTrackId(), name); });
    };
}

} // namespace nolk::mcp::handlers
