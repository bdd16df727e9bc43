#pragma once

#include "domain/AdsrEnvelope.h"
#include "domain/AudioSampleMetadata.h"
#include "domain/AudioSamplePlaybackSettings.h"
#include "domain/CharacterEngineState.h"
#include "domain/ChopCuePoints.h"
#include "domain/LoopSettings.h"
#include "domain/PadTrackId.h"
#include "domain/PadTrackMixState.h"
#include "domain/SampleRegion.h"
#include "domain/VoiceSettings.h"
#include "runtime/ProjectAssetResolver.h"

#include <cstdint>
#include <optional>

namespace nolk::runtime
{

// Everything the engine and the renderers need to play a sample pad, flattened from the
// model. The pad's inserts and automation are not included; renderers take them separately.
struct PadPlaybackDescriptor
{
    domain::PadTrackId padTrackId { std::string {} };
    ResolvedAudioAsset asset;
    domain::AudioSampleMetadata metadata;
    domain::SampleRegion region;
    domain::ChopCuePoints chopCuePoints;
    domain::SampleTriggerMode triggerMode { domain::SampleTriggerMode::oneShot };
    std::int32_t pitchSemitones { 0 };
    domain::AdsrEnvelope adsr;
    domain::LoopSettings loop;
    bool reverse { false };
    domain::VoiceSettings voice;
    domain::CharacterEngineState character;
    domain::PadTrackMixState mixState;
    std::int32_t muteGroup { 0 };
};

// Status codes shared by the descriptor and the chop-slice factories.
namespace padPlaybackStatus
{
constexpr std::int32_t built = 0;
constexpr std::int32_t noSource = 1;
constexpr std::int32_t sampleFileMissing = 2;
constexpr std::int32_t notPlayableSample = 3;
constexpr std::int32_t sliceOutOfRange = 4;
} // namespace padPlaybackStatus

struct PadPlaybackDescriptorResult
{
    std::int32_t status { padPlaybackStatus::noSource };
    std::optional<PadPlaybackDescriptor> descriptor; // only for status 0
};

} // namespace nolk::runtime
