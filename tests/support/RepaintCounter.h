#pragma once

// Counts every repaint request of the component it is attached to (as its cached image), so a
// test can prove that something repaints only when it must.
#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::test
{

class RepaintCounter final : public juce::CachedComponentImage
{
public:
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        return false;
    }
    bool invalidate(const juce::Rectangle<int>&) override
    {
        ++count;
        return false;
    }
    void releaseResources() override {}

    int count = 0;
};

} // namespace nolk::test
