#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <vector>

namespace nolk::test
{

// Collects every line written through juce::Logger while it lives; it installs itself as
// the current logger and puts the previous one back when it goes. Lines may arrive from
// any thread.
class CapturingLogger final : public juce::Logger
{
public:
    CapturingLogger();
    ~CapturingLogger() override;

    CapturingLogger(const CapturingLogger&) = delete;
    CapturingLogger& operator=(const CapturingLogger&) = delete;

    std::vector<juce::String> lines() const;
    // The lines that start with the prefix.
    std::vector<juce::String> linesStartingWith(const juce::String& prefix) const;
    void clear();

private:
    void logMessage(const juce::String& message) override;

    juce::Logger* previous;
    mutable std::mutex mutex;
    std::vector<juce::String> captured;
};

} // namespace nolk::test
