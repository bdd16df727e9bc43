/*
 * Changes the recording input of audio tracks and the MIDI input of instrument tracks, and
 * supplies the choices and labels for both. Device lists are fetched through the ports on each
 * query, so nothing here is cached. The two inputs reach undo differently: an audio input is
 * applied first and then recorded as an action that replays the same apply method, while a MIDI
 * input is edited inside a project snapshot gesture. Each setter refuses tracks of the other kind.
 */
#include "desktop/controller/DesktopTrackInputCommands.h"

#include "desktop/controller/DesktopRecordingInputLabels.h"
#include "desktop/controller/DesktopUndoRedoService.h"
#include "desktop/controller/undo/AudioTrackInputSourceUndoAction.h"
#include "desktop/controller/undo/DesktopProjectUndoGesture.h"
#include "platform/UnicodeText.h"
#include "runtime/ProjectSession.h"

namespace nolk::desktop
{

DesktopTrackInputCommands::DesktopTrackInputCommands(Ports portsToUse) : ports(std::move(portsToUse))
{
}

std::vector<audio::RecordingInputSourceChoice> DesktopTrackInputCommands::recordingInputSources() const
{
    // An unset port counts as no sources.
    return ports.recordingInputSources ? ports.recordingInputSources()
                                       : std::vector<audio::RecordingInputSourceChoice> {};
}

std::optional<audio::RecordingInputSourceChoice> DesktopTrackInputCommands::recordingInputSourceForId(
    const juce::String& sourceId) const
{
    // The namespace is spelled out because the bare name would find this member instead of the
    // free function.
    return desktop::recordingInputSourceForId(recordingInputSources(), sourceId);
}

bool DesktopTrackInputCommands::isValidRecordingInputSourceId(const juce::String& sourceId) const
{
    return desktop::isValidRecordingInputSourceId(recordingInputSources(), sourceId);
}

juce::String DesktopTrackInputCommands::recordingInputSourceLabel(const juce::String& sourceId) const
{
    return desktop::recordingInputSourceLabel(recordingInputSources(), sourceId);
}

bool DesktopTrackInputCommands::isAudioInputTrack(std::uint64_t trackId) const
{
    const auto* track = ports.session.findAudioTrack(trackId);
    return track != nullptr && !track->isInstrumentTrack();
}

// False means the track or source was refused. Choosing the current source again returns true but
// records no step.
bool DesktopTrackInputCommands::setAudioTrackInputSourceWithUndo(std::uint64_t trackId, const juce::String& sourceId)
{
    if (!isAudioInputTrack(trackId) || !isValidRecordingInputSourceId(sourceId))
        return false;
    // Read before the apply overwrites it, as this is the value that undo goes back to.
    const auto previous = ports.audioTrackInputSourceId ? ports.audioTrackInputSourceId(trackId) : juce::String();
    if (previous == sourceId)
        return true;
    if (!applyAudioTrackInputSource(trackId, sourceId))
        return false;
    // The change has already been made, so the step is recorded without running it. The action
    // holds this object's pointer, so this object must outlive any use of the recorded step.
    ports.undoService.recordAlreadyPerformed(
        std::make_unique<AudioTrackInputSourceUndoAction>(
            [this](std::uint64_t track, const juce::String& source) { return applyAudioTrackInputSource(track, source); },
            trackId, previous, sourceId),
        audioTrackInputSourceUndoName(trackId, sourceId), DesktopUndoRedoService::asNewStep);
    return true;
}

// Checks track and source again although the setter just did, because undo and redo call it later,
// when the track may be gone or the device list may differ. On refusal nothing is stored.
bool DesktopTrackInputCommands::applyAudioTrackInputSource(std::uint64_t trackId, const juce::String& sourceId)
{
    if (!isAudioInputTrack(trackId) || !isValidRecordingInputSourceId(sourceId))
        return false;
    // The new source is stored before the device inputs are synced, so that the sync can see it;
    // the routing follows last.
    if (ports.storeAudioTrackInputSourceId)
        ports.storeAudioTrackInputSourceId(trackId, sourceId);
    if (ports.syncTimelineHardwareInputState)
        ports.syncTimelineHardwareInputState();
    if (ports.republishRoutingNow)
        ports.republishRoutingNow();
    return true;
}

// A track named "Lead vox" ends the step name with "for LEAD VOX"; if track 12 cannot be found, it
// ends with "for AUDIO TRACK 12".
juce::String DesktopTrackInputCommands::audioTrackInputSourceUndoName(std::uint64_t trackId,
                                                                      const juce::String& sourceId) const
{
    const auto* track = ports.session.findAudioTrack(trackId);
    const auto target = track != nullptr ? platform::upperCaseText(juce::String::fromUTF8(track->name().c_str()))
                                         : "AUDIO TRACK " + juce::String(static_cast<juce::uint64>(trackId));
    return "Change input to " + recordingInputSourceLabel(sourceId) + " for " + target;
}

juce::Array<juce::MidiDeviceInfo> DesktopTrackInputCommands::midiInputDevices() const
{
    return ports.midiInputDevices ? ports.midiInputDevices() : juce::Array<juce::MidiDeviceInfo> {};
}

std::vector<TimelineInputChoice> DesktopTrackInputCommands::midiInputSourceChoicesForTimeline() const
{
    return desktop::midiInputSourceChoicesForTimeline(midiInputDevices());
}

juce::String DesktopTrackInputCommands::instrumentTrackMidiInputSourceLabel(const juce::String& sourceId) const
{
    return desktop::instrumentTrackMidiInputSourceLabel(midiInputDevices(), sourceId);
}

juce::String DesktopTrackInputCommands::instrumentTrackMidiInputSourceId(std::uint64_t trackId) const
{
    const auto* track = ports.session.findAudioTrack(trackId);
    return track != nullptr && track->isInstrumentTrack() ? juce::String::fromUTF8(track->instrumentMidiInputSourceId().c_str())
                                                          : juce::String();
}

// Unlike the audio setter, this returns false for an unchanged source, and it does not check the
// id against the connected devices.
bool DesktopTrackInputCommands::setInstrumentTrackMidiInputSourceWithUndo(std::uint64_t trackId,
                                                                          const juce::String& sourceId)
{
    const auto* track = ports.session.findAudioTrack(trackId);
    if (track == nullptr || !track->isInstrumentTrack()
        || juce::String::fromUTF8(track->instrumentMidiInputSourceId().c_str()) == sourceId)
        return false;
    const auto name = "Change MIDI input to " + platform::upperCaseText(instrumentTrackMidiInputSourceLabel(sourceId)) + " for "
                      + platform::upperCaseText(juce::String::fromUTF8(track->name().c_str()));
    // The gesture opens before the edit so that it spans the change; each path below must either
    // finish or cancel it.
    ports.projectGesture.beginProjectSnapshotUndoGesture(name);
    if (!ports.session.setInstrumentTrackMidiInputSource(trackId, sourceId.toStdString()))
    {
        // A refused edit closes the gesture without leaving a step.
        ports.projectGesture.cancelProjectSnapshotUndoGesture();
        return false;
    }
    ports.projectGesture.finishProjectSnapshotUndoGesture({});
    // Runs after the edit, so held notes are judged against the new input.
    if (ports.releaseInactiveInstrumentTrackMidiNotes)
        ports.releaseInactiveInstrumentTrackMidiNotes();
    if (ports.repaintTimeline)
        ports.repaintTimeline();
    return true;
}

} // namespace nolk::desktop
