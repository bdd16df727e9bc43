#pragma once

#include "audio/waveform/WaveformPeak.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nolk::audio
{

// Keeps the peak lists of audio files on disk, one ".nolkpk" file per source file and
// resolution, so that a file seen before is drawn without decoding it again. The directory
// stays under a byte limit by deleting the least recently accessed files first. An object
// is only a directory and a limit; loads and saves may run on several threads at once, since
// a save replaces its file only when the new one is complete. Load outcomes are counted in
// process-wide counters.
class WaveformPeakCache
{
public:
    struct Options
    {
        // Empty: the user's application data folder, "Nolk Studio", "WaveformPeakCache".
        juce::File cacheDirectory;
        // The size of all cache files together; 0 means no limit.
        std::int64_t maxBytes { 536870912 };
    };

    // What a peak list was computed from.
    struct SourceFingerprint
    {
        juce::File sourceFile;
        std::string sourceKey; // the caller's key; the full path when empty
        std::string contentHash; // may be empty
        std::int64_t fileSizeBytes { 0 };
        std::int64_t lastModifiedMs { 0 };
        // Properties of the decoded audio: stored, never compared.
        std::int64_t sourceLengthSamples { 0 };
        double sourceSampleRate { 0.0 };
        std::int32_t numChannels { 0 };
        std::int32_t requestedPeakCount { 0 };
    };

    enum class LoadStatus
    {
        hit = 0,
        miss = 1,
        versionMismatch = 2,
        stale = 3,
        invalid = 4,
        cancelled = 5
    };

    struct LoadResult
    {
        LoadStatus status { LoadStatus::miss };
        std::vector<WaveformPeak> peaks; // empty unless hit
        std::int64_t sourceLengthSamples { 0 };
        double sourceSampleRate { 0.0 };
        std::int32_t numChannels { 0 };
        std::int64_t bytesRead { 0 }; // the cache file's size when it could be opened
        double elapsedMs { 0.0 };
    };

    // A copy of the process-wide counters.
    struct Diagnostics
    {
        std::uint64_t hits { 0 };
        std::uint64_t misses { 0 };
        std::uint64_t versionMismatches { 0 };
        std::uint64_t staleEntries { 0 };
        std::uint64_t invalidEntries { 0 };
        std::uint64_t bytesRead { 0 };
        std::uint64_t bytesWritten { 0 };
        std::uint64_t loads { 0 };
        double averageLoadMs { 0.0 };
        double maxLoadMs { 0.0 };
        std::uint64_t hitsTotal { 0 };
    };

    using CancelTest = std::function<bool()>;

    WaveformPeakCache();
    explicit WaveformPeakCache(Options options);

    const Options& options() const noexcept { return cacheOptions; }

    // Fills a fingerprint with the file's current size and modification time. An empty key
    // becomes the file's full path; a negative peak count becomes 0.
    static SourceFingerprint fingerprintForFile(const juce::File& file, int requestedPeakCount, std::string sourceKey,
                                                std::string contentHash, std::int64_t sourceLengthSamples,
                                                double sourceSampleRate, int numChannels);

    // Named by the FNV-1a-64 of key + "|" + full path + "|" + peak count, in hex.
    juce::File cacheFileFor(const SourceFingerprint& fingerprint) const;

    // Never throws for a bad file: every fault is a status. shouldCancel may be empty.
    LoadResult load(const SourceFingerprint& fingerprint, const CancelTest& shouldCancel) const;

    // True when the file was committed; a failed or cancelled save leaves the previous file.
    bool save(const SourceFingerprint& fingerprint, const std::vector<WaveformPeak>& peaks,
              const CancelTest& shouldCancel) const;

    // Deletes the least recently accessed cache files until the directory fits the limit.
    void trimToLimit() const;

    static Diagnostics diagnostics();
    static void resetDiagnostics();

private:
    LoadResult loadUncounted(const SourceFingerprint& fingerprint, const CancelTest& shouldCancel) const;

    Options cacheOptions;
};

} // namespace nolk::audio
