#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace nolk::audio
{

namespace
{
constexpr int lowestKey = 0;
constexpr int highestKey = 127;
constexpr int keyOfPadPitch = 60;
constexpr int highestVelocity = 127;

// Rounded half away from zero; a gain that is not above 0 (NaN included) gives 0.
int velocityFromGain(float gain) noexcept
{
    if (! (gain > 0.0f))
        return 0;
    return static_cast<int>(std::lround(std::min(gain, 1.0f) * static_cast<float>(highestVelocity)));
}

PadTriggerRequest makeManualTrigger(const PadAuditionRequest& request) noexcept
{
    PadTriggerRequest trigger;
    trigger.source = PadTriggerSource::manual;
    trigger.globalPadIndex = 0;
    trigger.key = static_cast<int>(
        std::clamp<std::int64_t>(std::int64_t { request.keyOffset } + keyOfPadPitch, lowestKey, highestKey));
    trigger.velocity = velocityFromGain(request.velocityGain);
    trigger.pan = 0; // the request's pan offset reaches the voice once, through the playback
    trigger.triggerKey = request.triggerId;
    trigger.chopSlice = request.chopSliceAudition ? request.triggerId : 0;
    return trigger;
}

std::optional<PreparedPadPlayback> makeInstrumentPluginPlayback(const PadAuditionRequest& request)
{
    if (! request.instrumentPlugin->isValid())
        return std::nullopt;

    PreparedPadPlayback playback;
    playback.valid = true;
    playback.padTrackId = request.padTrackId;
    playback.hasInstrumentPlugin = true;
    playback.instrumentPlugin = *request.instrumentPlugin;
    playback.instrumentId = request.instrumentId.empty() ? request.padTrackId.value() : request.instrumentId;
    playback.chordIntervals = request.chordIntervals;
    playback.chordIntervalCount = request.chordIntervalCount;
    playback.panOffset = request.panOffset;
    return playback;
}

std::optional<PreparedPadPlayback> makeMidiInstrumentPlayback(const PadAuditionRequest& request)
{
    if (! request.midiInstrument->hasMidiOutput())
        return std::nullopt;

    PreparedPadPlayback playback;
    playback.valid = true;
    playback.padTrackId = request.padTrackId;
    playback.hasMidiInstrument = true;
    playback.midiInstrument = *request.midiInstrument;
    playback.panOffset = request.panOffset;
    return playback;
}

PreparedPadPlayback makeSamplePlayback(const PadAuditionRequest& request, const PreparedAudioCacheEntry& entry)
{
    PreparedPadPlayback playback;
    playback.valid = true;
    playback.padTrackId = request.padTrackId;
    playback.audio = entry.audio;
    playback.sourceSampleRate = entry.sourceSampleRate;
    playback.regionLengthSamples = entry.regionLengthSamples;
    playback.regionStartSample = entry.regionStartSample;
    playback.fadeInSamples = entry.fadeInSamples;
    playback.fadeOutSamples = entry.fadeOutSamples;
    playback.region = entry.region;
    playback.chopCues = request.chopCues;
    playback.pitchSemitones = request.pitchSemitones;
    playback.adsr = request.adsr;
    playback.voiceSettings = request.voiceSettings;
    playback.characterEngineState = request.characterEngineState;
    playback.loopSettings = request.loopSettings;
    playback.reverse = request.reverse;
    playback.triggerMode = request.triggerMode;
    playback.chordIntervals = request.chordIntervals;
    playback.chordIntervalCount = request.chordIntervalCount;
    playback.muteGroup = request.muteGroup;
    playback.chopSliceAudition = request.chopSliceAudition;
    playback.panOffset = request.panOffset;
    return playback;
}

int statusWhenNothingPrepared(const PadAuditionRequest& request)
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

        prepareInstrumentOfPadPlayback(*playback); // the instrument exists before its note arrives

        if (! playback->chopSliceAudition)
        {
            const int padIndex = globalPadIndexOf(playback->padTrackId);
            if (padIndex >= 0)
                sequencerPlayback.storePad(padIndex, *playback);
        }

        AudioCommand command;
        command.type = AudioCommandType::triggerPad;
        command.trigger = makeManualTrigger(request);
        command.playback = std::move(*playback);
        return postAudioCommand(command) ? auditionPosted : auditionCommandRingFull;
    }
    catch (const std::exception&)
    {
        return statusWhenNothingPrepared(request); // out of memory on the way
    }
}

std::optional<PreparedPadPlayback> PadAuditionEngine::preparePadPlayback(const PadAuditionRequest& request)
{
    try
    {
        if (request.instrumentPlugin)
            return makeInstrumentPluginPlayback(request);
        if (request.midiInstrument)
            return makeMidiInstrumentPlayback(request);

        const auto entry = prepareCachedAudio(request);
        if (! entry)
            return std::nullopt;
        return makeSamplePlayback(request, *entry);
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

std::optional<PreparedPadPlayback> PadAuditionEngine::preparePadPlaybackUncached(const PadAuditionRequest& request) const
{
    try
    {
        const auto entry = PreparedAudioCache::prepareUncached(request, preparedAudioCache.decodeSettings());
        if (! entry)
            return std::nullopt;
        return makeSamplePlayback(request, *entry);
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

std::optional<PadAuditionEngine::PreparedAudioCacheEntry>
PadAuditionEngine::prepareCachedAudio(const PadAuditionRequest& request)
{
    try
    {
        return preparedAudioCache.prepare(request);
    }
    catch (const std::exception&)
    {
        return std::nullopt; // a decode that could not get its memory caches nothing
    }
}

} // namespace nolk::audio
