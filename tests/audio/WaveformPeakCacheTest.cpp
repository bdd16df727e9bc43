/*
 * Pins down the waveform peak cache: how its files are named and laid out, which status a load
 * gives for each kind of damage or mismatch, and how saving, trimming and counting behave.
 * HandBuiltCacheFile writes the format independently, so the reader and the writer are each
 * checked against it rather than only against one another. The fixture supplies a temporary
 * source, a cache folder without a size limit, and diagnostics set back to zero, because those
 * counters are shared by the whole process. Parameterised tests run the tables of load and trim
 * cases.
 */
#include "audio/waveform/WaveformPeakCache.h"

#include "audio/waveform/Fnv1a64.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace nolk::audio
{

// Lets GoogleTest print a status by name. It has to stand outside the unnamed namespace, since
// argument-dependent lookup searches the namespace of the enum's class. The names are indexed by
// the enum's value, so their order must follow the enum's.
void PrintTo(WaveformPeakCache::LoadStatus status, std::ostream* stream)
{
    static const char* const names[] = { "hit", "miss", "versionMismatch", "stale", "invalid", "cancelled" };
    *stream << names[static_cast<int>(status)];
}

namespace
{

using LoadStatus = WaveformPeakCache::LoadStatus;
using SourceFingerprint = WaveformPeakCache::SourceFingerprint;
using Bytes = std::vector<unsigned char>;

// Writes the lowest byte first whatever the machine's own byte order: 0x4E43504B becomes 4B 50 43
// 4E. Callers pass unsigned values so that the shifts work on the plain bit pattern.
template <typename Unsigned>
void appendLittleEndian(Bytes& bytes, Unsigned value)
{
    for (std::size_t i = 0; i < sizeof(Unsigned); ++i)
        bytes.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xff));
}

// The cast keeps the two's complement bits, so -1 is stored as FF FF FF FF.
void appendInt32(Bytes& bytes, std::int32_t value) { appendLittleEndian(bytes, static_cast<std::uint32_t>(value)); }
void appendInt64(Bytes& bytes, std::int64_t value) { appendLittleEndian(bytes, static_cast<std::uint64_t>(value)); }

// A 32-bit length followed by the characters, with no terminator: "key" takes 4 + 3 = 7 bytes.
void appendString(Bytes& bytes, const std::string& text)
{
    appendInt32(bytes, static_cast<std::int32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// A cache file put together field by field, independently of the code under test.
struct HandBuiltCacheFile
{
    std::uint32_t magic { 0x4E43504B };
    std::int32_t version { 1 };
    std::int32_t reserved { 1 };
    std::string sourceKey;
    std::string contentHash;
    std::int64_t fileSizeBytes { 0 };
    std::int64_t lastModifiedMs { 0 };
    std::int64_t sourceLengthSamples { 0 };
    double sourceSampleRate { 0.0 };
    std::int32_t numChannels { 0 };
    // Minimum and maximum of each peak, already scaled to 16 bits, so four bytes per peak in the
    // data block.
    std::vector<std::pair<std::int16_t, std::int16_t>> storedPeaks;
    // Puts a false count in the header while the data block keeps its real peaks. Left empty, the
    // header tells the true count.
    std::optional<std::int32_t> peakCountOverride;
    std::int32_t encoding { 1 };
    // The same for the data size in the header; the block itself and its checksum are unaffected.
    std::optional<std::int64_t> dataBytesOverride;

    // Only the peaks, without any header. It is kept apart because the checksum and the data size
    // are both taken from exactly these bytes.
    Bytes data() const
    {
        Bytes block;
        for (const auto& [min, max] : storedPeaks)
        {
            appendLittleEndian(block, static_cast<std::uint16_t>(min));
            appendLittleEndian(block, static_cast<std::uint16_t>(max));
        }
        return block;
    }

    // The order of these calls is the file format. Without the two strings the header is 80 bytes:
    // 12 up to the reserved value, 8 for the two string lengths, 24 for size, time and sample
    // length, 8 for the rate, 12 for channels, count and encoding, 8 for the data size and 8 for
    // the checksum.
    Bytes bytes() const
    {
        const auto block = data();
        Bytes file;
        appendLittleEndian(file, magic);
        appendInt32(file, version);
        appendInt32(file, reserved);
        appendString(file, sourceKey);
        appendString(file, contentHash);
        appendInt64(file, fileSizeBytes);
        appendInt64(file, lastModifiedMs);
        appendInt64(file, sourceLengthSamples);
        appendLittleEndian(file, std::bit_cast<std::uint64_t>(sourceSampleRate));
        appendInt32(file, numChannels);
        appendInt32(file, peakCountOverride.value_or(static_cast<std::int32_t>(storedPeaks.size())));
        appendInt32(file, encoding);
        appendInt64(file, dataBytesOverride.value_or(static_cast<std::int64_t>(block.size())));
        // The checksum covers the data block alone. Cases that alter header fields therefore keep
        // a matching checksum and are judged by the field they changed.
        appendLittleEndian(file, Fnv1a64::of(block.data(), block.size()));
        file.insert(file.end(), block.begin(), block.end());
        return file;
    }
};

Bytes contentsOf(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    const auto* data = static_cast<const unsigned char*>(block.getData());
    return Bytes(data, data + block.getSize());
}

// A file that describes the fingerprint's source, holding a recognisable ramp.
HandBuiltCacheFile fileDescribing(const SourceFingerprint& print, int peakCount)
{
    HandBuiltCacheFile file;
    file.sourceKey = print.sourceKey;
    file.contentHash = print.contentHash;
    file.fileSizeBytes = print.fileSizeBytes;
    file.lastModifiedMs = print.lastModifiedMs;
    file.sourceLengthSamples = 44100;
    file.sourceSampleRate = 44100.0;
    file.numChannels = 2;
    for (int i = 0; i < peakCount; ++i)
    {
        // Steps of 37 that wrap below 32768: peak 1 is -37 to 37, and peak 886 (32782) wraps round
        // to 14. The level never exceeds 32767, so its negative fits 16 bits too.
        const auto level = static_cast<std::int16_t>((i * 37) % 32768);
        file.storedPeaks.emplace_back(static_cast<std::int16_t>(-level), level);
    }
    return file;
}

class WaveformPeakCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The source must exist, because a fingerprint takes its size and modification time from
        // disk.
        ASSERT_TRUE(source.replaceWithText("stands in for audio; the cache never reads it"));
        WaveformPeakCache::resetDiagnostics();
    }

    // Leaves sample length, rate and channel count at zero. A load does not compare them with the
    // file, so fingerprints made here still find entries saved with real values.
    SourceFingerprint fingerprint(int requestedPeakCount = 2048, std::string key = {}, std::string hash = {}) const
    {
        return WaveformPeakCache::fingerprintForFile(source, requestedPeakCount, std::move(key), std::move(hash), 0,
                                                     0.0, 0);
    }

    // Puts bytes where a load with this fingerprint will look, bypassing save, so that neither the
    // written-bytes counter nor trimming comes into play. Whatever stood there before is deleted
    // first.
    juce::File writeCacheFile(const SourceFingerprint& print, const Bytes& bytes) const
    {
        const auto file = cache.cacheFileFor(print);
        EXPECT_TRUE(file.getParentDirectory().createDirectory());
        EXPECT_TRUE(file.deleteFile());
        // An empty file has to be made with create, since replaceWithData with no bytes deletes
        // the file instead of leaving one of length zero.
        EXPECT_TRUE(bytes.empty() ? file.create().wasOk() : file.replaceWithData(bytes.data(), bytes.size()));
        return file;
    }

    // Declared first because the members below are initialised from it in this order; it is also
    // destroyed last.
    nolk::test::TemporaryFolder folder;
    juce::File source { folder.file("source.wav") };
    juce::File cacheDirectory { folder.file("cache") };
    // A limit of 0 means no trimming, so saves through this cache never delete entries of their
    // own accord.
    WaveformPeakCache cache { WaveformPeakCache::Options { cacheDirectory, 0 } };
};

