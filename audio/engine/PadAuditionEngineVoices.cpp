// Voice allocation: which voices a hit takes and which it silences, what happens when the pool
// is full, chord hits, and rendering every sounding voice into its pad's bus.

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadVoiceStart.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio
{

namespace
{
constexpr int largestPadVoiceLimit = 64;
constexpr std::uint64_t largestChord = 5;

struct SampleSpan
{
    int start { 0 };
    int end { 0 };
};

// The samples of chop slice `slice` (1-based) of an n-sample buffer, or nothing when the cues
// do not make a proper slice of it; the hit then plays the prepared region.
std::optional<SampleSpan> chopSliceSpan(const domain::ChopCuePoints& cues, int slice, int n) noexcept
{
    const int cueCount = std::clamp(cues.cueCount, 0, domain::ChopCuePoints::maximumCueCount);
    if (slice <= 0 || slice > cueCount || n < 2)
        return std::nullopt;
    const double from = cues.cuePositionsNormalized[static_cast<std::size_t>(slice - 1)];
    const double to = slice < cueCount ? cues.cuePositionsNormalized[static_cast<std::size_t>(slice)] : 1.0;
    if (! (from >= 0.0 && to <= 1.0 && to > from))
        return std::nullopt;

    SampleSpan span;
    span.start = static_cast<int>(std::clamp(std::floor(from * n), 0.0, static_cast<double>(n - 1)));
    const double end = std::ceil(to * n);
    span.end = end > span.start ? static_cast<int>(std::min(end, static_cast<double>(n))) : span.start + 1;
    return span;
}

double pitchRatioFor(std::int64_t semitones) noexcept
{
    return std::pow(2.0, static_cast<double>(semitones) / 12.0);
}
} // namespace

void PadAuditionEngine::triggerPreparedPad(const PreparedPadPlayback& playback, const PadTriggerRequest& trigger)
{
    if (playback.hasInstrumentPlugin)
    {
        triggerPreparedInstrumentPad(playback, trigger);
        return;
    }
    if (playback.hasMidiInstrument)
    {
        triggerPreparedMidiInstrumentPad(playback, trigger);
        return;
    }
    if (! playback.valid || playback.audio == nullptr)
        return;

    PadVoiceStart start;
    const int bufferLength = playback.audio->getNumSamples();
    if (const auto slice = chopSliceSpan(playback.chopCues, trigger.chopSlice, bufferLength))
    {
        // A slice plays alone on its pad, without envelope, loop, edge fades or mute group.
        start.regionStartSample = slice->start;
        start.regionLength = slice->end - slice->start;
        start.region = { static_cast<double>(slice->start) / bufferLength,
                         static_cast<double>(slice->end) / bufferLength };
        start.chopSliceVoice = true;
        start.gateRelease = false;
        forceKillVoicesOfPad(playback.padTrackId);
    }
    else
    {
        start.regionStartSample = playback.regionStartSample;
        start.regionLength = playback.regionLengthSamples;
        start.region = playback.region;
        start.fadeInSamples = playback.fadeInSamples;
        start.fadeOutSamples = playback.fadeOutSamples;
        start.adsr = playback.adsr;
        start.loopSettings = playback.loopSettings;
        start.muteGroup = playback.muteGroup;
        start.chopSliceVoice = playback.chopSliceAudition;
        start.gateRelease = playback.triggerMode == 1;

        if (playback.voiceSettings.allocationMode == domain::VoiceAllocationMode::monophonic)
        {
            forceKillVoicesOfPad(playback.padTrackId);
        }
        else
        {
            // One voice makes room per hit, even when the pad is further over its limit.
            const int limit = std::clamp(playback.voiceSettings.maxVoices, 1, largestPadVoiceLimit);
            if (activeVoiceCountForPad(playback.padTrackId) >= limit)
                voices[oldestActiveVoiceIndexForPad(playback.padTrackId)].beginForceKill();
        }
    }

    if (start.muteGroup != 0)
        forceKillVoicesOfMuteGroup(start.muteGroup);

    ++triggerSerial;
    start.triggerSequence = triggerSerial;
    start.sourceSampleRate = playback.sourceSampleRate;
    start.hostSampleRate = sampleRate;
    start.triggerKey = trigger.triggerKey;
    start.key = trigger.key;
    start.velocity = std::clamp(trigger.velocity, 1, 127);
    start.velocityGain = static_cast<float>(start.velocity) / 127.0f;
    start.chopSlice = trigger.chopSlice;
    start.pan = static_cast<int>(std::clamp(static_cast<std::int64_t>(trigger.pan) + playback.panOffset,
                                            std::int64_t { -100 }, std::int64_t { 100 }));
    start.characterEngineState = playback.characterEngineState;
    start.channelMode = playback.voiceSettings.channelMode;
    start.reverse = playback.reverse;
    start.source = trigger.source;
    start.eventId = trigger.eventId;
    start.tick = trigger.tick;

    const std::uint64_t voiceCount = trigger.source == PadTriggerSource::sequencer
                                         ? 1
                                         : std::min(std::max(playback.chordIntervalCount, std::uint64_t { 1 }),
                                                    largestChord);
    for (std::uint64_t chordVoice = 0; chordVoice < voiceCount; ++chordVoice)
    {
        const auto index = findInactiveVoiceIndex();
        if (! index)
        {
            handleVoiceExhaustion(); // the rest of the hit is dropped
            return;
        }

        const std::int64_t interval =
            playback.chordIntervalCount > 0 ? playback.chordIntervals[static_cast<std::size_t>(chordVoice)] : 0;
        start.pitchRatio = pitchRatioFor(interval + (static_cast<std::int64_t>(trigger.key) - 60)
                                         + playback.pitchSemitones);
        if (voices[*index].prepare(playback.padTrackId, playback.audio, start))
        {
            activateVoiceIndex(*index);
            voiceSearchStart = (*index + 1) % voices.size();
        }
    }

    publishPlayheadSnapshots();
}

void PadAuditionEngine::handleVoiceExhaustion() noexcept
{
    diagnostics.voiceExhaustionCount.fetch_add(1, std::memory_order_relaxed);

    // The oldest sounding voice makes room; it is free once its 2 ms fade is done.
    std::optional<std::size_t> oldest;
    for (const auto index : activeVoiceIndices)
    {
        if (index >= voices.size() || ! voices[index].isActive())
            continue;
        if (! oldest || voices[index].triggerSequence() <= voices[*oldest].triggerSequence())
            oldest = index;
    }
    if (oldest)
        voices[*oldest].beginForceKill();
}

void PadAuditionEngine::forceKillVoicesOfPad(const domain::PadTrackId& padTrackId) noexcept
{
    for (const auto index : activeVoiceIndices)
        if (index < voices.size() && voices[index].belongsToPad(padTrackId))
            voices[index].beginForceKill();
}

void PadAuditionEngine::forceKillVoicesOfMuteGroup(int muteGroup) noexcept
{
    for (const auto index : activeVoiceIndices)
        if (index < voices.size() && voices[index].isActive() && voices[index].muteGroup() == muteGroup)
            voices[index].beginForceKill();
}

int PadAuditionEngine::activeVoiceCountForPad(const domain::PadTrackId& padTrackId) const noexcept
{
    int count = 0;
    for (const auto index : activeVoiceIndices)
        if (index < voices.size() && voices[index].belongsToPad(padTrackId))
            ++count;
    return count;
}

std::size_t PadAuditionEngine::oldestActiveVoiceIndexForPad(const domain::PadTrackId& padTrackId) const noexcept
{
    std::optional<std::size_t> oldest;
    for (const auto index : activeVoiceIndices)
    {
        if (index >= voices.size() || ! voices[index].belongsToPad(padTrackId))
            continue;
        if (! oldest || voices[index].triggerSequence() <= voices[*oldest].triggerSequence())
            oldest = index; // a later entry wins a tie
    }
    return oldest ? *oldest : oldestActiveVoiceIndex();
}

std::size_t PadAuditionEngine::oldestActiveVoiceIndex() const noexcept
{
    if (activeVoiceIndices.empty())
        return 0;
    std::size_t oldest = activeVoiceIndices.front();
    bool found = false;
    for (const auto index : activeVoiceIndices)
    {
        if (index >= voices.size() || ! voices[index].isActive())
            continue;
        if (! found || voices[index].triggerSequence() <= voices[oldest].triggerSequence())
            oldest = index;
        found = true;
    }
    return oldest;
}

std::optional<std::size_t> PadAuditionEngine::findInactiveVoiceIndex() const noexcept
{
    const std::size_t poolSize = voices.size();
    for (std::size_t step = 0; step < poolSize; ++step)
    {
        const std::size_t index = (voiceSearchStart + step) % poolSize;
        if (! voices[index].isActive())
            return index;
    }
    return std::nullopt;
}

void PadAuditionEngine::activateVoiceIndex(std::size_t index) noexcept
{
    if (index >= voices.size())
        return;
    if (std::find(activeVoiceIndices.begin(), activeVoiceIndices.end(), index) != activeVoiceIndices.end())
        return;
    activeVoiceIndices.push_back(index); // within the capacity reserved for the whole pool
}

void PadAuditionEngine::renderVoices(int startSample, int numSamples)
{
    if (currentMixerRouting == nullptr)
        return; // without a routing nothing renders, and no voice advances

    // Voices apply only their own gains and pan; the pad's strip is applied once per bus when
    // the pad buses are mixed into their groups.
    const MixerChannelRoute& neutralRoute = neutralVoiceRoute;
    renderActiveInstrumentPads(startSample, numSamples);

    for (const auto index : activeVoiceIndices)
    {
        if (index >= voices.size())
            continue;
        auto& voice = voices[index];
        if (! voice.isActive())
            continue;

        MixerStereoPeak peak;
        const int padIndex = globalPadIndexFromPadTrackId(voice.padTrackId());
        if (padIndex < 0)
        {
            // A voice of no pad, such as the browser's preview, is heard through the master.
            voice.render(mixerBuses.masterMixBus(), startSample, numSamples, neutralRoute, false, peak);
            mixerBuses.masterMixBusActive = true;
        }
        else if (currentMixerRouting->padRoutes[static_cast<std::size_t>(padIndex)].isRouted())
        {
            voice.render(mixerBuses.padBus(padIndex), startSample, numSamples, neutralRoute, false, peak);
            mixerBuses.padBusHasSignal[static_cast<std::size_t>(padIndex)] = 1;
            mixerBuses.padBusDirty[static_cast<std::size_t>(padIndex)] = 1;
        }
        // A pad without a group neither sounds nor advances until a routing gives it one.
    }

    cleanupInactiveVoiceIndices();
}

} // namespace nolk::audio
