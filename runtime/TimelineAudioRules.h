#pragma once

#include "domain/AudioSampleSource.h"
#include "sequencer/AudioAssetMetadata.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

namespace nolk::sequencer
{
struct AudioClip;
class SequencerArrangementEngine;
} // namespace nolk::sequencer

namespace nolk::runtime
{

// The small rules every timeline audio edit shares: how new assets are numbered and
// described, how long a file lasts on the timeline, and what new tracks and renders are called.

// 1 + the largest registered asset id, 1 without assets; 0 when the largest id is already the
// largest 64-bit value, so no id is free.
std::uint64_t nextTimelineAudioAssetId(const sequencer::SequencerArrangementEngine& arrangement);

// What the arrangement registers for an imported sample under `assetId`.
sequencer::AudioAssetMetadata timelineAudioAssetMetadata(std::uint64_t assetId, const domain::AudioSampleSource& source);

// The ticks the whole file lasts at the tempo (96 per quarter note), rounded half away from
// zero and at least 1; 0 when the metadata gives no length or the tempo lies outside 20..320.
std::int64_t timelineAudioLengthTicks(const domain::AudioSampleMetadata& metadata, double tempoBpm);

// The asset's display name, else the file's name without extension, else "AUDIO <trackId>";
// each trimmed.
std::string importedAudioTrackName(const domain::AudioSampleSource& source, const juce::File& file,
                                   std::uint64_t trackId);

// The asset's display name ("TIMELINE AUDIO" when blank), with " CLIP" when the clip plays only
// part of the asset.
std::string timelineAudioClipRenderName(const sequencer::AudioAssetMetadata& metadata,
                                        const sequencer::AudioClip& clip);

// The render name followed by a blank and the suffix ("L", "R").
std::string timelineAudioClipChannelName(const sequencer::AudioAssetMetadata& metadata,
                                         const sequencer::AudioClip& clip, const std::string& suffix);

// A rendered pad: the sample's display name, else the pad's name, else "PAD RENDER" (each
// trimmed), with " RENDER" added unless it already ends so, in any case.
std::string timelinePadRenderName(const std::string& sampleDisplayName, const std::string& padName);

} // namespace nolk::runtime
