/*
 * Turns a pad request into shared decoded audio plus the region to play in it, reusing work at two
 * levels: one decode per file version, and the regions already resolved on it. A miss runs in a
 * fixed order: decode, resolve the region ends, derive the playable region, remember it, evict.
 * One use clock stamps files and regions alike, so both kinds of eviction pick the lowest stamp.
 * Eviction moves a buffer to the retired list, which the next release pass empties of buffers held
 * nowhere else. The uncached path takes the same decode and region steps but touches no member.
 */
#include "audio/engine/PreparedAudioCache.h"

#include "audio/samples/SampleRegionZeroCrossingResolver.h"
#include "audio/samples/ZeroCrossingResolutionRequest.h"

#include <algorithm>

namespace nolk::audio
{

namespace
{
// The shortest region the resolver may leave: one sample of the stated length.
double minimumRegionFraction(std::int64_t lengthInSamples) noexcept
{
    // A stated length of 0 would divide by zero and a length of 1 would demand the whole file, so
    // anything below 2 gets a small fixed fraction. A length of 48000 gives 1/48000.
    return lengthInSamples < 2 ? 0.0001 : 1.0 / static_cast<double>(lengthInSamples);
}

bool isPreparable(const PadAuditionRequest& request)
{
    return request.region.isValid() && request.sampleFile.existsAsFile();
}

std::optional<ResolvedRegionEnds> resolveRegionEnds(const PadAuditionRequest& request)
{
    // The minimum comes from the length stated in the request, since the decoded length is not
    // passed in here.
    const ZeroCrossingResolutionRequest resolution { request.sampleFile, request.region,
                                                     minimumRegionFraction(request.sampleMetadata.lengthInSamples) };
    const auto resolved = SampleRegionZeroCrossingResolver {}.resolve(resolution);
    if (resolved.status != ZeroCrossingResolutionStatus::resolved)
        return std::nullopt;
    return ResolvedRegionEnds { resolved.resolvedStartSample, resolved.resolvedEndSample, resolved.fadeStart,
                                resolved.fadeEnd };
}

DecodedSampleFile decode(const PreparedAudioCacheSettings& settings, const juce::File& file)
{
    // Either decoder gets the same frame bound, so a configured one is asked to keep the same
    // limit as the default.
    return settings.decoder ? settings.decoder(file, settings.maximumDecodedFrames)
                            : decodeWholeSampleFile(file, settings.maximumDecodedFrames);
}

bool isUsable(const DecodedSampleFile& decoded) noexcept
{
    // The null test must come first, as the other two read through the pointer.
    return decoded.audio != nullptr && decoded.audio->getNumSamples() >= 1 && decoded.audio->getNumChannels() >= 1;
}

std::size_t bufferBytes(const juce::AudioBuffer<float>& buffer) noexcept
{
    // Both counts are widened before they are multiplied, so the product is not formed in int. Two
    // channels of 48000 frames take 2 * 48000 * 4 = 384000 bytes.
    return static_cast<std::size_t>(buffer.getNumChannels()) * static_cast<std::size_t>(buffer.getNumSamples())
           * sizeof(float);
}

PreparedAudioCacheEntry makeEntry(const PreparedAudioCacheKey& key, const SharedSampleBuffer& audio,
                                  double sampleRate, const PlayableRegion& playable)
{
    PreparedAudioCacheEntry entry;
    entry.key = key;
    // Copies the reference, not the samples; the entry therefore keeps the buffer alive even after
    // its file is evicted.
    entry.audio = audio;
    entry.sourceSampleRate = sampleRate;
    entry.regionLengthSamples = playable.lengthSamples;
    entry.regionStartSample = playable.startSample;
    entry.fadeInSamples = playable.fadeInSamples;
    entry.fadeOutSamples = playable.fadeOutSamples;
    entry.region = playable.region;
    return entry;
}
} // namespace

PreparedAudioCache::PreparedAudioCache(PreparedAudioCacheSettings cacheSettings) : settings(std::move(cacheSettings))
{
}

PreparedAudioCache::~PreparedAudioCache() = default;

PreparedAudioCacheKey PreparedAudioCache::makeKey(const PadAuditionRequest& request)
{
    PreparedAudioCacheKey key;
    key.path = request.sampleFile.getFullPathName();
    key.fileSize = request.sampleFile.getSize();
    key.modificationTime = request.sampleFile.getLastModificationTime().toMilliseconds();
    key.lengthInSamples = request.sampleMetadata.lengthInSamples;
    key.regionStart = request.region.startNormalized;
    key.regionEnd = request.region.endNormalized;
    return key;
}

std::optional<PreparedAudioCacheEntry> PreparedAudioCache::find(const PreparedAudioCacheKey& key)
{
    auto* file = findFile(key);
    if (file == nullptr)
        return std::nullopt;

    for (auto& region : file->regions)
    {
        // The doubles are compared exactly: a region end moved by the smallest step is a miss and
        // gets its own entry.
        if (region.lengthInSamples == key.lengthInSamples && region.regionStart == key.regionStart
            && region.regionEnd == key.regionEnd)
        {
            // The file takes the same stamp as the region, so a hit on any region protects the
            // whole file from eviction.
            file->lastUse = region.lastUse = ++useClock;
            return makeEntry(key, file->audio, file->sampleRate, region.playable);
        }
    }
    return std::nullopt;
}

std::optional<PreparedAudioCacheEntry> PreparedAudioCache::prepare(const PadAuditionRequest& request)
{
    // Runs before the early returns, so hits and failed requests also free buffers that voices
    // have let go of.
    releaseRetiredBuffers();
    if (! isPreparable(request))
        return std::nullopt;

    const auto key = makeKey(request);
    if (auto cached = find(key))
        return cached;

    // A new file version is decoded before its region is resolved: the decoder refuses files
    // whose header no reader may be trusted with, before anything else reads them.
    auto* file = findFile(key);
    DecodedSampleFile decoded;
    if (file == nullptr)
    {
        // Counted before the outcome is known, so a failed decode counts too.
        ++decodes;
        decoded = decode(settings, request.sampleFile);
        if (! isUsable(decoded))
            return std::nullopt;
    }

    // On failure a fresh decode is discarded with the local variable, because the file is added
    // only below; the next request for it decodes again.
    const auto ends = resolveRegionEnds(request);
    if (! ends)
        return std::nullopt;

    if (file == nullptr)
    {
        DecodedFile added;
        added.version = key;
        // Must be measured before the move on the next line, which leaves the decoded pointer
        // null.
        added.bytes = bufferBytes(*decoded.audio);
        added.audio = std::move(decoded.audio);
        added.sampleRate = decoded.sampleRate;
        files.push_back(std::move(added));
        file = &files.back();
    }

    // Uses the decoded frame count and rate, not the length stated in the request.
    const auto playable = derivePlayableRegion(*ends, file->audio->getNumSamples(), file->sampleRate);
    rememberRegion(*file, key, playable);
    // The entry has to be built before eviction: erasing from the vector shifts its elements,
    // after which the file pointer may refer to another file.
    auto entry = makeEntry(key, file->audio, file->sampleRate, playable);
    evictAboveBudget();
    // Frees at once what eviction just retired, unless something else still holds it.
    releaseRetiredBuffers();
    return entry;
}

std::optional<PreparedAudioCacheEntry> PreparedAudioCache::prepareUncached(const PadAuditionRequest& request,
                                                                           const PreparedAudioCacheSettings& settings)
{
    if (! isPreparable(request))
        return std::nullopt;

    auto decoded = decode(settings, request.sampleFile);
    if (! isUsable(decoded))
        return std::nullopt;

    const auto ends = resolveRegionEnds(request);
    if (! ends)
        return std::nullopt;

    const auto playable = derivePlayableRegion(*ends, decoded.audio->getNumSamples(), decoded.sampleRate);
    // The key stays at its defaults, so the result cannot be matched to its request by key.
    return makeEntry({}, decoded.audio, decoded.sampleRate, playable);
}

void PreparedAudioCache::releaseRetiredBuffers()
{
    // A count of 1 is this list's own reference: nobody else can hold or copy the buffer.
    std::erase_if(retired, [](const SharedSampleBuffer& buffer) { return buffer.use_count() <= 1; });
}

std::size_t PreparedAudioCache::regionEntryCount() const noexcept
{
    std::size_t count = 0;
    for (const auto& file : files)
        count += file.regions.size();
    return count;
}

std::size_t PreparedAudioCache::decodedBytes() const noexcept
{
    // Retired buffers are not in this sum, though they still occupy memory until released.
    std::size_t bytes = 0;
    for (const auto& file : files)
        bytes += file.bytes;
    return bytes;
}

// The pointer is valid only until the file list grows or shrinks. A file whose size or
// modification time has changed finds no match, and its old version stays listed until evicted.
PreparedAudioCache::DecodedFile* PreparedAudioCache::findFile(const PreparedAudioCacheKey& key) noexcept
{
    for (auto& file : files)
        if (file.version.sameFileVersion(key))
            return &file;
    return nullptr;
}

void PreparedAudioCache::rememberRegion(DecodedFile& file, const PreparedAudioCacheKey& key,
                                        const PlayableRegion& playable)
{
    // A limit of 0 acts as 1. With a limit of 64 and 64 entries present, the oldest goes first and
    // the new one makes 64 again. Duplicates are not checked, so the caller must have missed in
    // the lookup.
    if (! file.regions.empty() && file.regions.size() >= std::max<std::size_t>(settings.maximumRegionsPerFile, 1))
    {
        const auto oldest = std::min_element(file.regions.begin(), file.regions.end(),
                                             [](const auto& a, const auto& b) { return a.lastUse < b.lastUse; });
        file.regions.erase(oldest);
    }

    // Stamps the file as the newest, which is why the eviction that follows cannot choose it.
    file.lastUse = ++useClock;
    file.regions.push_back({ key.lengthInSamples, key.regionStart, key.regionEnd, playable, file.lastUse });
}

void PreparedAudioCache::evictAboveBudget()
{
    // The most recently used file always stays, even when it alone exceeds the budget.
    while (files.size() > 1 && decodedBytes() > settings.memoryBudgetBytes)
    {
        // With three files of 400 MiB and a budget of 1024 MiB, the total of 1200 drops the oldest
        // file, and the remaining 800 ends the loop.
        const auto leastRecent = std::min_element(files.begin(), files.end(),
                                                  [](const auto& a, const auto& b) { return a.lastUse < b.lastUse; });
        retired.push_back(std::move(leastRecent->audio));
        files.erase(leastRecent);
    }
}

} // namespace nolk::audio
