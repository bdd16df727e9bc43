#include "audio/engine/TimelineAudioAssetCache.h"

#include "tests/support/GeneratedSampleFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <new>

namespace nolk::audio
{
namespace
{

using nolk::test::GeneratedSampleFiles;

sequencer::AudioAssetMetadata metadataFor(std::int64_t length, double rate = 48000.0, int channels = 2)
{
    sequencer::AudioAssetMetadata metadata;
    metadata.audioAssetId = 1;
    metadata.sourceLengthSamples = length;
    metadata.sourceSampleRate = rate;
    metadata.numChannels = channels;
    return metadata;
}

class TimelineAudioAssetCacheTest : public ::testing::Test
{
protected:
    TimelineAudioAssetCacheTest()
    {
        EXPECT_TRUE(GeneratedSampleFiles::writeSineWav(good, 44100.0, 2, 4410));
        EXPECT_TRUE(GeneratedSampleFiles::writeSineWav(other, 48000.0, 1, 1000));
    }

    nolk::test::TemporaryFolder folder;
    juce::File good = folder.file("good.wav");
    juce::File other = folder.file("other.wav");
};

TEST_F(TimelineAudioAssetCacheTest, DecodesEachFileVersionOnceAndSharesTheBuffer)
{
    TimelineAudioAssetCache cache({});
    const auto first = cache.prepare(metadataFor(4410), good);
    const auto second = cache.prepare(metadataFor(4410), good);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(cache.decodeCount(), 1u);
    EXPECT_EQ(first->audio, second->audio);
    EXPECT_EQ(first->lengthSamples, 4410);
    EXPECT_EQ(first->numChannels, 2);
    EXPECT_DOUBLE_EQ(first->sampleRate, 44100.0); // the file's rate, not the metadata's

    // Another recorded length is another identity.
    ASSERT_TRUE(cache.prepare(metadataFor(4000), good));
    EXPECT_EQ(cache.decodeCount(), 2u);

    // A rewritten file (other size) is read again.
    ASSERT_TRUE(GeneratedSampleFiles::writeSineWav(good, 44100.0, 2, 8820));
    const auto rewritten = cache.prepare(metadataFor(4410), good);
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(rewritten->lengthSamples, 8820);
    EXPECT_EQ(cache.decodeCount(), 3u);
    EXPECT_EQ(cache.size(), 3u);
}

TEST_F(TimelineAudioAssetCacheTest, RefusesWhatCannotBePreparedAndCachesNothing)
{
    // A header announcing 2^31 frames with no audio after it.
    auto crafted = folder.file("crafted.wav");
    nolk::test::GeneratedAudio audio;
    audio.sampleRate = 48000.0;
    audio.numChannels = 2;
    audio.numFrames = 0;
    audio.bitsPerSample = 32;
    ASSERT_TRUE(GeneratedSampleFiles::writeWavDeclaringFrames(crafted, audio, 2147483647u));
    auto empty = folder.file("empty.wav");
    ASSERT_TRUE(empty.replaceWithText(""));

    struct Case
    {
        const char* name;
        sequencer::AudioAssetMetadata metadata;
        juce::File file;
    };
    const Case cases[] = {
        { "missing file", metadataFor(4410), folder.file("missing.wav") },
        { "empty file", metadataFor(4410), empty },
        { "header claiming more than the file holds", metadataFor(100), crafted },
        { "no length", metadataFor(0), good },
        { "no rate", metadataFor(4410, 0.0), good },
        { "rate not finite", metadataFor(4410, std::numeric_limits<double>::infinity()), good },
        { "no channels", metadataFor(4410, 48000.0, 0), good },
    };
    TimelineAudioAssetCache cache({});
    for (const auto& testCase : cases)
        EXPECT_FALSE(cache.prepare(testCase.metadata, testCase.file)) << testCase.name;
    EXPECT_EQ(cache.size(), 0u);
}

TEST_F(TimelineAudioAssetCacheTest, KeepsThePadSampleBoundsAndNeverThrows)
{
    PreparedAudioCacheSettings capped;
    capped.maximumDecodedFrames = 4409;
    TimelineAudioAssetCache smallCache(capped);
    EXPECT_FALSE(smallCache.prepare(metadataFor(4410), good)); // one frame over the cap
    EXPECT_TRUE(smallCache.prepare(metadataFor(1000), other));

    PreparedAudioCacheSettings failing;
    failing.decoder = [](const juce::File&, std::int64_t) -> DecodedSampleFile { throw std::bad_alloc(); };
    TimelineAudioAssetCache failingCache(failing);
    EXPECT_FALSE(failingCache.prepare(metadataFor(4410), good));
    EXPECT_EQ(failingCache.size(), 0u);
}

TEST_F(TimelineAudioAssetCacheTest, PruneKeepsTheUsedEntriesInOrder)
{
    TimelineAudioAssetCache cache({});
    const auto a = cache.prepare(metadataFor(4410), good);
    const auto b = cache.prepare(metadataFor(1000), other);
    const auto c = cache.prepare(metadataFor(4000), good);
    ASSERT_TRUE(a && b && c);

    cache.prune({ c->key(), a->key() });
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_NE(cache.find(a->key()), nullptr);
    EXPECT_EQ(cache.find(b->key()), nullptr);
    EXPECT_NE(cache.find(c->key()), nullptr);

    cache.prune({});
    EXPECT_EQ(cache.size(), 0u);
}

TEST(TimelineAudioAssetCacheKeys, MatchOnlyWhenAllFourFieldsAgree)
{
    const PreparedTimelineAudioAssetCacheKey key { "/a.wav", 10, 20, 30 };
    EXPECT_TRUE(TimelineAudioAssetCache::keysMatch(key, key));
    auto other = key;
    other.path = "/b.wav";
    EXPECT_FALSE(TimelineAudioAssetCache::keysMatch(key, other));
    other = key;
    other.fileSize = 11;
    EXPECT_FALSE(TimelineAudioAssetCache::keysMatch(key, other));
    other = key;
    other.modificationTime = 21;
    EXPECT_FALSE(TimelineAudioAssetCache::keysMatch(key, other));
    other = key;
    other.sourceLengthSamples = 31;
    EXPECT_FALSE(TimelineAudioAssetCache::keysMatch(key, other));
}

} // namespace
} // namespace nolk::audio
