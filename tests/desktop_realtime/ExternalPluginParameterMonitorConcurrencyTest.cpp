// A hosted plug-in reports parameter changes on its own thread while the message thread polls
// them: the callbacks only store and count, the poll reads without a race, and the last value
// the plug-in reported is the one the last undo step ends at.
#include "desktop/pluginhost/DesktopExternalPluginHostParameterUndoAction.h"
#include "tests/desktop/HostedPluginFixture.h"

#include <atomic>
#include <thread>

namespace nolk::test
{
namespace
{

TEST_F(HostedPluginTest, ParameterCallbacksOnAnotherThreadDuringPollsSettleAtTheLastValue)
{
    ASSERT_TRUE(prepareInsert("fx-1", gainState));
    std::vector<juce::String> names;
    std::vector<float> lastStepValues;
    host.setUndoableActionRecordedCallback([&](std::unique_ptr<juce::UndoableAction> action, juce::String name) {
        names.push_back(name);
        lastStepValues.clear();
        if (auto* step = dynamic_cast<desktop::DesktopExternalPluginHostTestAccess::Impl::ParameterUndoAction*>(action.get()))
            for (const auto& change : step->getChanges())
                lastStepValues.push_back(change.newValue);
    });

    auto& monitor = *slotOf("fx-1")->parameterMonitor;
    std::atomic<bool> finished { false };
    std::thread plugin([&] {
        for (int move = 0; move < 20000; ++move)
        {
            monitor.audioProcessorParameterChangeGestureBegin(nullptr, 0);
            monitor.audioProcessorParameterChanged(nullptr, 0, static_cast<float>(move % 100) / 100.0f);
            monitor.audioProcessorParameterChangeGestureEnd(nullptr, 0);
        }
        monitor.audioProcessorParameterChanged(nullptr, 0, 0.9f);
        finished = true;
    });
    const auto tick = [this] { desktop::DesktopExternalPluginHostTestAccess::tick(host); };
    while (! finished)
        tick();
    plugin.join();
    // The last report settles after 4 quiet polls and is committed 6 polls later.
    for (int quiet = 0; quiet < 11; ++quiet)
        tick();

    ASSERT_FALSE(names.empty());
    for (const auto& name : names)
        EXPECT_TRUE(name == "Change GAIN for TEST GAIN insert" || name == "Change preset for TEST GAIN insert")
            << name;
    ASSERT_FALSE(lastStepValues.empty());
    EXPECT_FLOAT_EQ(lastStepValues.back(), 0.9f);
}

} // namespace
} // namespace nolk::test
