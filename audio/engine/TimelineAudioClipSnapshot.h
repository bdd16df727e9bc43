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

    // How many entries the renderer reads, whatever the count claims.
    int readableClipCount() const noexcept;
    // Whether a non-zero id is among the readable entries.
    bool contains(std::uint64_t audioClipId) const noexcept;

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
