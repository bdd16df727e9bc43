/*
 * Sets the live effects through the engine's setters and checks the result in three places: the
 * engine's own snapshot, the controls of the rack that processes the sound, and the rendered
 * audio. The fixture plays one generated sine pad on a fake device, so two renders can be compared
 * sample by sample. Settings may be made before a device starts, while it runs or while it is
 * stopped, and must stay the same throughout. Further tests check when slots receive effect
 * memory, that rendering uses no heap, and that setters may run on another thread during
 * rendering.
 */
#include "tests/audio/LiveEffectsClampExpectations.h"
#include "tests/audio/LiveFxProcessorTestAccess.h"
#include "tests/audio/PadAuditionEngineTestHelpers.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace nolk::audio::test
{
namespace
{

using live::LiveEffectType;
using nolk::test::GeneratedAudio;
using nolk::test::GeneratedAudioFiles;

// The sample file and the devices share this rate, so device and file never differ in rate.
constexpr double liveEffectsRate = 48000.0;

TEST(PadAuditionEngineLiveEffects, AFreshEngineReportsEverySlotEmptyOffAndCentred)
{
    auto engine = makeEngine();
    EXPECT_EQ(engine->currentLiveEffectsSnapshot(), live::LiveEffectsSnapshot {});
    const auto snapshot = engine->currentLiveEffectsSnapshot();
    // The last slot is looked at field by field, since comparing with a default snapshot alone
    // would not notice a changed default.
    EXPECT_EQ(snapshot.slots[7].type, LiveEffectType::NoEffect);
    EXPECT_EQ(snapshot.slots[7].x, 0.5f);
    EXPECT_EQ(snapshot.slots[7].y, 0.5f);
    EXPECT_FALSE(snapshot.slots[7].active);
    EXPECT_EQ(snapshot.dryWet, 1.0f);
}

// Each setter writes the engine's copy and the rack alike; indices outside 0..7 are ignored.
TEST(PadAuditionEngineLiveEffects, SettersClampIgnoreForeignSlotsAndReachTheRack)
{
    auto engine = makeEngine();
    engine->setLiveEffectType(3, LiveEffectType::Crusher);
    // Taken after slot 3 has a type, so the comparison below would also notice a call for slot 8
    // or -1 that landed on another slot or cleared this one.
    const auto before = engine->currentLiveEffectsSnapshot();
    engine->setLiveEffectType(8, LiveEffectType::Phaser);
    engine->setLiveEffectType(-1, LiveEffectType::Phaser);
    engine->setLiveEffectValue(8, 0.1f, 0.1f);
    engine->setLiveEffectActive(-1, true);
    EXPECT_EQ(engine->currentLiveEffectsSnapshot(), before);

    // Slots in range with values out of range: these calls are not ignored but pulled back to the
    // limits. A dry/wet of 1.7 becomes 1.0, and an effect type of -3 becomes NoEffect.
    engine->setLiveEffectValue(2, 1.5f, -0.2f);
    engine->setLiveEffectType(1, static_cast<LiveEffectType>(17));
    engine->setLiveEffectType(0, static_cast<LiveEffectType>(-3));
    engine->setLiveDryWet(1.7f);
    const auto snapshot = engine->currentLiveEffectsSnapshot();
    live::expectOutOfRangeSlotControlsClamped(snapshot);
    EXPECT_EQ(snapshot.slots[0].type, LiveEffectType::NoEffect);
    EXPECT_EQ(snapshot.dryWet, 1.0f);
    // The rack must hold the clamped values too, or the sound would differ from what the snapshot
    // shows.
    EXPECT_EQ(Access::liveEffects(*engine).controls(), snapshot);
}

TEST(PadAuditionEngineLiveEffects, ResetTurnsEverySlotOffAtTheCentreAndKeepsTypesAndDryWet)
{
    auto engine = makeEngine();
    for (int slot = 0; slot < 8; ++slot)
    {
        // Gives the slots types 9 to 16, all different, so a reset that mixed up or cleared types
        // would be seen.
        engine->setLiveEffectType(slot, static_cast<LiveEffectType>(slot + 9));
        // X runs from 0 to 0.7 and meets the centre at slot 5, but y is 0.9 everywhere, so every
        // slot has something to reset.
        engine->setLiveEffectValue(slot, 0.1f * slot, 0.9f);
        engine->setLiveEffectActive(slot, true);
    }
    engine->setLiveDryWet(0.4f);
    engine->resetLiveEffects();

    const auto snapshot = engine->currentLiveEffectsSnapshot();
    for (int slot = 0; slot < 8; ++slot)
    {
        const auto& settings = snapshot.slots[static_cast<std::size_t>(slot)];
        EXPECT_EQ(settings.type, static_cast<LiveEffectType>(slot + 9));
        EXPECT_EQ(settings.x, 0.5f);
        EXPECT_EQ(settings.y, 0.5f);
        EXPECT_FALSE(settings.active);
    }
    EXPECT_EQ(snapshot.dryWet, 0.4f);
    // The reset has to reach the rack as well as the engine's copy.
    EXPECT_EQ(Access::liveEffects(*engine).controls(), snapshot);
}

// An engine started on a fake device, playing one sine pad.
class LiveEffectsEngine : public ::testing::Test
{
protected:
    // Written on first use and then reused, so several hits within a test play the same file. The
    // test framework builds a new fixture for each test, so the file is not shared between tests.
    juce::File sineFile()
    {
        const auto file = folder.file("sine.wav");
        if (! file.existsAsFile())
        {
            GeneratedAudio audio;
            audio.sampleRate = liveEffectsRate;
            audio.numChannels = 1;
            // 48000 frames are one second at this rate, well beyond the 8192 frames that are
            // recorded by default, so the sample does not end during a recording.
            audio.numFrames = 48000;
            audio.bitsPerSample = 32;
            audio.sample = GeneratedAudioFiles::sine(220.0, liveEffectsRate, 0.6f);
            EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, audio));
        }
        return file;
    }

    // Hits the pad and records frames of output in blocks of the device's size.
    juce::AudioBuffer<float> hitAndRecord(PadAuditionEngine& engine, nolk::test::OfflineAudioDriver& driver,
                                          int blockSize, int frames = 8192)
    {
        // The audition only posts the hit; the sound starts in the blocks that record renders. The
        // driver must therefore be started already, and the block size must fit its buffers.
        EXPECT_EQ(engine.audition(sampleRequest(sineFile(), 48000)), PadAuditionEngine::auditionPosted);
        return driver.record(frames, blockSize);
    }

    // Compares exactly and without a tolerance, because the same steps must give the same samples.
    // The expected buffer needs at least as many channels as the actual one.
    static void expectEqual(const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
    {
        ASSERT_EQ(actual.getNumSamples(), expected.getNumSamples());
        for (int c = 0; c < actual.getNumChannels(); ++c)
            for (int i = 0; i < actual.getNumSamples(); ++i)
                ASSERT_EQ(actual.getSample(c, i), expected.getSample(c, i)) << "channel " << c << " sample " << i;
    }

    // One unequal sample is enough. The second buffer must be at least as large as the first in
    // both directions.
    static bool differ(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (a.getSample(c, i) != b.getSample(c, i))
                    return true;
        return false;
    }

    nolk::test::TemporaryFolder folder;
};

// With every slot off the rack is never run: settings of switched-off slots, a dry/wet of 0
// included, change nothing in the output, while one slot switched on with no effect (which
// runs the rack's own output stage) does.
TEST_F(LiveEffectsEngine, AllSlotsOffLeaveTheOutputUntouched)
{
    // Each render uses a new engine and applies its settings before the start, so that nothing
    // carries over from one render to the next and the settings are the one difference.
    const auto render = [this](const std::function<void(PadAuditionEngine&)>& configure, bool idle) {
        auto engine = makeEngine();
        configure(*engine);
        nolk::test::FakeAudioIODevice device({ liveEffectsRate, 256, 2, 0 });
        nolk::test::OfflineAudioDriver driver(*engine, device, { 2, 0, 256 });
        driver.start();
        // Checks the reason along with the result: the rack itself has to report whether it would
        // be skipped.
        EXPECT_EQ(Access::liveEffects(*engine).isIdle(), idle);
        return hitAndRecord(*engine, driver, 256);
    };

    const auto plain = render([](PadAuditionEngine&) {}, true);
    // With the slots on, these settings would be plainly audible: the crusher at both maxima. They
    // show that the active switch alone decides.
    const auto offSlotsSet = render([](PadAuditionEngine& engine) {
        for (int slot = 0; slot < 8; ++slot)
        {
            engine.setLiveEffectType(slot, LiveEffectType::Crusher);
            engine.setLiveEffectValue(slot, 1.0f, 1.0f);
        }
        engine.setLiveDryWet(0.0f);
    }, true);
    expectEqual(offSlotsSet, plain);
    // Two silent renders would also be equal, so this makes sure that the pad was heard.
    EXPECT_GT(plain.getMagnitude(0, 0, plain.getNumSamples()), 0.1f);

    const auto noEffectOn = render([](PadAuditionEngine& engine) {
        engine.setLiveEffectType(0, LiveEffectType::NoEffect);
        engine.setLiveEffectActive(0, true);
    }, false);
    // Even without an effect a switched-on slot changes the samples, which shows that the
    // comparison can tell a running rack from a skipped one.
    EXPECT_TRUE(differ(noEffectOn, plain));
}

// What is heard after a device stop and a restart (also at another buffer size) is what the
// user set and sees, exactly as an engine started fresh with those settings plays it.
TEST_F(LiveEffectsEngine, SettingsSurviveADeviceStopAndRestart)
{
    // Used for the restarted and the fresh engine alike, so both have exactly the same settings.
    const auto configure = [](PadAuditionEngine& engine) {
        engine.setLiveEffectType(3, LiveEffectType::Crusher);
        engine.setLiveEffectValue(3, 0.8f, 0.3f);
        engine.setLiveEffectActive(3, true);
        engine.setLiveDryWet(0.9f);
    };

    // The first pass restarts at the old buffer size and the second at half of it, which makes the
    // engine prepare for a different block length.
    for (const int restartBlockSize : { 256, 128 })
    {
        auto engine = makeEngine();
        configure(*engine);
        nolk::test::FakeAudioIODevice device({ liveEffectsRate, 256, 2, 0 });
        auto driver = std::make_unique<nolk::test::OfflineAudioDriver>(*engine, device,
                                                                       nolk::test::OfflineDriverBuffers { 2, 0, 256 });
        driver->start();
        const auto settings = engine->currentLiveEffectsSnapshot();
        EXPECT_EQ(Access::liveEffects(*engine).controls(), settings);
        // Sound goes through the crusher before the stop, so effect or voice state that wrongly
        // outlived it would show up in the comparison at the end.
        hitAndRecord(*engine, *driver, 256, 4096);

        driver->stop();
        EXPECT_EQ(engine->currentLiveEffectsSnapshot(), settings);
        EXPECT_EQ(Access::liveEffects(*engine).controls(), settings);

        // The device is changed while stopped, and the next start reads the new size. The driver's
        // buffers hold 256 frames, enough for both sizes.
        device.setSetup({ liveEffectsRate, restartBlockSize, 2, 0 });
        driver->start();
        // Checked again after the start, because preparing the rack must not put its controls back
        // to defaults.
        EXPECT_EQ(Access::liveEffects(*engine).controls(), settings) << restartBlockSize;
        const auto restarted = hitAndRecord(*engine, *driver, restartBlockSize);

        auto fresh = makeEngine();
        configure(*fresh);
        nolk::test::FakeAudioIODevice freshDevice({ liveEffectsRate, restartBlockSize, 2, 0 });
        nolk::test::OfflineAudioDriver freshDriver(*fresh, freshDevice, { 2, 0, 256 });
        freshDriver.start();
        const auto expected = hitAndRecord(*fresh, freshDriver, restartBlockSize);
        // The fresh engine never had a stop, so exact equality means the restart left no trace in
        // the sound.
        expectEqual(restarted, expected);
    }
}

// A slot gets its effect's memory (seconds of audio for some) when it is switched on, or given
// a new type while on; slots that stay off hold none, and a device start frees what slots
// switched off since were given.
TEST_F(LiveEffectsEngine, OnlySlotsSwitchedOnGetTheirEffectsMemory)
{
    // Counts slots in which at least one effect holds memory, however many effects that is.
    const auto slotsWithMemory = [](const PadAuditionEngine& engine) {
        int slots = 0;
        for (int slot = 0; slot < 8; ++slot)
            slots += live::LiveFxProcessorTestAccess::effectsWithMemory(Access::liveEffects(engine), slot) > 0 ? 1 : 0;
        return slots;
    };
    auto engine = makeEngine();
    // All slots get a type that needs memory but stay off, so the device start has to leave them
    // without any.
    for (int slot = 0; slot < 8; ++slot)
        engine->setLiveEffectType(slot, LiveEffectType::TapeStop);
    nolk::test::FakeAudioIODevice device({ liveEffectsRate, 256, 2, 0 });
    nolk::test::OfflineAudioDriver driver(*engine, device, { 2, 0, 256 });
    driver.start();
    EXPECT_EQ(slotsWithMemory(*engine), 0);

    // Switching on while the device runs gives the slot its memory at once, without waiting for a
    // restart.
    engine->setLiveEffectActive(5, true);
    EXPECT_EQ(live::LiveFxProcessorTestAccess::effectsWithMemory(Access::liveEffects(*engine), 5), 1);
    // The count goes to 2 because the tape stop's memory is kept beside the new one; it is not
    // freed while the device runs.
    engine->setLiveEffectType(5, LiveEffectType::DubDelay);
    EXPECT_EQ(live::LiveFxProcessorTestAccess::effectsWithMemory(Access::liveEffects(*engine), 5), 2);
    engine->setLiveEffectType(4, LiveEffectType::SpaceFreeze); // off: nothing yet
    EXPECT_EQ(slotsWithMemory(*engine), 1);

    // The lambda is called on the spot and renders the same hit on an engine with no effects, as
    // the baseline for the next check.
    const auto plain = [this] {
        auto quiet = makeEngine();
        nolk::test::FakeAudioIODevice quietDevice({ liveEffectsRate, 256, 2, 0 });
        nolk::test::OfflineAudioDriver quietDriver(*quiet, quietDevice, { 2, 0, 256 });
        quietDriver.start();
        return hitAndRecord(*quiet, quietDriver, 256);
    }();
    EXPECT_TRUE(differ(hitAndRecord(*engine, driver, 256), plain)) << "the dub delay is heard";

    // Switching off does not have to free anything by itself; the stop and start that follow do,
    // and slot 5 then holds nothing although its type is still set.
    engine->setLiveEffectActive(5, false);
    driver.stop();
    driver.start();
    EXPECT_EQ(slotsWithMemory(*engine), 0);
}

// Every slot busy with a different effect: rendering allocates nothing.
TEST_F(LiveEffectsEngine, RenderingWithEverySlotBusyAllocatesNothing)
{
    auto engine = makeEngine();
    for (int slot = 0; slot < 8; ++slot)
    {
        // Gives the odd types 1 to 15, so all eight slots run a different effect.
        engine->setLiveEffectType(slot, static_cast<LiveEffectType>(2 * slot + 1));
        engine->setLiveEffectValue(slot, 0.3f, 0.7f);
        engine->setLiveEffectActive(slot, true);
    }
    nolk::test::FakeAudioIODevice device({ liveEffectsRate, 512, 2, 0 });
    nolk::test::OfflineAudioDriver driver(*engine, device, { 2, 0, 512 });
    driver.start();
    // The audition loads a file and is done before the counter starts, as are the first two
    // blocks.
    ASSERT_EQ(engine->audition(sampleRequest(sineFile(), 48000)), PadAuditionEngine::auditionPosted);
    driver.renderBlocks(2, 512); // the voice starts and the prepared audio is taken

    // From here on no heap use is allowed, in the blocks or in the two setter calls made between
    // them.
    HeapUseCounter counter;
    for (int block = 0; block < 50; ++block)
    {
        // Changes a type and later resets everything in the middle of the run, so the blocks that
        // follow such a change are measured as well.
        if (block == 20)
            engine->setLiveEffectType(2, LiveEffectType::StereoSpin);
        if (block == 30)
            engine->resetLiveEffects();
        driver.renderBlock(512);
    }
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(counter.deallocations(), 0u);
}

// The message thread moves the pads while the device renders; the controls are atomics, so a
// thread sanitizer build finds no race here.
TEST_F(LiveEffectsEngine, SettersRacingTheRenderingThreadAreSafe)
{
    auto engine = makeEngine();
    engine->setLiveEffectType(0, LiveEffectType::Filter);
    engine->setLiveEffectType(1, LiveEffectType::DubDelay);
    nolk::test::FakeAudioIODevice device({ liveEffectsRate, 256, 2, 0 });
    nolk::test::OfflineAudioDriver driver(*engine, device, { 2, 0, 256 });
    driver.start();
    ASSERT_EQ(engine->audition(sampleRequest(sineFile(), 48000)), PadAuditionEngine::auditionPosted);

    // Tells the control thread when to stop; it has to be cleared before the join, or the join
    // would wait for ever.
    std::atomic<bool> rendering { true };
    // Until the join below, nothing may leave the test early: destroying a thread that is still
    // joinable ends the program. That is why the assertions come after it.
    std::thread controls([&engine, &rendering] {
        for (int step = 0; rendering.load(); ++step)
        {
            // The divisors 8, 17, 11, 7, 3 and 5 share no factors, so slots, types, values and
            // switches keep meeting in new combinations. Types run from 0 to 16, and x, y and
            // dry/wet stay between 0 and 1.
            const int slot = step % 8;
            engine->setLiveEffectType(slot, static_cast<LiveEffectType>(step % 17));
            engine->setLiveEffectValue(slot, static_cast<float>(step % 11) / 10.0f, static_cast<float>(step % 7) / 6.0f);
            // On for two steps out of three, so slots are switched both ways while blocks are
            // being rendered.
            engine->setLiveEffectActive(slot, step % 3 != 0);
            engine->setLiveDryWet(static_cast<float>(step % 5) / 4.0f);
            if (step % 97 == 0)
                engine->resetLiveEffects();
        }
    });
    // 300 blocks of 256 frames are 1.6 seconds, so rendering runs on past the end of the
    // one-second sample.
    for (int block = 0; block < 300; ++block)
        driver.renderBlock(256);
    rendering.store(false);
    controls.join();

    // The exact sound depends on how the threads interleave, so the test asks only that no sample
    // in the driver's output is NaN or infinite.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE(std::isfinite(driver.output().getSample(c, i)));
}

} // namespace
} // namespace nolk::audio::test
