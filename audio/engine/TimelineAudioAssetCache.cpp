/*
 * Decodes timeline audio files and keeps the results in a list searched by path, size,
 * modification time and recorded length. prepare is the way in: it checks the metadata and the
 * file, looks for a matching entry and decodes only when there is none. Callers later pass the
 * keys still in use to prune, which drops the other entries.
 */
#include "audio/engine/TimelineAudioAssetCache.h"

#include "audio/engine/SampleFileDecoder.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace nolk::audio
{

namespace
{
// The comparison with zero already fails for NaN; isfinite also turns away an infinite rate.
bool hasUsableMetadata(const sequencer::AudioAssetMetadata& metadata) noexcept
{
    return metadata.sourceLengthSamples > 0 && metadata.sourceSampleRate > 0.0
           && std::isfinite(metadata.sourceSampleRate) && metadata.numChannels > 0;
}
} // namespace

PreparedTimelineAudioAssetCacheKey PreparedTimelineAudioAssetCacheEntry::key() const
{
    return { path, fileSize, modificationTime, sourceLengthSamples };
}

TimelineAudioAssetCache::TimelineAudioAssetCache(PreparedAudioCacheSettings cacheSettings)
    : settings(std::move(cacheSettings))
{
}

PreparedTimelineAudioAssetCacheKey TimelineAudioAssetCache::makeKey(const sequencer::AudioAssetMetadata& metadata,
                                                                    const juce::File& file)
{
    // Saving a file anew changes its size or time and so its key; the entry of the earlier version
    // no longer matches and stays until it is pruned.
    return { file.getFullPathName(), file.getSize(), file.getLastModificationTime().toMilliseconds(),
             metadata.sourceLengthSamples };
}

bool TimelineAudioAssetCache::keysMatch(const PreparedTimelineAudioAssetCacheKey& a,
                                        const PreparedTimelineAudioAssetCacheKey& b) noexcept
{
    return a == b;
}

const PreparedTimelineAudioAssetCacheEntry*
TimelineAudioAssetCache::find(const PreparedTimelineAudioAssetCacheKey& key) const noexcept
{
    // The pointer returned leads into the vector, so it holds only until the next prepare, prune
    // or clear changes the list.
    for (const auto& entry : entries)
        if (entry.path == key.path && entry.fileSize == key.fileSize && entry.modificationTime == key.modificationTime
            && entry.sourceLengthSamples == key.sourceLengthSamples)
            return &entry;
    return nullptr;
}

std::optional<PreparedTimelineAudioAssetCacheEntry>
TimelineAudioAssetCache::prepare(const sequencer::AudioAssetMetadata& metadata, const juce::File& file) noexcept
{
    try
    {
        if (! hasUsableMetadata(metadata) || ! file.existsAsFile())
            return std::nullopt;

        // Taken before decoding: if the file changes meanwhile, the entry carries the earlier key
        // and the next call decodes again.
        const auto key = makeKey(metadata, file);
        if (const auto* cached = find(key))
            return *cached;

        // Counts attempts, failed ones included. A failure leaves no entry, so asking again for
        // the same file decodes again.
        ++decodes;
        const auto decoded = settings.decoder ? settings.decoder(file, settings.maximumDecodedFrames)
                                              : decodeWholeSampleFile(file, settings.maximumDecodedFrames);
        if (decoded.audio == nullptr || decoded.audio->getNumSamples() < 1 || decoded.audio->getNumChannels() < 1)
            return std::nullopt;

        PreparedTimelineAudioAssetCacheEntry entry;
        entry.path = key.path;
        entry.fileSize = key.fileSize;
        entry.modificationTime = key.modificationTime;
        entry.sourceLengthSamples = key.sourceLengthSamples;
        entry.audio = decoded.audio;
        // The metadata's rate was checked above, so the entry's rate is positive and finite either
        // way.
        entry.sampleRate = decoded.sampleRate > 0.0 && std::isfinite(decoded.sampleRate) ? decoded.sampleRate
                                                                                         : metadata.sourceSampleRate;
        // The length actually decoded, which may differ from the recorded one in the key: 47990
        // frames against a recorded 48000 gives 47990 here.
        entry.lengthSamples = decoded.audio->getNumSamples();
        entry.numChannels = decoded.audio->getNumChannels();
        entries.push_back(entry);
        return entry;
    }
    catch (const std::exception&)
    {
        return std::nullopt; // a file too large for memory is left out like a broken one
    }
}

void TimelineAudioAssetCache::prune(const std::vector<PreparedTimelineAudioAssetCacheKey>& usedKeys) noexcept
{
    if (usedKeys.empty())
    {
        clear();
        return;
    }
    std::erase_if(entries, [&usedKeys](const PreparedTimelineAudioAssetCacheEntry& entry) {
        const auto key = entry.key();
        return std::none_of(usedKeys.begin(), usedKeys.end(),
                            [&key](const PreparedTimelineAudioAssetCacheKey& used) { return keysMatch(key, used); });
    });
}

void TimelineAudioAssetCache::clear() noexcept
{
    // The decode count is left as it is, so it runs on over the cache's whole life.
    entries.clear();
}

} // namespace nolk::audio
