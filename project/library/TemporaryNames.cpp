#include "project/library/TemporaryNames.h"

#include "project/library/FolderEntries.h"

#include <array>
#include <cstdio>

namespace nolk::project
{

juce::String lowerCaseHex(std::int64_t value)
{
    std::array<char, 20> text {};
    std::snprintf(text.data(), text.size(), "%llx", static_cast<unsigned long long>(value));
    return juce::String(text.data());
}

juce::String currentMillisecondsHex()
{
    return lowerCaseHex(juce::Time::currentTimeMillis());
}

juce::String randomHex()
{
    // The framework's shared generator must not be used from two threads at once, and the
    // library works on more than one: the phone link imports on its own thread.
    thread_local juce::Random random;
    return lowerCaseHex(random.nextInt64());
}

juce::File makeTemporaryChild(const juce::File& parent, const juce::String& prefix)
{
    return childOf(parent, prefix + "-" + currentMillisecondsHex() + "-" + randomHex());
}

} // namespace nolk::project
