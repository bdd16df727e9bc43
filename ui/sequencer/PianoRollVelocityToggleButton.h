#pragma once

// The small button in the piano roll's bottom-right corner that shows or hides the velocity
// lane; its chevron points down while the lane is shown.
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::ui::sequencer
{

class PianoRollVelocityToggleButton final : public juce::Button, private ThemeListener
{
public:
    explicit PianoRollVelocityToggleButton(ThemeSettings& theme);
    ~PianoRollVelocityToggleButton() override;

    bool laneShown = false;

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override { repaint(); }

    ThemeSettings& theme;
};

} // namespace nolk::ui::sequencer
