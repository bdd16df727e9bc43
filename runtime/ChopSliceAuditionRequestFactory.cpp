/*
 * Builds the request that plays one numbered chop slice of a pad's sample on its own. The pad and
 * the slice number are checked first, then the resolver is asked for the file, and only then is
 * the request filled in. Every early return leaves the request unset and lets the status say why.
 */
#include "runtime/ChopSliceAuditionRequestFactory.h"

#include "domain/PadTrackModel.h"

namespace nolk::runtime
{

ChopSliceAuditionRequestResult ChopSliceAuditionRequestFactory::create(const domain::PadTrackModel& pad,
                                                                       int sliceNumber,
                                                                       const ProjectAssetResolver& resolver) const
{
    ChopSliceAuditionRequestResult result;

    if (pad.state() == domain::PadSourceKind::empty)
        return result;

    // Set ahead of the checks as the answer for several returns: no sample, invalid playback
    // settings, and an asset that is neither missing nor resolved.
    result.status = padPlaybackStatus::notPlayableSample;
    const auto* sample = pad.audioSampleSource();

    if (sample == nullptr || ! sample->playback.isValid())
        return result;

    const auto& cues = sample->chop;

    // Slices count from 1. Limiting the cue count as well keeps the reads of the cue positions
    // below within the maximum number of cues.
    if (sliceNumber < 1 || sliceNumber > cues.cueCount || cues.cueCount > domain::ChopCuePoints::maximumCueCount)
    {
        result.status = padPlaybackStatus::sliceOutOfRange;
        return result;
    }

    const auto asset = resolver.resolve(sample->asset);

    if (asset.status == ResolvedAudioAsset::missing)
    {
        result.status = padPlaybackStatus::sampleFileMissing;
        return result;
    }

    if (asset.status != ResolvedAudioAsset::resolved)
        return result;

    // A slice runs from its own cue to the next one, and the last slice to the end of the sample:
    // with cues at 0.0, 0.25 and 0.6, slice 2 is 0.25 to 0.6 and slice 3 is 0.6 to 1.0.
    const auto index = static_cast<std::size_t>(sliceNumber);
    const double start = cues.cuePositionsNormalized[index - 1];
    const double end = sliceNumber < cues.cueCount ? cues.cuePositionsNormalized[index] : 1.0;

    audio::PadAuditionRequest request;
    request.padTrackId = pad.id();
    request.sampleFile = asset.file;
    request.sampleMetadata = sample->metadata;
    request.region = { start, end };
    request.pitchSemitones = sample->playback.pitchSemitones;
    request.triggerId = sliceNumber;
    // Pitch, character and reverse follow the pad, while the envelope, voices, loop and mute group
    // get fixed values whatever the pad holds.
    request.adsr = domain::AdsrEnvelope { 0.0, 1.0, 0.0, 1.0, 0.0 };
    request.voiceSettings.allocationMode = domain::VoiceAllocationMode::monophonic;
    request.voiceSettings.maxVoices = 1;
    request.characterEngineState = sample->playback.character;
    request.loopSettings = domain::LoopSettings { false, 0.0, 1.0, 0.0, 1.0 };
    request.reverse = sample->playback.reverse;
    request.muteGroup = 0;
    request.chopSliceAudition = true;

    result.status = padPlaybackStatus::built;
    result.request = std::move(request);
    return result;
}

} // namespace nolk::runtime
