#pragma once

#include "audio/engine/TimelineAudioAssetCache.h"
#include "audio/engine/TimelineAudioClipSnapshot.h"
#include "domain/AudioAssetReference.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace nolk::sequencer
{
class SequencerArrangementEngine;
}

namespace nolk::audio
{

// Where the audio file of an asset lives; a file that does not exist leaves its clips out.
using TimelineAudioFileResolver = std::function<juce::File(const domain::AudioAssetReference&)>;

// Turns the arrangement's audio clips into a snapshot the audio thread can play. Message thread.
class TimelineAudioClipSnapshotBuilder
{
public:
    // Fills snapshot (which must be empty) with the playable clips in the arrangement's order,
    // at most 512, decoding their files through the cache, and usedKeys with the cache keys
    // they play. A clip is left out when it is muted, has no lane, no output route or no asset
    // metadata, or when its file is missing, empty or cannot be decoded within the bounds.
    static void build(const sequencer::SequencerArrangementEngine& arrangement, const TimelineAudioLoopRange& loop,
                      const TimelineAudioFileResolver& resolveFile, TimelineAudioAssetCache& cache,
                      TimelineAudioClipSnapshot& snapshot, std::vector<PreparedTimelineAudioAssetCacheKey>& usedKeys);
};

} // namespace nolk::audio
