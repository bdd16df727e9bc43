#pragma once

#include "audio/engine/PreparedTimelineAudioClip.h"

#include <array>
#include <cstdint>

namespace nolk::audio
{

// The song loop as the clip renderer applies it.
struct TimelineAudioLoopRange
{
    std::int64_t loopStartTick { 0 };
    // While the loop is on its length (at least 6); otherwise the song's end, unused for playback.
    std::int64_t loopLengthTicks { 0 };
    bool loopEnabled { false };
};

// Every timeline audio clip the audio thread plays, in the arrangement's clip order, with the
// song loop. A fixed-size value handed over in three pre-allocated slots; only the first
// clipCount entries are meaningful, the others are empty. About 60 KB: keep it on the heap.
struct TimelineAudioClipSnapshot
{
    static constexpr int capacity = 512;

    std::array<PreparedTimelineAudioClip, capacity> clips {};
    std::int64_t loopStartTick { 0 };
    std::int64_t loopLengthTicks { 0 };
    std::int32_t clipCount { 0 };
    bool loopEnabled { false };

    // The entries by time, so that a block finds its clips without reading every entry:
    // entry indices ordered by start tick, and at each place the latest end tick of that
    // entry and all before it. Valid while `indexedClipCount` equals the readable count;
    // whoever changes the entries' ticks or count calls `indexByTime` again.
    std::array<std::int16_t, capacity> entriesByStart {};
    std::array<std::int64_t, capacity> latestEndByStart {};
    std::int32_t indexedClipCount { 0 };

    // How many entries the renderer reads, whatever the count claims.
    int readableClipCount() const noexcept;
    // Whether a non-zero id is among the readable entries.
    bool contains(std::uint64_t audioClipId) const noexcept;

    // Orders the readable entries by time. Allocates nothing.
    void indexByTime() noexcept;
    bool isIndexedByTime() const noexcept { return indexedClipCount == readableClipCount(); }
    // Calls visit(entryIndex) for every indexed entry whose span [start, start + length]
    // touches [fromTick, toTick], in no particular order.
    template <typename Visit>
    void visitEntriesTouching(std::int64_t fromTick, std::int64_t toTick, Visit&& visit) const noexcept
    {
        const int count = isIndexedByTime() ? indexedClipCount : 0;
        // The first place whose running latest end reaches fromTick: nothing before it can.
        int low = 0, high = count;
        while (low < high)
        {
            const int middle = (low + high) / 2;
            if (latestEndByStart[static_cast<std::size_t>(middle)] < fromTick)
                low = middle + 1;
            else
                high = middle;
        }
        for (int place = low; place < count; ++place)
        {
            const auto entry = entriesByStart[static_cast<std::size_t>(place)];
            const auto& clip = clips[static_cast<std::size_t>(entry)];
            if (clip.startTick > toTick)
                break;
            if (clip.startTick + clip.lengthTicks >= fromTick)
                visit(static_cast<int>(entry));
        }
    }

    // Back to the empty snapshot; drops every reference to decoded audio.
    void clear() noexcept;
    void setLoop(const TimelineAudioLoopRange& loop) noexcept;

    // The listening patches. Each reports whether it changed anything; on false the snapshot
    // is as it was.
    // Keeps only the first entry with the id, with the loop off over that clip's range.
    bool keepOnlyClip(std::uint64_t audioClipId) noexcept;
    // Every entry with the id takes the gain (-96..24 dB, finite).
    bool setClipGainDb(std::uint64_t audioClipId, float gainDb) noexcept;
    // Every entry with the id whose length holds both fades takes them (each >= 0).
    bool setClipFades(std::uint64_t audioClipId, std::int64_t fadeInTicks, std::int64_t fadeOutTicks) noexcept;
};

} // namespace nolk::audio
