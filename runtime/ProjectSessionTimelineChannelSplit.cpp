// A stereo timeline clip split into two mono tracks, one per channel.
#include "runtime/ProjectSession.h"

#include "audio/samples/edit/AudioSampleCropRenderer.h"
#include "project/ProjectAssetStore.h"
#include "runtime/TimelineAudioRules.h"
#include "runtime/TimelineStereoClipSource.h"
#include "runtime/TimelineTrackRules.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <array>

namespace nolk::runtime
{

namespace
{
// The rendered channel files are only needed until they are imported: they go on every way out.
class RenderedChannelFiles
{
public:
    RenderedChannelFiles() = default;
    // Declared before the render loop in the split, so the destructor runs on success, on a failed
    // render and on a failed import alike. A slot that was never filled holds a default file,
    // which does not exist and is passed over.
    ~RenderedChannelFiles()
    {
        for (const auto& file : files)
            if (file.existsAsFile())
                file.deleteFile();
    }

    // Copying is forbidden because two owners would both delete the same files, the first one
    // while the second still needs them.
    RenderedChannelFiles(const RenderedChannelFiles&) = delete;
    RenderedChannelFiles& operator=(const RenderedChannelFiles&) = delete;

    std::array<juce::File, 2> files;
};

// Binds one pass of the split loop to the matching left or right ids of the result. The members
// are references, so ids can be written through the const array and land in the result at once. A
// return halfway therefore still reports the ids made up to then.
struct SeparatedChannel
{
    std::uint64_t& trackId;
    std::uint64_t& laneId;
    std::uint64_t& clipId;
};
} // namespace

// Works in two passes: both channels are rendered first, and only then are tracks, lanes and clips
// made. A failed render thus returns before the arrangement or the project has been changed.
TimelineAudioChannelSeparationResult
ProjectSession::separateTimelineAudioClipChannelsToMonoTracks(SessionSequencerEngine& engine, std::uint64_t audioClipId)
{
    TimelineAudioChannelSeparationResult result;

    const auto store = packageLocations.assetStore();
    const auto source = findTimelineStereoClipSource(project, engine.sequencerArrangement(), store, audioClipId);
    if (source.message.isNotEmpty())
    {
        result.message = source.message;
        return result;
    }

    const auto& clip = source.clip;
    const audio::AudioSampleCropRenderer renderer;
    RenderedChannelFiles rendered;
    constexpr std::array<const char*, 2> renderFailures { "Could not render the left channel.",
                                                          "Could not render the right channel." };
    for (int channel = 0; channel < 2; ++channel)
    {
        // The renderer takes a start and an end, not a length: a clip that starts at sample 1000
        // and is 500 long gives 1000 and 1500. The reverse flag is applied here, in the render,
        // which is why the new clips are not given one further down.
        auto render = renderer.renderMonoChannelCopy(source.file, channel, clip.sourceStartSample,
                                                     clip.sourceStartSample + clip.sourceLengthSamples, clip.reverse);
        if (! render.succeeded)
        {
            // The renderer's own message is preferred; the fixed text for the channel only fills
            // in when it has none.
            result.message = render.errorMessage.isNotEmpty() ? render.errorMessage : juce::String(renderFailures[channel]);
            return result;
        }
        rendered.files[static_cast<std::size_t>(channel)] = render.file;
    }

    // Index 0 is left and index 1 is right here, and the rendered files, suffixes and pans follow
    // the same order. Changing one of them alone would swap the sides.
    const std::array<SeparatedChannel, 2> channels { SeparatedChannel { result.leftTrackId, result.leftLaneId,
                                                                        result.leftClipId },
                                                     SeparatedChannel { result.rightTrackId, result.rightLaneId,
                                                                        result.rightClipId } };
    constexpr std::array<const char*, 2> suffixes { "L", "R" };
    constexpr std::array<double, 2> pans { -1.0, 1.0 };

    // Tracks the insertion point. The left track goes behind the source track and the right one
    // behind the left, so the order becomes source, L, R. Without the update in the loop both
    // would be placed directly behind the source.
    auto behindTrackId = source.trackId;
    for (std::size_t channel = 0; channel < 2; ++channel)
    {
        auto& made = channels[channel];
        const auto name = timelineAudioClipChannelName(source.asset, clip, suffixes[channel]);

        if (! createAudioTrackForSongTimelineAfter(engine, behindTrackId, made.trackId,
                                                   domain::AudioTrackChannelMode::mono))
        {
            result.message = "Could not create a mono audio track.";
            return result;
        }
        behindTrackId = made.trackId;
        renameAudioTrack(made.trackId, name);

        if (const auto* track = findAudioTrack(made.trackId))
        {
            // The mix state is copied and written back with only the pan changed, so the track's
            // other mix settings stay as they were created.
            auto mix = track->mixState();
            mix.pan = pans[channel];
            setAudioTrackMixState(made.trackId, mix);
        }

        // The import below is aimed at a lane, so the new track's first lane has to be found
        // first. An id of 0 means there is none.
        made.laneId = firstTimelineAudioLaneIdForTrack(engine.sequencerArrangement(), made.trackId);
        if (made.laneId == 0)
        {
            result.message = "Could not create a mono audio lane.";
            return result;
        }

        // The lane decides the place, so the track id is passed as 0. The clip starts at the same
        // tick as the original, which keeps both channels in line with it.
        const auto imported = importAudioFileToSongTimeline(rendered.files[channel], clip.timelineStartTick, engine,
                                                            made.laneId, 0, name);
        if (! imported.ok)
        {
            result.message = imported.message.isNotEmpty() ? imported.message
                                                           : juce::String("Could not import a mono channel.");
            return result;
        }
        made.clipId = imported.audioClipId;

        // The copy sounds like the clip did; pan, reverse and mute are the split's own business.
        auto& arrangement = engine.sequencerArrangement();
        // A length of zero or less is not copied; the clip then keeps the length the import gave
        // it.
        if (clip.timelineLengthTicks > 0)
            arrangement.setAudioClipTimelineLength(made.clipId, clip.timelineLengthTicks);
        arrangement.setAudioClipGainDb(made.clipId, clip.gainDb);
        arrangement.setAudioClipFades(made.clipId, clip.fadeInTicks, clip.fadeOutTicks);
        if (clip.holdTempo)
            arrangement.setAudioClipHoldTempo(made.clipId, true);
    }

    // Muting the original comes last, after both copies are in place. Each earlier return leaves
    // it audible, so a failed split does not silence the song.
    engine.sequencerArrangement().setAudioClipMuted(audioClipId, true);
    // The import has marked the state already, but the length, gain, fades and mute were set after
    // that, so it is marked once more.
    markSequencerStateDirty(engine, withoutPatternResync);
    result.ok = true;
    return result;
}

} // namespace nolk::runtime
