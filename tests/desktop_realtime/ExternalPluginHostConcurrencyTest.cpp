// The real host with a render thread playing while the test thread changes slots or runs an
// offline host beside it: nothing waits on the audio thread's side, nothing is freed or
// prepared under a call, and offline runs never touch the live instances.
#include "tests/desktop/HostedPluginFixture.h"

#include <atomic>
#include <functional>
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

// Releasing a slot, and preparing it again once an editor exists, wait for a call inside the
// plug-in (300 ms per block): the call finishes its block and writes its statistics first.
TEST_F(HostedPluginTest, ChangingASlotWaitsForTheCallInsideIt)
{
    struct Case
    {
        const char* effectId;
        std::function<void(const std::string&)> change;
        std::function<void(desktop::ExternalPluginSlot&)> check;
    };
    const Case cases[] = {
        { "fx-released", [this](const std::string&) { host.retainExternalPluginInserts({}); },
          [](desktop::ExternalPluginSlot& slot) { EXPECT_TRUE(slot.isFree()); } },
        { "fx-reprepared",
          [this](const std::string& effectId) {
              EXPECT_EQ(impl().reprepareAfterEditorCreated(effectId),
                        (desktop::ExternalPluginLoadResult { true, "PLUGIN READY AFTER EDITOR INIT" }));
          },
          [](desktop::ExternalPluginSlot& slot) {
              EXPECT_EQ(slot.processCalls.load(), 0u) << "reset after the call counted itself";
              EXPECT_EQ(slot.realtimeProcessor.load(), slot.instance.get());
          } },
    };
    const auto slow = knownVariant("Test Gain Slow Process");
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.effectId);
        ASSERT_TRUE(host.prepareExternalPluginInsert(0, 0, each.effectId, slow, 1, 48000.0, 256, 2));
        auto* slot = slotOf(each.effectId);
        auto buffer = filled(2, 256, 0.5f);
        std::atomic<bool> processed { false };
        std::thread audio([&] { processed = host.processExternalPluginInsert(0, 0, each.effectId, buffer); });
        ASSERT_TRUE(eventually([&] { return slot->realtimeCallsInside.load() > 0; }));

        each.change(each.effectId); // the call takes 300 ms
        EXPECT_EQ(slot->realtimeCallsInside.load(), 0);
        each.check(*slot);
        EXPECT_EQ(buffer.getSample(1, 255), 0.25f) << "the call had finished its block before the change";
        audio.join();
        EXPECT_TRUE(processed);
    }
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
