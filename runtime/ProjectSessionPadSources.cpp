// What a pad plays: samples, instrument plug-ins and MIDI instruments, and the kept undo copy
// that every change of a pad's source forgets.
#include "runtime/ProjectSession.h"

#include "runtime/AudioAssetUsage.h"

#include <algorithm>

namespace nolk::runtime
{
namespace
{
// Methods that give a pad a new source or clear it share one order: check the pad, drop its kept
// undo copy, write, announce. The two state setters instead adjust a source of the matching kind
// and leave the undo copy alone. Values are brought into range before they reach the pad.
constexpr int lowestPadNote = 36;
constexpr int highestPadNote = 96;
constexpr int highestLatencyCompensationMs = 100;

// Values out of range are moved to the nearest limit, not refused: root note 20 becomes 36, and a
// latency of 250 becomes 100.
domain::MidiInstrumentSource clampedMidiInstrument(domain::MidiInstrumentSource settings)
{
    settings.rootNoteMidi = std::clamp(settings.rootNoteMidi, lowestPadNote, highestPadNote);
    settings.latencyCompensationMs = std::clamp(settings.latencyCompensationMs, 0, highestLatencyCompensationMs);
    return settings;
}
} // namespace

// A random UUID as text, used as the key by which pads share a plug-in instance.
std::string ProjectSession::freshInstanceId()
{
    return juce::Uuid().toString().toStdString();
}

void ProjectSession::normaliseInstrumentPluginState(domain::ExternalPluginInsertState& state)
{
    // An id that is present must stay, or a pad sharing an instance would be cut off from it.
    if (state.sharedInstanceId.empty())
        state.sharedInstanceId = freshInstanceId();
    state.padNoteMidi = std::clamp(state.padNoteMidi, lowestPadNote, highestPadNote);
}

bool ProjectSession::assignAudioSampleToPad(domain::PadTrackId padTrackId, domain::AudioSampleSource sample)
{
    if (findPadTrack(padTrackId) == nullptr)
        return false;

    discardUndoSnapshot(padTrackId);
    findMutablePadTrack(padTrackId)->setAudioSampleSource(std::move(sample));
    markDirtyAndNotifyPad(padTrackId);
    return true;
}

bool ProjectSession::assignInstrumentPluginToPad(domain::PadTrackId padTrackId, domain::ExternalPluginInsertState state)
{
    // Checked before the undo copy is dropped, so a refused plug-in costs the user nothing.
    if (findPadTrack(padTrackId) == nullptr || ! state.isValid())
        return false;

    normaliseInstrumentPluginState(state);
    discardUndoSnapshot(padTrackId);
    findMutablePadTrack(padTrackId)->setInstrumentPluginSource(std::move(state));
    markDirtyAndNotifyPad(padTrackId);
    return true;
}

bool ProjectSession::setPadInstrumentPluginState(domain::PadTrackId padTrackId, domain::ExternalPluginInsertState state)
{
    auto* pad = findMutablePadTrack(padTrackId);
    // Only updates a pad that already plays a plug-in; assignInstrumentPluginToPad is the way to
    // change the kind.
    if (pad == nullptr || pad->state() != domain::PadSourceKind::instrumentPlugin || ! state.isValid())
        return false;

    normaliseInstrumentPluginState(state);
    pad->setInstrumentPluginSource(std::move(state));
    markDirtyAndNotifyPad(padTrackId);
    return true;
}

bool ProjectSession::setPadMidiInstrumentState(domain::PadTrackId padTrackId, domain::MidiInstrumentSource settings)
{
    auto* pad = findMutablePadTrack(padTrackId);
    // The kind must match here too, so late settings cannot turn a sample pad into a MIDI pad.
    if (pad == nullptr || pad->state() != domain::PadSourceKind::midiInstrument)
        return false;

    pad->setMidiInstrumentSource(clampedMidiInstrument(std::move(settings)));
    markDirtyAndNotifyPad(padTrackId);
    return true;
}

bool ProjectSession::setPadSource(domain::PadTrackId padTrackId, domain::PadSource source)
{
    if (findPadTrack(padTrackId) == nullptr)
        return false;

    // Only the MIDI payload is clamped. A plug-in state is stored as given, possibly without an
    // instance id, which copyPadSourceAndSettings fills in when it needs one.
    if (source.midiInstrument.has_value())
        source.midiInstrument = clampedMidiInstrument(std::move(*source.midiInstrument));

    discardUndoSnapshot(padTrackId);
    findMutablePadTrack(padTrackId)->setSource(std::move(source));
    markDirtyAndNotifyPad(padTrackId);
    return true;
}

bool ProjectSession::clearPadSource(domain::PadTrackId padTrackId)
{
    if (findPadTrack(padTrackId) == nullptr)
        return false;

    discardUndoSnapshot(padTrackId);
    findMutablePadTrack(padTrackId)->clearSource();
    markDirtyAndNotifyPad(padTrackId);
    return true;
}

// Goes further than clearPadSource by also resetting the mix state and emptying the insert chain.
// All three writes go out under one pad notice.
bool ProjectSession::clearPadToDefault(domain::PadTrackId padTrackId)
{
    if (findPadTrack(padTrackId) == nullptr)
        return false;

    discardUndoSnapshot(padTrackId);
    auto* pad = findMutablePadTrack(padTrackId);
    pad->clearSource();
    pad->setMixState(domain::PadTrackMixState {});
    pad->setInsertChain(domain::InsertEffectChain {});
    markDirtyAndNotifyPad(padTrackId);
    return true;
}

void ProjectSession::discardUndoSnapshot(domain::PadTrackId padTrackId)
{
    // A pad with no kept copy needs nothing more. An asset that the project still uses elsewhere
    // is not marked, because removing it would leave that user without its audio.
    const auto kept = padSampleEdits.takeUndoCopy(padTrackId);
    // The file may still be named by the saved project or an undo step: only mark it.
    if (kept.has_value() && ! projectUsesAudioAsset(project, kept->asset))
        markAssetForRemovalAtNextSave(kept->asset);
}

} // namespace nolk::runtime
