/*
 * Checks the model that loads a file's peaks in the background and tells a listener about each
 * change of state. A load sets the loading state within the call, runs as a job on the preview
 * pool and delivers its result through the message loop, where it is published only if no newer
 * request, clear or cancel has come since. The tests therefore pump the loop themselves, wait for
 * the job pools to run dry and compare the recorded states with the expected order. The last group
 * covers the peak cache, which lets a later load skip decoding.
 */
#include "audio/waveform/WaveformPreviewModel.h"

#include "audio/samples/AudioFormatRegistry.h"
#include "audio/waveform/WaveformJobPools.h"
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

using nolk::test::GeneratedAudio;
using nolk::test::GeneratedAudioFiles;
using State = WaveformPreviewState;

GeneratedAudio monoAudio(std::int64_t frames, nolk::test::SampleGenerator sample, int bits = 32)
{
    GeneratedAudio audio;
    audio.sampleRate = 48000.0;
    audio.numChannels = 1;
    audio.numFrames = frames;
    audio.bitsPerSample = bits;
    audio.sample = std::move(sample);
    return audio;
}

// Background jobs report through the message loop, so every test runs one and pumps it.
class WaveformPreviewModelTest : public testing::Test
{
protected:
    // Jobs left over from a test may still use its files or post to the message loop, so they have
    // to end before the fixture's members are destroyed.
    void TearDown() override { settle(); }

    // Pumps the message loop until the condition holds; false after a generous limit.
    static bool pumpUntil(const std::function<bool()>& condition)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;
            // Runs the loop in slices of 5 ms, so the condition is checked between deliveries.
            // Sleeping instead would leave posted results undelivered.
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        }
        return true;
    }

    static bool poolsAreIdle()
    {
        // Asks only for pools that already exist, so that the check does not create one. A null
        // pool has had no work and counts as idle.
        for (auto* pool : { WaveformJobPools::previewIfCreated(), WaveformJobPools::peakCacheWriteIfCreated() })
            if (pool != nullptr && pool->getNumJobs() > 0)
                return false;
        return true;
    }

    // Waits until every background job has ended, then delivers what they posted.
    static void settle()
    {
        ASSERT_TRUE(pumpUntil(poolsAreIdle));
        // Idle pools only mean that the jobs are over; their results may still wait in the message
        // queue. This last run delivers them, or lets the model drop them.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }

    // Returns as soon as the model leaves the loading state, while the cache file may still be on
    // its way to disk: call settle() before looking at the cache directory. A cancelled load stays
    // in the loading state, so waiting for one runs into the time limit.
    static bool waitWhileLoading(const WaveformPreviewModel& model)
    {
        return pumpUntil([&model] { return model.state() != State::loading; });
    }

    juce::File writeWav(const juce::String& name, const GeneratedAudio& audio) const
    {
        const auto file = folder.file(name);
        EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, audio));
        return file;
    }

    WaveformPreviewLoadOptions cached() const
    {
        WaveformPreviewLoadOptions options;
        // Each test caches inside its own temporary folder, so peaks from another test or an
        // earlier run cannot cause a hit.
        options.peakCacheOptions.cacheDirectory = cacheDirectory;
        return options;
    }

    WaveformPreviewLoadOptions uncached() const
    {
        auto options = cached();
        // Mode 0 turns the cache off. The directory stays set, so a test can still check that
        // nothing was written there.
        options.peakCacheMode = 0;
        return options;
    }

    // Records the state at every call of the listener.
    void listenTo(WaveformPreviewModel& model)
    {
        model.setListener([this, &model] { heard.push_back(model.state()); });
    }

    // The order of these members matters: JUCE's runtime is set up first and torn down last, and
    // cacheDirectory is built from folder. It is only a path at first; nothing here creates the
    // directory.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    nolk::test::TemporaryFolder folder;
    juce::File cacheDirectory { folder.file("cache") };
    std::vector<State> heard;
};

// --- states ------------------------------------------------------------------------------------

TEST_F(WaveformPreviewModelTest, StartsEmpty)
{
    const WaveformPreviewModel model(2048);
    EXPECT_EQ(model.state(), State::empty);
    EXPECT_TRUE(model.lastErrorReason().isEmpty());
    // The snapshot is an empty list rather than null even before any load, so callers can
    // dereference it without a check.
    ASSERT_NE(model.peaksSnapshot(), nullptr);
    EXPECT_TRUE(model.peaksSnapshot()->empty());
    EXPECT_EQ(model.peaksSnapshotForSamplesPerPixel(10.0), model.peaksSnapshot());
    EXPECT_EQ(model.sourceLengthSamples(), 0);
}

