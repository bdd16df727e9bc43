#pragma once

#include "domain/AudioTrackModel.h"
#include "domain/CopyOnWrite.h"
#include "domain/GroupModel.h"
#include "domain/InsertEffectChain.h"
#include "domain/MidiMapping.h"
#include "domain/MixerChannelState.h"
#include "domain/PlaybackTarget.h"
#include "domain/ProjectFormatVersion.h"
#include "domain/ProjectId.h"
#include "domain/SharedText.h"
#include "domain/Tempo.h"

#include <string>
#include <vector>

namespace nolk::domain
{

// The whole editable project as one value. Copies are deep and share nothing, except the pieces
// of the sequencer text, which nobody changes; assignments change the parts in place, as plain
// members would, so references into the live project stay valid across a save. A copy kept for
// long (an undo step) shares the storage of every larger part an earlier kept copy holds with
// the same content (chains, tracks, groups and their pads, mappings: `copySharingWith`), so
// that a step costs what it changed, not the size of the project; it gets storage of its own
// for a part before it changes it. The session replaces its project whole by move-assignment. The project guards only its tempo, master
// mix, project-level insert chains and MIDI mappings; tracks, groups and pads keep their own
// rules and are edited in place through the mutable vectors.
class ProjectModel
{
public:
    static constexpr Tempo lowestTempo = 20.0;
    static constexpr Tempo highestTempo = 320.0;

    // Stores everything as given, with no groups and no sequencer text. The mappings are
    // filtered as setMidiMappings does; tempo, mix and chains are not checked.
    ProjectModel(ProjectId id,
                 std::string name,
                 Tempo tempo,
                 ProjectFormatVersion formatVersion,
                 PlaybackTarget activePlaybackTarget,
                 MixerChannelState masterMixState,
                 InsertEffectChain sendAInsertChain,
                 InsertEffectChain sendBInsertChain,
                 InsertEffectChain masterInsertChain,
                 std::vector<AudioTrackModel> audioTracks,
                 std::vector<MidiMapping> midiMappings);

    const ProjectId& id() const noexcept { return projectId; }
    const std::string& name() const noexcept { return projectName; }
    Tempo tempo() const noexcept { return projectTempo; }
    ProjectFormatVersion formatVersion() const noexcept { return projectFormatVersion; }
    const PlaybackTarget& activePlaybackTarget() const noexcept { return playbackTarget; }
    const MixerChannelState& masterMixState() const noexcept { return masterMix; }
    const InsertEffectChain& sendAInsertChain() const noexcept { return sendAChain.get(); }
    const InsertEffectChain& sendBInsertChain() const noexcept { return sendBChain.get(); }
    const InsertEffectChain& masterInsertChain() const noexcept { return masterChain.get(); }
    // The sequencer's own JSON, kept verbatim; the model never reads it.
    const std::string& sequencerStateJson() const { return sequencerState.str(); }
    // The same text in the pieces it was stored as.
    const SharedText& sequencerStateText() const noexcept { return sequencerState; }
    const std::vector<MidiMapping>& midiMappings() const noexcept { return mappings.get(); }
    const std::vector<AudioTrackModel>& audioTracks() const noexcept { return tracks.get(); }
    const std::vector<GroupModel>& groups() const noexcept { return projectGroups.get(); }
    std::vector<AudioTrackModel>& audioTracks() { return tracks.edit(); }
    std::vector<GroupModel>& groups() { return projectGroups.edit(); }

    // A copy to keep that shares the storage of each larger part `earlier` (a kept copy, or
    // null) holds with the same content, by content revision, down to the parts of each track,
    // group and pad. `copySharingWith(this)` of a kept copy shares all of it.
    ProjectModel copySharingWith(const ProjectModel* earlier) const;

    void setId(ProjectId id);
    void setName(std::string name);
    // 20..320 BPM inclusive; anything else, NaN included, is refused.
    bool setTempo(Tempo tempo);
    void setActivePlaybackTarget(PlaybackTarget target);
    bool setMasterMixState(MixerChannelState mixState);

    // Refused when any insert is invalid; an empty chain is accepted.
    bool setSendAInsertChain(InsertEffectChain chain);
    bool setSendBInsertChain(InsertEffectChain chain);
    bool setMasterInsertChain(InsertEffectChain chain);

    // The parameter edit rule shared with every channel (see InsertEffectChain).
    bool setSendAInsertEffectParam(const std::string& effectId, int index, float value);
    bool setSendBInsertEffectParam(const std::string& effectId, int index, float value);
    bool setMasterInsertEffectParam(const std::string& effectId, int index, float value);

    void setSequencerStateJson(std::string json);
    void setSequencerStateText(SharedText text);

    // At most one mapping per parameter and one per MIDI source; the newest wins both.
    // Rebuilds the list from the valid entries in order; always true.
    bool setMidiMappings(std::vector<MidiMapping> newMappings);
    // False for an invalid mapping; otherwise drops every conflicting entry and appends it.
    bool setMidiMapping(MidiMapping mapping);
    // Removes every mapping of an equal parameter; true when one was removed.
    bool removeMidiMappingForParameter(const MidiMappedParameter& parameter);

    // Appended without any check.
    void addAudioTrack(AudioTrackModel track);
    void addGroup(GroupModel group);

private:
    ProjectModel(const ProjectModel& project, const ProjectModel* earlier);

    ProjectId projectId;
    std::string projectName;
    Tempo projectTempo;
    ProjectFormatVersion projectFormatVersion;
    PlaybackTarget playbackTarget;
    MixerChannelState masterMix;
    CopyOnWrite<InsertEffectChain> sendAChain;
    CopyOnWrite<InsertEffectChain> sendBChain;
    CopyOnWrite<InsertEffectChain> masterChain;
    SharedText sequencerState;
    ModelList<AudioTrackModel> tracks;
    ModelList<GroupModel> projectGroups;
    CopyOnWrite<std::vector<MidiMapping>> mappings;
};

// Inserts that are not bypassed across the whole project: sends, master, every group, every
// pad and every audio track. The session holds projects to a limit with it.
int activeInsertEffectCount(const ProjectModel& project);

// A fresh project with 8 groups of 16 empty pads, for the desktop window.
ProjectModel createDefaultDesktopProject();

// The same with 4 groups, for the mobile layout and wherever a project is needed by default.
ProjectModel createDefaultMobileProject();

} // namespace nolk::domain
