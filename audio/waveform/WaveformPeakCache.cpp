/*
 * Stores and finds peak lists as files whose names are hashed from the source and the requested
 * resolution. A load goes from cheap tests to costly ones: file present, header readable, same
 * source, plausible size, then the data and its checksum. A save builds the whole file under a
 * temporary name, swaps it in and then trims the directory. Both directions go through the same
 * fingerprint, and both poll the cancel test between steps, so a running read or write is not
 * interrupted midway.
 */
#include "audio/waveform/WaveformPeakCache.h"

#include "audio/waveform/Fnv1a64.h"
#include "audio/waveform/WaveformCancelCheck.h"
#include "audio/waveform/WaveformPeakCacheCounters.h"
#include "audio/waveform/WaveformPeakCacheFileHeader.h"
#include "audio/waveform/WaveformPeakQuantiser.h"
#include "platform/UserApplicationDataDirectory.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <utility>

namespace nolk::audio
{

namespace
{

constexpr int peakCacheWriteBufferBytes = 32768;
// Trimming finds its candidates by this ending, so other files in the directory are neither
// counted nor deleted. Files written under a different ending would no longer be trimmed.
const juce::String cacheFileExtension = ".nolkpk";

juce::File defaultCacheDirectory()
{
    return platform::userApplicationDataDirectory()
        .getChildFile("Nolk Studio")
        .getChildFile("WaveformPeakCache");
}

std::string fullPathOf(const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

// Used for the file name, the stored header and the comparison alike, so an empty key and an
// explicit full path lead to the same entry.
std::string effectiveSourceKey(const WaveformPeakCache::SourceFingerprint& fingerprint)
{
    return fingerprint.sourceKey.empty() ? fullPathOf(fingerprint.sourceFile) : fingerprint.sourceKey;
}

// Digits are taken from the low end and put in front: 0x1f gives "f", then "1f". There are no
// leading zeros, and the do loop makes 0 come out as "0" rather than as an empty name.
std::string lowerCaseHex(std::uint64_t value)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    do
    {
        text.insert(text.begin(), digits[value & 0xf]);
        value >>= 4;
    } while (value != 0);
    return text;
}

// The stored key is compared although it is part of the file name, since two keys may hash to the
// same name. A content hash counts only when the caller has one. Fewer peaks than requested are
// accepted, more are not: for a request of 1000, a stored 800 passes and 1200 is stale. A request
// of 0 accepts any positive count.
bool describesOtherSource(const WaveformPeakCacheFileHeader& header,
                          const WaveformPeakCache::SourceFingerprint& fingerprint)
{
    return header.sourceKey != effectiveSourceKey(fingerprint)
        || header.fileSizeBytes != fingerprint.fileSizeBytes
        || header.lastModifiedMs != fingerprint.lastModifiedMs
        || (! fingerprint.contentHash.empty() && header.contentHash != fingerprint.contentHash)
        || header.peakCount <= 0
        || (fingerprint.requestedPeakCount > 0 && header.peakCount > fingerprint.requestedPeakCount);
}

// Damaged sizes are caught here, before the data block is allocated: the block has to fit
// in what is left of the file, so a broken header never costs more memory than the file.
bool dataBlockIsPlausible(const WaveformPeakCacheFileHeader& header, std::int64_t bytesLeftInFile)
{
    // The count is widened before it is multiplied, so a large damaged count cannot overflow. The
    // caller has already turned away counts of zero or less, so the size that passes here is
    // positive.
    return header.encoding == WaveformPeakCacheFileHeader::signed16PairEncoding
        && header.dataBytes == static_cast<std::int64_t>(WaveformPeakQuantiser::bytesPerPeak) * header.peakCount
        && header.dataBytes <= WaveformPeakCacheFileHeader::maxDataBytes
        && header.dataBytes <= bytesLeftInFile;
}

} // namespace

WaveformPeakCache::WaveformPeakCache() : WaveformPeakCache(Options {}) {}

WaveformPeakCache::WaveformPeakCache(Options options) : cacheOptions(std::move(options))
{
    // Resolved once here, so the other methods can rely on a directory being set, and options()
    // reports the one really used.
    if (cacheOptions.cacheDirectory == juce::File())
        cacheOptions.cacheDirectory = defaultCacheDirectory();
}

WaveformPeakCache::SourceFingerprint WaveformPeakCache::fingerprintForFile(
    const juce::File& file, int requestedPeakCount, std::string sourceKey, std::string contentHash,
    std::int64_t sourceLengthSamples, double sourceSampleRate, int numChannels)
{
    SourceFingerprint fingerprint;
    fingerprint.sourceFile = file;
    fingerprint.sourceKey = sourceKey.empty() ? fullPathOf(file) : std::move(sourceKey);
    fingerprint.contentHash = std::move(contentHash);
    fingerprint.fileSizeBytes = file.getSize();
    fingerprint.lastModifiedMs = file.getLastModificationTime().toMilliseconds();
    fingerprint.sourceLengthSamples = sourceLengthSamples;
    fingerprint.sourceSampleRate = sourceSampleRate;
    fingerprint.numChannels = numChannels;
    fingerprint.requestedPeakCount = std::max(requestedPeakCount, 0);
    return fingerprint;
}

// File size, modification time and content hash are left out of the name on purpose of reuse: a
// changed source maps to the same cache file, which then reads as stale and is replaced by the
// next save instead of staying beside it.
juce::File WaveformPeakCache::cacheFileFor(const SourceFingerprint& fingerprint) const
{
    const auto sourceKey = effectiveSourceKey(fingerprint);
    const auto path = fullPathOf(fingerprint.sourceFile);
    const auto count = std::to_string(fingerprint.requestedPeakCount);

    std::string key;
    key.reserve(sourceKey.size() + path.size() + count.size() + 2);
    key.append(sourceKey).append("|").append(path).append("|").append(count);
    return cacheOptions.cacheDirectory.getChildFile(juce::String(lowerCaseHex(Fnv1a64::of(key))) + cacheFileExtension);
}

// Wraps loadUncounted so that each outcome, early exits included, is timed and counted in one
// place. The steady clock keeps the duration right when the system time is changed.
WaveformPeakCache::LoadResult WaveformPeakCache::load(const SourceFingerprint& fingerprint,
                                                      const CancelTest& shouldCancel) const
{
    const auto started = std::chrono::steady_clock::now();
    auto result = loadUncounted(fingerprint, shouldCancel);
    const auto elapsed = std::chrono::steady_clock::now() - started;

    result.elapsedMs = std::chrono::duration<double, std::milli>(elapsed).count();
    const auto microseconds = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    WaveformPeakCacheCounters::recordLoad(result.status, result.bytesRead,
                                          static_cast<std::uint64_t>(std::max<std::int64_t>(microseconds, 0)));
    return result;
}

WaveformPeakCache::LoadResult WaveformPeakCache::loadUncounted(const SourceFingerprint& fingerprint,
                                                               const CancelTest& shouldCancel) const
{
    LoadResult result;
    // Moves the result out, so it must be the last use of it on every path. Peaks are filled in
    // only just before a hit, which keeps them empty for the other outcomes.
    const auto finish = [&result](LoadStatus status) {
        result.status = status;
        return std::move(result);
    };

    if (cancelRequested(shouldCancel))
        return finish(LoadStatus::cancelled);

    const auto file = cacheFileFor(fingerprint);
    if (! file.existsAsFile())
        return finish(LoadStatus::miss);

    const auto fileSize = file.getSize();
    if (fileSize <= 0)
        return finish(LoadStatus::invalid);

    juce::FileInputStream stream(file);
    // The file may have gone since the test above, for example through trimming on another thread,
    // so this is a miss and not a damaged entry.
    if (stream.failedToOpen())
        return finish(LoadStatus::miss);
    // From here on the whole file size is reported, even when the load stops after the header.
    result.bytesRead = fileSize;

    WaveformPeakCacheFileHeader header;
    switch (header.readFrom(stream))
    {
        case WaveformPeakCacheFileHeader::ReadOutcome::ok: break;
        case WaveformPeakCacheFileHeader::ReadOutcome::invalid: return finish(LoadStatus::invalid);
        case WaveformPeakCacheFileHeader::ReadOutcome::versionMismatch: return finish(LoadStatus::versionMismatch);
    }

    if (cancelRequested(shouldCancel))
        return finish(LoadStatus::cancelled);

    // Has to come before the size test, which relies on a positive peak count.
    if (describesOtherSource(header, fingerprint))
        return finish(LoadStatus::stale);

    if (! dataBlockIsPlausible(header, stream.getNumBytesRemaining()))
        return finish(LoadStatus::invalid);

    const auto dataBytes = static_cast<std::size_t>(header.dataBytes);
    std::vector<unsigned char> data(dataBytes);
    if (stream.read(data.data(), static_cast<int>(dataBytes)) != static_cast<int>(dataBytes))
        return finish(LoadStatus::invalid);

    if (cancelRequested(shouldCancel))
        return finish(LoadStatus::cancelled);

    // The checksum covers the stored bytes of the data block, so it is tested before they are
    // decoded.
    if (Fnv1a64::of(data.data(), data.size()) != header.checksum)
        return finish(LoadStatus::invalid);

    result.peaks = WaveformPeakQuantiser::decode(data.data(), static_cast<std::size_t>(header.peakCount));
    result.sourceLengthSamples = header.sourceLengthSamples;
    result.sourceSampleRate = header.sourceSampleRate;
    result.numChannels = header.numChannels;

    // Many systems do not note reads in the access time (relatime, noatime), so a hit says
    // so itself; otherwise trimming would throw away the files in use.
    file.setLastAccessTime(juce::Time::getCurrentTime());
    return finish(LoadStatus::hit);
}

bool WaveformPeakCache::save(const SourceFingerprint& fingerprint, const std::vector<WaveformPeak>& peaks,
                             const CancelTest& shouldCancel) const
{
    constexpr auto maxPeaks = WaveformPeakCacheFileHeader::maxDataBytes
                            / static_cast<std::int64_t>(WaveformPeakQuantiser::bytesPerPeak);
    // An empty list is refused because its count of 0 would read back as stale each time.
    if (peaks.empty() || static_cast<std::int64_t>(peaks.size()) > maxPeaks || cancelRequested(shouldCancel))
        return false;

    if (! cacheOptions.cacheDirectory.createDirectory())
        return false;

    const auto target = cacheFileFor(fingerprint);
    // The temporary file deletes itself when it goes out of scope, so each early return below
    // leaves no debris. It is declared before the stream so that the stream is closed first.
    juce::TemporaryFile temporary(target);
    auto stream = std::make_unique<juce::FileOutputStream>(temporary.getFile(), peakCacheWriteBufferBytes);
    if (! stream->openedOk())
        return false;

    const auto data = WaveformPeakQuantiser::encode(peaks);

    WaveformPeakCacheFileHeader header;
    header.sourceKey = effectiveSourceKey(fingerprint);
    header.contentHash = fingerprint.contentHash;
    header.fileSizeBytes = fingerprint.fileSizeBytes;
    header.lastModifiedMs = fingerprint.lastModifiedMs;
    header.sourceLengthSamples = fingerprint.sourceLengthSamples;
    header.sourceSampleRate = fingerprint.sourceSampleRate;
    header.numChannels = fingerprint.numChannels;
    header.peakCount = static_cast<std::int32_t>(peaks.size());
    header.dataBytes = static_cast<std::int64_t>(data.size());
    // Taken over the encoded bytes, not the floats, to match what a load can check before
    // decoding.
    header.checksum = Fnv1a64::of(data.data(), data.size());

    if (! header.writeTo(*stream) || cancelRequested(shouldCancel))
        return false;

    if (! stream->write(data.data(), data.size()))
        return false;
    // Buffered bytes may fail only when they reach the disk, so the status is read after the
    // flush. Status and position must both be fetched before the stream is gone.
    stream->flush();
    const bool written = stream->getStatus().wasOk();
    const auto bytesWritten = stream->getPosition();
    // The file has to be closed before it is moved over the target, since Windows does not let an
    // open file be replaced freely.
    stream.reset();

    // The last chance to cancel: the tests run left to right, so a failed or cancelled write never
    // reaches the swap.
    if (! written || cancelRequested(shouldCancel) || ! temporary.overwriteTargetFileWithTemporary())
        return false;

    WaveformPeakCacheCounters::recordWrite(bytesWritten);
    trimToLimit();
    return true;
}

void WaveformPeakCache::trimToLimit() const
{
    // A negative limit is as meaningless as none; it must not empty the cache.
    if (cacheOptions.maxBytes <= 0 || ! cacheOptions.cacheDirectory.isDirectory())
        return;

    struct Entry
    {
        juce::File file;
        juce::int64 lastAccessMs;
    };

    std::vector<Entry> entries;
    std::int64_t totalBytes = 0;
    for (const auto& file :
         cacheOptions.cacheDirectory.findChildFiles(juce::File::findFiles, false, "*" + cacheFileExtension))
    {
        totalBytes += std::max<std::int64_t>(file.getSize(), 0);
        // Access times are noted once, so the sort order stays consistent even if another thread's
        // hit updates a file meanwhile.
        entries.push_back({ file, file.getLastAccessTime().toMilliseconds() });
    }

    if (totalBytes <= cacheOptions.maxBytes)
        return;

    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.lastAccessMs < b.lastAccessMs; });

    // Oldest first, until the rest fits: with a limit of 100 and files of 60, 30 and 50, the total
    // of 140 falls to 80 after the first, and the other two stay.
    for (const auto& entry : entries)
    {
        if (totalBytes <= cacheOptions.maxBytes)
            break;

        // The size is read before deletion, as it cannot be found afterwards. A file that cannot
        // be deleted leaves the total as it was, so the next oldest is tried.
        const auto size = std::max<std::int64_t>(entry.file.getSize(), 0);
        if (entry.file.deleteFile())
            totalBytes = std::max<std::int64_t>(totalBytes - size, 0);
    }
}

WaveformPeakCache::Diagnostics WaveformPeakCache::diagnostics()
{
    return WaveformPeakCacheCounters::snapshot();
}

void WaveformPeakCache::resetDiagnostics()
{
    WaveformPeakCacheCounters::reset();
}

} // namespace nolk::audio
