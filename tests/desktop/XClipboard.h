#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace nolk::test
{

// What the X clipboard holds, read with xclip on the display; empty when it cannot be read.
inline juce::String clipboardText(const std::string& display)
{
    juce::ChildProcess xclip;
    if (!xclip.start(juce::StringArray { "/usr/bin/env", juce::String("DISPLAY=") + display, "xclip", "-o",
                                         "-selection", "clipboard" }))
        return {};
    const auto text = xclip.readAllProcessOutput();
    xclip.waitForProcessToFinish(30000);
    return text;
}

} // namespace nolk::test