TEST_F(WaveformPreviewModelTest, AMissingFileIsReportedAtOnce)
{
    WaveformPreviewModel model(2048);
    listenTo(model);
    model.loadFromFileAsync(folder.file("absent.wav"));

    EXPECT_EQ(model.state(), State::missing);
    EXPECT_EQ(model.lastErrorReason(), "file missing");
    // The file is looked up within the call itself: the listener hears missing without a loading
    // state before it, and no message loop has to run.
    EXPECT_EQ(heard, std::vector<State> { State::missing });

    // A folder is not a file either.
    model.loadFromFileAsync(folder.folder(), cached());
    EXPECT_EQ(model.state(), State::missing);
}

TEST_F(WaveformPreviewModelTest, MarkingMissingAndClearingDropPeaksAndPendingLoads)
{
    WaveformPreviewModel model(64);
    const auto file = writeWav("tone.wav", monoAudio(4800, GeneratedAudioFiles::constant(0.5f)));
    model.loadFromFileAsync(file, cached());
    ASSERT_TRUE(waitWhileLoading(model));
    ASSERT_EQ(model.state(), State::ready);
    // Attached only now, so heard starts with markMissing() and leaves out the states of the first
    // load.
    listenTo(model);

    model.markMissing();
    EXPECT_EQ(model.state(), State::missing);
    EXPECT_EQ(model.lastErrorReason(), "asset file missing");
    EXPECT_TRUE(model.peaks().empty());
    EXPECT_TRUE(model.peaksSnapshotForSamplesPerPixel(100.0)->empty());
    EXPECT_EQ(model.sourceLengthSamples(), 0);

    model.clear();
    EXPECT_EQ(model.state(), State::empty);
    EXPECT_TRUE(model.lastErrorReason().isEmpty());

    // A load still running when the asset is marked missing never shows up.
    model.loadFromFileAsync(file, uncached());
    // Called right after the load with no pumping in between, so the job's result cannot have been
    // published yet.
    model.markMissing();
    settle();
    EXPECT_EQ(model.state(), State::missing);
    EXPECT_EQ(heard, (std::vector<State> { State::missing, State::empty, State::loading, State::missing }));
}

TEST_F(WaveformPreviewModelTest, AnUnreadableFileFails)
{
    WaveformPreviewModel model(2048);
    listenTo(model);
    const auto file = folder.file("broken.wav");
    ASSERT_TRUE(file.replaceWithText("this is no audio"));

    model.loadFromFileAsync(file, cached());
    // The file exists, so the load starts as usual; that it holds no audio only shows in the job,
    // and the failure arrives through the message loop.
    EXPECT_EQ(model.state(), State::loading);
    ASSERT_TRUE(waitWhileLoading(model));

    EXPECT_EQ(model.state(), State::failed);
    EXPECT_EQ(model.lastErrorReason(), "shared JUCE registry reader failed");
    EXPECT_TRUE(model.peaks().empty());
    EXPECT_EQ(model.sourceLengthSamples(), 0);
    EXPECT_EQ(heard, (std::vector<State> { State::loading, State::failed }));
}

TEST_F(WaveformPreviewModelTest, SilenceAndFullScaleGiveTheirPeaks)
{
    struct Case
    {
        const char* name;
        nolk::test::SampleGenerator sample;
        WaveformPeak expected;
    };
    const Case cases[] = {
        { "silence.wav", GeneratedAudioFiles::silence(), { 0.0f, 0.0f } },
        { "full.wav", [](int, std::int64_t frame) { return frame % 2 == 0 ? 1.0f : -1.0f; }, { -1.0f, 1.0f } },
    };

    for (const auto& testCase : cases)
    {
        WaveformPreviewModel model(32);
        model.loadFromFileAsync(writeWav(testCase.name, monoAudio(3200, testCase.sample)), uncached());
        ASSERT_TRUE(waitWhileLoading(model));
        ASSERT_EQ(model.state(), State::ready) << testCase.name;
        EXPECT_TRUE(model.lastErrorReason().isEmpty());
        // 3200 samples over 32 peaks make 100 per peak, so in the full-scale case each peak sees
        // both signs.
        EXPECT_EQ(model.peaks(), std::vector<WaveformPeak>(32, testCase.expected)) << testCase.name;
        EXPECT_EQ(model.sourceLengthSamples(), 3200);
    }
}

