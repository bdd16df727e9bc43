#pragma once

#include "ui/drawing/MonoFont.h"

namespace nolk::ui
{

// The desktop's monospaced face, spelt short for the painting code of this library.
inline juce::Font monoFont(float height, int styleFlags)
{
    return desktop::monoFont(height, styleFlags);
}

inline juce::Font boldMono(float height)
{
    return desktop::monoFont(height, juce::Font::bold);
}

} // namespace nolk::ui
