#pragma once

#include "audio/engine/PadAuditionRequest.h"
#include "audio/engine/PlayableRegion.h"
#include "audio/engine/PreparedAudioCacheEntry.h"
#include "audio/engine/PreparedAudioCacheSettings.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace nolk::audio
{

// Prepared sample audio, kept so that hitting a pad again reads nothing from disk. Each file
// version is decoded once into one shared buffer; the regions prepared on it are small entries
// beside it. Above the memory budget the least recently used files are dropped.
//
// A dropped buffer may still be held by a voice, a command-ring slot or a snapshot. It then
// waits here, among the retired buffers, until this cache holds its last reference, and is
// freed by releaseRetiredBuffers on the message thread: the audio thread never lets go of a
// sample buffer's last reference.
//
// Message thread only; no lock.
class PreparedAudioCache
{
public:
    explicit PreparedAudioCache(PreparedAudioCacheSettings settings);
    ~PreparedAudioCache();

    PreparedAudioCache(const PreparedAudioCache&) = delete;
    PreparedAudioCache& operator=(const PreparedAudioCache&) = delete;

    // Reads the file's size and modification time; no other file access.
    static PreparedAudioCacheKey makeKey(const PadAuditionRequest& request);

    // The cached preparation for the key, marked as just used.
    std::optional<PreparedAudioCacheEntry> find(const PreparedAudioCacheKey& key);

    // The cached preparation of the request's sample, made when missing. Nothing when the file
    // is missing, the region invalid, the region cannot be resolved or the file decoded; then
    // nothing is cached. An allocation failure propagates.
    std::optional<PreparedAudioCacheEntry> prepare(const PadAuditionRequest& request);

    // Any thread: the settings, fixed at construction.
    const PreparedAudioCacheSettings& decodeSettings() const noexcept { return settings; }

    // The same preparation without this cache: any thread, nothing kept.
    static std::optional<PreparedAudioCacheEntry> prepareUncached(const PadAuditionRequest& request,
                                                                  const PreparedAudioCacheSettings& settings);

    // Frees the retired buffers nobody else holds any more.
    void releaseRetiredBuffers();

    std::size_t decodedFileCount() const noexcept { return files.size(); }
    std::size_t regionEntryCount() const noexcept;
    std::size_t decodedBytes() const noexcept;
    std::size_t retiredBufferCount() const noexcept { return retired.size(); }
    std::uint64_t decodeCount() const noexcept { return decodes; }

private:
    struct RegionEntry
    {
        std::int64_t lengthInSamples { 0 };
        double regionStart { 0.0 };
        double regionEnd { 1.0 };
        PlayableRegion playable;
        std::uint64_t lastUse { 0 };
    };

    struct DecodedFile
    {
        PreparedAudioCacheKey version; // the region fields unused
        SharedSampleBuffer audio;
        double sampleRate { 0.0 };
        std::size_t bytes { 0 };
        std::uint64_t lastUse { 0 };
        std::vector<RegionEntry> regions;
    };

    DecodedFile* findFile(const PreparedAudioCacheKey& key) noexcept;
    void rememberRegion(DecodedFile& file, const PreparedAudioCacheKey& key, const PlayableRegion& playable);
    void evictAboveBudget();

    PreparedAudioCacheSettings settings;
    std::vector<DecodedFile> files;
    std::vector<SharedSampleBuffer> retired;
    std::uint64_t useClock { 0 };
    std::uint64_t decodes { 0 };
};

} // namespace nolk::audio
