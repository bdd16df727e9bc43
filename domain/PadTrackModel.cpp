/*
 * Holds one pad's source, mix, inserts and automation, and keeps them consistent as they change. A
 * source that arrives whole, through a constructor or setSource, is put in order by normalised;
 * the setters for a single kind build it through the PadSource factories and then offer a new
 * automatic name. Insert chain and automation are tied: lanes are matched to the chain whenever
 * either is set. A setter must touch the revision, because hasSameContentAs compares nothing else.
 */
#include "domain/PadTrackModel.h"

#include "domain/AutomationLaneFitting.h"

#include <algorithm>
#include <utility>

namespace nolk::domain
{
namespace
{
// Makes a source consistent with its kind. The constructors stop short of filling in MIDI
// settings (`withMidiDefaults`), so a reader can tell a pad saved without them.
PadSource normalised(PadSource source, bool withMidiDefaults)
{
    switch (source.kind)
    {
        case PadSourceKind::audioSample:
            if (! source.audioSample.has_value())
                return PadSource::empty();
            break;

        case PadSourceKind::instrumentPlugin:
            // Only the payload goes; the kind stays instrumentPlugin, so state() still reports a
            // plug-in while instrumentPluginSource() gives null.
            if (source.instrumentPlugin.has_value() && ! source.instrumentPlugin->isValid())
                source.instrumentPlugin.reset();
            break;

        case PadSourceKind::midiInstrument:
            if (withMidiDefaults && ! source.midiInstrument.has_value())
                source.midiInstrument = MidiInstrumentSource {};
            break;

        // Covers the empty kind and any number outside the enumeration, and drops whatever payload
        // came along.
        default:
            return PadSource::empty();
    }

    return source;
}

// The result has no payload, so normalised turns even the audioSample kind into an empty pad.
PadSource sourceOfKind(PadSourceKind kind)
{
    PadSource source;
    source.kind = kind == PadSourceKind::audioSample ? PadSourceKind::audioSample : PadSourceKind::empty;
    return source;
}

// Inclusive limits that setMidiInstrumentSource clamps to: a root note of 20 becomes 36 and 100
// becomes 96.
constexpr int lowestMidiRootNote = 36;
constexpr int highestMidiRootNote = 96;
} // namespace

PadTrackModel::PadTrackModel(PadTrackId id,
                             PadSlotIndex slotIndex,
                             PadTrackMetadata metadata,
                             PadSource source,
                             PadTrackMixState mixState,
                             InsertEffectChain insertChain,
                             PadTrackRuntimeFlags runtimeFlags,
                             TrackColour colour)
    : padId(std::move(id)),
      slot(slotIndex),
      padMetadata(std::move(metadata)),
      padSource(normalised(std::move(source), false)),
      padMixState(mixState),
      padInsertChain(std::move(insertChain)),
      padRuntimeFlags(runtimeFlags),
      padColour(colour)
{
}

PadTrackModel::PadTrackModel(PadTrackId id, std::uint16_t slotIndex, std::string name, PadSource source, PitchSemitones pitch)
    : PadTrackModel(std::move(id),
                    PadSlotIndex { slotIndex },
                    PadTrackMetadata { std::move(name), PadNameMode::automatic },
                    std::move(source),
                    PadTrackMixState {},
                    InsertEffectChain {},
                    PadTrackRuntimeFlags {},
                    TrackColour {})
{
    // Runs after the delegated constructor because it edits the held sample, which must be in
    // place by then.
    setPitch(pitch);
}

PadTrackModel::PadTrackModel(PadTrackId id, std::uint16_t slotIndex, std::string name, PadSourceKind kind)
    : PadTrackModel(std::move(id), slotIndex, std::move(name), sourceOfKind(kind), PitchSemitones {})
{
}

const AudioSampleSource* PadTrackModel::audioSampleSource() const noexcept
{
    // Presence of the payload decides, not the kind. The pointer leads into the pad's own source,
    // so do not keep it across a source change.
    const auto& source = padSource.get();
    return source.audioSample.has_value() ? &*source.audioSample : nullptr;
}

const ExternalPluginInsertState* PadTrackModel::instrumentPluginSource() const noexcept
{
    const auto& plugin = padSource.get().instrumentPlugin;
    // The validity test matters because setInstrumentPluginSource stores a plug-in without
    // normalising it.
    return plugin.has_value() && plugin->isValid() ? &*plugin : nullptr;
}

const MidiInstrumentSource* PadTrackModel::midiInstrumentSource() const noexcept
{
    const auto& source = padSource.get();
    return source.midiInstrument.has_value() ? &*source.midiInstrument : nullptr;
}

PitchSemitones PadTrackModel::pitch() const noexcept
{
    const auto* sample = audioSampleSource();
    return PitchSemitones { sample != nullptr ? sample->playback.pitchSemitones : 0 };
}

void PadTrackModel::renameAutomatically(std::string name)
{
    revision.touch();
    if (padMetadata.nameMode == PadNameMode::automatic)
        padMetadata.name = std::move(name);
}

void PadTrackModel::setSource(PadSource source)
{
    revision.touch();
    padSource = normalised(std::move(source), true);
}

void PadTrackModel::setAudioSampleSource(AudioSampleSource sample)
{
    revision.touch();
    // The name has to be taken before the sample is moved into the source.
    auto name = sample.asset.displayName.empty() ? std::string("AUDIO SAMPLE") : sample.asset.displayName;
    padSource = PadSource::audioSampleSource(std::move(sample));
    renameAutomatically(std::move(name));
}

void PadTrackModel::setInstrumentPluginSource(ExternalPluginInsertState plugin)
{
    revision.touch();
    // Both the verdict and the name must be read before the plug-in is moved away.
    const bool usable = plugin.isValid();
    auto name = plugin.descriptiveName.empty() ? plugin.name : plugin.descriptiveName;
    padSource = PadSource::instrumentPluginSource(std::move(plugin));

    // An unusable plug-in is still stored, but the pad keeps its earlier name.
    if (usable)
        renameAutomatically(std::move(name));
}

void PadTrackModel::setMidiInstrumentSource(MidiInstrumentSource instrument)
{
    revision.touch();
    instrument.rootNoteMidi = std::clamp(instrument.rootNoteMidi, lowestMidiRootNote, highestMidiRootNote);
    // Read before the move. An instrument without MIDI output is stored too, though an
    // automatically named pad then reads EMPTY.
    const bool hasOutput = instrument.hasMidiOutput();
    padSource = PadSource::midiInstrumentSource(std::move(instrument));
    renameAutomatically(hasOutput ? "MIDI INSTRUMENT" : "EMPTY");
}

void PadTrackModel::clearSource()
{
    revision.touch();
    padSource = PadSource::empty();
    renameAutomatically("EMPTY");
}

void PadTrackModel::setCustomName(std::string name)
{
    revision.touch();
    padMetadata.name = std::move(name);
    // No setter returns the mode to automatic, and even an empty name counts as custom.
    padMetadata.nameMode = PadNameMode::custom;
}

bool PadTrackModel::setMixState(PadTrackMixState mixState)
{
    revision.touch();
    if (! mixState.isValid())
        return false;

    padMixState = mixState;
    return true;
}

bool PadTrackModel::setTrackColour(TrackColour colour)
{
    revision.touch();
    padColour = colour;
    return true;
}

bool PadTrackModel::setInsertChain(InsertEffectChain chain)
{
    revision.touch();
    if (! chain.isValid())
        return false;

    padInsertChain = std::move(chain);
    // Must follow the store, since pruning reads the new chain; done earlier, it would match the
    // lanes to the old one.
    padAutomation.change([&](auto& part) { prunePadAutomationLanesForInsertChain(part, padInsertChain.get()); });
    return true;
}

bool PadTrackModel::setInsertEffectParam(const std::string& effectId, int index, float value)
{
    revision.touch();
    return padInsertChain.change([&](auto& part) { return part.setEffectParam(effectId, index, value); });
}

bool PadTrackModel::setAutomationState(AutomationState automation)
{
    revision.touch();
    if (! automation.isValid())
        return false;

    padAutomation = std::move(automation);
    // Lanes that do not fit the chain are dropped here without failing the call, whereas
    // setAutomationLane refuses such a lane.
    padAutomation.change([&](auto& part) { prunePadAutomationLanesForInsertChain(part, padInsertChain.get()); });
    return true;
}

bool PadTrackModel::setAutomationLane(AutomationLane lane)
{
    revision.touch();
    if (! normalizePadAutomationLaneForInsertChain(lane, padInsertChain.get()))
        return false;

    // The edit moves the lane out, so it must run no more than once.
    return padAutomation.change([&](auto& part) { return part.setLane(std::move(lane)); });
}

PadTrackModel PadTrackModel::copySharingWith(const PadTrackModel* earlier) const
{
    return PadTrackModel(*this, earlier);
}

// Copies the small fields outright and lets each larger part share with its counterpart in
// `earlier`; a null `earlier` offers no counterpart. The revision is copied as well, so the copy
// still counts as the same content. The list is written by hand: a field left out would silently
// start at its default.
PadTrackModel::PadTrackModel(const PadTrackModel& pad, const PadTrackModel* earlier)
    : padId(pad.padId),
      slot(pad.slot),
      padMetadata(pad.padMetadata),
      padSource(pad.padSource.copySharingWith(earlier != nullptr ? &earlier->padSource : nullptr)),
      padMixState(pad.padMixState),
      padInsertChain(pad.padInsertChain.copySharingWith(earlier != nullptr ? &earlier->padInsertChain : nullptr)),
      padAutomation(pad.padAutomation.copySharingWith(earlier != nullptr ? &earlier->padAutomation : nullptr)),
      padRuntimeFlags(pad.padRuntimeFlags),
      padColour(pad.padColour),
      revision(pad.revision)
{
}

bool PadTrackModel::removeAutomationLaneForParameter(const std::string& parameterId)
{
    revision.touch();
    return padAutomation.change([&](auto& part) { return part.removeLaneForParameter(parameterId); });
}

} // namespace nolk::domain
