#pragma once

// The row of buttons above a piano roll: the five edit tools and, by mode, the PIANO page's ZOOM
// and pad-bank buttons or the MIDI clip editor's BACK button with its grid and zoom steppers.
// It holds no editing logic: a click becomes a callback, and the owner tells it which tool is
// active and which texts to show.
#include "desktop/patterns/DesktopStepsFunctionButton.h"
#include "ui/sequencer/PianoRollComponent.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

class DesktopPianoRollToolbar final : public juce::Component, private ui::ThemeListener
{
public:
    using Tool = ui::sequencer::PianoRollComponent::Tool;

    enum class Mode : int
    {
        Pattern = 0,
        MidiClip = 1,
    };

    enum class ButtonId : int
    {
        Back = 0,
        Draw = 1,
        Erase = 2,
        Select = 3,
        Move = 4,
        Length = 5,
        Zoom = 6,
        PadBank = 7,
    };

    struct ButtonEntry
    {
        ButtonId id;
        std::unique_ptr<DesktopStepsFunctionButton> button;
    };

    DesktopPianoRollToolbar(ui::ThemeSettings& theme, Mode mode);
    ~DesktopPianoRollToolbar() override;

    std::function<void(Tool)> onToolSelected;
    std::function<void()> onZoomClicked;
    std::function<void()> onPadBankClicked;
    std::function<void()> onBack;
    std::function<void(int direction)> onZoomStep;
    std::function<void(int direction)> onGridStep;
    std::function<bool(int direction)> canStepGrid;

    Tool selectedTool = Tool::DRAW;
    juce::String zoomButtonText = "ZOOM";
    juce::String padBankButtonText = "1-8";
    juce::String zoomValueText = "1x";
    juce::String gridValueText = "1/16";

    Mode getMode() const noexcept { return mode; }
    void refreshButtons();
    void handleButton(ButtonId id);
    const std::vector<ButtonEntry>& getButtons() const noexcept { return buttons; }
    DesktopStepsFunctionButton* findButton(ButtonId id) const;

    juce::Rectangle<int> getZoomPlusArea() const noexcept { return zoomPlus; }
    juce::Rectangle<int> getZoomMinusArea() const noexcept { return zoomMinus; }
    juce::Rectangle<int> getZoomLabelArea() const noexcept { return zoomLabel; }
    juce::Rectangle<int> getGridPlusArea() const noexcept { return gridPlus; }
    juce::Rectangle<int> getGridMinusArea() const noexcept { return gridMinus; }
    juce::Rectangle<int> getGridLabelArea() const noexcept { return gridLabel; }
    // The alpha a grid control's text is drawn at: 1.0 when it can step, 0.34 when it cannot.
    float gridControlAlpha(int direction) const;

    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }
    void addButton(ButtonId id, const char* text);
    bool gridCanStep(int direction) const;
    void drawUnderlineControl(juce::Graphics& g, juce::Rectangle<int> area, const char* text, bool enabled) const;

    ui::ThemeSettings& theme;
    Mode mode;
    std::vector<ButtonEntry> buttons;
    juce::Rectangle<int> zoomPlus, zoomMinus, zoomLabel, gridPlus, gridMinus, gridLabel;

    JUCE_DECLARE_NON_COPYABLE(DesktopPianoRollToolbar)
};

} // namespace nolk::desktop
