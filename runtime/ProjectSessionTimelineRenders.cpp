// A timeline audio clip and a pad rendered to temporary WAV files, for drags to other places.
#include "runtime/ProjectSession.h"

#include "audio/engine/ExternalPluginInsertProcessor.h"
#include "audio/engine/PadAuditionEngine.h"
#include "audio/samples/edit/AudioSampleCropRenderer.h"
#include "project/ProjectAssetStore.h"
#include "runtime/MixerLevelGain.h"
#include "runtime/OfflineRenderInputs.h"
#include "runtime/PadGlobalIndex.h"
#include "runtime/PadPlaybackDescriptorFactory.h"
#include "runtime/PadResampleRenderRequestBuilder.h"
#include "runtime/PadSampleEditEngine.h"
#include "runtime/TimelineAudioRules.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/realtime/PadAddress.h"

namespace nolk::runtime
{

namespace
{
TimelineAudioClipRenderResult renderFailure(const juce::String& message)
{
    TimelineAudioClipRenderResult result;
    result.message = message;
    return result;
}

TimelineAudioClipRenderResult rendered(const juce::File& file, const std::string& displayName)
{
    TimelineAudioClipRenderResult result;
    result.ok = true;
    result.file = file;
    result.displayName = juce::String::fromUTF8(displayName.c_str());
    return result;
}

// Differences instead of sums, so that no end can overflow.
bool sourceWindowInsideAsset(const sequencer::AudioClip& clip, const sequencer::AudioAssetMetadata& asset)
{
    return asset.sourceLengthSamples > 0 && clip.sourceStartSample >= 0
           && clip.sourceStartSample <= asset.sourceLengthSamples
           && clip.sourceLengthSamples <= asset.sourceLengthSamples - clip.sourceStartSample;
}
} // namespace

TimelineAudioClipRenderResult ProjectSession::renderTimelineAudioClipToTemporaryFile(SessionSequencerEngine& engine,
                                                                                     std::uint64_t audioClipId) const
{
    const auto& arrangement = engine.sequencerArrangement();
    const auto* clip = audioClipId != 0 ? arrangement.findAudioClip(audioClipId) : nullptr;
    if (clip == nullptr || clip->sourceLengthSamples <= 0)
        return renderFailure("Selected audio clip is not available.");

    sequencer::AudioAssetMetadata asset;
    if (! arrangement.getAudioAssetMetadata(clip->audioAssetId, asset) || ! sourceWindowInsideAsset(*clip, asset))
        return renderFailure("Selected audio clip has invalid source data.");

    const auto file = project::ProjectAssetStore(stagingRoot, currentProjectLocation).resolveAsset(asset.asset);
    if (! file.existsAsFile())
        return renderFailure("Selected audio clip source file is not available.");

    const auto render = audio::AudioSampleCropRenderer().renderCroppedCopy(
        file, clip->sourceStartSample, clip->sourceStartSample + clip->sourceLengthSamples, clip->reverse);
    if (! render.succeeded)
        return renderFailure(render.errorMessage.isNotEmpty() ? render.errorMessage
                                                              : juce::String("Could not render the selected audio clip."));
    return rendered(render.file, timelineAudioClipRenderName(asset, *clip));
}

TimelineAudioClipRenderResult ProjectSession::renderPadToTemporaryFileForSongTimeline(
    const PadSampleEditEngine& engine, const domain::PadTrackId& padTrackId) const
{
    const auto* pad = findPadTrack(padTrackId);
    const auto* sample = pad != nullptr ? pad->audioSampleSource() : nullptr;
    if (sample == nullptr || ! sample->playback.region.isValid())
        return renderFailure("Selected pad has no renderable sample.");

    const auto described = PadPlaybackDescriptorFactory().create(*pad, ProjectAssetResolver(currentAssetRoot()));
    if (! described.descriptor.has_value())
        return renderFailure("Selected pad sample could not be prepared.");

    const int globalPadIndex = globalPadIndexFor(padTrackId);
    if (! sequencer::isValidGlobalPadIndex(globalPadIndex))
        return renderFailure("Selected pad is not available.");

    auto request = buildPadResampleRenderRequest(*described.descriptor, pad->insertChain(), globalPadIndex, engine);
    request->route.gain = mixerLevelGain(pad->mixState().levelDecibels);
    request->route.pan = static_cast<float>(pad->mixState().pan);

    constexpr const char* renderFailed = "Could not render the selected pad.";
    std::unique_ptr<audio::ExternalPluginInsertProcessor> pluginHost;
    if (! makeOfflineRenderHost(engine.externalPluginInsertProcessor(), pluginHost))
        return renderFailure(renderFailed);

    // Direct rendering with the default voices; it goes before its plug-in host.
    audio::PadAuditionEngineOptions options;
    options.mode = 0;
    options.maxVoices = 0;
    auto privateEngine = std::make_unique<audio::PadAuditionEngine>(std::move(options));
    privateEngine->setExternalPluginInsertProcessor(pluginHost.get());
    const auto render = privateEngine->renderPadResampleToTemporaryFile(*request);
    privateEngine.reset();

    if (! render.ok)
        return renderFailure(render.message.empty() ? juce::String(renderFailed)
                                                    : juce::String::fromUTF8(render.message.c_str()));
    return rendered(render.file, timelinePadRenderName(sample->asset.displayName, pad->name()));
}

} // namespace nolk::runtime
