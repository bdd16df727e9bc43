#pragma once

// The playhead line over the piano roll's grid. Moving it repaints only the strips under the
// old and the new line; it never takes mouse clicks.
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::ui::sequencer
{

class PianoRollPlayheadOverlay final : public juce::Component
{
public:
    explicit PianoRollPlayheadOverlay(ThemeSettings& theme);

    // Stores the line and repaints the two strips when it moved, appeared or disappeared.
    void setLine(double x, bool visible);
    double getLineX() const noexcept { return lineX; }
    bool isLineVisible() const noexcept { return lineVisible; }

    void paint(juce::Graphics& g) override;

    static constexpr int lineWidth = 1;
    static constexpr int stripPadding = 5;

private:
    ThemeSettings& theme;
    double lineX = 0.0;
    bool lineVisible = false;
};

} // namespace nolk::ui::sequencer
