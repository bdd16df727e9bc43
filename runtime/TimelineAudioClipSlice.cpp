/*
 * Renders an arrangement's audio clip to a file in two steps. The first looks up the clip, checks
 * its range against the asset, resolves the source file and gathers everything into a slice. The
 * second works from that slice alone, without the session or the engine. Failures travel as
 * messages: a slice that could not be made carries its reason through to the render result.
 */
#include "runtime/TimelineAudioClipSlice.h"

#include "audio/samples/edit/AudioSampleCropRenderer.h"
#include "project/ProjectAssetStore.h"
#include "runtime/ProjectSession.h"
#include "runtime/TimelineAudioRules.h"
#include "sequencer/SequencerArrangementEngine.h"

namespace nolk::runtime
{
namespace
{
TimelineAudioClipSlice noSlice(const juce::String& message)
{
    TimelineAudioClipSlice slice;
    slice.message = message;
    return slice;
}

// Differences instead of sums, so that no end can overflow.
bool sliceInsideAsset(const sequencer::AudioClip& clip, const sequencer::AudioAssetMetadata& asset)
{
    // The start is checked first, which keeps the subtraction from going negative. With an asset
    // of 1000 samples and a start of 900, 100 remain, so a length of 200 is refused.
    return asset.sourceLengthSamples > 0 && clip.sourceStartSample >= 0
           && clip.sourceStartSample <= asset.sourceLengthSamples
           && clip.sourceLengthSamples <= asset.sourceLengthSamples - clip.sourceStartSample;
}
} // namespace

TimelineAudioClipSlice timelineAudioClipSlice(const ProjectSession& session, SessionSequencerEngine& engine,
                                              std::uint64_t audioClipId)
{
    const auto& arrangement = engine.sequencerArrangement();
    const auto* clip = audioClipId != 0 ? arrangement.findAudioClip(audioClipId) : nullptr;
    // Refusing empty lengths here means that the end computed below lies after the start.
    if (clip == nullptr || clip->sourceLengthSamples <= 0)
        return noSlice("Selected audio clip is not available.");

    sequencer::AudioAssetMetadata asset;
    // The metadata must be fetched before the range check, which reads the asset it fills in.
    if (! arrangement.getAudioAssetMetadata(clip->audioAssetId, asset) || ! sliceInsideAsset(*clip, asset))
        return noSlice("Selected audio clip has invalid source data.");

    const auto file = project::ProjectAssetStore(session.getStagingRoot(), session.getCurrentProjectLocation())
                          .resolveAsset(asset.asset);
    if (! file.existsAsFile())
        return noSlice("Selected audio clip source file is not available.");

    TimelineAudioClipSlice slice;
    slice.ok = true;
    slice.file = file;
    slice.startSample = clip->sourceStartSample;
    // One past the last sample: a start of 100 and a length of 50 give 150. The sum cannot
    // overflow, because sliceInsideAsset has already bounded it by the asset's length.
    slice.endSample = clip->sourceStartSample + clip->sourceLengthSamples;
    slice.reverse = clip->reverse;
    slice.displayName = juce::String::fromUTF8(timelineAudioClipRenderName(asset, *clip).c_str());
    return slice;
}

TimelineAudioClipRenderResult renderTimelineAudioClipSlice(const TimelineAudioClipSlice& slice)
{
    TimelineAudioClipRenderResult result;

    // A failed slice has no file to render, so its own message is passed on.
    if (! slice.ok)
    {
        result.message = slice.message;
        return result;
    }

    const auto render =
        audio::AudioSampleCropRenderer().renderCroppedCopy(slice.file, slice.startSample, slice.endSample, slice.reverse);
    if (! render.succeeded)
    {
        // The renderer's reason wins; the general text ensures that a failure never arrives
        // without a message.
        result.message = render.errorMessage.isNotEmpty() ? render.errorMessage
                                                          : juce::String("Could not render the selected audio clip.");
        return result;
    }

    result.ok = true;
    result.file = render.file;
    result.displayName = slice.displayName;
    return result;
}

} // namespace nolk::runtime
