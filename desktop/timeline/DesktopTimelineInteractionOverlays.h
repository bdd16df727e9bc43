#pragma once

// A transparent child that draws whatever its painter draws over its local bounds: the track
// area's transient drawings (drop previews, cut line, bend, select box) and its sidebar meters.
// Gestures that change only these drawings repaint the overlay alone.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nolk::desktop
{

class DesktopTimelineInteractionOverlays final : public juce::Component
{
public:
    using Painter = std::function<void(juce::Graphics&, juce::Rectangle<int>)>;

    explicit DesktopTimelineInteractionOverlays(Painter painterToUse = {}) : painter(std::move(painterToUse))
    {
        setOpaque(false);
    }

    void paint(juce::Graphics& g) override
    {
        if (painter)
            painter(g, getLocalBounds());
    }

    Painter painter;
};

// The meter strip over the track list draws through the same kind of painter.
using TimelineSidebarMeterOverlay = DesktopTimelineInteractionOverlays;

} // namespace nolk::desktop
