// Pads as the facade prepares and auditions them; the preparation itself lives in
// PadPlaybackPreparation.

#include "audio/engine/PadAuditionEngine.h"

#include "audio/engine/GlobalPadIndex.h"

#include <exception>

namespace nolk::audio
{

namespace
{
// Called after preparation gave nothing or threw, it looks at the disk again to choose the reason:
// a file that exists but could not be prepared is unplayable, any other is missing.
PadAuditionEngine::AuditionStatus statusWhenNothingPrepared(const PadAuditionRequest& request)
{
    return request.sampleFile.existsAsFile() ? PadAuditionEngine::auditionUnplayable
                                             : PadAuditionEngine::auditionFileMissing;
}
} // namespace

int PadAuditionEngine::audition(const PadAuditionRequest& request)
{
    try
    {
        auto playback = preparePadPlayback(request);
        if (! playback)
            return statusWhenNothingPrepared(request);

        // The instrument exists before its note arrives.
        InstrumentPlayback::prepareInstrument(*playback, externalPluginInsertProcessor(),
                                              mixerGraph.format(deviceFormat.sampleRate()));

        // A chop-slice audition skips this step, so the sequencer keeps the playback it already
        // had for the pad.
        if (! playback->chopSliceAudition)
        {
            // A negative index means the pad has no place in the table; it is still auditioned,
            // just not stored.
            const int padIndex = globalPadIndexOf(playback->padTrackId);
            if (padIndex >= 0)
                sequencerPlayback.storePad(padIndex, *playback);
        }

        // This has to come last, because the playback is moved into the trigger and storePad must
        // read it first. When the post fails, the pad stays stored although no note was posted.
        return postAudioCommand(PadPlaybackPreparation::manualTrigger(request, std::move(*playback)))
                   ? auditionPosted
                   : auditionCommandRingFull;
    }
    catch (const std::exception&)
    {
        return statusWhenNothingPrepared(request); // out of memory on the way
    }
}

std::optional<PreparedPadPlayback> PadAuditionEngine::preparePadPlayback(const PadAuditionRequest& request)
{
    return padPreparation.prepare(request);
}

std::optional<PreparedPadPlayback> PadAuditionEngine::preparePadPlaybackUncached(const PadAuditionRequest& request) const
{
    return padPreparation.prepareUncached(request);
}

std::optional<PadAuditionEngine::PreparedAudioCacheEntry>
PadAuditionEngine::prepareCachedAudio(const PadAuditionRequest& request)
{
    return padPreparation.prepareCachedAudio(request);
}

} // namespace nolk::audio
