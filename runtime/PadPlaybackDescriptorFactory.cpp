/*
 * Checks a pad step by step and, if it can be played, flattens its source, playback settings and
 * mix into one descriptor. Each early return leaves the descriptor empty and gives the reason in
 * the status.
 */
#include "runtime/PadPlaybackDescriptorFactory.h"

#include "domain/PadTrackModel.h"

namespace nolk::runtime
{

PadPlaybackDescriptorResult PadPlaybackDescriptorFactory::create(const domain::PadTrackModel& pad,
                                                                 const ProjectAssetResolver& resolver) const
{
    PadPlaybackDescriptorResult result;

    // The result starts out as noSource, so an empty pad needs no status of its own.
    if (pad.state() == domain::PadSourceKind::empty)
        return result;

    // Set ahead of the checks, so the plain returns below report it; only a missing file and
    // success replace it.
    result.status = padPlaybackStatus::notPlayableSample;
    const auto* sample = pad.audioSampleSource();

    if (sample == nullptr || ! sample->playback.isValid() || ! pad.mixState().isValid() || ! pad.insertChain().isValid())
        return result;

    auto asset = resolver.resolve(sample->asset);

    if (asset.status == ResolvedAudioAsset::missing)
    {
        result.status = padPlaybackStatus::sampleFileMissing;
        return result;
    }

    if (asset.status != ResolvedAudioAsset::resolved)
        return result;

    const auto& playback = sample->playback;
    PadPlaybackDescriptor descriptor;
    descriptor.padTrackId = pad.id();
    // The asset is moved, so its status has to be checked before this point.
    descriptor.asset = std::move(asset);
    descriptor.metadata = sample->metadata;
    descriptor.region = playback.region;
    descriptor.chopCuePoints = sample->chop;
    descriptor.triggerMode = playback.triggerMode;
    descriptor.pitchSemitones = playback.pitchSemitones;
    descriptor.adsr = playback.adsr;
    descriptor.loop = playback.loop;
    descriptor.reverse = playback.reverse;
    descriptor.voice = playback.voice;
    descriptor.character = playback.character;
    descriptor.mixState = pad.mixState();
    descriptor.muteGroup = playback.muteGroup;

    result.status = padPlaybackStatus::built;
    result.descriptor = std::move(descriptor);
    return result;
}

} // namespace nolk::runtime
