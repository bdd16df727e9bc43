#pragma once

// The STEPS page's value popup: one stepper for the selected lane's value of the selected step,
// on a small panel next to its cell. The popup covers the whole page while shown, so a press
// beside the panel closes it instead of reaching the page.
#include "ui/controls/ValueStepperComponent.h"
#include "ui/theme/ThemeListener.h"
#include "ui/timing/UiTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

class DesktopStepValueEditorPopup final : public juce::Component, private ui::ThemeListener
{
public:
    static constexpr int panelWidth = 172;
    static constexpr int panelHeight = 58;

    explicit DesktopStepValueEditorPopup(ui::ThemeSettings& theme,
                                         ui::UiTimerFactory timers = ui::messageThreadUiTimers());
    ~DesktopStepValueEditorPopup() override;

    std::function<void(int delta)> onStep;
    std::function<void()> onGestureBegin;
    std::function<void()> onGestureEnd;

    // Shows the panel under the cell (above it near the bottom), clamped into the popup's bounds.
    void showFor(juce::Rectangle<int> cellBounds, const juce::String& label, const juce::String& valueText,
                 bool canStepDown, bool canStepUp);

    // Where the panel goes for a cell inside the page's bounds.
    static juce::Rectangle<int> panelBoundsFor(juce::Rectangle<int> pageBounds, juce::Rectangle<int> cellBounds);

    ui::ValueStepperComponent& valueStepper() noexcept { return stepper; }
    juce::Rectangle<int> getPanelBounds() const noexcept { return panelBounds; }

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    ui::ValueStepperComponent stepper;
    juce::Rectangle<int> panelBounds;

    JUCE_DECLARE_NON_COPYABLE(DesktopStepValueEditorPopup)
};

} // namespace nolk::desktop