// --- names -------------------------------------------------------------------------------------

TEST_F(WaveformPeakCacheTest, NamesFilesByTheHashOfKeyPathAndPeakCount)
{
    // Only names are computed here, so the folders need not exist. The expected names are literals
    // on purpose of comparison with files already on disk: a changed hash would leave those
    // unfound.
    const WaveformPeakCache named(WaveformPeakCache::Options { juce::File("/cache"), 0 });
    SourceFingerprint print;
    print.sourceFile = juce::File("/music/kick.wav");
    print.requestedPeakCount = 2048;

    print.sourceKey = "asset-1";
    EXPECT_EQ(named.cacheFileFor(print), juce::File("/cache/ced20cc158d476dc.nolkpk"));

    // An empty key stands for the full path.
    print.sourceKey = "";
    EXPECT_EQ(named.cacheFileFor(print), juce::File("/cache/2501ef17d2ff915f.nolkpk"));
    print.sourceKey = "/music/kick.wav";
    EXPECT_EQ(named.cacheFileFor(print), juce::File("/cache/2501ef17d2ff915f.nolkpk"));

    // No leading zeros.
    print.requestedPeakCount = 36400;
    // This name has 13 hexadecimal digits where the others have 16, so three leading zeros were
    // dropped.
    EXPECT_EQ(named.cacheFileFor(print), juce::File("/cache/87813a158fafc.nolkpk"));
}

TEST_F(WaveformPeakCacheTest, SizeTimeAndHashAreNotPartOfTheNameButResolutionIs)
{
    // Size, time and content hash are compared when a file is loaded. Keeping them out of the name
    // lets a new save replace the outdated entry, while each peak count gets a file of its own.
    const auto plain = fingerprint(2048);
    auto changed = plain;
    changed.fileSizeBytes += 10;
    changed.lastModifiedMs += 1000;
    changed.contentHash = "abc";
    EXPECT_EQ(cache.cacheFileFor(changed), cache.cacheFileFor(plain));
    EXPECT_NE(cache.cacheFileFor(fingerprint(512000)), cache.cacheFileFor(plain));
}

