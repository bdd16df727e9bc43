#pragma once

#include "domain/MixerChannelState.h"
#include "domain/ProjectModel.h"
#include "domain/SharedText.h"

#include <memory>
#include <string>
#include <vector>

namespace nolk::audio
{
struct SequencerStateValue;
}

namespace nolk::runtime
{
class ProjectSession;
class SessionSequencerEngine;
} // namespace nolk::runtime

namespace nolk::desktop
{

// The whole project as a project step restores it. The send-return mixes live in the session,
// outside the model, so they travel separately. The model and the text share their storage
// with the snapshots before and after, up to what changed between them, so a step holds
// little more than what it changed.
struct ProjectUndoSnapshot
{
    domain::ProjectModel project;
    domain::SharedText sequencerStateJson;
    // The same sequencer state as a kept value, which a restore puts back without reading the
    // text; null when the engine keeps none.
    std::shared_ptr<const audio::SequencerStateValue> sequencerState;
    domain::MixerChannelState sendAMix;
    domain::MixerChannelState sendBMix;
};

// `previous`, when given, is a project taken before: the snapshot shares the storage of every
// part that still holds the same content, by content revision.
ProjectUndoSnapshot takeProjectUndoSnapshot(const runtime::ProjectSession& session,
                                            runtime::SessionSequencerEngine& sequencer,
                                            const domain::ProjectModel* previous = nullptr);

// Restores the model with the sequencer state, then both send mixes; all three always run.
// True when any of them changed something. A sequencer text the engine refuses leaves the
// model as it is.
bool applyProjectUndoSnapshot(runtime::ProjectSession& session, runtime::SessionSequencerEngine& sequencer,
                              const ProjectUndoSnapshot& snapshot);

// Appends the audio files the snapshot names (its pads' samples, its timeline's audio); false
// when its sequencer text cannot be read.
bool appendProjectUndoSnapshotAssetPaths(const ProjectUndoSnapshot& snapshot, std::vector<std::string>& paths);

} // namespace nolk::desktop
