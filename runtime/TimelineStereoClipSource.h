#pragma once

#include "sequencer/AudioAssetMetadata.h"
#include "sequencer/AudioClip.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::domain
{
class ProjectModel;
}

namespace nolk::project
{
class ProjectAssetStore;
}

namespace nolk::sequencer
{
class SequencerArrangementEngine;
}

namespace nolk::runtime
{

// A timeline clip whose two channels can be split apart: copies of the clip and its asset's
// metadata, the stereo track it plays through and the asset's stored file. When the clip
// cannot be split only the message is set.
struct TimelineStereoClipSource
{
    sequencer::AudioClip clip;
    sequencer::AudioAssetMetadata asset;
    std::uint64_t trackId { 0 };
    juce::File file;
    juce::String message;
};

// Checks, in this order, that the clip exists with a source, plays through a track, that the
// track is stereo, that the clip's window lies inside an asset of at least two channels, and
// that the asset's file is there.
TimelineStereoClipSource findTimelineStereoClipSource(const domain::ProjectModel& project,
                                                      const sequencer::SequencerArrangementEngine& arrangement,
                                                      const project::ProjectAssetStore& store,
                                                      std::uint64_t audioClipId);

} // namespace nolk::runtime
