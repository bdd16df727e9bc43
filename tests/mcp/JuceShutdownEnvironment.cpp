// The tests here run JUCE's message loop without an application object, so nothing shuts JUCE
// down: its timer thread, started by the first timer any test's code starts, would run on while
// the process's static objects (the timer thread's own lock among them) are destroyed at exit.
// Shutting down after the last test stops those threads first, as an application's shutdown does.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
class JuceShutdownEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }
};

[[maybe_unused]] const auto* const juceShutdown = ::testing::AddGlobalTestEnvironment(new JuceShutdownEnvironment);
} // namespace
