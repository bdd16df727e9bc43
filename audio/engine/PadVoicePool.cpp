/*
 * Turns one pad hit into voices from a fixed pool. startHit gathers the hit's values from a chop
 * slice or from the prepared region, fades the voices the hit replaces, then prepares one voice
 * per chord note and lists its index. The stealing and killing helpers walk that list, while the
 * search for a free voice walks the pool itself. A killed voice keeps its slot until its fade
 * ends, so room made by a kill serves a later hit. Ended voices stay listed until
 * removeEndedVoices runs, which is why the helpers test each entry again.
 */
#include "audio/engine/PadVoicePool.h"

#include "audio/engine/PadVoiceStart.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio
{

namespace
{
constexpr int largestPadVoiceLimit = 64;

struct ChopSampleSpan
{
    int start { 0 };
    int end { 0 };
};

// The samples of chop slice `slice` (1-based) of an n-sample buffer, or nothing when the cues
// do not make a proper slice of it; the hit then plays the prepared region.
std::optional<ChopSampleSpan> chopSliceSampleSpan(const domain::ChopCuePoints& cues, int slice, int n) noexcept
{
    // The clamp keeps both array reads below inside the cue array, whatever count was stored.
    const int cueCount = std::clamp(cues.cueCount, 0, domain::ChopCuePoints::maximumCueCount);
    if (slice <= 0 || slice > cueCount || n < 2)
        return std::nullopt;
    const double from = cues.cuePositionsNormalized[static_cast<std::size_t>(slice - 1)];
    // The last slice has no following cue and runs to the end of the sample.
    const double to = slice < cueCount ? cues.cuePositionsNormalized[static_cast<std::size_t>(slice)] : 1.0;
    // Written as a negated condition so that a NaN cue, which fails every comparison, is rejected
    // along with cues that are equal or out of order.
    if (! (from >= 0.0 && to <= 1.0 && to > from))
        return std::nullopt;

    ChopSampleSpan span;
    // The start rounds down and the end rounds up. With n = 1000 and cues 0.25 and 0.5005 the span
    // is 250 to 501, and the next slice starts at 500, so neighbours may share a sample.
    span.start = static_cast<int>(std::clamp(std::floor(from * n), 0.0, static_cast<double>(n - 1)));
    const double end = std::ceil(to * n);
    span.end = end > span.start ? static_cast<int>(std::min(end, static_cast<double>(n))) : span.start + 1;
    return span;
}

double voicePitchRatioFor(std::int64_t semitones) noexcept
{
    // Equal temperament: 12 semitones give 2.0, -12 give 0.5 and 7 give about 1.498.
    return std::pow(2.0, static_cast<double>(semitones) / 12.0);
}
} // namespace

PadVoicePool::PadVoicePool(std::size_t size) : voices(size)
{
    // listVoice refuses duplicates, so the list cannot outgrow this capacity and its push_back
    // does not allocate while rendering.
    listed.reserve(voices.size());
}

bool PadVoicePool::startHit(const PreparedPadPlayback& playback, const PadTriggerRequest& trigger,
                            double hostSampleRate)
{
    // Fields the slice branch leaves alone keep the defaults of PadVoiceStart: zero fades, mute
    // group 0 and default envelope and loop.
    PadVoiceStart start;
    // The playback must carry audio; the pointer is used without a check.
    const int bufferLength = playback.audio->getNumSamples();
    if (const auto slice = chopSliceSampleSpan(playback.chopCues, trigger.chopSlice, bufferLength))
    {
        // A slice plays alone on its pad, without envelope, loop, edge fades or mute group.
        start.regionStartSample = slice->start;
        start.regionLength = slice->end - slice->start;
        // Taken from the rounded samples, not from the cues, so the fractions match what is
        // played.
        start.region = { static_cast<double>(slice->start) / bufferLength,
                         static_cast<double>(slice->end) / bufferLength };
        start.chopSliceVoice = true;
        // Must be cleared here, because the default is true.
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
            // The limit is at least 1, so reaching it means the pad has a listed voice to steal.
            // This runs once, before the chord loop: with a limit of 4 and four voices playing, a
            // three-note chord fades one voice and adds three.
            if (activeVoiceCountForPad(playback.padTrackId) >= limit)
                voices[oldestActiveVoiceIndexForPad(playback.padTrackId)].beginForceKill();
        }
    }

    // Done before any new voice is prepared, so the notes of a chord do not silence each other.
    // Group 0 means no group.
    if (start.muteGroup != 0)
        forceKillVoicesOfMuteGroup(start.muteGroup);

    // One serial covers the whole hit, so the voices of a chord tie when the oldest is looked for.
    start.triggerSequence = serials.next();
    start.sourceSampleRate = playback.sourceSampleRate;
    start.hostSampleRate = hostSampleRate;
    start.triggerKey = trigger.triggerKey;
    start.key = trigger.key;
    start.velocity = std::clamp(trigger.velocity, 1, 127);
    start.velocityGain = static_cast<float>(start.velocity) / 127.0f;
    start.chopSlice = trigger.chopSlice;
    // Summed in 64 bits so extreme values cannot overflow before the clamp: 80 plus an offset of
    // 50 gives 130, held at 100.
    start.pan = static_cast<int>(std::clamp(static_cast<std::int64_t>(trigger.pan) + playback.panOffset,
                                            std::int64_t { -100 }, std::int64_t { 100 }));
    start.characterEngineState = playback.characterEngineState;
    start.channelMode = playback.voiceSettings.channelMode;
    start.reverse = playback.reverse;
    start.source = trigger.source;
    start.eventId = trigger.eventId;
    start.tick = trigger.tick;

    // A sequencer hit takes a single voice, at the first interval if the playback has a chord.
    // Without intervals the count of 0 becomes 1 and the note plays at interval 0.
    const std::uint64_t voiceCount = trigger.source == PadTriggerSource::sequencer
                                         ? 1
                                         : std::min(std::max(playback.chordIntervalCount, std::uint64_t { 1 }),
                                                    PreparedPadPlayback::largestChord);
    for (std::uint64_t chordVoice = 0; chordVoice < voiceCount; ++chordVoice)
    {
        const auto index = findInactiveVoiceIndex();
        if (! index)
        {
            // Chord notes already started keep sounding. The fading voice is not free yet, so the
            // search is not repeated for this hit.
            makeRoomForNextHit();
            return false;
        }

        const std::int64_t interval =
            playback.chordIntervalCount > 0 ? playback.chordIntervals[static_cast<std::size_t>(chordVoice)] : 0;
        // Key 60 adds nothing. Interval 4, key 62 and a pitch of -12 sum to -6 semitones, a ratio
        // of about 0.707.
        start.pitchRatio = voicePitchRatioFor(interval + (static_cast<std::int64_t>(trigger.key) - 60)
                                              + playback.pitchSemitones);
        // A voice that refuses to start is not listed and the search position stays put, yet the
        // hit still returns true. After a success the search resumes one slot further on, wrapping
        // from the last to the first.
        if (voices[*index].prepare(playback.padTrackId, playback.audio, start))
        {
            listVoice(*index);
            searchStart = (*index + 1) % voices.size();
        }
    }
    return true;
}

