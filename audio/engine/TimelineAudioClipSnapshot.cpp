/*
 * Fills in, orders and patches one fixed-size clip snapshot in place, without taking heap memory
 * for the table itself. Lookups by id scan the entries up to the readable count, while the time
 * index serves the renderer's search by ticks. Code that changes ticks or the count has to rebuild
 * that index afterwards; gains, fades and the loop leave it valid. The patches look for their clip
 * before writing, so a failed one leaves the snapshot untouched.
 */
#include "audio/engine/TimelineAudioClipSnapshot.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nolk::audio
{

namespace
{
constexpr float silentGainDb = -96.0f;
constexpr float loudestGainDb = 24.0f;
} // namespace

// Decibels to a linear factor: -6 dB gives 10^(-0.3), about 0.501. Every non-finite value, even
// plus infinity, becomes silence, and there is no upper limit here.
float timelineAudioClipLinearGain(float gainDb) noexcept
{
    if (! std::isfinite(gainDb) || gainDb <= silentGainDb)
        return 0.0f;
    return static_cast<float>(std::pow(10.0, static_cast<double>(gainDb) / 20.0));
}

int TimelineAudioClipSnapshot::readableClipCount() const noexcept
{
    // Keeps every loop inside the array even if the count is negative or above 512.
    return std::clamp(clipCount, 0, capacity);
}

bool TimelineAudioClipSnapshot::contains(std::uint64_t audioClipId) const noexcept
{
    if (audioClipId == 0)
        return false;
    const int count = readableClipCount();
    for (int index = 0; index < count; ++index)
        if (clips[static_cast<std::size_t>(index)].audioClipId == audioClipId)
            return true;
    return false;
}

// With starts 960, 0, 480 and lengths 100, 600, 100 the order becomes 1, 2, 0 and the latest ends
// 600, 600, 1060.
void TimelineAudioClipSnapshot::indexByTime() noexcept
{
    const int count = readableClipCount();
    for (int index = 0; index < count; ++index)
        entriesByStart[static_cast<std::size_t>(index)] = static_cast<std::int16_t>(index);
    // std::sort, not a stable sort: that one may take a buffer from the heap.
    std::sort(entriesByStart.begin(), entriesByStart.begin() + count, [this](std::int16_t a, std::int16_t b) {
        const auto startA = clips[static_cast<std::size_t>(a)].startTick;
        const auto startB = clips[static_cast<std::size_t>(b)].startTick;
        // Equal starts fall back to the entry index, which gives one definite order although
        // std::sort is not stable.
        return startA != startB ? startA < startB : a < b;
    });
    std::int64_t latestEnd = std::numeric_limits<std::int64_t>::min();
    for (int place = 0; place < count; ++place)
    {
        const auto& clip = clips[static_cast<std::size_t>(entriesByStart[static_cast<std::size_t>(place)])];
        // The running maximum never falls from place to place, which is what allows
        // visitEntriesTouching to search it by halving.
        latestEnd = std::max(latestEnd, clip.startTick + clip.lengthTicks);
        latestEndByStart[static_cast<std::size_t>(place)] = latestEnd;
    }
    indexedClipCount = count;
}

void TimelineAudioClipSnapshot::clear() noexcept
{
    // Entries without id, audio and file count as empty already and are not rewritten.
    for (auto& clip : clips)
        if (clip.audioClipId != 0 || clip.audio != nullptr || clip.file != juce::File())
            clip = {};
    loopStartTick = 0;
    loopLengthTicks = 0;
    clipCount = 0;
    indexedClipCount = 0;
    loopEnabled = false;
}

void TimelineAudioClipSnapshot::setLoop(const TimelineAudioLoopRange& loop) noexcept
{
    loopStartTick = loop.loopStartTick;
    loopLengthTicks = loop.loopLengthTicks;
    loopEnabled = loop.loopEnabled;
}

bool TimelineAudioClipSnapshot::keepOnlyClip(std::uint64_t audioClipId) noexcept
{
    if (audioClipId == 0)
        return false;
    const int count = readableClipCount();
    int found = -1;
    for (int index = 0; index < count && found < 0; ++index)
        if (clips[static_cast<std::size_t>(index)].audioClipId == audioClipId)
            found = index;
    if (found < 0)
        return false;

    if (found != 0)
        std::swap(clips[0], clips[static_cast<std::size_t>(found)]);
    // Wiped up to the capacity, not just the old count, so no other entry keeps a reference to
    // decoded audio.
    for (std::size_t index = 1; index < clips.size(); ++index)
        clips[index] = {};
    clipCount = 1;
    // Needs the new count and the moved clip, so it comes after both.
    indexByTime();
    loopStartTick = 0;
    // Measured from tick 0: a clip at 960 lasting 480 gives 1440.
    loopLengthTicks = clips[0].startTick + clips[0].lengthTicks;
    loopEnabled = false;
    return true;
}

bool TimelineAudioClipSnapshot::setClipGainDb(std::uint64_t audioClipId, float gainDb) noexcept
{
    if (audioClipId == 0 || ! std::isfinite(gainDb) || gainDb > loudestGainDb || gainDb < silentGainDb)
        return false;
    const float gain = timelineAudioClipLinearGain(gainDb);
    bool changed = false;
    const int count = readableClipCount();
    for (int index = 0; index < count; ++index)
    {
        auto& clip = clips[static_cast<std::size_t>(index)];
        if (clip.audioClipId != audioClipId)
            continue;
        clip.gain = gain;
        // A match counts as a change even when the gain was already the same.
        changed = true;
    }
    return changed;
}

bool TimelineAudioClipSnapshot::setClipFades(std::uint64_t audioClipId, std::int64_t fadeInTicks,
                                             std::int64_t fadeOutTicks) noexcept
{
    if (audioClipId == 0 || fadeInTicks < 0 || fadeOutTicks < 0)
        return false;
    bool changed = false;
    const int count = readableClipCount();
    for (int index = 0; index < count; ++index)
    {
        auto& clip = clips[static_cast<std::size_t>(index)];
        // Compared without adding, so that huge fades cannot overflow into a fit.
        if (clip.audioClipId != audioClipId || fadeInTicks > clip.lengthTicks
            || fadeOutTicks > clip.lengthTicks - fadeInTicks)
            continue;
        // At a length of 480, fades of 300 and 180 fit exactly, while 300 and 181 leave the entry
        // alone.
        clip.fadeInTicks = fadeInTicks;
        clip.fadeOutTicks = fadeOutTicks;
        changed = true;
    }
    return changed;
}

} // namespace nolk::audio
