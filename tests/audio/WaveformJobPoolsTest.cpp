/*
 * Checks that the process-wide waveform pools appear on first use, with two preview threads and
 * one write thread, and that their jobs carry the expected names. HeldThreads blocks the pool
 * threads so that queued jobs stay visible. The test then frees the preview threads, lets the
 * decode finish, and finds the cache write waiting behind the write thread, which is still held.
 * Waiting is done by pumping the message loop, so that messages posted to it are delivered in the
 * meantime.
 */
#include "audio/waveform/WaveformJobPools.h"

#include "audio/waveform/WaveformPreviewModel.h"
#include "platform/JoiningThreadPool.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

namespace nolk::audio
{
namespace
{

// Holds pool threads until released (at the latest when it goes), so that the jobs behind
// them wait in the queue where their names can be seen.
class HeldThreads
{
public:
    // Waits for each holder to be running, up to a minute apiece. A holder that was merely queued
    // would leave its thread free to take the job under test.
    HeldThreads(platform::JoiningThreadPool& threadPool, int threads) : pool(threadPool)
    {
        for (int i = 0; i < threads; ++i)
        {
            jobs.push_back(std::make_unique<HoldingJob>(releaseEvent));
            // False leaves ownership here: the pool must not delete a job that the unique_ptr will
            // free.
            pool.addJob(jobs.back().get(), false);
        }
        for (auto& job : jobs)
            EXPECT_TRUE(job->started.wait(60000));
    }

    ~HeldThreads()
    {
        // The release comes first, or the waits below would sit out the holders' own timeout. The
        // jobs must have left the pool before the vector destroys them.
        release();
        for (auto& job : jobs)
            pool.waitForJobToFinish(job.get(), 60000);
    }

    void release() { releaseEvent.signal(); }

private:
    class HoldingJob final : public juce::ThreadPoolJob
    {
    public:
        explicit HoldingJob(juce::WaitableEvent& releaseEvent) : juce::ThreadPoolJob("holder"), release(releaseEvent)
        {
        }

        JobStatus runJob() override
        {
            started.signal();
            release.wait(60000);
            return jobHasFinished;
        }

        juce::WaitableEvent started;

    private:
        juce::WaitableEvent& release;
    };

    platform::JoiningThreadPool& pool;
    // Manual reset, so one signal frees all holders and stays set; the destructor's second release
    // changes nothing. Declared before the jobs, it outlives the references they hold.
    juce::WaitableEvent releaseEvent { true };
    std::vector<std::unique_ptr<HoldingJob>> jobs;
};

bool pumpUntil(const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        // Runs on the test's own thread in 5 ms slices, so the condition is looked at again soon
        // after a message has been handled.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

class WaveformJobPoolsTest : public testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    nolk::test::TemporaryFolder folder;
};

TEST_F(WaveformJobPoolsTest, AreMadeOnFirstUseWithTheirThreadsAndJobNames)
{
    // Whatever ran before in this process: requests that start no job make no pool.
    const bool previewExisted = WaveformJobPools::previewIfCreated() != nullptr;
    const bool writeExisted = WaveformJobPools::peakCacheWriteIfCreated() != nullptr;
    {
        WaveformPreviewModel model(2048);
        model.clear();
        model.markMissing();
        model.loadFromFileAsync(folder.file("absent.wav"));
    }
    EXPECT_EQ(WaveformJobPools::previewIfCreated() != nullptr, previewExisted);
    EXPECT_EQ(WaveformJobPools::peakCacheWriteIfCreated() != nullptr, writeExisted);

    nolk::test::GeneratedAudio audio;
    audio.numFrames = 4410;
    audio.sample = nolk::test::GeneratedAudioFiles::constant(0.5f);
    const auto file = folder.file("tone.wav");
    ASSERT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));

    WaveformPreviewLoadOptions options;
    options.peakCacheOptions.cacheDirectory = folder.file("cache");

    auto& preview = WaveformJobPools::preview();
    auto& write = WaveformJobPools::peakCacheWrite();
    EXPECT_EQ(WaveformJobPools::previewIfCreated(), &preview);
    EXPECT_EQ(WaveformJobPools::peakCacheWriteIfCreated(), &write);
    EXPECT_EQ(preview.getNumThreads(), 2);
    EXPECT_EQ(write.getNumThreads(), 1);

    // Every thread held: the new job waits in the queue under its name.
    HeldThreads heldPreview(preview, 2);
    HeldThreads heldWrite(write, 1);

    WaveformPreviewModel model(64);
    model.loadFromFileAsync(file, options);
    EXPECT_TRUE(preview.getNamesOfAllJobs(false).contains("Waveform preview"))
        << preview.getNamesOfAllJobs(false).joinIntoString(", ");

    // The preview threads free again: the job decodes, then queues its write behind the
    // held write thread.
    heldPreview.release();
    ASSERT_TRUE(pumpUntil([&] { return model.state() != WaveformPreviewState::loading; }));
    EXPECT_EQ(model.state(), WaveformPreviewState::ready);
    // The model can leave the loading state while its job is still finishing. An empty pool shows
    // that the job has ended, so its write must be queued by now.
    ASSERT_TRUE(pumpUntil([&] { return preview.getNumJobs() == 0; }));
    EXPECT_TRUE(write.getNamesOfAllJobs(false).contains("Waveform peak cache write"))
        << write.getNamesOfAllJobs(false).joinIntoString(", ");

    heldWrite.release();
    ASSERT_TRUE(pumpUntil([&] { return write.getNumJobs() == 0; }));
    // The fingerprint repeats what the load used: 64 peaks as given to the model, and no key or
    // hash. Another count would give another file name.
    EXPECT_TRUE(WaveformPeakCache(options.peakCacheOptions)
                    .cacheFileFor(WaveformPeakCache::fingerprintForFile(file, 64, "", "", 0, 0.0, 0))
                    .existsAsFile());
}

} // namespace
} // namespace nolk::audio