TEST_F(WaveformPeakCacheTest, FingerprintsDescribeTheFileAsItIsNow)
{
    // A whole number of seconds, so that a file system with one-second timestamps gives back the
    // same value.
    ASSERT_TRUE(source.setLastModificationTime(juce::Time(1700000000000)));
    // An empty key is replaced by the full path, and the peak count of -5 is raised to 0; the
    // other arguments are passed through as they are.
    const auto print = WaveformPeakCache::fingerprintForFile(source, -5, "", "hash", 100, 48000.0, 2);

    EXPECT_EQ(print.sourceFile, source);
    EXPECT_EQ(print.sourceKey, source.getFullPathName().toStdString());
    EXPECT_EQ(print.contentHash, "hash");
    EXPECT_EQ(print.fileSizeBytes, source.getSize());
    EXPECT_EQ(print.lastModifiedMs, 1700000000000);
    EXPECT_EQ(print.sourceLengthSamples, 100);
    EXPECT_EQ(print.sourceSampleRate, 48000.0);
    EXPECT_EQ(print.numChannels, 2);
    EXPECT_EQ(print.requestedPeakCount, 0);
    EXPECT_EQ(WaveformPeakCache::fingerprintForFile(source, 7, "key", "", 0, 0.0, 0).sourceKey, "key");
}

TEST(WaveformPeakCacheDefaultsTest, UsesTheUsersApplicationDataFolderAndHalfAGigabyte)
{
    const WaveformPeakCache cache;
    EXPECT_EQ(cache.options().cacheDirectory, juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                                                  .getChildFile("Nolk Studio")
                                                  .getChildFile("WaveformPeakCache"));
    // 512 * 1024 * 1024 bytes.
    EXPECT_EQ(cache.options().maxBytes, 536870912);
}

// --- the file format ---------------------------------------------------------------------------

TEST_F(WaveformPeakCacheTest, WritesTheFileFormatByteForByte)
{
    auto print = WaveformPeakCache::fingerprintForFile(source, 2048, "key", "hash", 96000, 48000.0, 2);
    // The peaks cover rounding and clamping. At a scale of 32767, -0.5 gives -16383.5, stored as
    // -16384, and 0.25 gives 8191.75, stored as 8192. Values of -1.5 and 1.5 are held to the full
    // range, -32767 to 32767, so -32768 is not used for them.
    ASSERT_TRUE(cache.save(print, { { -0.5f, 0.25f }, { -1.5f, 1.5f }, { 0.0f, 0.0f } }, {}));

    HandBuiltCacheFile expected;
    expected.sourceKey = "key";
    expected.contentHash = "hash";
    expected.fileSizeBytes = source.getSize();
    expected.lastModifiedMs = source.getLastModificationTime().toMilliseconds();
    expected.sourceLengthSamples = 96000;
    expected.sourceSampleRate = 48000.0;
    expected.numChannels = 2;
    expected.storedPeaks = { { -16384, 8192 }, { -32767, 32767 }, { 0, 0 } };
    const auto expectedBytes = expected.bytes();

    const auto written = contentsOf(cache.cacheFileFor(print));
    EXPECT_EQ(written, expectedBytes);
    // The leading fields, spelled out.
    ASSERT_GE(written.size(), 12u);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 12),
              (Bytes { 0x4B, 0x50, 0x43, 0x4E, 1, 0, 0, 0, 1, 0, 0, 0 }));
    // 20 bytes hold the three leading integers and the two string lengths, 3 and 4 the strings
    // themselves, 60 the remaining header with its checksum, and 12 the three peaks. That makes
    // 99.
    EXPECT_EQ(written.size(), 20u + 3u + 4u + 60u + 12u);
}

TEST_F(WaveformPeakCacheTest, ReadsBackWhatItWrote)
{
    const auto print = WaveformPeakCache::fingerprintForFile(source, 2048, "", "", 96000, 48000.0, 2);
    const std::vector<WaveformPeak> peaks { { -0.5f, 0.25f }, { -1.0f, 1.0f } };
    ASSERT_TRUE(cache.save(print, peaks, {}));

    // The request has zero for length, rate and channels, so the values expected below can only
    // have come from the file.
    const auto loaded = cache.load(fingerprint(2048), {});
    EXPECT_EQ(loaded.status, LoadStatus::hit);
    // Storage in 16 bits is lossy: -0.5 comes back as -16384 / 32767, slightly beyond one half,
    // whereas full scale survives exactly.
    EXPECT_EQ(loaded.peaks, (std::vector<WaveformPeak> { { static_cast<float>(-16384.0 / 32767.0),
                                                           static_cast<float>(8192.0 / 32767.0) },
                                                         { -1.0f, 1.0f } }));
    EXPECT_EQ(loaded.sourceLengthSamples, 96000);
    EXPECT_EQ(loaded.sourceSampleRate, 48000.0);
    EXPECT_EQ(loaded.numChannels, 2);
    EXPECT_EQ(loaded.bytesRead, cache.cacheFileFor(print).getSize());
}

// --- load statuses -----------------------------------------------------------------------------

struct Scenario
{
    // A case may change this too, and the file is then stored under the changed fingerprint's
    // name.
    SourceFingerprint fingerprint; // what the load asks for
    HandBuiltCacheFile file;       // what is on disk, under the fingerprint's name
    bool fileExists { true };
    // Works on the finished bytes, after lengths and checksum are in place, so nothing is
    // recomputed to match the damage.
    std::function<void(Bytes&)> damage;
};

struct LoadCase
{
    const char* label;
    // Starts from an intact scenario with 8 peaks and changes just what the case is about.
    std::function<void(Scenario&)> prepare;
    LoadStatus expected;
};