// The oldest sounding voice makes room; it is free once its 2 ms fade is done.
void PadVoicePool::makeRoomForNextHit() noexcept
{
    std::optional<std::size_t> oldest;
    for (const auto index : listed)
    {
        if (index >= voices.size() || ! voices[index].isActive())
            continue;
        // On equal serials the entry listed later wins, as in the other searches for the oldest
        // voice.
        if (! oldest || voices[index].triggerSequence() <= voices[*oldest].triggerSequence())
            oldest = index;
    }
    if (oldest)
        voices[*oldest].beginForceKill();
}

void PadVoicePool::forceKillVoicesOfPad(const domain::PadTrackId& padTrackId) noexcept
{
    // Only starts the fades; the list is left unchanged, so it can be walked here without
    // invalidating the loop.
    for (const auto index : listed)
        if (index < voices.size() && voices[index].belongsToPad(padTrackId))
            voices[index].beginForceKill();
}

void PadVoicePool::forceKillVoicesOfMuteGroup(int muteGroup) noexcept
{
    for (const auto index : listed)
        if (index < voices.size() && voices[index].isActive() && voices[index].muteGroup() == muteGroup)
            voices[index].beginForceKill();
}

void PadVoicePool::forceKillActiveVoices() noexcept
{
    for (const auto index : listed)
    {
        if (index >= voices.size())
            continue;
        auto& voice = voices[index];
        if (voice.isActive() && ! voice.isForceKilling())
            voice.beginForceKill();
    }
}

int PadVoicePool::activeVoiceCountForPad(const domain::PadTrackId& padTrackId) const noexcept
{
    int count = 0;
    for (const auto index : listed)
        if (index < voices.size() && voices[index].belongsToPad(padTrackId))
            ++count;
    return count;
}

std::size_t PadVoicePool::oldestActiveVoiceIndexForPad(const domain::PadTrackId& padTrackId) const noexcept
{
    std::optional<std::size_t> oldest;
    for (const auto index : listed)
    {
        if (index >= voices.size() || ! voices[index].belongsToPad(padTrackId))
            continue;
        if (! oldest || voices[index].triggerSequence() <= voices[*oldest].triggerSequence())
            oldest = index; // a later entry wins a tie
    }
    return oldest ? *oldest : oldestActiveVoiceIndex();
}

std::size_t PadVoicePool::oldestActiveVoiceIndex() const noexcept
{
    // Some index is returned in any case: 0 with nothing listed, or the first entry when all
    // listed voices have ended. The result alone does not prove that a voice is sounding.
    if (listed.empty())
        return 0;
    std::size_t oldest = listed.front();
    bool found = false;
    for (const auto index : listed)
    {
        if (index >= voices.size() || ! voices[index].isActive())
            continue;
        if (! found || voices[index].triggerSequence() <= voices[oldest].triggerSequence())
            oldest = index;
        found = true;
    }
    return oldest;
}

std::optional<std::size_t> PadVoicePool::findInactiveVoiceIndex() const noexcept
{
    const std::size_t poolSize = voices.size();
    for (std::size_t step = 0; step < poolSize; ++step)
    {
        // Visits each slot once from searchStart: in a pool of 4 starting at 3, the order is 3, 0,
        // 1, 2.
        const std::size_t index = (searchStart + step) % poolSize;
        if (! voices[index].isActive())
            return index;
    }
    return std::nullopt;
}

void PadVoicePool::listVoice(std::size_t index) noexcept
{
    if (index >= voices.size())
        return;
    // A slot can end and be taken again before removeEndedVoices runs. A second entry would make
    // render play that voice twice per block; instead it keeps its earlier place in the list.
    if (std::find(listed.begin(), listed.end(), index) != listed.end())
        return;
    listed.push_back(index); // within the capacity reserved for the whole pool
}

void PadVoicePool::removeEndedVoices() noexcept
{
    // Erasing keeps the order of the remaining entries and the reserved capacity.
    std::erase_if(listed, [this](std::size_t index) { return index >= voices.size() || ! voices[index].isActive(); });
}

void PadVoicePool::reset()
{
    // Voices are cut here without a fade. The serials are not restarted, since instrument notes
    // draw from the same count.
    listed.clear();
    searchStart = 0;
    for (auto& voice : voices)
        voice = PadAuditionVoice {};
}

} // namespace nolk::audio
