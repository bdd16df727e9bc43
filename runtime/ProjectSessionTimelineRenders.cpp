// A timeline audio clip and a pad rendered to temporary WAV files, for drags to other places.
#include "runtime/ProjectSession.h"

#include "audio/engine/ExternalPluginInsertProcessor.h"
#include "audio/engine/PadAuditionEngine.h"
#include "runtime/MixerLevelGain.h"
#include "runtime/OfflineRenderInputs.h"
#include "runtime/PadGlobalIndex.h"
#include "runtime/PadPlaybackDescriptorFactory.h"
#include "runtime/PadResampleRenderRequestBuilder.h"
#include "runtime/PadSampleEditEngine.h"
#include "runtime/TimelineAudioClipSlice.h"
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

// The display name arrives as a UTF-8 std::string and is converted here for the pad render.
TimelineAudioClipRenderResult rendered(const juce::File& file, const std::string& displayName)
{
    TimelineAudioClipRenderResult result;
    result.ok = true;
    result.file = file;
    result.displayName = juce::String::fromUTF8(displayName.c_str());
    return result;
}
} // namespace

// Prepares and calls in one go, for callers that can wait for the file.
TimelineAudioClipRenderResult ProjectSession::renderTimelineAudioClipToTemporaryFile(SessionSequencerEngine& engine,
                                                                                     std::uint64_t audioClipId) const
{
    return prepareTimelineAudioClipRender(engine, audioClipId)();
}

// Splits the work in two: the slice of the clip is read now, while the session and engine are at
// hand, and the file is rendered when the returned function is called. The function holds only the
// slice, not the session or the engine reference.
std::function<TimelineAudioClipRenderResult()> ProjectSession::prepareTimelineAudioClipRender(
    SessionSequencerEngine& engine, std::uint64_t audioClipId) const
{
    return [slice = timelineAudioClipSlice(*this, engine, audioClipId)] { return renderTimelineAudioClipSlice(slice); };
}

TimelineAudioClipRenderResult ProjectSession::renderPadToTemporaryFileForSongTimeline(
    const PadSampleEditEngine& engine, const domain::PadTrackId& padTrackId) const
{
    return preparePadRenderForSongTimeline(engine, padTrackId)();
}

// Reads all it needs from the pad and the engine now and returns a function that renders later.
// The function captures neither the session, the engine nor the pad pointers, so a change to the
// pad afterwards does not reach its name, gain or pan.
std::function<TimelineAudioClipRenderResult()> ProjectSession::preparePadRenderForSongTimeline(
    const PadSampleEditEngine& engine, const domain::PadTrackId& padTrackId) const
{
    // A refusal is also returned as a callable, so the caller can run the result without testing
    // it first and gets the message as a failed render. The text is copied into the function.
    const auto refuse = [](const char* message) {
        return [text = juce::String(message)] { return renderFailure(text); };
    };
    const auto* pad = findPadTrack(padTrackId);
    // Null when the pad is unknown or has no sample source; both cases end in the same refusal, as
    // does an invalid playback region.
    const auto* sample = pad != nullptr ? pad->audioSampleSource() : nullptr;
    if (sample == nullptr || ! sample->playback.region.isValid())
        return refuse("Selected pad has no renderable sample.");

    const auto described = PadPlaybackDescriptorFactory().create(*pad, ProjectAssetResolver(currentAssetRoot()));
    if (! described.descriptor.has_value())
        return refuse("Selected pad sample could not be prepared.");

    const int globalPadIndex = globalPadIndexFor(padTrackId);
    // Checked before the request is built, because the index is passed on to the request builder.
    if (! sequencer::isValidGlobalPadIndex(globalPadIndex))
        return refuse("Selected pad is not available.");

    std::shared_ptr<audio::PadResampleRenderRequest> request =
        buildPadResampleRenderRequest(*described.descriptor, pad->insertChain(), globalPadIndex, engine);
    // The pad's mixer settings are put on the route, with the level turned from decibels into a
    // gain, so the file carries the level and pan of the pad's track.
    request->route.gain = mixerLevelGain(pad->mixState().levelDecibels);
    request->route.pan = static_cast<float>(pad->mixState().pan);

    static constexpr const char* renderFailed = "Could not render the selected pad.";
    std::unique_ptr<audio::ExternalPluginInsertProcessor> ownHost;
    // The render gets a plug-in host of its own, made from the engine's insert processor. If that
    // fails, nothing is rendered.
    if (! makeOfflineRenderHost(engine.externalPluginInsertProcessor(), ownHost))
        return refuse(renderFailed);

    // std::function needs a callable that can be copied, which a captured unique_ptr would
    // prevent, so ownership moves to a shared_ptr. Copies of the returned function share this one
    // host and the one request.
    std::shared_ptr<audio::ExternalPluginInsertProcessor> pluginHost = std::move(ownHost);
    // The name is worked out when the function is made, not when it runs, since the sample and pad
    // pointers are not kept.
    return [request, pluginHost, name = timelinePadRenderName(sample->asset.displayName, pad->name())] {
        // Direct rendering with the default voices; it goes before its plug-in host.
        audio::PadAuditionEngineOptions options;
        options.mode = 0;
        options.maxVoices = 0;
        // Each call builds its own engine, so no voices or settings are carried over from an
        // earlier call.
        auto privateEngine = std::make_unique<audio::PadAuditionEngine>(std::move(options));
        // Only a raw pointer is handed over. The captured shared_ptr keeps the host alive while
        // the engine uses it, and the engine is destroyed as soon as the render returns.
        privateEngine->setExternalPluginInsertProcessor(pluginHost.get());
        const auto render = privateEngine->renderPadResampleToTemporaryFile(*request);
        privateEngine.reset();

        if (! render.ok)
            return renderFailure(render.message.empty() ? juce::String(renderFailed)
                                                        : juce::String::fromUTF8(render.message.c_str()));
        return rendered(render.file, name);
    };
}

} // namespace nolk::runtime
