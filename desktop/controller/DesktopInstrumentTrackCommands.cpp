/*
 * Assigns an instrument plugin to an instrument track and opens the editor of the one it holds.
 * Both assigning methods check the track and their input, build the undo text, and pass a session
 * call to assignInOneUndoStep, which wraps it in a project gesture and, on success, updates the
 * host and the engine. Opening an editor reads the plugin back from the track, so a newly loaded
 * instrument has to be assigned before its window can be shown. Most callbacks in Ports are tested
 * before use, while the session and the gesture are references that must outlive this object.
 */
#include "desktop/controller/DesktopInstrumentTrackCommands.h"

#include "desktop/controller/DesktopPluginEditorWindows.h"
#include "desktop/controller/undo/DesktopProjectUndoGesture.h"
#include "desktop/controller/undo/DesktopUndoTargetLabels.h"
#include "platform/UnicodeText.h"
#include "runtime/InstrumentSlotIds.h"
#include "runtime/ProjectSession.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
// The first non-empty value wins, in the order shared instance id, identifier, file. A plugin
// without a shared id but with the identifier "synthA" is therefore matched under "synthA".
std::string sharedInstrumentKey(const domain::ExternalPluginInsertState& state)
{
    return !state.sharedInstanceId.empty() ? state.sharedInstanceId
           : !state.identifier.empty()     ? state.identifier
                                           : state.fileOrIdentifier;
}

// An assignment as one undo step named `name`: a refused one leaves no step; an accepted one keeps
// the instances still in use and hands the new routing to the engine at once.
template <typename Assign>
bool assignInOneUndoStep(DesktopInstrumentTrackCommands::Ports& ports, const juce::String& name, Assign&& assign)
{
    ports.projectGesture.beginProjectSnapshotUndoGesture(name);
    // The gesture is already open here so that the change falls inside it. Both ways out of this
    // function have to close it, one by cancel and the other by finish.
    if (!assign())
    {
        ports.projectGesture.cancelProjectSnapshotUndoGesture();
        return false;
    }
    // These run only once the session has accepted the assignment, and before the gesture closes.
    if (ports.retainUsedPluginInserts)
        ports.retainUsedPluginInserts();
    if (ports.publishRoutingNow)
        ports.publishRoutingNow();
    ports.projectGesture.finishProjectSnapshotUndoGesture(name);
    return true;
}
} // namespace

DesktopInstrumentTrackCommands::DesktopInstrumentTrackCommands(Ports portsToUse) : ports(std::move(portsToUse))
{
}

bool DesktopInstrumentTrackCommands::isInstrumentTrack(std::uint64_t trackId) const
{
    const auto* track = ports.session.findAudioTrack(trackId);
    return track != nullptr && track->isInstrumentTrack();
}

juce::String DesktopInstrumentTrackCommands::instrumentTrackUndoTargetLabel(std::uint64_t trackId) const
{
    const auto* track = ports.session.findAudioTrack(trackId);
    return "MIDI TRACK "
           + (track != nullptr ? platform::upperCaseText(juce::String::fromUTF8(track->name().c_str()))
                               : juce::String(static_cast<juce::uint64>(trackId)));
}

bool DesktopInstrumentTrackCommands::assignInstrumentPluginToInstrumentTrackWithUndo(
    std::uint64_t trackId, domain::ExternalPluginInsertState state)
{
    // Refused before a gesture is opened, so a wrong track or an invalid state never reaches the
    // undo code.
    if (!isInstrumentTrack(trackId) || !state.isValid())
        return false;
    // Each load is an instance of its own until another pad or track chooses it.
    if (state.sharedInstanceId.empty())
        state.sharedInstanceId = juce::Uuid().toString().toStdString();
    // The pad note is held to 36 to 96: 20 becomes 36 and 100 becomes 96.
    state.padNoteMidi = std::clamp(state.padNoteMidi, 36, 96);
    const auto name = "Load instrument " + platform::upperCaseText(externalPluginDisplayName(state)) + " to "
                      + instrumentTrackUndoTargetLabel(trackId);
    return assignInOneUndoStep(ports, name,
                               [&] { return ports.session.assignInstrumentPluginToInstrumentTrack(trackId, state); });
}

void DesktopInstrumentTrackCommands::assignInstrumentPluginToInstrumentTrackAndOpenEditor(
    std::uint64_t trackId, const domain::ExternalPluginInsertState& state)
{
    // The editor is looked up from the track itself, so this can only follow a successful
    // assignment.
    if (assignInstrumentPluginToInstrumentTrackWithUndo(trackId, state))
        openInstrumentTrackEditor(trackId);
    else if (ports.showInstrumentPluginError)
        ports.showInstrumentPluginError(couldNotAssign);
}

bool DesktopInstrumentTrackCommands::assignSharedInstrumentToInstrumentTrackWithUndo(std::uint64_t trackId,
                                                                                     const std::string& sharedId)
{
    if (!isInstrumentTrack(trackId) || sharedId.empty())
        return false;
    juce::String label = "INSTRUMENT";
    // The search only supplies the undo text. An id that matches nothing keeps "INSTRUMENT" and
    // still goes to the session, whose answer decides the outcome.
    for (const auto& plugin : ports.session.sharedInstrumentPlugins())
        if (sharedInstrumentKey(plugin) == sharedId)
        {
            label = platform::upperCaseText(externalPluginDisplayName(plugin));
            break;
        }
    const auto name = "Change INPUT INSTRUMENT to " + label + " for " + instrumentTrackUndoTargetLabel(trackId);
    return assignInOneUndoStep(ports, name,
                               [&] { return ports.session.assignSharedInstrumentToInstrumentTrack(trackId, sharedId); });
}

void DesktopInstrumentTrackCommands::openInstrumentTrackPluginChooser(std::uint64_t trackId)
{
    if (isInstrumentTrack(trackId) && ports.openChooser)
        ports.openChooser(trackId, chooserTitle);
}

bool DesktopInstrumentTrackCommands::openInstrumentTrackEditor(std::uint64_t trackId)
{
    const auto* track = ports.session.findAudioTrack(trackId);
    if (track == nullptr || !track->isInstrumentTrack())
        return false;
    const auto* plugin = track->instrumentPluginSource();
    if (plugin == nullptr)
    {
        // A track without an instrument is passed on to the chooser; the true returned here does
        // not mean that an editor window opened.
        openInstrumentTrackPluginChooser(trackId);
        return true;
    }
    const auto state = *plugin; // the track may change while the window opens
    auto* windows = ports.editorWindows ? ports.editorWindows() : nullptr;
    const auto result = windows != nullptr
                            ? windows->showEditorForInstrument(runtime::instrumentTrackSlotId(trackId, state), state,
                                                               ports.togglePlayback)
                            : ExternalPluginLoadResult {};
    // A failed load is reported even when it brings no message, using a general text instead.
    if (!result.ok && ports.showInstrumentPluginError)
        ports.showInstrumentPluginError(result.message.isNotEmpty() ? result.message
                                                                    : juce::String("Instrument plugin could not be opened."));
    return result.ok;
}

} // namespace nolk::desktop