TEST_F(WaveformPreviewModelTest, PicksPyramidLevelsBySamplesPerPixel)
{
    // 1000 samples over 100 base peaks: 10 samples per peak at level 0, 20 at level 1.
    WaveformPreviewModel model(100);
    model.loadFromFileAsync(writeWav("ramp.wav", monoAudio(1000, GeneratedAudioFiles::sine(480.0, 48000.0, 0.5f))),
                            uncached());
    ASSERT_TRUE(waitWhileLoading(model));
    ASSERT_EQ(model.state(), State::ready);

    const auto base = model.peaksSnapshot();
    ASSERT_EQ(base->size(), 100u);
    EXPECT_EQ(model.peaksSnapshotForSamplesPerPixel(25.0)->size(), 50u);
    // Equal pointers, not just equal values: the base level is handed out as the same shared list
    // rather than a copy.
    EXPECT_EQ(model.peaksSnapshotForSamplesPerPixel(9.0), base);
    EXPECT_EQ(model.peaksSnapshotForSamplesPerPixel(0.0), base);
    EXPECT_EQ(model.peaksSnapshotForSamplesPerPixel(1.0e9)->size(), 1u);
    EXPECT_EQ(model.peaks(), *base);
}

TEST_F(WaveformPreviewModelTest, AShortFileGivesOnePeakPerSample)
{
    WaveformPreviewModel model(2048);
    model.loadFromFileAsync(writeWav("short.wav", monoAudio(1000, GeneratedAudioFiles::noise(0.5f, 7))), cached());
    ASSERT_TRUE(waitWhileLoading(model));
    ASSERT_EQ(model.state(), State::ready);

    EXPECT_EQ(model.peaksSnapshot()->size(), 1000u);
    // Level by level: a new level starts where samples per pixel reach length / its peaks.
    const std::vector<std::size_t> levels { 1000, 500, 250, 125, 63, 32, 16, 8, 4, 2, 1 };
    // Each zoom sits exactly on a level's threshold, which is inclusive: 1000 / 125 = 8 samples
    // per pixel takes the level of 125 peaks, where a strict comparison would stay at 250.
    for (const auto size : levels)
        EXPECT_EQ(model.peaksSnapshotForSamplesPerPixel(1000.0 / static_cast<double>(size))->size(), size);
}

TEST_F(WaveformPreviewModelTest, PublishedPeaksStayIntactForTheirReaders)
{
    WaveformPreviewModel model(16);
    model.loadFromFileAsync(writeWav("a.wav", monoAudio(1600, GeneratedAudioFiles::constant(0.25f))), uncached());
    ASSERT_TRUE(waitWhileLoading(model));
    // kept shares ownership of the published list. A later load has to put a new list in its
    // place; writing into the old one would change peaks that a reader still holds.
    const auto kept = model.peaksSnapshot();
    const auto copy = *kept;

    model.loadFromFileAsync(writeWav("b.wav", monoAudio(1600, GeneratedAudioFiles::constant(0.75f))), uncached());
    ASSERT_TRUE(waitWhileLoading(model));

    EXPECT_EQ(*kept, copy);
    EXPECT_NE(*model.peaksSnapshot(), copy);
}

// --- requests ----------------------------------------------------------------------------------

TEST_F(WaveformPreviewModelTest, OnlyTheNewestOfTwoQuickLoadsIsPublished)
{
    // A hundred times longer than the second file, so its job is likely to be still busy when the
    // newer request arrives.
    const auto first = writeWav("first.wav", monoAudio(480000, GeneratedAudioFiles::constant(0.25f), 16));
    const auto second = writeWav("second.wav", monoAudio(4800, GeneratedAudioFiles::constant(0.75f), 16));

    for (int round = 0; round < 5; ++round)
    {
        WaveformPreviewModel model(64);
        // The record belongs to the fixture, not to the model, and would otherwise carry over from
        // the previous round.
        heard.clear();
        listenTo(model);

        model.loadFromFileAsync(first, uncached());
        model.loadFromFileAsync(second, uncached());
        settle();

        // Both requests announce loading, but only one ready follows, however the two jobs are
        // timed; several rounds give different timings a chance.
        EXPECT_EQ(heard, (std::vector<State> { State::loading, State::loading, State::ready })) << round;
        ASSERT_EQ(model.peaks().size(), 64u);
        // At 16 bits one step is about 3e-5, so 0.75 may come back slightly off.
        EXPECT_NEAR(model.peaks().front().max, 0.75f, 1.0e-4f) << round;
        EXPECT_EQ(model.sourceLengthSamples(), 4800);
    }
}