// Shows the label in test output. Being in the same namespace as LoadCase, it is found by
// argument-dependent lookup.
void PrintTo(const LoadCase& testCase, std::ostream* stream)
{
    *stream << testCase.label;
}

class WaveformPeakCacheLoadTest : public WaveformPeakCacheTest, public testing::WithParamInterface<LoadCase>
{
};

// Builds a matching file, lets the case spoil it, and loads it. A hit must carry the file's peaks
// and audio details, and any other status must leave all of them empty or zero.
TEST_P(WaveformPeakCacheLoadTest, ReportsTheStatusOfTheFile)
{
    Scenario scenario;
    scenario.fingerprint = fingerprint(2048);
    scenario.file = fileDescribing(scenario.fingerprint, 8);
    // Runs after the matching file is built, so a case that alters the fingerprint makes the two
    // disagree unless it alters the file as well.
    GetParam().prepare(scenario);

    // Stays 0 for a missing file, which is also the number of bytes such a load must report.
    std::int64_t fileSize = 0;
    if (scenario.fileExists)
    {
        auto bytes = scenario.file.bytes();
        if (scenario.damage)
            scenario.damage(bytes);
        fileSize = static_cast<std::int64_t>(bytes.size());
        writeCacheFile(scenario.fingerprint, bytes);
    }

    const auto result = cache.load(scenario.fingerprint, {});

    EXPECT_EQ(result.status, GetParam().expected);
    // A file that is refused still counts with its full size, even when the fault lies in its
    // first bytes.
    EXPECT_EQ(result.bytesRead, fileSize);
    EXPECT_GE(result.elapsedMs, 0.0);
    if (result.status == LoadStatus::hit)
    {
        ASSERT_EQ(result.peaks.size(), scenario.file.storedPeaks.size());
        for (std::size_t i = 0; i < result.peaks.size(); ++i)
            EXPECT_EQ(result.peaks[i].max, static_cast<float>(scenario.file.storedPeaks[i].second / 32767.0)) << i;
        EXPECT_EQ(result.sourceLengthSamples, 44100);
        EXPECT_EQ(result.sourceSampleRate, 44100.0);
        EXPECT_EQ(result.numChannels, 2);
    }
    else
    {
        EXPECT_TRUE(result.peaks.empty());
        EXPECT_EQ(result.sourceLengthSamples, 0);
        EXPECT_EQ(result.sourceSampleRate, 0.0);
        EXPECT_EQ(result.numChannels, 0);
    }
}

// Overwrites four bytes in place, lowest first, without moving the rest. Used at offset 12, where
// the key's length follows magic, version and reserved value.
void setLength(Bytes& bytes, std::size_t offset, std::uint32_t length)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<unsigned char>((length >> (8 * i)) & 0xff);
}

