// Sound out of a real audio device: the controller in-process against a JACK server of the
// test's own (the dummy back end, paced at real time), a pad auditioned through the engine,
// and no allocation on the device's thread while it plays.
#include "DesktopControllerFixture.h"
#include "DesktopPlayerComponentTestAccess.h"
#include "DesktopTestProcesses.h"
#include "JackTestServer.h"
#include "tests/support/MessageLoop.h"
#include "audio/engine/AudioRenderingThread.h"
#include "audio/engine/PadAuditionEngine.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/GeneratedSampleFiles.h"
#include "tests/support/MallocCounter.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using Access = nolk::desktop::DesktopPlayerComponentTestAccess;

class DesktopSoundOutputTest : public nolk::test::DesktopControllerFixture
{
protected:
    std::uint64_t callbackBlocks() { return Access::engine(*controller).getAudioEngineHealthSnapshot().callbackBlocks; }
    float masterPeak() const
    {
        const auto master = Access::engine(*controller).currentMixerMeters().master;
        return std::max(master.left, master.right);
    }

    nolk::test::JackTestServer jack;
    std::unique_ptr<nolk::desktop::DesktopPlayerComponent> controller;
};

TEST_F(DesktopSoundOutputTest, APadAuditionedThroughTheRealDeviceReachesTheMasterWithoutAllocating)
{
    ASSERT_TRUE(jack.isRunning()) << jack.problem();
    const nolk::test::ScopedEnvironmentVariable server("JACK_DEFAULT_SERVER", jack.name());
    controller = makeControllerWithSystemDevices();

    auto& core = Access::core(*controller);
    auto* device = openedSystemDevice(*controller);
    ASSERT_NE(device, nullptr) << core.audioDeviceCoordinator.status().error;
    EXPECT_EQ(device->getTypeName(), "JACK");
    // The framework reads which ports are connected right after connecting them; a loaded server
    // may show one of the two only later, by a notice delivered on the message thread.
    EXPECT_TRUE(nolk::test::dispatchMessagesUntil(
        [&] { return device->getActiveOutputChannels().countNumberOfSetBits() == 2; }, std::chrono::seconds(60)))
        << device->getActiveOutputChannels().countNumberOfSetBits() << " output channels active";
    EXPECT_EQ(device->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ(core.audioDeviceCoordinator.status().state, "ACTIVE");
    EXPECT_EQ(log.linesStartingWith("Nolk Studio desktop audio: "), std::vector<juce::String> {});

    // The engine is the device's callback: blocks keep arriving on JACK's thread.
    const auto blocksAtStart = callbackBlocks();
    ASSERT_TRUE(nolk::test::waitUntil([&] { return callbackBlocks() > blocksAtStart + 100; }, 120s));
    EXPECT_EQ(masterPeak(), 0.0f) << "nothing plays yet";

    // The counters do see what a rendering thread allocates.
    const auto probeBefore = nolk::test::AllocationCounter::allocationsWhileRendering();
    {
        const nolk::audio::ScopedAudioRenderingThread rendering;
        ::operator delete(::operator new(16)); // called by name: never elided
    }
    ASSERT_EQ(nolk::test::AllocationCounter::allocationsWhileRendering(), probeBefore + 1);
    const auto newBefore = nolk::test::AllocationCounter::allocationsWhileRendering();
    const auto mallocBefore = nolk::test::MallocCounter::allocationsWhileRendering();

    const auto sample = folder.file("tone.wav");
    ASSERT_TRUE(nolk::test::GeneratedSampleFiles::writeSineWav(sample, 48000.0, 2, 48000));
    nolk::audio::PadAuditionRequest request;
    request.padTrackId = core.session.getProject().groups().front().padTracks().front().id();
    request.sampleFile = sample;
    request.sampleMetadata.lengthInSamples = 48000;
    request.sampleMetadata.sampleRate = 48000.0;
    const auto blocksAtTrigger = callbackBlocks();
    ASSERT_EQ(Access::engine(*controller).audition(request), nolk::audio::PadAuditionEngine::auditionPosted);

    // Measured in the device's own time, not the test's: the hit is heard within 500 ms of
    // audio after the trigger.
    ASSERT_TRUE(nolk::test::waitUntil([&] { return masterPeak() > 0.0f; }, 120s)) << "the pad was never heard";
    const auto blocksUntilHeard = callbackBlocks() - blocksAtTrigger;
    EXPECT_LE(static_cast<double>(blocksUntilHeard) * device->getCurrentBufferSizeSamples() / 48000.0, 0.5);

    // Let it play a while longer, then count what the device's thread took from the heap.
    const auto blocksHeard = callbackBlocks();
    ASSERT_TRUE(nolk::test::waitUntil([&] { return callbackBlocks() > blocksHeard + 100; }, 120s));
    EXPECT_EQ(nolk::test::AllocationCounter::allocationsWhileRendering() - newBefore, 0u);
    EXPECT_EQ(nolk::test::MallocCounter::allocationsWhileRendering() - mallocBefore, 0u);

    controller.reset();
    EXPECT_TRUE(nolk::test::dispatchPendingMessages());
}

} // namespace
