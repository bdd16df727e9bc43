#pragma once

#include "audio/engine/PreparedAudioCacheSettings.h"
#include "audio/engine/PreparedPadPlayback.h"
#include "sequencer/AudioAssetMetadata.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace nolk::audio
{

// Which version of an audio file a decoded buffer holds. Two keys match when all four agree.
struct PreparedTimelineAudioAssetCacheKey
{
    juce::String path;                  // the file's full path
    std::int64_t fileSize { 0 };        // bytes
    std::int64_t modificationTime { 0 }; // milliseconds since the epoch
    std::int64_t sourceLengthSamples { 0 }; // the asset's length as the arrangement records it

    bool operator==(const PreparedTimelineAudioAssetCacheKey&) const = default;
};

// A decoded timeline audio file.
struct PreparedTimelineAudioAssetCacheEntry
{
    juce::String path;
    std::int64_t fileSize { 0 };
    std::int64_t modificationTime { 0 };
    std::int64_t sourceLengthSamples { 0 };
    SharedSampleBuffer audio;
    double sampleRate { 0.0 };      // the file's rate, else the metadata's
    std::int64_t lengthSamples { 0 };
    std::int32_t numChannels { 0 };

    PreparedTimelineAudioAssetCacheKey key() const;
};

// The decoded audio files of the song timeline's clips, each read whole once per file version
// and shared with every clip snapshot that plays it. Decoding keeps the pad samples' bounds:
// at most the settings' frame count, never more than the file's size can hold, at most 8
// channels; a file beyond them, or one that cannot be decoded or allocated, is simply not
// prepared. Pruned to what the newest snapshot uses.
//
// Message thread only; no lock. A buffer lives while this cache or any snapshot slot holds it,
// and the slots are emptied on the message thread as well.
class TimelineAudioAssetCache
{
public:
    explicit TimelineAudioAssetCache(PreparedAudioCacheSettings settings);

    // Reads the file's size and modification time; nothing else.
    static PreparedTimelineAudioAssetCacheKey makeKey(const sequencer::AudioAssetMetadata& metadata,
                                                      const juce::File& file);
    static bool keysMatch(const PreparedTimelineAudioAssetCacheKey& a,
                          const PreparedTimelineAudioAssetCacheKey& b) noexcept;

    // The decoded file, read when no entry matches. Nothing, and nothing cached, when the file
    // is missing, the metadata has a non-positive length, rate or channel count, or decoding
    // fails. Never throws.
    std::optional<PreparedTimelineAudioAssetCacheEntry> prepare(const sequencer::AudioAssetMetadata& metadata,
                                                                const juce::File& file) noexcept;
    const PreparedTimelineAudioAssetCacheEntry* find(const PreparedTimelineAudioAssetCacheKey& key) const noexcept;

    // Keeps the entries whose key is among usedKeys, in their order; an empty list empties it.
    void prune(const std::vector<PreparedTimelineAudioAssetCacheKey>& usedKeys) noexcept;
    void clear() noexcept;

    std::size_t size() const noexcept { return entries.size(); }
    std::uint64_t decodeCount() const noexcept { return decodes; }

private:
    PreparedAudioCacheSettings settings;
    std::vector<PreparedTimelineAudioAssetCacheEntry> entries;
    std::uint64_t decodes { 0 };
};

} // namespace nolk::audio
