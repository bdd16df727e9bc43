#pragma once

// Keeps every area the component it is attached to (as its cached image) asks to repaint, its
// children's included, in its own coordinates; nothing is painted. A test can prove that an edit
// repaints what it changed and nothing else.
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

namespace nolk::test
{

class RepaintAreas final : public juce::CachedComponentImage
{
public:
    // Attaches itself to `component`, which owns it from then on.
    static RepaintAreas& attachTo(juce::Component& component)
    {
        auto* areas = new RepaintAreas(component);
        component.setCachedComponentImage(areas);
        areas->requested.clear();
        return *areas;
    }

    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        requested.push_back(owner.getLocalBounds());
        return false;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        requested.push_back(area);
        return false;
    }
    void releaseResources() override {}

    // Whether every area asked for lies inside one of `allowed`.
    bool allWithin(const std::vector<juce::Rectangle<int>>& allowed) const
    {
        return std::all_of(requested.begin(), requested.end(), [&](auto area) {
            return std::any_of(allowed.begin(), allowed.end(), [&](auto inside) { return inside.contains(area); });
        });
    }
    // Whether some area asked for meets `area`.
    bool reaches(juce::Rectangle<int> area) const
    {
        return std::any_of(requested.begin(), requested.end(), [&](auto asked) { return asked.intersects(area); });
    }

    std::vector<juce::Rectangle<int>> requested;

private:
    explicit RepaintAreas(juce::Component& component) : owner(component) {}

    juce::Component& owner;
};

} // namespace nolk::test
