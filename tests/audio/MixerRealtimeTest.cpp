/*
 * Renders blocks on one thread while another publishes a hundred different routings and auditions
 * pads, then checks the heap use and the threads of the host calls. Each routing is computed from
 * its round number alone, so a failing run can be repeated with the same routings, though not with
 * the same thread timing. The device is started before the audio thread exists, and that thread is
 * joined before its plain counters are read.
 */
#include "tests/audio/MixerTestSupport.h"
#include "tests/support/GeneratedSampleFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace nolk::audio::test
{
namespace
{

// A routing of round n: new insert identities on moving strips, solo, mute, pans, sends and
// tracks coming and going.
std::unique_ptr<MixerRoutingSnapshot> routingOfRound(int round)
{
    auto made = makeRouting();
    auto& routing = *made;
    for (int n = 0; n < 6; ++n)
    {
        // The first three inserts go on neighbouring pads and the other three on neighbouring
        // groups, so no strip gets two in one round. In round 20 these are pads 12, 13 and 14 and
        // groups 7, 0 and 1.
        auto& route = n < 3 ? routing.padRoutes[static_cast<std::size_t>((round * 7 + n) % 128)].route
                            : routing.groupRoutes[static_cast<std::size_t>((round + n) % 8)];
        auto& insert = route.inserts.inserts.at(static_cast<std::size_t>(route.inserts.count++));
        insert.active = 1;
        insert.effectId = "fx-" + std::to_string(round) + "-" + std::to_string(n);
        insert.effectType = static_cast<std::uint8_t>(round % 20);
        // Six different indexes per round, moved on by one each time: five of them come back in
        // the next round with another insert's identity, which makes the bank change its
        // processors.
        insert.processorIndex = (round + n) % 32;
        insert.params = { 0.1f * static_cast<float>(n), 0.5f, 0.0f, 1.0f, 0.25f };
        insert.identityKey = mixerInsertIdentityKey(insert.effectId, false, insert.pluginState);
        route.pan = static_cast<float>(round % 5) * 0.5f - 1.0f;
        route.sendALevel = 0.5f;
        route.sendBLevel = static_cast<float>(round % 3) * 0.6f;
    }
    // The count runs from 0 to 64 and then drops back to 0, so tracks appear one by one and vanish
    // together.
    routing.audioTrackRouteCount = round % 65;
    for (int track = 0; track < routing.audioTrackRouteCount; ++track)
    {
        auto& route = routing.audioTrackRoutes[static_cast<std::size_t>(track)];
        route.trackId = static_cast<std::uint64_t>(track % 3 == 0 ? 0 : 100 + track);
        route.route.muted = track % 4 == 1;
        if (track == 0)
            addSourceInsert(route.route, 31);
    }
    // Index 31 is the one the test gives a level and a latency of 64 samples on the fake host.
    addSourceInsert(routing.masterRoute, 31);
    routing.padRoutes[static_cast<std::size_t>(round % 128)].route.soloed = round % 3 == 0;
    routing.anyPadSoloed = round % 3 == 0;
    routing.groupRoutes[static_cast<std::size_t>(round % 8)].soloed = round % 5 == 0;
    routing.anyGroupSoloed = round % 5 == 0;
    // This is the group that got insert 3 of this round, so a muted strip has a fresh insert too.
    routing.groupRoutes[static_cast<std::size_t>((round + 3) % 8)].muted = true;
    routing.masterRoute.gain = round % 2 == 0 ? 1.0f : 0.5f;
    return made;
}

// Blocks rendered on an audio thread while the message thread auditions pads and publishes
// routing after routing with new inserts of every type: the audio thread neither allocates nor
// frees, it only brings its insert bank to each routing and runs it, and it never prepares a
// hosted plug-in; that stays with the threads that publish and start the device.
TEST(MixerRealtime, TheAudioThreadNeverPreparesTheInsertsOrAllocates)
{
    nolk::test::TemporaryFolder folder;
    const auto file = folder.file("noise.wav");
    ASSERT_TRUE(nolk::test::GeneratedSampleFiles::writeNoiseWav(file, 48000.0, 2, 4800, 0.5f, 3));

    // Declared before the engine, which is given its address, so it is destroyed after the engine.
    FakeExternalPluginHost host;
    host.setLevel(31, { 0.25f, 0.25f });
    host.setLatency(31, 64);
    auto engine = makeEngine();
    engine->setExternalPluginInsertProcessor(&host);
    nolk::test::FakeAudioIODevice device(nolk::test::FakeAudioDeviceSetup { 48000.0, 256, 2, 0 });
    nolk::test::OfflineAudioDriver driver(*engine, device, { 2, 0, 256 });
    driver.start();
    ASSERT_TRUE(Access::audioInsertBank(*engine).prepared);

    std::atomic<bool> messageThreadDone { false };
    std::size_t audioAllocations = 0;
    std::size_t audioDeallocations = 0;
    std::thread::id audioThreadId;
    int blocks = 0;
    std::thread audioThread([&] {
        audioThreadId = std::this_thread::get_id();
        // Made inside the audio thread, after the thread id is stored, and read before the thread
        // ends.
        HeapUseCounter counter;
        for (bool lastBlock = false; ! lastBlock; ++blocks)
        {
            // Decided before rendering, so one whole block still starts after the last
            // publication, and at least 301 blocks are rendered in all.
            lastBlock = messageThreadDone.load() && blocks >= 300;
            // Every third block has the full 256 frames and the others 100, so partly filled
            // blocks are covered.
            driver.renderBlock(blocks % 3 == 0 ? 256 : 100);
        }
        audioAllocations = counter.allocations();
        audioDeallocations = counter.deallocations();
    });

    for (int round = 0; round < 100; ++round)
    {
        engine->publishMixerRoutingSnapshot(*routingOfRound(round), round % 2 == 0);
        const auto padId = "pad-track-" + std::to_string(1 + round % 8) + "-" + std::to_string(1 + round % 16);
        engine->audition(sampleRequest(file, 4800, padId));
        if (round == 50)
            Access::transport(*engine).seekToTick(96);
    }
    messageThreadDone.store(true);
    audioThread.join();

    EXPECT_EQ(audioAllocations, 0u);
    EXPECT_EQ(audioDeallocations, 0u);
    // Without a processed insert the zero counts above would prove little; this and the next check
    // show that the host did run, on the audio thread.
    EXPECT_GT(host.processCount.load(), 0);
    EXPECT_EQ(host.lastProcessThread.load(), audioThreadId);
    for (const auto& call : host.preparations())
        EXPECT_NE(call.thread, audioThreadId) << call.effectId;
    for (const auto& call : host.instrumentPreparations())
        EXPECT_NE(call.thread, audioThreadId) << call.effectId;
}

} // namespace
} // namespace nolk::audio::test
