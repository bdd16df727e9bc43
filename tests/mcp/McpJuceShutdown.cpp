// Once any test has started a timer, the framework's timer thread runs until the framework shuts
// down. Shutting it down after the last test, as an application does on quitting, stops that
// thread before static destruction removes the lock it keeps polling.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
class JuceShutdownAfterTheTests final : public ::testing::Environment
{
public:
    void TearDown() override
    {
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }
};

[[maybe_unused]] const auto* const juceShutdown = ::testing::AddGlobalTestEnvironment(new JuceShutdownAfterTheTests);
} // namespace