// Invalid means the bytes cannot be a sound entry, and stale means a readable entry that does not
// suit the request. The requested peak count is an upper bound: 1500 and 2048 suit 2048, but 2049
// does not. The flipped checksum byte lies just before the 8 * 4 data bytes. A count of -1 is
// stale although it also disagrees with the data size, so the count is judged before that size.
INSTANTIATE_TEST_SUITE_P(
    DamagedAndMismatchedFiles, WaveformPeakCacheLoadTest,
    testing::Values(
        LoadCase { "intact", [](Scenario&) {}, LoadStatus::hit },
        LoadCase { "missing file", [](Scenario& s) { s.fileExists = false; }, LoadStatus::miss },
        LoadCase { "zero-length file", [](Scenario& s) { s.damage = [](Bytes& b) { b.clear(); }; },
                   LoadStatus::invalid },
        LoadCase { "bad magic", [](Scenario& s) { s.file.magic = 0x4B50434E; }, LoadStatus::invalid },
        LoadCase { "version 2", [](Scenario& s) { s.file.version = 2; }, LoadStatus::versionMismatch },
        LoadCase { "version 0", [](Scenario& s) { s.file.version = 0; }, LoadStatus::versionMismatch },
        LoadCase { "other reserved value", [](Scenario& s) { s.file.reserved = 77; }, LoadStatus::hit },
        LoadCase { "flipped last data byte", [](Scenario& s) { s.damage = [](Bytes& b) { b.back() ^= 0x01; }; },
                   LoadStatus::invalid },
        LoadCase { "flipped checksum byte",
                   [](Scenario& s) { s.damage = [](Bytes& b) { b[b.size() - 8 * 4 - 1] ^= 0x80; }; },
                   LoadStatus::invalid },
        LoadCase { "cut short in the data block", [](Scenario& s) { s.damage = [](Bytes& b) { b.pop_back(); }; },
                   LoadStatus::invalid },
        LoadCase { "cut short in the header", [](Scenario& s) { s.damage = [](Bytes& b) { b.resize(30); }; },
                   LoadStatus::invalid },
        LoadCase { "cut short after the magic", [](Scenario& s) { s.damage = [](Bytes& b) { b.resize(6); }; },
                   LoadStatus::invalid },
        LoadCase { "key length beyond the cap",
                   [](Scenario& s) { s.damage = [](Bytes& b) { setLength(b, 12, 1048577); }; }, LoadStatus::invalid },
        LoadCase { "key length beyond the end of the file",
                   [](Scenario& s) { s.damage = [](Bytes& b) { setLength(b, 12, 4000); }; }, LoadStatus::invalid },
        LoadCase { "key length of minus one",
                   [](Scenario& s) { s.damage = [](Bytes& b) { setLength(b, 12, 0xffffffffu); }; },
                   LoadStatus::invalid },
        LoadCase { "other encoding", [](Scenario& s) { s.file.encoding = 2; }, LoadStatus::invalid },
        LoadCase { "data size not four per peak", [](Scenario& s) { s.file.dataBytesOverride = 8 * 4 + 1; },
                   LoadStatus::invalid },
        LoadCase { "other source key", [](Scenario& s) { s.file.sourceKey = "another"; }, LoadStatus::stale },
        LoadCase { "source of another size", [](Scenario& s) { s.file.fileSizeBytes += 1; }, LoadStatus::stale },
        LoadCase { "source touched since", [](Scenario& s) { s.file.lastModifiedMs -= 1000; }, LoadStatus::stale },
        LoadCase { "no peaks",
                   [](Scenario& s) { s.file.storedPeaks.clear(); },
                   LoadStatus::stale },
        LoadCase { "negative peak count", [](Scenario& s) { s.file.peakCountOverride = -1; }, LoadStatus::stale },
        LoadCase { "1500 peaks for 2048 asked", [](Scenario& s) { s.file = fileDescribing(s.fingerprint, 1500); },
                   LoadStatus::hit },
        LoadCase { "2048 peaks for 2048 asked", [](Scenario& s) { s.file = fileDescribing(s.fingerprint, 2048); },
                   LoadStatus::hit },
        LoadCase { "2049 peaks for 2048 asked", [](Scenario& s) { s.file = fileDescribing(s.fingerprint, 2049); },
                   LoadStatus::stale },
        LoadCase { "2049 peaks for any count",
                   [](Scenario& s) {
                       // A request for 0 peaks sets no upper bound, so the 2049 peaks refused
                       // above are accepted here.
                       s.fingerprint.requestedPeakCount = 0;
                       s.file = fileDescribing(s.fingerprint, 2049);
                   },
                   LoadStatus::hit },
        LoadCase { "stored hash, none asked", [](Scenario& s) { s.file.contentHash = "abc"; }, LoadStatus::hit },
        LoadCase { "equal hashes",
                   [](Scenario& s) {
                       // A hash is compared only when the request has one: a stored hash nobody
                       // asks for is ignored, but an asked hash must be equal to the stored one.
                       s.file.contentHash = "abc";
                       s.fingerprint.contentHash = "abc";
                   },
                   LoadStatus::hit },
        LoadCase { "other hash",
                   [](Scenario& s) {
                       s.file.contentHash = "abc";
                       s.fingerprint.contentHash = "abd";
                   },
                   LoadStatus::stale },
        LoadCase { "hash asked, none stored", [](Scenario& s) { s.fingerprint.contentHash = "abc"; },
                   LoadStatus::stale }));


TEST_F(WaveformPeakCacheTest, AnswersCancelledAtEachCheck)
{
    const auto print = fingerprint(2048);
    const auto file = writeCacheFile(print, fileDescribing(print, 8).bytes());

    // Before opening the file, after its header and after its data block.
    for (int stopAt = 1; stopAt <= 3; ++stopAt)
    {
        int asked = 0;
        // Says yes at the given check only. The count of calls then shows both that the load got
        // that far and that it asked no further once told to stop.
        const auto result = cache.load(print, [&] { return ++asked == stopAt; });
        EXPECT_EQ(result.status, LoadStatus::cancelled) << stopAt;
        EXPECT_EQ(asked, stopAt);
        EXPECT_TRUE(result.peaks.empty());
        // The first check comes before anything is read. By the second, the file's whole size is
        // already reported, although its data block has not been dealt with.
        EXPECT_EQ(result.bytesRead, stopAt == 1 ? 0 : file.getSize());
    }

    EXPECT_EQ(cache.load(print, [] { return false; }).status, LoadStatus::hit);
}

TEST_F(WaveformPeakCacheTest, ADamagedPeakCountCostsNoMemoryBeyondTheFile)
{
    // A header that claims 500000000 peaks (2 GB of data) in a 100-byte file, for a source
    // that matches in every other way.
    const auto print = fingerprint(0, "k");
    auto file = fileDescribing(print, 0);
    file.peakCountOverride = 500000000;
    // Four bytes for each of the 500000000 claimed peaks, so the header agrees with itself. Only a
    // comparison with the real file size can show it to be false.
    file.dataBytesOverride = 2000000000;
    auto bytes = file.bytes();
    ASSERT_LT(bytes.size(), 100u);
    // The header and the one-letter key take 81 bytes; 19 filler bytes stand where the data should
    // be.
    bytes.resize(100, 0x5a);

    // What any load of this cache file costs before it reads a field: the file's path,
    // which is longer in some temporary folders than the file itself.
    auto foreignBytes = bytes;
    // Breaks the magic, so this load gives up at the first field and its largest allocation is the
    // cost of merely opening the file.
    foreignBytes[0] ^= 0xff;
    writeCacheFile(print, foreignBytes);
    const nolk::test::AllocationCounter pathCounter;
    ASSERT_EQ(cache.load(print, {}).status, LoadStatus::invalid);
    const auto pathAllocation = pathCounter.largestAllocation();

    writeCacheFile(print, bytes);
    const nolk::test::AllocationCounter counter;
    const auto result = cache.load(print, {});
    // Read before the expectations below, so that anything they allocate stays out of the figure.
    const auto largestAllocation = counter.largestAllocation();

    EXPECT_EQ(result.status, LoadStatus::invalid);
    EXPECT_EQ(result.bytesRead, 100);
    EXPECT_LE(largestAllocation, std::max(bytes.size(), pathAllocation));
    // A fixed ceiling as well, in case the comparison load itself should become expensive.
    EXPECT_LT(largestAllocation, 4096u);
}