TEST_F(WaveformPreviewModelTest, AResultPostedBeforeANewerRequestIsDropped)
{
    const auto first = writeWav("first.wav", monoAudio(4800, GeneratedAudioFiles::constant(0.25f)));
    const auto second = writeWav("second.wav", monoAudio(4800, GeneratedAudioFiles::constant(0.75f)));
    WaveformPreviewModel model(64);
    listenTo(model);

    // The first job ends and posts its result while the message loop is not running.
    model.loadFromFileAsync(first, uncached());
    // Sleeps instead of calling pumpUntil(), which would deliver the first result and spoil the
    // case. This way the result is still queued when the second request is made.
    for (int waited = 0; ! poolsAreIdle() && waited < 60000; waited += 5)
        juce::Thread::sleep(5);
    ASSERT_TRUE(poolsAreIdle());

    model.loadFromFileAsync(second, uncached());
    settle();

    EXPECT_EQ(heard, (std::vector<State> { State::loading, State::loading, State::ready }));
    ASSERT_FALSE(model.peaks().empty());
    EXPECT_NEAR(model.peaks().front().max, 0.75f, 1.0e-6f);
}

TEST_F(WaveformPreviewModelTest, ACancelledLoadPublishesNothing)
{
    WaveformPreviewModel model(64);
    listenTo(model);
    const auto file = writeWav("a.wav", monoAudio(4800, GeneratedAudioFiles::constant(0.5f)));
    {
        // Both preview threads are held, so the load cannot run before it is cancelled.
        juce::WaitableEvent release(true);
        for (int thread = 0; thread < WaveformJobPools::previewThreads; ++thread)
            WaveformJobPools::preview().addJob([&release] { release.wait(); });
        model.loadFromFileAsync(file, cached());
        model.cancelPendingJob();
        release.signal();
        // Has to happen before release goes out of scope, because the blocking jobs refer to it.
        settle();
    }

    EXPECT_EQ(heard, std::vector<State> { State::loading });
    // Cancelling does not change the state or call the listener: the model stays at loading until
    // another request, markMissing() or clear() moves it on.
    EXPECT_EQ(model.state(), State::loading);
    // The load was made with the cache on, so a job that ran to its end despite the cancel would
    // have left a directory behind.
    EXPECT_FALSE(cacheDirectory.exists());
}

TEST_F(WaveformPreviewModelTest, DestroyingTheModelWhileItLoadsPublishesNothing)
{
    const auto file = writeWav("long.wav", monoAudio(2000000, GeneratedAudioFiles::noise(0.5f, 3), 16));

    for (int round = 0; round < 5; ++round)
    {
        int calls = 0;
        auto model = std::make_unique<WaveformPreviewModel>(2048);
        model->setListener([&calls] { ++calls; });
        model->loadFromFileAsync(file, round % 2 == 0 ? uncached() : cached());
        // Destroys the model right after the request. The job may still be running or its result
        // already queued, and neither may reach the listener any more.
        model.reset();
        settle();
        EXPECT_EQ(calls, 1) << round; // the loading state only
    }
}

// --- the peak cache ----------------------------------------------------------------------------

// Replaces the content with bytes no decoder accepts, keeping size and modification time,
// so that only a cache hit can still show the old peaks.
void makeUndecodableKeepingFingerprint(const juce::File& file)
{
    const auto size = static_cast<std::size_t>(file.getSize());
    const auto modified = file.getLastModificationTime();
    const std::vector<char> junk(size, 'x');
    ASSERT_TRUE(file.replaceWithData(junk.data(), junk.size()));
    // Must follow the write, which sets a new modification time of its own. Size and time have to
    // match the old ones, or the cache would take the file for a changed one.
    ASSERT_TRUE(file.setLastModificationTime(modified));
    // Makes sure of the premise: if the junk could be read, a ready state would no longer prove a
    // cache hit.
    ASSERT_EQ(sharedAudioFormatRegistry().createReaderFor(file), nullptr);
}

