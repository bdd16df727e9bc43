#pragma once

#include "domain/AudioAssetReference.h"
#include "domain/AudioSampleAnalysis.h"
#include "domain/AudioSampleMetadata.h"
#include "domain/AudioSamplePlaybackSettings.h"
#include "domain/ChopCuePoints.h"

#include <optional>

namespace nolk::domain
{

// A pad's audio sample: the stored asset, its format, how it plays, its optional analysis
// and its chop cues.
struct AudioSampleSource
{
    AudioAssetReference asset;
    AudioSampleMetadata metadata;
    AudioSamplePlaybackSettings playback;
    std::optional<AudioSampleAnalysis> analysis;
    ChopCuePoints chop;

    bool operator==(const AudioSampleSource&) const = default;
};

} // namespace nolk::domain