TEST_F(WaveformPeakCacheTest, ATouchedSourceIsStaleUntilSavedAgainUnderTheSameName)
{
    const auto before = fingerprint(2048);
    ASSERT_TRUE(cache.save(before, { { -0.1f, 0.1f } }, {}));
    ASSERT_EQ(cache.load(before, {}).status, LoadStatus::hit);

    // Only the time changes, not the content. That is enough to make the entry stale.
    ASSERT_TRUE(source.setLastModificationTime(source.getLastModificationTime() + juce::RelativeTime::seconds(5)));
    const auto after = fingerprint(2048);
    EXPECT_EQ(cache.load(after, {}).status, LoadStatus::stale);

    ASSERT_TRUE(cache.save(after, { { -0.2f, 0.2f } }, {}));
    // The second save went to the same name and replaced the stale entry instead of adding a file
    // beside it.
    EXPECT_EQ(folder.files("cache").size(), 1);
    const auto loaded = cache.load(after, {});
    EXPECT_EQ(loaded.status, LoadStatus::hit);
    ASSERT_EQ(loaded.peaks.size(), 1u);
    // Within one 16-bit step: 0.2 * 32767 is 6553.4 and is stored as a whole number.
    EXPECT_NEAR(loaded.peaks[0].max, 0.2f, 1.0 / 32767.0);
}

// --- saving ------------------------------------------------------------------------------------

TEST_F(WaveformPeakCacheTest, SavesNothingForNoPeaks)
{
    // An empty peak list is refused before the disk is touched, so not even the cache folder
    // appears.
    EXPECT_FALSE(cache.save(fingerprint(), {}, {}));
    EXPECT_FALSE(cacheDirectory.exists());
}

TEST_F(WaveformPeakCacheTest, CreatesMissingFolders)
{
    // Three levels are missing, not just the last one.
    const WaveformPeakCache nested(WaveformPeakCache::Options { folder.file("a/b/c"), 0 });
    ASSERT_TRUE(nested.save(fingerprint(), { { -0.1f, 0.1f } }, {}));
    EXPECT_TRUE(nested.cacheFileFor(fingerprint()).existsAsFile());
}

TEST_F(WaveformPeakCacheTest, FailsWhenTheFolderCannotBeMade)
{
    ASSERT_TRUE(folder.file("occupied").replaceWithText("a file where the folder should be"));
    const WaveformPeakCache blocked(WaveformPeakCache::Options { folder.file("occupied"), 0 });
    EXPECT_FALSE(blocked.save(fingerprint(), { { -0.1f, 0.1f } }, {}));
    // The file in the way must survive the failed attempt with its content unchanged.
    EXPECT_EQ(folder.file("occupied").loadFileAsString(), "a file where the folder should be");
}

TEST_F(WaveformPeakCacheTest, AnInterruptedSaveLeavesThePreviousFile)
{
    const auto print = fingerprint(2048);
    ASSERT_TRUE(cache.save(print, { { -0.1f, 0.1f } }, {}));
    const auto target = cache.cacheFileFor(print);
    const auto previous = contentsOf(target);
    const auto writtenBefore = WaveformPeakCache::diagnostics().bytesWritten;

    // Before anything is written, after the header and after the data block.
    for (int stopAt = 1; stopAt <= 3; ++stopAt)
    {
        int asked = 0;
        // Other values and another peak count than in the first save, so that even a partial
        // overwrite would change the target's bytes.
        EXPECT_FALSE(cache.save(print, { { -0.9f, 0.9f }, { -0.8f, 0.8f } }, [&] { return ++asked == stopAt; }))
            << stopAt;
        EXPECT_EQ(asked, stopAt);
        // New data goes to a temporary file and takes the target's place only at the end; until
        // then a reader finds the previous entry whole.
        EXPECT_EQ(contentsOf(target), previous) << stopAt;
        // The temporary file beside it is gone as well.
        EXPECT_EQ(folder.files("cache"), juce::Array<juce::File> { target }) << stopAt;
    }
    // Abandoned saves add nothing to the counter, not even the bytes that went to the temporary
    // file.
    EXPECT_EQ(WaveformPeakCache::diagnostics().bytesWritten, writtenBefore);

    // The same save goes through when it is never stopped, so the failures above were due to the
    // cancelling alone.
    EXPECT_TRUE(cache.save(print, { { -0.9f, 0.9f }, { -0.8f, 0.8f } }, [] { return false; }));
    EXPECT_NE(contentsOf(target), previous);
}

// --- trimming ----------------------------------------------------------------------------------

