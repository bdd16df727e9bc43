#pragma once

// The SEQUENCE page's playhead line over the timeline. It takes no clicks; the page sets where
// the line is and repaints only the strips it leaves and enters.
#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

class DesktopSequencePlayheadOverlay final : public juce::Component
{
public:
    explicit DesktopSequencePlayheadOverlay(ui::ThemeSettings& theme);

    // In the overlay's own coordinates.
    double playheadX = 0.0;
    bool playheadVisible = false;

    void paint(juce::Graphics& g) override;

private:
    ui::ThemeSettings& theme;

    JUCE_DECLARE_NON_COPYABLE(DesktopSequencePlayheadOverlay)
};

} // namespace nolk::desktop
