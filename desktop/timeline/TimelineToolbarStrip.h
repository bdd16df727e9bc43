#pragma once

// The thin strip above the song ruler: six edit-tool buttons on the left; on the right the song
// grid with "-" and "+" steppers and the horizontal zoom with "-" and "+". It shows and sets the
// shared view state's tool and shows its zoom; the zoom and tool changes go out through callbacks
// the workspace wires to the track area, the grid functions come from the controller.
#include "desktop/settings/SettingsUnderlineButton.h"
#include "desktop/timeline/TimelineViewState.h"
#include "ui/drawing/DrawnInputs.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

class TimelineToolbarStrip final : public juce::Component, public ui::ThemeListener
{
public:
    std::function<void()> onZoomIn;
    std::function<void()> onZoomOut;
    std::function<void(TimelineEditTool)> onToolChanged;
    std::function<juce::String()> gridText;
    std::function<void(int delta)> stepGrid;
    std::function<bool(int delta)> canStepGrid;

    TimelineToolbarStrip(ui::ThemeSettings& theme, TimelineViewState& viewState);
    ~TimelineToolbarStrip() override;

    // Lights the button of the view state's tool and dims the others.
    void syncToolButtons();
    // The zoom label: "0.5x" at 24 px per bar or less, "1x" at 88, "20x" at 32768 or more.
    static juce::String zoomDisplayText(int pixelsPerBar);

    SettingsUnderlineButton& toolButton(TimelineEditTool tool) { return *toolButtons[static_cast<std::size_t>(tool)]; }
    juce::Rectangle<int> zoomOutBounds() const noexcept { return zoomOutArea; }
    juce::Rectangle<int> zoomInBounds() const noexcept { return zoomInArea; }
    juce::Rectangle<int> zoomLabelBounds() const noexcept { return zoomLabelArea; }
    juce::Rectangle<int> gridDownBounds() const noexcept { return gridDownArea; }
    juce::Rectangle<int> gridUpBounds() const noexcept { return gridUpArea; }
    juce::Rectangle<int> gridLabelBounds() const noexcept { return gridLabelArea; }
    // The grid label: the grid function's text, "1/16" without one.
    juce::String gridLabelText() const { return gridText ? gridText() : juce::String("1/16"); }
    // Whether a grid stepper is drawn enabled: always without a rule, else as the rule answers.
    bool gridStepEnabled(int delta) const;

    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void themeChanged() override;
    // After a change of the song: repaints when the grid or zoom it shows differs from what it
    // last showed.
    void repaintIfShownStateChanged();

private:
    struct ShownState
    {
        juce::String grid;
        bool gridDownEnabled = false;
        bool gridUpEnabled = false;
        int pixelsPerBar = 0;

        bool operator==(const ShownState&) const = default;
    };

    void chooseTool(TimelineEditTool tool);
    void clickGridStep(int delta);
    void paintUnderlineControl(juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text,
                               bool enabled) const;

    ui::ThemeSettings& theme;
    TimelineViewState& viewState;
    std::array<std::unique_ptr<SettingsUnderlineButton>, 6> toolButtons;
    juce::Rectangle<int> zoomOutArea;
    juce::Rectangle<int> zoomInArea;
    juce::Rectangle<int> zoomLabelArea;
    juce::Rectangle<int> gridDownArea;
    juce::Rectangle<int> gridUpArea;
    juce::Rectangle<int> gridLabelArea;
    ui::DrawnInputs<ShownState> shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TimelineToolbarStrip)
};

} // namespace nolk::desktop