struct TrimCase
{
    std::int64_t maxBytes;
    // Listed from least to most recently accessed, the order in which the test collects the names;
    // the comparison depends on it.
    std::vector<juce::String> remaining; // of older.nolkpk, old.nolkpk and the saved file
};

void PrintTo(const TrimCase& testCase, std::ostream* stream)
{
    *stream << "maxBytes " << testCase.maxBytes;
}

class WaveformPeakCacheTrimTest : public WaveformPeakCacheTest, public testing::WithParamInterface<TrimCase>
{
};

// Three entries of 600 bytes make 1800 in all. The limit is applied by the save itself, after
// which the test looks at what is left.
TEST_P(WaveformPeakCacheTrimTest, DeletesTheLeastRecentlyAccessedFilesFirst)
{
    const auto now = juce::Time::getCurrentTime();
    const Bytes sixHundredBytes(600, 0x11);
    const auto older = folder.file("cache/older.nolkpk");
    const auto old = folder.file("cache/old.nolkpk");
    ASSERT_TRUE(cacheDirectory.createDirectory());
    ASSERT_TRUE(older.replaceWithData(sixHundredBytes.data(), sixHundredBytes.size()));
    ASSERT_TRUE(old.replaceWithData(sixHundredBytes.data(), sixHundredBytes.size()));
    // Set explicitly after writing, since both files have just been created and would otherwise
    // look equally recent.
    ASSERT_TRUE(older.setLastAccessTime(now - juce::RelativeTime::hours(2)));
    ASSERT_TRUE(old.setLastAccessTime(now - juce::RelativeTime::hours(1)));
    // Neither counted nor deleted: other names and subfolders.
    ASSERT_TRUE(folder.file("cache/notes.txt").replaceWithText(juce::String::repeatedString("x", 5000)));
    ASSERT_TRUE(folder.file("cache/sub/deep.nolkpk").create().wasOk());
    ASSERT_TRUE(folder.file("cache/sub/deep.nolkpk").replaceWithText(juce::String::repeatedString("x", 5000)));
    // The oldest access time of all: if subfolders were searched, this file would be the first to
    // go.
    ASSERT_TRUE(folder.file("cache/sub/deep.nolkpk").setLastAccessTime(now - juce::RelativeTime::hours(3)));

    // 80 header bytes, a 4-byte key and 129 peaks: 600 bytes.
    const WaveformPeakCache limited(WaveformPeakCache::Options { cacheDirectory, GetParam().maxBytes });
    const auto print = fingerprint(2048, "abcd");
    // 129 peaks of four bytes are 516, and with 80 and 4 that gives 600.
    ASSERT_TRUE(limited.save(print, std::vector<WaveformPeak>(129, WaveformPeak { -0.5f, 0.5f }), {}));
    const auto saved = limited.cacheFileFor(print);
    ASSERT_EQ(saved.getSize(), 600);

    juce::StringArray remaining;
    // The saved entry is named by a hash, so it is listed as "saved" to match the tables.
    for (const auto& file : { older, old, saved })
        if (file.existsAsFile())
            remaining.add(file == saved ? "saved" : file.getFileName());
    EXPECT_EQ(remaining, juce::StringArray(GetParam().remaining.data(), static_cast<int>(GetParam().remaining.size())));
    EXPECT_TRUE(folder.file("cache/notes.txt").existsAsFile());
    EXPECT_TRUE(folder.file("cache/sub/deep.nolkpk").existsAsFile());
}

// Files go one at a time until the total is within the limit, and a total equal to the limit is
// allowed. With 1200, deleting older.nolkpk leaves 1200 and trimming stops; with 1199 the same
// 1200 is one byte too many, so old.nolkpk goes as well. A limit of 0 keeps everything.
INSTANTIATE_TEST_SUITE_P(Limits, WaveformPeakCacheTrimTest,
                         testing::Values(TrimCase { 1000, { "saved" } },
                                         TrimCase { 1199, { "saved" } },
                                         TrimCase { 1200, { "old.nolkpk", "saved" } },
                                         TrimCase { 1799, { "old.nolkpk", "saved" } },
                                         TrimCase { 1800, { "older.nolkpk", "old.nolkpk", "saved" } },
                                         TrimCase { 0, { "older.nolkpk", "old.nolkpk", "saved" } }));

TEST_F(WaveformPeakCacheTest, AHitCountsAsAnAccessWhenTrimming)
{
    const auto now = juce::Time::getCurrentTime();
    // One source with two peak counts gives two files. With 100 peaks in each they are equally
    // large, which the limit below relies on.
    const auto used = fingerprint(2048);
    const auto unused = fingerprint(512000);
    ASSERT_TRUE(cache.save(used, std::vector<WaveformPeak>(100, WaveformPeak { -0.5f, 0.5f }), {}));
    ASSERT_TRUE(cache.save(unused, std::vector<WaveformPeak>(100, WaveformPeak { -0.5f, 0.5f }), {}));
    // The used file was written first and looks older, until it is read.
    ASSERT_TRUE(cache.cacheFileFor(used).setLastAccessTime(now - juce::RelativeTime::hours(2)));
    ASSERT_TRUE(cache.cacheFileFor(unused).setLastAccessTime(now - juce::RelativeTime::hours(1)));

    // The load has to renew the access time itself; otherwise this entry would remain the oldest
    // and be deleted instead of the other.
    ASSERT_EQ(cache.load(used, {}).status, LoadStatus::hit);
    EXPECT_GT(cache.cacheFileFor(used).getLastAccessTime(), now - juce::RelativeTime::minutes(10));

    const auto fileSize = cache.cacheFileFor(used).getSize();
    // Room for exactly the two existing files. The third, with a single peak, pushes the total
    // over, and since it is smaller than they are, deleting one of them is enough.
    const WaveformPeakCache limited(WaveformPeakCache::Options { cacheDirectory, fileSize * 2 });
    ASSERT_TRUE(limited.save(fingerprint(100), { { -0.1f, 0.1f } }, {}));

    EXPECT_TRUE(cache.cacheFileFor(used).existsAsFile());
    EXPECT_FALSE(cache.cacheFileFor(unused).existsAsFile());
}

