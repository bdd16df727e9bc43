/*
 * Changes what a pad plays and then publishes the pad so that playback follows. A chosen file goes
 * from the dialog to importFileForPad, which either queues the work with a commit callback or
 * replaces the sample at once; both ways end in a session call and publish only on success.
 * Instrument assignment instead wraps the session call in a project snapshot gesture. Pads are
 * passed by id and looked up when needed, because dialogs and imports finish later than the call
 * that started them.
 */
#include "desktop/controller/DesktopPadContentLoading.h"

#include "desktop/controller/DesktopFileChooserSlot.h"
#include "desktop/controller/DesktopPluginEditorWindows.h"
#include "desktop/controller/undo/DesktopProjectUndoGesture.h"
#include "desktop/controller/undo/DesktopUndoTargetLabels.h"
#include "platform/UnicodeText.h"
#include "runtime/ProjectSession.h"

#include <algorithm>

namespace nolk::desktop
{

DesktopPadContentLoading::DesktopPadContentLoading(Ports portsToUse) : ports(std::move(portsToUse))
{
}

DesktopPadContentLoading::~DesktopPadContentLoading() = default;

void DesktopPadContentLoading::beginBrowseForPad(const domain::PadTrackId& padTrackId)
{
    // An id the project does not hold opens no dialog.
    if (ports.session.findPadTrack(padTrackId) != nullptr)
        launchFileChooser(padTrackId);
}

void DesktopPadContentLoading::launchFileChooser(const domain::PadTrackId& padTrackId)
{
    DesktopFileChooserRequest request;
    request.title = "Choose audio file";
    request.initialLocation = ports.chooser.lastUsedFolder();
    request.patterns = ports.audioFilePatterns();
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    // The callback keeps this object's address, so the object must still exist when the dialog
    // ends. An empty juce::File means nothing was chosen, and the pad stays as it is.
    ports.chooser.launch(request, [this, padTrackId](juce::File result) {
        if (result != juce::File())
            importFileForPad(padTrackId, result);
    });
}

void DesktopPadContentLoading::importFileForPad(const domain::PadTrackId& padTrackId, const juce::File& file)
{
    // With an import worker the pad changes later, inside commit, and this call returns first.
    // Without one the replacement runs here and a failure goes straight to showImportError.
    if (ports.startAudioImport)
    {
        runtime::BackgroundAudioImport import;
        import.label = file.getFileName();
        import.files = { file };
        // The controller, and so this object, outlives its import worker's completions.
        import.commit = [this, padTrackId](std::vector<audio::PreparedAudioAsset> prepared, const juce::String&) {
            // Reading the front needs at least one prepared asset; the import lists exactly one
            // file. The string commit returns is the error text, and an empty one means success.
            const auto result = replacePadSampleFromPreparedWithUndo(padTrackId, prepared.front(), {});
            if (!result.ok)
                return result.message.isNotEmpty() ? result.message
                                                   : juce::String("Selected file could not be imported.");
            ports.publishPad(padTrackId);
            return juce::String();
        };
        ports.startAudioImport(std::move(import));
        return;
    }
    const auto result = replacePadSampleWithUndo(padTrackId, file, {});
    if (!result.ok)
        return ports.showImportError(result.message.isNotEmpty() ? result.message
                                                                 : juce::String("Selected file could not be imported."));
    ports.publishPad(padTrackId);
}

runtime::PadSampleReplacementResult DesktopPadContentLoading::replacePadSampleWithUndo(
    const domain::PadTrackId& padTrackId, const juce::File& file, const juce::String& displayName)
{
    // The replaced sample stays among the assets, so undoing the replacement finds it again;
    // the step itself comes from the pad's snapshot undo.
    return ports.session.replacePadSampleFromDroppedFile(padTrackId, file, ports.engine ? ports.engine() : nullptr,
                                                         displayName, true);
}

runtime::PadSampleReplacementResult DesktopPadContentLoading::replacePadSampleFromPreparedWithUndo(
    const domain::PadTrackId& padTrackId, const audio::PreparedAudioAsset& prepared, const juce::String& displayName)
{
    return ports.session.replacePadSampleFromPreparedAudio(padTrackId, prepared,
                                                           ports.engine ? ports.engine() : nullptr, displayName, true);
}

bool DesktopPadContentLoading::assignInstrumentPluginToPadWithUndo(const domain::PadTrackId& padTrackId,
                                                                   domain::ExternalPluginInsertState state)
{
    // Checked before the gesture opens, so an invalid state leaves no undo step to cancel.
    if (!state.isValid())
        return false;
    // Two pads loaded separately with one plug-in get two instances.
    if (state.sharedInstanceId.empty())
        state.sharedInstanceId = juce::Uuid().toString().toStdString();
    // The note is limited to 36..96: 20 becomes 36 and 100 becomes 96. The state was passed by
    // value, so the caller's copy keeps its note and id.
    state.padNoteMidi = std::clamp(state.padNoteMidi, 36, 96);

    const auto name = "Load instrument " + platform::upperCaseText(externalPluginDisplayName(state)) + " to "
                      + padUndoTargetLabel(ports.session, padTrackId);
    // The gesture must open before the session changes the pad, or its snapshot would already hold
    // the new instrument. Each path from here closes it, by cancel when the assignment fails or by
    // finish after the pad is published.
    ports.projectGesture.beginProjectSnapshotUndoGesture(name);
    if (!ports.session.assignInstrumentPluginToPad(padTrackId, state))
    {
        ports.projectGesture.cancelProjectSnapshotUndoGesture();
        return false;
    }
    ports.publishPad(padTrackId);
    ports.projectGesture.finishProjectSnapshotUndoGesture(name);
    return true;
}

std::string DesktopPadContentLoading::instrumentSlotKey(const domain::PadTrackId& padTrackId,
                                                        const domain::ExternalPluginInsertState& state)
{
    // Pads with the same shared instance id get the same key and so address one editor slot.
    // Without an id the key is the pad's own.
    return "pad-instrument:" + (state.sharedInstanceId.empty() ? padTrackId.value() : state.sharedInstanceId);
}

bool DesktopPadContentLoading::openPadInstrumentEditor(const domain::PadTrackId& padTrackId)
{
    const auto* pad = ports.session.findPadTrack(padTrackId);
    if (pad == nullptr)
        return false;
    const auto* instrument = pad->instrumentPluginSource();
    if (instrument == nullptr)
    {
        // True here means the request was handled: the chooser was asked for, and no editor
        // opened.
        openInstrumentPluginChooser(padTrackId);
        return true;
    }
    // An unset port and a port that returns null are treated alike: no window call is made, and a
    // default result takes its place below.
    auto* windows = ports.editorWindows ? ports.editorWindows() : nullptr;
    const auto result = windows != nullptr
                            ? windows->showEditorForInstrument(instrumentSlotKey(padTrackId, *instrument),
                                                               *instrument, ports.togglePlayback)
                            : ExternalPluginLoadResult {};
    if (result.ok)
        return true;
    showInstrumentPluginError(result.message);
    return false;
}

void DesktopPadContentLoading::openInstrumentPluginChooser(const domain::PadTrackId& padTrackId)
{
    if (ports.session.findPadTrack(padTrackId) != nullptr)
        ports.openInstrumentChooser(padTrackId, "SELECT INSTRUMENT");
}

void DesktopPadContentLoading::showInstrumentPluginError(const juce::String& message)
{
    // An empty message is replaced by a general text, so the overlay does not appear without an
    // explanation.
    ports.showProblemOverlay("EXTERNAL PLUGIN", "Instrument plugin failed",
                             message.isNotEmpty() ? message : juce::String("Instrument plugin could not be opened."));
}

} // namespace nolk::desktop
