/*
 * Keeps a project's settings, insert chains, tracks, groups and MIDI mappings, and guards changes
 * to them. The setters for tempo, master mix and whole chains take only values that pass a check.
 * Mappings go through insertReplacingConflicts, so a parameter or a MIDI control appears in at
 * most one of them. copySharingWith makes a copy to keep, whose larger parts can share storage
 * with an earlier copy.
 */
#include "domain/ProjectModel.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace nolk::domain
{
namespace
{
// One shared side is enough: the same parameter on another control conflicts, and so does the same
// control on another parameter.
bool conflicts(const MidiMapping& a, const MidiMapping& b) noexcept
{
    return midiMappedParametersEqual(a.parameter, b.parameter) || midiSourcesEqual(a.source, b.source);
}

// The newest mapping wins both its parameter and its MIDI control.
void insertReplacingConflicts(std::vector<MidiMapping>& list, MidiMapping mapping)
{
    // One new mapping can remove two old ones: with parameter 1 on control 1 and parameter 2 on
    // control 2, adding parameter 1 on control 2 leaves just that mapping.
    std::erase_if(list, [&mapping] (const MidiMapping& existing) { return conflicts(existing, mapping); });
    list.push_back(std::move(mapping));
}

// Common to the send A, send B and master setters; a refused chain leaves the target as it was.
bool replaceChainIfValid(CopyOnWrite<InsertEffectChain>& target, InsertEffectChain chain)
{
    if (! chain.isValid())
        return false;

    target = std::move(chain);
    return true;
}
} // namespace

// Tempo, mix and chains are stored as given, without the setters' checks. Groups and sequencer
// state are not parameters; they start at their defaults and are set afterwards.
ProjectModel::ProjectModel(ProjectId id,
                           std::string name,
                           Tempo tempo,
                           ProjectFormatVersion formatVersion,
                           PlaybackTarget activePlaybackTarget,
                           MixerChannelState masterMixState,
                           InsertEffectChain sendAInsertChain,
                           InsertEffectChain sendBInsertChain,
                           InsertEffectChain masterInsertChain,
                           std::vector<AudioTrackModel> audioTracks,
                           std::vector<MidiMapping> midiMappings)
    : projectId(std::move(id)),
      projectName(std::move(name)),
      projectTempo(tempo),
      projectFormatVersion(formatVersion),
      playbackTarget(activePlaybackTarget),
      masterMix(masterMixState),
      sendAChain(std::move(sendAInsertChain)),
      sendBChain(std::move(sendBInsertChain)),
      masterChain(std::move(masterInsertChain)),
      tracks(std::move(audioTracks))
{
    // Runs the list through the conflict rules rather than storing it directly.
    setMidiMappings(std::move(midiMappings));
}

void ProjectModel::setId(ProjectId id)
{
    projectId = std::move(id);
}

void ProjectModel::setName(std::string name)
{
    projectName = std::move(name);
}

bool ProjectModel::setTempo(Tempo tempo)
{
    // Both limits are accepted. The test is negated so that a value failing either comparison, as
    // a NaN would, is refused.
    if (! (tempo >= lowestTempo && tempo <= highestTempo))
        return false;

    projectTempo = tempo;
    return true;
}

void ProjectModel::setActivePlaybackTarget(PlaybackTarget target)
{
    playbackTarget = target;
}

bool ProjectModel::setMasterMixState(MixerChannelState mixState)
{
    if (! mixState.isValid())
        return false;

    masterMix = mixState;
    return true;
}

bool ProjectModel::setSendAInsertChain(InsertEffectChain chain)
{
    return replaceChainIfValid(sendAChain, std::move(chain));
}

bool ProjectModel::setSendBInsertChain(InsertEffectChain chain)
{
    return replaceChainIfValid(sendBChain, std::move(chain));
}

bool ProjectModel::setMasterInsertChain(InsertEffectChain chain)
{
    return replaceChainIfValid(masterChain, std::move(chain));
}

bool ProjectModel::setSendAInsertEffectParam(const std::string& effectId, int index, float value)
{
    // The chain decides whether it takes the id, index and value, and its answer is passed back.
    return sendAChain.change([&](auto& part) { return part.setEffectParam(effectId, index, value); });
}

bool ProjectModel::setSendBInsertEffectParam(const std::string& effectId, int index, float value)
{
    return sendBChain.change([&](auto& part) { return part.setEffectParam(effectId, index, value); });
}

bool ProjectModel::setMasterInsertEffectParam(const std::string& effectId, int index, float value)
{
    return masterChain.change([&](auto& part) { return part.setEffectParam(effectId, index, value); });
}

void ProjectModel::setSequencerStateJson(std::string json)
{
    sequencerState = SharedText(std::move(json));
}

void ProjectModel::setSequencerStateText(SharedText text)
{
    sequencerState = std::move(text);
}

bool ProjectModel::setMidiMappings(std::vector<MidiMapping> newMappings)
{
    std::vector<MidiMapping> result;
    result.reserve(newMappings.size());

    // Order matters: a later mapping pushes out earlier ones it conflicts with. Invalid mappings
    // are skipped rather than failing the call, so the stored list may be shorter than the one
    // given.
    for (auto& mapping : newMappings)
        if (mapping.isValid())
            insertReplacingConflicts(result, std::move(mapping));

    mappings = std::move(result);
    return true;
}

bool ProjectModel::setMidiMapping(MidiMapping mapping)
{
    if (! mapping.isValid())
        return false;

    // The edit moves the mapping out, so it must run no more than once.
    mappings.change([&](auto& part) { insertReplacingConflicts(part, std::move(mapping)); });
    return true;
}

bool ProjectModel::removeMidiMappingForParameter(const MidiMappedParameter& parameter)
{
    // Looks first so that a list without a match is not opened for editing, which could copy
    // storage shared with a kept copy.
    if (std::none_of(mappings.get().begin(), mappings.get().end(), [&parameter] (const MidiMapping& mapping) {
            return midiMappedParametersEqual(mapping.parameter, parameter);
        }))
        return false;
    const auto removed = mappings.change([&](std::vector<MidiMapping>& list) {
        return std::erase_if(list, [&parameter](const MidiMapping& mapping) {
            return midiMappedParametersEqual(mapping.parameter, parameter);
        });
    });
    return removed > 0;
}

void ProjectModel::addAudioTrack(AudioTrackModel track)
{
    tracks.edit().push_back(std::move(track));
}

void ProjectModel::addGroup(GroupModel group)
{
    projectGroups.edit().push_back(std::move(group));
}

ProjectModel ProjectModel::copySharingWith(const ProjectModel* earlier) const
{
    return ProjectModel(*this, earlier);
}

// With a null `earlier` the larger parts get no counterpart to share with. Members are listed by
// hand, so a new one must be added here or kept copies would lose its value.
ProjectModel::ProjectModel(const ProjectModel& project, const ProjectModel* earlier)
    : projectId(project.projectId),
      projectName(project.projectName),
      projectTempo(project.projectTempo),
      projectFormatVersion(project.projectFormatVersion),
      playbackTarget(project.playbackTarget),
      masterMix(project.masterMix),
      sendAChain(project.sendAChain.copySharingWith(earlier != nullptr ? &earlier->sendAChain : nullptr)),
      sendBChain(project.sendBChain.copySharingWith(earlier != nullptr ? &earlier->sendBChain : nullptr)),
      masterChain(project.masterChain.copySharingWith(earlier != nullptr ? &earlier->masterChain : nullptr)),
      sequencerState(project.sequencerState),
      tracks(project.tracks.copySharingWith(earlier != nullptr ? &earlier->tracks : nullptr)),
      projectGroups(project.projectGroups.copySharingWith(earlier != nullptr ? &earlier->projectGroups : nullptr)),
      mappings(project.mappings.copySharingWith(earlier != nullptr ? &earlier->mappings : nullptr))
{
}

// Adds up sends, master, groups, their pads and audio tracks. With 1 on send A, 2 on the master, 1
// on a group, 3 on one of its pads and 2 on a track, the result is 9.
int activeInsertEffectCount(const ProjectModel& project)
{
    int count = project.sendAInsertChain().activeEffectCount() + project.sendBInsertChain().activeEffectCount()
              + project.masterInsertChain().activeEffectCount();

    for (const auto& group : project.groups())
    {
        count += group.insertChain().activeEffectCount();

        for (const auto& pad : group.padTracks())
            count += pad.insertChain().activeEffectCount();
    }

    for (const auto& track : project.audioTracks())
        count += track.insertChain().activeEffectCount();

    return count;
}

} // namespace nolk::domain
