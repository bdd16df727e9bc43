/*
 * Runs a PeakCacheWriteJob directly on the test thread and checks whether a cache file appears
 * when the load's cancel flag is clear, set or already destroyed.
 */
#include "audio/waveform/PeakCacheWriteJob.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace nolk::audio
{
namespace
{

class PeakCacheWriteJobTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(source.replaceWithText("audio stand-in")); }

    bool runWith(std::weak_ptr<std::atomic<bool>> loadCancelFlag)
    {
        // The job's fingerprint carries length 10, 48000 Hz and one channel, while the lookup
        // below passes zeros and still finds the file: those three values do not affect which
        // cache file is used.
        PeakCacheWriteJob job(WaveformPeakCache::fingerprintForFile(source, 2048, "", "", 10, 48000.0, 1),
                              { { -0.5f, 0.5f } }, options, std::move(loadCancelFlag));
        EXPECT_EQ(job.getJobName(), "Waveform peak cache write");
        EXPECT_EQ(job.runJob(), juce::ThreadPoolJob::jobHasFinished);
        return WaveformPeakCache(options).cacheFileFor(WaveformPeakCache::fingerprintForFile(source, 2048, "", "", 0,
                                                                                             0.0, 0))
            .existsAsFile();
    }

    nolk::test::TemporaryFolder folder;
    juce::File source { folder.file("source.wav") };
    WaveformPeakCache::Options options { folder.file("cache"), 0 };
};

TEST_F(PeakCacheWriteJobTest, WritesThePeaksOfALiveLoad)
{
    const auto flag = std::make_shared<std::atomic<bool>>(false);
    EXPECT_TRUE(runWith(flag));

    // Looked up with zeros, so the 10, 48000 and 1 checked below can only come from the stored
    // entry.
    const auto loaded = WaveformPeakCache(options).load(
        WaveformPeakCache::fingerprintForFile(source, 2048, "", "", 0, 0.0, 0), {});
    EXPECT_EQ(loaded.status, WaveformPeakCache::LoadStatus::hit);
    EXPECT_EQ(loaded.sourceLengthSamples, 10);
    EXPECT_EQ(loaded.sourceSampleRate, 48000.0);
    EXPECT_EQ(loaded.numChannels, 1);
}

TEST_F(PeakCacheWriteJobTest, WritesNothingForACancelledLoad)
{
    const auto flag = std::make_shared<std::atomic<bool>>(true);
    EXPECT_FALSE(runWith(flag));
}

TEST_F(PeakCacheWriteJobTest, StillWritesWhenTheLoadIsGone)
{
    auto flag = std::make_shared<std::atomic<bool>>(true);
    std::weak_ptr<std::atomic<bool>> gone = flag;
    // Drops the last owner, so the weak pointer expires. The flag held true, which shows that an
    // expired flag does not count as a cancellation.
    flag.reset();
    EXPECT_TRUE(runWith(gone));
}

} // namespace
} // namespace nolk::audio
