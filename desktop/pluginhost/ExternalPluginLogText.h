#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace nolk::desktop::detail
{

// Plug-in names, ids and paths are kept as UTF-8 std::strings; the log and the UI take juce text.
inline juce::String utf8(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str());
}

// A switch as the log lines write it.
inline juce::String onOrOff(bool value)
{
    return value ? "1" : "0";
}

} // namespace nolk::desktop::detail
