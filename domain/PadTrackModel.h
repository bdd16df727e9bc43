#pragma once

#include "domain/AutomationState.h"
#include "domain/ContentRevision.h"
#include "domain/CopyOnWrite.h"
#include "domain/InsertEffectChain.h"
#include "domain/PadSlotIndex.h"
#include "domain/PadSource.h"
#include "domain/PadTrackId.h"
#include "domain/PadTrackMetadata.h"
#include "domain/PadTrackMixState.h"
#include "domain/PadTrackRuntimeFlags.h"
#include "domain/PitchSemitones.h"
#include "domain/TrackColour.h"

#include <cstdint>
#include <string>

namespace nolk::domain
{

// One pad of a group. Its setters hold the pad's rules: a refusing setter returns false and
// leaves the pad exactly as it was; a setter that does not apply (a sample setting on a pad
// without a sample) does nothing. Copies are deep and share nothing; a copy kept for long (an
// undo step) shares the storage of the parts an earlier kept copy holds unchanged
// (`copySharingWith`). Every change takes a new content revision.
class PadTrackModel
{
public:
    // The project reader's constructor: stores everything as given, with no automation lanes,
    // then makes the source consistent (an unknown kind or a sample kind without a sample
    // becomes empty; an unusable instrument plug-in is dropped).
    PadTrackModel(PadTrackId id,
                  PadSlotIndex slot,
                  PadTrackMetadata metadata,
                  PadSource source,
                  PadTrackMixState mixState,
                  InsertEffectChain insertChain,
                  PadTrackRuntimeFlags runtimeFlags,
                  TrackColour colour);

    // An automatically named pad with a neutral mix and no inserts; a held sample takes `pitch`.
    PadTrackModel(PadTrackId id, std::uint16_t slot, std::string name, PadSource source, PitchSemitones pitch);

    // An empty pad whatever the kind: a kind alone carries no content.
    PadTrackModel(PadTrackId id, std::uint16_t slot, std::string name, PadSourceKind kind);

    PadTrackId id() const { return padId; }
    std::uint16_t padIndex() const noexcept { return slot.value; }
    std::uint16_t slotIndex() const noexcept { return slot.value; }
    const PadTrackMetadata& metadata() const noexcept { return padMetadata; }
    const std::string& name() const noexcept { return padMetadata.name; }
    PadSourceKind state() const noexcept { return padSource.get().kind; }
    const PadSource& source() const noexcept { return padSource.get(); }

    const AudioSampleSource* audioSampleSource() const noexcept;
    // Only a plug-in that can be found again; null otherwise.
    const ExternalPluginInsertState* instrumentPluginSource() const noexcept;
    const MidiInstrumentSource* midiInstrumentSource() const noexcept;
    // The held sample's pitch; 0 without a sample.
    PitchSemitones pitch() const noexcept;

    const PadTrackMixState& mixState() const noexcept { return padMixState; }
    const InsertEffectChain& insertChain() const noexcept { return padInsertChain.get(); }
    const AutomationState& automationState() const noexcept { return padAutomation.get(); }
    PadTrackRuntimeFlags runtimeFlags() const noexcept { return padRuntimeFlags; }
    const TrackColour& trackColour() const noexcept { return padColour; }

    // Source setters replace the whole source. Unless the user named the pad, they also
    // rename it after what it now plays.
    void setSource(PadSource source);
    void setAudioSampleSource(AudioSampleSource sample);
    void setInstrumentPluginSource(ExternalPluginInsertState plugin);
    void setMidiInstrumentSource(MidiInstrumentSource instrument);
    void clearSource();

    // Names the pad for good: no source change renames it afterwards.
    void setCustomName(std::string name);

    // Settings of the held sample.
    void setPitch(PitchSemitones pitch);
    bool setSampleRegion(SampleRegion region);
    bool setAdsr(AdsrEnvelope envelope);
    bool setLoopSettings(LoopSettings loop);
    bool setChopCuePoints(ChopCuePoints cues);
    void setReverse(bool reverse);
    void setMuteGroup(int muteGroup);
    bool setVoiceSettings(VoiceSettings voice);
    void setCharacterEngineState(CharacterEngineState character);

    bool setMixState(PadTrackMixState mixState);
    bool setTrackColour(TrackColour colour);

    // Inserts and automation. Lanes are kept to the parameters the pad has for its chain.
    bool setInsertChain(InsertEffectChain chain);
    bool setInsertEffectParam(const std::string& effectId, int index, float value);
    bool setAutomationState(AutomationState automation);
    bool setAutomationLane(AutomationLane lane);
    bool removeAutomationLaneForParameter(const std::string& parameterId);

    // Changes with every change to the pad: equal revisions mean the same pad exactly.
    const ContentRevision& contentRevision() const noexcept { return revision; }
    bool hasSameContentAs(const PadTrackModel& other) const noexcept { return revision == other.revision; }
    // A copy to keep that shares the storage of each larger part `earlier` (a kept copy, or
    // null) holds with the same content.
    PadTrackModel copySharingWith(const PadTrackModel* earlier) const;

private:
    PadTrackModel(const PadTrackModel& pad, const PadTrackModel* earlier);

    // Runs `edit(AudioSampleSource&)` on the held sample and gives what it says (whether it
    // took the change); false without a sample. A shared source is copied first.
    template <typename Edit>
    bool changeHeldSample(Edit&& edit)
    {
        if (! padSource.get().audioSample.has_value())
            return false;
        revision.touch();
        return padSource.change([&](PadSource& source) { return edit(*source.audioSample); });
    }
    void renameAutomatically(std::string name);

    PadTrackId padId;
    PadSlotIndex slot;
    PadTrackMetadata padMetadata;
    // The larger parts are shared with copies until changed.
    CopyOnWrite<PadSource> padSource;
    PadTrackMixState padMixState;
    CopyOnWrite<InsertEffectChain> padInsertChain;
    CopyOnWrite<AutomationState> padAutomation;
    PadTrackRuntimeFlags padRuntimeFlags;
    TrackColour padColour;
    ContentRevision revision;
};

} // namespace nolk::domain
