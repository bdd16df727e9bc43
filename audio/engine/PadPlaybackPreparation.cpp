/*
 * Turns a request to sound a pad into a playback the engine can start, and into the command that
 * starts it by hand. prepare picks one of three builders by what the request carries, and the
 * sample builder alone needs an entry from the cache; prepareUncached builds the same sample
 * playback without that cache. A missing entry or a std::exception comes back as an empty
 * optional. manualTrigger is a separate last step that joins a finished playback to the trigger
 * derived from its request.
 */
#include "audio/engine/PadPlaybackPreparation.h"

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
    // The negated test also catches NaN, which fails the comparison and would otherwise reach
    // lround.
    if (! (gain > 0.0f))
        return 0;
    // A gain of 0.5 gives 63.5 and so 64, and 2.0 is cut to 1.0 and gives 127. A gain above 0 can
    // still round to 0: 0.003 gives 0.381.
    return static_cast<int>(std::lround(std::min(gain, 1.0f) * static_cast<float>(highestVelocity)));
}

PadTriggerRequest makeManualTrigger(const PadAuditionRequest& request) noexcept
{
    PadTriggerRequest trigger;
    trigger.source = PadTriggerSource::manual;
    trigger.globalPadIndex = 0;
    // The sum is made in 64 bits so that an extreme offset cannot overflow before the clamp.
    // Offset 80 gives 140 and is held at 127; offset -70 gives -10 and is held at 0.
    trigger.key = static_cast<int>(
        std::clamp<std::int64_t>(std::int64_t { request.keyOffset } + keyOfPadPitch, lowestKey, highestKey));
    trigger.velocity = velocityFromGain(request.velocityGain);
    trigger.pan = 0; // the request's pan offset reaches the voice once, through the playback
    trigger.triggerKey = request.triggerId;
    trigger.chopSlice = request.chopSliceAudition ? request.triggerId : 0;
    return trigger;
}

// Dereferences request.instrumentPlugin, so the caller must have checked that it is set, as
// prepare does.
std::optional<PreparedPadPlayback> makeInstrumentPluginPlayback(const PadAuditionRequest& request)
{
    if (! request.instrumentPlugin->isValid())
        return std::nullopt;

    PreparedPadPlayback playback;
    playback.valid = true;
    playback.padTrackId = request.padTrackId;
    playback.hasInstrumentPlugin = true;
    playback.instrumentPlugin = *request.instrumentPlugin;
    // A request without an instrument id falls back to the pad's track id.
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

// The audio, its sample rate, the region and the fades come from the decoded entry; how they are
// played (pitch, envelope, loop, chord, mute group, pan) comes from the request.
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
} // namespace

std::optional<PreparedPadPlayback> PadPlaybackPreparation::prepare(const PadAuditionRequest& request)
{
    try
    {
        // The order decides: a request with both instruments plays the plugin. An invalid plugin
        // ends the preparation here, without falling through to the MIDI instrument or the sample.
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

std::optional<PreparedPadPlayback> PadPlaybackPreparation::prepareUncached(const PadAuditionRequest& request) const
{
    try
    {
        // Takes only the decode settings from the member cache, so the same bounds apply to both
        // paths.
        const auto entry = PreparedAudioCache::prepareUncached(request, cache.decodeSettings());
        if (! entry)
            return std::nullopt;
        return makeSamplePlayback(request, *entry);
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

std::optional<PreparedAudioCacheEntry> PadPlaybackPreparation::prepareCachedAudio(const PadAuditionRequest& request)
{
    try
    {
        return cache.prepare(request);
    }
    catch (const std::exception&)
    {
        return std::nullopt; // a decode that could not get its memory caches nothing
    }
}

AudioCommand PadPlaybackPreparation::manualTrigger(const PadAuditionRequest& request, PreparedPadPlayback playback)
{
    AudioCommand command;
    command.type = AudioCommandType::triggerPad;
    command.trigger = makeManualTrigger(request);
    // The playback is taken by value and moved on, and its valid flag is not checked here, so
    // callers should pass only what a preparation returned.
    command.playback = std::move(playback);
    return command;
}

} // namespace nolk::audio