// --- diagnostics -------------------------------------------------------------------------------

TEST_F(WaveformPeakCacheTest, CountsEveryLoadUntilReset)
{
    // Each peak count used below has its own cache file, so the cases do not disturb one another.
    // The returned results are kept and added up for comparison with the counters.
    const auto print = fingerprint(2048);
    std::vector<WaveformPeakCache::LoadResult> results;

    results.push_back(cache.load(print, {})); // miss
    ASSERT_TRUE(cache.save(print, std::vector<WaveformPeak>(50, WaveformPeak { -0.5f, 0.5f }), {}));
    const auto savedSize = cache.cacheFileFor(print).getSize();
    results.push_back(cache.load(print, {})); // hit
    results.push_back(cache.load(print, {})); // hit

    auto newer = fileDescribing(fingerprint(100), 4);
    newer.version = 2;
    writeCacheFile(fingerprint(100), newer.bytes());
    results.push_back(cache.load(fingerprint(100), {})); // versionMismatch

    auto damaged = fileDescribing(fingerprint(200), 4).bytes();
    damaged.back() ^= 0xff;
    writeCacheFile(fingerprint(200), damaged);
    results.push_back(cache.load(fingerprint(200), {})); // invalid

    auto foreign = fileDescribing(fingerprint(300), 4);
    // The file lies under the right name but tells of another source, as it would if two names
    // collided.
    foreign.sourceKey = "someone else";
    writeCacheFile(fingerprint(300), foreign.bytes());
    results.push_back(cache.load(fingerprint(300), {})); // stale
    results.push_back(cache.load(fingerprint(300), {})); // stale

    // Stopped at the first check, so it reads no bytes but still counts as a load.
    results.push_back(cache.load(print, [] { return true; })); // cancelled

    const std::vector<LoadStatus> expectedStatuses { LoadStatus::miss,  LoadStatus::hit,   LoadStatus::hit,
                                                     LoadStatus::versionMismatch, LoadStatus::invalid,
                                                     LoadStatus::stale, LoadStatus::stale, LoadStatus::cancelled };
    std::vector<LoadStatus> statuses;
    std::int64_t bytesRead = 0;
    double totalMs = 0.0;
    double longestMs = 0.0;
    for (const auto& result : results)
    {
        statuses.push_back(result.status);
        bytesRead += result.bytesRead;
        totalMs += result.elapsedMs;
        longestMs = std::max(longestMs, result.elapsedMs);
    }
    ASSERT_EQ(statuses, expectedStatuses);

    const auto counted = WaveformPeakCache::diagnostics();
    EXPECT_EQ(counted.hits, 2u);
    EXPECT_EQ(counted.hitsTotal, 2u);
    EXPECT_EQ(counted.misses, 1u);
    EXPECT_EQ(counted.versionMismatches, 1u);
    EXPECT_EQ(counted.staleEntries, 2u);
    EXPECT_EQ(counted.invalidEntries, 1u);
    // 2 hits, 1 miss, 1 version mismatch, 2 stale and 1 invalid make 7; the cancelled load is the
    // eighth and appears in none of those counters.
    EXPECT_EQ(counted.loads, 8u);
    EXPECT_EQ(counted.bytesRead, static_cast<std::uint64_t>(bytesRead));
    // Only the one real save counts; the files placed by writeCacheFile do not go through the
    // cache.
    EXPECT_EQ(counted.bytesWritten, static_cast<std::uint64_t>(savedSize));
    // Counted in whole microseconds.
    EXPECT_NEAR(counted.averageLoadMs, totalMs / 8.0, 0.0011);
    // The longest single load, so it is compared with the maximum of the returned times and not
    // with their sum.
    EXPECT_NEAR(counted.maxLoadMs, longestMs, 0.0011);

    // The reset must clear the times as well as the counters, including the running total of hits.
    WaveformPeakCache::resetDiagnostics();
    const auto zeroed = WaveformPeakCache::diagnostics();
    for (const auto value : { zeroed.hits, zeroed.misses, zeroed.versionMismatches, zeroed.staleEntries,
                              zeroed.invalidEntries, zeroed.bytesRead, zeroed.bytesWritten, zeroed.loads,
                              zeroed.hitsTotal })
        EXPECT_EQ(value, 0u);
    EXPECT_EQ(zeroed.averageLoadMs, 0.0);
    EXPECT_EQ(zeroed.maxLoadMs, 0.0);
}

} // namespace
} // namespace nolk::audio
