// Real plug-ins played by the engine through the real host at 48000/256, and the host's audio
// thread proven to neither allocate nor lock while they play.
#include "audio/engine/AudioRenderingThread.h"
#include "tests/desktop/HostedPluginEngine.h"
#include "tests/desktop/HostedPluginFixture.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/MallocCounter.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace nolk::test
{
namespace
{
constexpr double rate = HostedPluginEngine::rate;
constexpr int block = HostedPluginEngine::block;

// Joins the real host to an engine with an offline driver. The tests change the routing, publish
// it and then render, in that order, since the engine learns of a change by the publishing.
class HostedPluginPlaybackTest : public HostedPluginTest
{
protected:
    static void addInsert(audio::MixerChannelRoute& route, const std::string& effectId,
                          const domain::ExternalPluginInsertState& state)
    {
        HostedPluginEngine::addInsert(route, effectId, state);
    }

    // Callers record 40 blocks for a sine of 32, which leaves 8 blocks for a late start. The check
    // is an EXPECT because an ASSERT can't be used in a function that returns a value.
    juce::AudioBuffer<float> playSine(int frames)
    {
        // Ends within a recording, so plays never overlap.
        EXPECT_TRUE(playback.auditionSine(folder.file("sine.wav"), block * 32));
        return driver.record(frames, block);
    }

    HostedPluginEngine playback { host };
    // These are references to the members of playback, so playback has to be declared before them.
    // They refer to the smart pointers themselves and follow if one is given a new object.
    std::unique_ptr<audio::PadAuditionEngine>& engine = playback.engine;
    OfflineAudioDriver& driver = playback.driver;
    std::unique_ptr<audio::MixerRoutingSnapshot>& routing = playback.routing;
};

TEST_F(HostedPluginPlaybackTest, TestGainOnAPadPlaysItsSineAtExactlyHalfTheLevel)
{
    engine->publishMixerRoutingSnapshot(*routing, true);
    const auto dry = playSine(block * 40);
    // Half of silence is silence, so the dry take must be audible for the comparison to mean
    // anything.
    ASSERT_GT(dry.getMagnitude(0, 0, dry.getNumSamples()), 0.1f);

    addInsert(routing->padRoutes[0].route, "pad-1-1-insert-1", gainState);
    engine->publishMixerRoutingSnapshot(*routing, true);
    ASSERT_TRUE(host.loadStatusForEffectId("pad-1-1-insert-1").ok);
    const auto wet = playSine(block * 40);
    // Each audition starts at its own block: compare from the first sound on.
    const auto onset = [](const juce::AudioBuffer<float>& buffer) {
        int index = 0;
        while (index < buffer.getNumSamples() && buffer.getSample(0, index) == 0.0f)
            ++index;
        return index;
    };
    // A take that stays silent gives its full length as the onset, which leaves a length of 0 and
    // fails the check below.
    const int dryStart = onset(dry);
    const int wetStart = onset(wet);
    // The sine's first sample is 0, so the onset is its second: the rest of the sine follows.
    const int length = std::min({ dry.getNumSamples() - dryStart, wet.getNumSamples() - wetStart, block * 32 - 1 });
    // Both takes must hold the rest of the sine, 32 * 256 - 1 = 8191 samples. In a recording of
    // 10240 that allows an onset up to sample 2049; a later one would shorten the comparison
    // unnoticed.
    ASSERT_EQ(length, block * 32 - 1);
    for (int channel = 0; channel < 2; ++channel)
        for (int index = 0; index < length; ++index)
            ASSERT_NEAR(wet.getSample(channel, wetStart + index), 0.5f * dry.getSample(channel, dryStart + index),
                        1.0e-6f)
                << channel << "/" << index;
}

TEST_F(HostedPluginPlaybackTest, ALatentInsertGivesTheEngineItsDelayCompensation)
{
    addInsert(routing->padRoutes[0].route, "pad-1-1-insert-1", knownVariant("Test Gain Latency 512"));
    engine->publishMixerRoutingSnapshot(*routing, true);
    // The compensation is read after the engine has rendered some blocks with the new routing, not
    // straight after publishing.
    driver.renderBlocks(4, block);
    EXPECT_EQ(engine->pluginDelayCompensationSamples(), 512);
}

TEST_F(HostedPluginPlaybackTest, TestSynthOnAnInstrumentTrackPlaysFourFortyForNoteSixtyNineThenSilence)
{
    constexpr std::uint64_t trackId = 7;
    routing->audioTrackRoutes[0].trackId = trackId;
    routing->audioTrackRoutes[0].instrumentId = "inst-7";
    routing->audioTrackRoutes[0].instrumentPlugin = synthState;
    routing->audioTrackRouteCount = 1;
    engine->publishMixerRoutingSnapshot(*routing, true);

    // Track id, instrument id and plug-in state are the same as in the published route. Note 69 is
    // the A at 440 Hz in standard tuning.
    ASSERT_TRUE(engine->triggerInstrumentTrack(trackId, "inst-7", synthState, 69, 127, 1));
    ASSERT_TRUE(host.loadStatusForEffectId("inst-7").ok) << host.loadStatusForEffectId("inst-7").message;
    const auto held = driver.record(block * 40, block);
    // Leaves out the first block, where the note starts, and shortens the length by the same block
    // so the reading stays inside the recording: 39 * 256 = 9984 samples.
    EXPECT_NEAR(measuredFrequency(held.getReadPointer(0, block), held.getNumSamples() - block, rate), 440.0, 1.0);

    ASSERT_TRUE(engine->releaseInstrumentTrack(trackId, "inst-7", 69, 1));
    driver.renderBlocks(40, block); // the release, with the output stage's settling
    const auto after = driver.record(block * 8, block);
    EXPECT_LT(after.getMagnitude(0, after.getNumSamples()), 1.0e-4f);
}

// Another thread holds every host lock while the audio thread plays, so a lock taken there
// would never return; the counters see every allocation of the rendering thread, and find
// none but what the plug-ins themselves make.
TEST_F(HostedPluginTest, PlayingInsertsAndAnInstrumentNeitherAllocatesNorLocks)
{
    // All plug-ins are loaded and prepared here, before anything is counted. The positions and ids
    // must be the ones the process calls use later.
    ASSERT_TRUE(host.prepareExternalPluginInsert(0, 0, "fx-gain", gainState, 1, rate, block, 2));
    ASSERT_TRUE(host.prepareExternalPluginInsert(0, 1, "fx-latent", knownVariant("Test Gain Latency 512"), 1, rate,
                                                 block, 2));
    host.prepareExternalInstrument("inst-1", synthState, rate, block, 2);
    ASSERT_TRUE(host.loadStatusForEffectId("inst-1").ok);

    // Made outside the render loop, because buffers created inside it would be counted as
    // allocations of the audio thread.
    juce::AudioBuffer<float> mix(2, block);
    juce::AudioBuffer<float> track(2, block);
    // Kept between the two runs, so the second carries on in the beat where the first stopped.
    int frame = 0;
    const auto renderSeconds = [&](double seconds) {
        const audio::ScopedAudioRenderingThread rendering;
        // Rounds down to whole blocks: 1 second is 187 blocks and 4 seconds are 750.
        const int blocks = static_cast<int>(seconds * rate / block);
        constexpr int beat = 24000; // 120 beats a minute
        for (int index = 0; index < blocks; ++index, frame += block)
        {
            // True for one block in each beat, the first to start at or after it. Blocks don't
            // fall on the beat exactly: the second beat is at 24000, its block starts at 24064,
            // and 64 is below 256. The notes climb from 60 to 71 and start over.
            if (frame % beat < block)
                host.noteOnExternalInstrument("inst-1", 60 + (frame / beat) % 12, 100, 0);
            // The same test half a beat later. Frame / beat hasn't changed by then, so the note
            // released is the one that was started: the block at 12032 ends note 60.
            if ((frame + beat / 2) % beat < block)
                host.noteOffExternalInstrument("inst-1", 60 + (frame / beat) % 12, 0);
            track.clear();
            host.processExternalInstrument("inst-1", track, 0, block);
            mix.copyFrom(0, 0, track, 0, 0, block);
            mix.copyFrom(1, 0, track, 1, 0, block);
            host.processExternalPluginInsert(0, 0, "fx-gain", mix);
            host.processExternalPluginInsert(0, 1, "fx-latent", mix);
            (void) host.externalPluginLatencySamples(0, 1, "fx-latent");
            (void) host.externalPluginLatencyRevision();
        }
    };
    // A run that isn't counted, with notes starting and ending, so that whatever is set up on
    // first use is done before the counting.
    renderSeconds(1.0);
    // The plug-ins' own share: JUCE 7.0.5's VST3 wrapper inside an effect copies its channel
    // mapping in every block, which no host can avoid. Measured by calling them directly.
    std::size_t ownNew = 0;
    std::size_t ownMalloc = 0;
    {
        const audio::ScopedAudioRenderingThread rendering;
        // The scratch buffers are made before the counters are first read, so their own
        // allocations stay out of the plug-ins' share.
        juce::AudioBuffer<float> scratch(2, block);
        juce::MidiBuffer noMidi;
        for (const auto* effectId : { "fx-gain", "fx-latent" })
        {
            const auto newBefore = AllocationCounter::allocationsWhileRendering();
            const auto mallocBefore = MallocCounter::allocationsWhileRendering();
            // Calls the processor past the host, so what is counted belongs to the plug-in alone.
            // The synth isn't measured, and so any allocation in its calls fails the test.
            slotOf(effectId)->realtimeProcessor.load()->processBlock(scratch, noMidi);
            ownNew += AllocationCounter::allocationsWhileRendering() - newBefore;
            ownMalloc += MallocCounter::allocationsWhileRendering() - mallocBefore;
        }
    }
    // Read after the first run, so that its calls don't count.
    const auto callsBefore = host.externalPluginProcessMetrics().processCalls;

    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool done = false;
    // The locks must be held by another thread: JUCE's CriticalSection lets its owner enter again,
    // so holding them here would block nothing.
    std::thread holder([&] {
        const juce::ScopedLock slotsGuard(impl().slotsLock);
        // A ScopedLock can't be copied or moved, so each is held through a pointer. All of them
        // stay locked until the thread's function ends.
        std::vector<std::unique_ptr<juce::ScopedLock>> slotGuards;
        for (auto& slot : impl().slots)
            slotGuards.push_back(std::make_unique<juce::ScopedLock>(slot.lock));
        const juce::ScopedLock statusGuard(impl().loadStatusLock);
        std::unique_lock lock(mutex);
        held = true;
        changed.notify_all();
        // Waiting gives up the mutex alone and keeps the host's locks. The condition is tested
        // first, so a notification sent early isn't missed.
        changed.wait(lock, [&] { return done; });
    });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return held; }));
    }

    const auto newBefore = AllocationCounter::allocationsWhileRendering();
    const auto mallocBefore = MallocCounter::allocationsWhileRendering();
    renderSeconds(4.0);
    // The same sum as in renderSeconds, so both round alike: 4 * 48000 / 256 = 750 blocks, each
    // allowed the plug-ins' own share and nothing more.
    const auto blocks = static_cast<std::size_t>(4.0 * rate / block);
    EXPECT_EQ(AllocationCounter::allocationsWhileRendering() - newBefore, blocks * ownNew);
    EXPECT_EQ(MallocCounter::allocationsWhileRendering() - mallocBefore, blocks * ownMalloc);
    {
        // Set under the mutex, so the change can't slip in between the holder's test of it and its
        // going to sleep.
        const std::scoped_lock lock(mutex);
        done = true;
    }
    changed.notify_all();
    holder.join();

    // Every call played: two inserts and the instrument in each block.
    EXPECT_EQ(host.externalPluginProcessMetrics().processCalls - callsBefore,
              3u * static_cast<std::uint64_t>(4.0 * rate / block));
}

} // namespace
} // namespace nolk::test
