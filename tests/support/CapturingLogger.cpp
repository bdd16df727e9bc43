/*
 * Swaps itself in as JUCE's current logger for its lifetime and keeps each message in a vector
 * guarded by one mutex, handing out copies.
 */
#include "tests/support/CapturingLogger.h"

namespace nolk::test
{

CapturingLogger::CapturingLogger() : previous(juce::Logger::getCurrentLogger())
{
    juce::Logger::setCurrentLogger(this);
}

CapturingLogger::~CapturingLogger()
{
    juce::Logger::setCurrentLogger(previous);
}

std::vector<juce::String> CapturingLogger::lines() const
{
    const std::lock_guard lock(mutex);
    return captured;
}

std::vector<juce::String> CapturingLogger::linesStartingWith(const juce::String& prefix) const
{
    std::vector<juce::String> matching;
    // lines() locks and returns a copy, so the filtering runs unlocked; taking the non-recursive
    // mutex here too would deadlock.
    for (const auto& line : lines())
        if (line.startsWith(prefix))
            matching.push_back(line);
    return matching;
}

void CapturingLogger::clear()
{
    const std::lock_guard lock(mutex);
    captured.clear();
}

void CapturingLogger::logMessage(const juce::String& message)
{
    const std::lock_guard lock(mutex);
    captured.push_back(message);
}

} // namespace nolk::test