TEST_F(WaveformPreviewModelTest, ASecondLoadOfAnUnchangedFileComesFromTheCache)
{
    const auto file = writeWav("tone.wav", monoAudio(48000, GeneratedAudioFiles::sine(100.0, 48000.0, 0.8f)));
    WaveformPreviewModel model(2048);
    model.loadFromFileAsync(file, cached());
    ASSERT_TRUE(waitWhileLoading(model));
    ASSERT_EQ(model.state(), State::ready);
    const auto decoded = model.peaks();
    // The peaks are published before the cache write has necessarily ended, so wait for it before
    // counting files.
    settle();
    ASSERT_EQ(folder.files("cache").size(), 1);

    makeUndecodableKeepingFingerprint(file);
    // The counters are shared by all caches in the process, so only the difference across this
    // load means anything.
    const auto hitsBefore = WaveformPeakCache::diagnostics().hits;
    model.loadFromFileAsync(file, cached());
    ASSERT_TRUE(waitWhileLoading(model));

    ASSERT_EQ(model.state(), State::ready) << model.lastErrorReason();
    EXPECT_EQ(WaveformPeakCache::diagnostics().hits, hitsBefore + 1);
    EXPECT_EQ(model.sourceLengthSamples(), 48000);
    const auto cachedPeaks = model.peaks();
    ASSERT_EQ(cachedPeaks.size(), decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i)
    {
        // Cached peaks may differ from decoded ones by the rounding of 16-bit storage, so they are
        // compared within one step of 1 / 32767.
        EXPECT_NEAR(cachedPeaks[i].min, decoded[i].min, 1.0 / 32767.0) << i;
        EXPECT_NEAR(cachedPeaks[i].max, decoded[i].max, 1.0 / 32767.0) << i;
    }

    // Without the cache the same file has to be decoded, and cannot be.
    model.loadFromFileAsync(file, uncached());
    ASSERT_TRUE(waitWhileLoading(model));
    EXPECT_EQ(model.state(), State::failed);
}

TEST_F(WaveformPreviewModelTest, WithoutTheCacheEveryLoadDecodesAndNothingIsWritten)
{
    const auto file = writeWav("tone.wav", monoAudio(4800, GeneratedAudioFiles::constant(0.5f)));
    WaveformPreviewModel model(64);
    for (int load = 0; load < 2; ++load)
    {
        model.loadFromFileAsync(file, uncached());
        ASSERT_TRUE(waitWhileLoading(model));
        EXPECT_EQ(model.state(), State::ready);
    }
    settle();
    // Not even the directory may appear, which rules out a cache write by either load.
    EXPECT_FALSE(cacheDirectory.exists());
}

TEST_F(WaveformPreviewModelTest, ADamagedCacheFileCostsOnlyADecodeAndIsReplaced)
{
    const auto file = writeWav("tone.wav", monoAudio(4800, GeneratedAudioFiles::constant(0.5f)));
    auto options = cached();
    options.sourceKey = "asset-7";
    options.contentHash = "c0ffee";
    const WaveformPeakCache cache(options.peakCacheOptions);
    // Has to match the fingerprint the model works out for itself: same file, peak count, source
    // key and content hash. Otherwise the garbage would lie under a name the model never opens,
    // and the test would prove nothing.
    const auto print = WaveformPeakCache::fingerprintForFile(file, 64, "asset-7", "c0ffee", 0, 0.0, 0);
    ASSERT_TRUE(cacheDirectory.createDirectory());
    ASSERT_TRUE(cache.cacheFileFor(print).replaceWithText("garbage"));

    WaveformPreviewModel model(64);
    model.loadFromFileAsync(file, options);
    ASSERT_TRUE(waitWhileLoading(model));
    // A cache file that cannot be read counts as a miss, not as an error: the model decodes the
    // source and becomes ready.
    EXPECT_EQ(model.state(), State::ready);
    settle();

    // Reads the entry directly, without the model, so a hit shows that the file on disk was
    // rewritten with the right length, rate and channel count.
    const auto reloaded = cache.load(print, {});
    EXPECT_EQ(reloaded.status, WaveformPeakCache::LoadStatus::hit);
    EXPECT_EQ(reloaded.sourceLengthSamples, 4800);
    EXPECT_EQ(reloaded.sourceSampleRate, 48000.0);
    EXPECT_EQ(reloaded.numChannels, 1);
    // Still one file: the new entry took the place of the damaged one instead of being added
    // beside it.
    EXPECT_EQ(folder.files("cache").size(), 1);
}

} // namespace
} // namespace nolk::audio
