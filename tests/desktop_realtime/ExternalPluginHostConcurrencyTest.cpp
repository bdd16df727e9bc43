// The real host with a render thread playing while the test thread changes slots or runs an
// offline host beside it: nothing waits on the audio thread's side, nothing is freed or
// prepared under a call, and offline runs never touch the live instances.
#include "tests/desktop/HostedPluginFixture.h"

#include <atomic>
#include <thread>

namespace nolk::test
{
namespace
{

// Waits, as a failure guard only, for a condition another thread makes true.
template <typename Condition>
bool eventually(Condition&& condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST_F(HostedPluginTest, ReleasingASlotWaitsForTheCallInsideIt)
{
    ASSERT_TRUE(host.prepareExternalPluginInsert(0, 0, "fx-slow", knownVariant("Test Gain Slow Process"), 1, 48000.0,
                                                 256, 2));
    auto* slot = slotOf("fx-slow");
    auto buffer = filled(2, 256, 0.5f);
    std::atomic<bool> processed { false };
    std::thread audio([&] { processed = host.processExternalPluginInsert(0, 0, "fx-slow", buffer); });
    ASSERT_TRUE(eventually([&] { return slot->realtimeCallsInside.load() > 0; }));

    host.retainExternalPluginInserts({}); // the call takes 300 ms
    EXPECT_EQ(slot->realtimeCallsInside.load(), 0);
    EXPECT_TRUE(slot->isFree());
    EXPECT_EQ(buffer.getSample(1, 255), 0.25f) << "the call had finished its block before the slot went";
    audio.join();
    EXPECT_TRUE(processed);
}

// Preparing again once an editor exists waits the same way: the statistics the 300 ms call
// writes on its way out come before re-preparation resets them.
TEST_F(HostedPluginTest, ReprepareAfterAnEditorWaitsForTheCallInsideThePlugin)
{
    ASSERT_TRUE(host.prepareExternalPluginInsert(0, 0, "fx-slow", knownVariant("Test Gain Slow Process"), 1, 48000.0,
                                                 256, 2));
    auto* slot = slotOf("fx-slow");
    auto buffer = filled(2, 256, 0.5f);
    std::atomic<bool> processed { false };
    std::thread audio([&] { processed = host.processExternalPluginInsert(0, 0, "fx-slow", buffer); });
    ASSERT_TRUE(eventually([&] { return slot->realtimeCallsInside.load() > 0; }));

    const auto result = impl().reprepareAfterEditorCreated("fx-slow");
    EXPECT_EQ(slot->realtimeCallsInside.load(), 0);
    EXPECT_EQ(slot->processCalls.load(), 0u);
    EXPECT_EQ(buffer.getSample(1, 255), 0.25f) << "the call had finished its block before the plug-in was released";
    audio.join();
    EXPECT_TRUE(processed);
    EXPECT_EQ(result, (desktop::ExternalPluginLoadResult { true, "PLUGIN READY AFTER EDITOR INIT" }));
    EXPECT_EQ(slot->realtimeProcessor.load(), slot->instance.get());
}

TEST_F(HostedPluginTest, AnOfflineHostPrintsWithItsOwnInstanceBesideTheLiveOne)
{
    // This copy aborts the process when two threads are inside one instance at once.
    const auto state = knownVariant("Test Gain Abort On Concurrent Process");
    ASSERT_TRUE(host.prepareExternalPluginInsert(0, 0, "fx-a", state, 1, 48000.0, 256, 2));

    std::atomic<bool> stop { false };
    std::atomic<int> liveBlocks { 0 };
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, 256);
        while (! stop)
        {
            buffer.clear();
            host.processExternalPluginInsert(0, 0, "fx-a", buffer);
            ++liveBlocks;
        }
    });
    ASSERT_TRUE(eventually([&] { return liveBlocks.load() > 2; }));

    auto offline = host.createOfflineRenderHost();
    ASSERT_NE(offline, nullptr);
    ASSERT_TRUE(offline->prepareExternalPluginInsert(-1, 0, "fx-a", state, 0, 44100.0, 512, 2));
    for (int block = 0; block < 20; ++block)
    {
        auto printed = filled(2, 512, 0.5f);
        ASSERT_TRUE(offline->processExternalPluginInsert(-1, 0, "fx-a", printed));
        ASSERT_EQ(printed.getSample(0, 511), 0.25f);
    }
    const int blocksDuringPrint = liveBlocks.load();
    offline.reset();
    ASSERT_TRUE(eventually([&] { return liveBlocks.load() > blocksDuringPrint + 2; }));
    stop = true;
    audio.join();

    const auto* live = slotOf("fx-a");
    EXPECT_TRUE(live->prepared.load());
    EXPECT_EQ(live->preparedSampleRate, 48000.0);
    EXPECT_EQ(log.linesStartingWith("Nolk Studio VST runtime: prepare begin effect=fx-a rate=48000.0").size(), 1u)
        << "the live slot was never prepared again";
    EXPECT_EQ(log.linesStartingWith("Nolk Studio VST runtime: prepare begin effect=fx-a rate=44100.0").size(), 1u);
}

} // namespace
} // namespace nolk::test
