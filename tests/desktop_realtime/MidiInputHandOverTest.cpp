// The MIDI thread hands messages over while the message thread destroys the queue or the
// whole controller: what was posted before runs, nothing runs afterwards, and the MIDI thread
// only ever copies the liveness token the queue made on the message thread.
#include "desktop/controller/DesktopControllerView.h"
#include "desktop/controller/DesktopMidiInputQueue.h"

#include "tests/desktop/DesktopControllerFixture.h"
#include "tests/desktop/DesktopPlayerComponentTestAccess.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace nolk::desktop
{
namespace
{
using namespace std::chrono_literals;
using Access = DesktopPlayerComponentTestAccess;

class MonitorCountingView final : public DesktopControllerView
{
public:
    void refreshUndoHistory(const std::vector<juce::String>&) override {}
    void refreshAfterUndoRedo() override {}
    void showCrashRecovery(const juce::String&, const juce::File&, nolk::desktop::DesktopCrashRecoveryActions) override {}
    void setMidiMonitorText(const juce::String&) override { ++monitorCalls; }

    std::atomic<int> monitorCalls { 0 };
};

class MidiInputHandOverTest : public nolk::test::DesktopControllerFixture
{
protected:
    MonitorCountingView view;
    std::unique_ptr<DesktopPlayerComponent> controller;
};

// The MIDI thread keeps posting while the queue goes on the message thread: what was posted
// before runs, nothing runs afterwards, and the MIDI thread never touches the queue itself.
TEST(MidiInputQueueHandOverTest, CallbacksPostedAroundTheQueuesDestructionDoNothingAfterIt)
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::atomic<int> delivered { 0 };
    bool destroyed = false;
    bool deliveredAfterDestruction = false;
    const auto count = [&] {
        deliveredAfterDestruction = deliveredAfterDestruction || destroyed;
        ++delivered;
    };
    auto queue = std::make_unique<DesktopMidiInputQueue>(DesktopMidiInputQueue::Handlers {
        [&](const juce::MidiMessage&) { count(); }, [&](const MidiControlMessage&) { count(); },
        [&](int, int, bool, const juce::String&) { count(); } });
    auto poster = queue->sharedPoster();
    std::atomic<int> posted { 0 };
    std::thread midiThread([&] {
        for (int i = 0; i < 10000; ++i)
        {
            poster->handleIncomingMidiMessage(nullptr, juce::MidiMessage::controllerEvent(1, 7, i % 128));
            ++posted;
        }
    });
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return delivered.load() > 0; }, 60s));
    queue.reset();
    destroyed = true;
    midiThread.join();
    ASSERT_TRUE(nolk::test::dispatchPendingMessages());
    EXPECT_FALSE(deliveredAfterDestruction);
    EXPECT_EQ(posted.load(), 10000);
}

// The MIDI thread keeps handing in messages while the controller goes.
TEST_F(MidiInputHandOverTest, MessagesHandedInWhileTheControllerGoesRunNothingAfterIt)
{
    DesktopControllerServices services;
    services.view = &view;
    controller = makeController({}, services);
    auto poster = Access::midiInputQueue(Access::controllerImpl(*controller)).sharedPoster();
    std::thread midiThread([&] {
        for (int i = 0; i < 10000; ++i)
            poster->handleIncomingMidiMessage(nullptr, juce::MidiMessage::controllerEvent(1, 7, i % 128));
    });
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return view.monitorCalls.load() > 0; }, 60s));
    controller.reset();
    const auto shownBeforeDestruction = view.monitorCalls.load();
    midiThread.join();
    ASSERT_TRUE(nolk::test::dispatchPendingMessages());
    EXPECT_EQ(view.monitorCalls.load(), shownBeforeDestruction);
}

} // namespace
} // namespace nolk::desktop
