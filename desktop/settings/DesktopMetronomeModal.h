#pragma once

#include "ui/menu/DropdownMenuOverlay.h"

#include "desktop/controller/DesktopMetronomeSettings.h"
#include "desktop/settings/DesktopMetronomeModalLayout.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace nolk::ui
{
class DropdownMenuOverlay;
class ThemeSettings;
} // namespace nolk::ui

namespace nolk::desktop
{

// The floating METRONOME panel: TYPE and COUNT IN menus, the GRID cells and four accent knobs.
// Every change is applied at once through onSettingsChanged and then handed over as one
// finished undo step (before, after, name) through onSettingsCommitted; a knob drag gives one
// step at its release. The header drags the panel; the controller keeps it inside its area.
class DesktopMetronomeModal final : public juce::Component, private ui::ThemeListener
{
public:
    static constexpr int defaultWidth = 498;
    static constexpr int defaultHeight = 356;
    // 140 pixels of vertical drag cover a knob's whole range.
    static constexpr float knobDragRange = 140.0f;
    static constexpr std::array<int, 3> divisions { 4, 8, 16 };

    // The "X" at the left of the header.
    class HeaderCloseButton final : public juce::Button, private ui::ThemeListener
    {
    public:
        explicit HeaderCloseButton(ui::ThemeSettings& theme);
        ~HeaderCloseButton() override;
        void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

    private:
        void themeChanged() override { repaint(); }
        ui::ThemeSettings& theme;
    };

    explicit DesktopMetronomeModal(ui::ThemeSettings& theme);
    ~DesktopMetronomeModal() override;

    // Asked for the controller's settings on each open; may stay empty.
    std::function<DesktopMetronomeSettings()> currentSettings;
    // Every change, also each move of a knob drag.
    std::function<void(const DesktopMetronomeSettings&)> onSettingsChanged;
    // Each finished change as one undo step.
    std::function<void(const DesktopMetronomeSettings& before, const DesktopMetronomeSettings& after,
                       const juce::String& name)>
        onSettingsCommitted;
    // After the close button hid the panel (not after the controller's own hide).
    std::function<void()> onClose;
    // The window's shared menu overlay; null opens no menus.
    juce::Component::SafePointer<ui::DropdownMenuOverlay> menuOverlay;

    // Opens inside the area: centred at the default size the first time, later where it was
    // left (moved and shrunk into the area as needed).
    void open(juce::Rectangle<int> area);
    // The controller's hide (the mode bar's toggle switched off): a knob drag in progress ends
    // without committing anything and onClose is not called.
    void dropDragAndHide();
    // The controller's area changed: kept inside it while shown.
    void setConstraintArea(juce::Rectangle<int> area);

    // An undo or redo of a settings change shows the restored settings.
    void setShownSettings(const DesktopMetronomeSettings& shown);
    const DesktopMetronomeSettings& shownSettings() const noexcept { return settings; }
    juce::Rectangle<int> hostArea() const noexcept { return constraintArea; }
    int draggedKnob() const noexcept { return activeKnob; }

    void commitSettingsFromBefore(const DesktopMetronomeSettings& before, const DesktopMetronomeSettings& after,
                                  const juce::String& name);
    void showTypeMenu();
    void showCountInMenu();
    int knobIndexAt(juce::Point<int> point) const;
    DesktopMetronomeModalLayout layout() const { return metronomeModalLayout(getLocalBounds()); }
    HeaderCloseButton& closeButton() noexcept { return closeControl; }

    static juce::String knobName(int knob);
    static float knobValue(const DesktopMetronomeSettings& settings, int knob);
    static void setKnobValue(DesktopMetronomeSettings& settings, int knob, float value);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }
    void applyChange(const DesktopMetronomeSettings& changed, const juce::String& name);
    void fitIntoConstraintArea();
    void paintDropdown(juce::Graphics& g, juce::Rectangle<int> box, const juce::String& label,
                       const juce::String& value) const;
    void paintControlBase(juce::Graphics& g, juce::Rectangle<int> box) const;
    void paintGrid(juce::Graphics& g, const DesktopMetronomeModalLayout& parts) const;
    void paintKnob(juce::Graphics& g, juce::Rectangle<int> box, int knob) const;

    ui::ThemeSettings& theme;
    HeaderCloseButton closeControl;
    juce::ComponentDragger dragger;
    juce::Rectangle<int> constraintArea;
    DesktopMetronomeSettings settings;
    DesktopMetronomeSettings dragStartSettings;
    int activeKnob = -1;
    int dragStartY = 0;
    float dragStartValue = 0.0f;
    bool draggingWindow = false;
};

} // namespace nolk::desktop
