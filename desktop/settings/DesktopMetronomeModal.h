#pragma once

#include "desktop/controller/DesktopMetronomeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// The metronome dialog: opened from the mode bar over the controller's area and kept inside
// it. Its pages and knobs come with the settings dialogs; this holds what opening and hiding
// need.
class DesktopMetronomeModal final : public juce::Component
{
public:
    static constexpr int defaultWidth = 498;
    static constexpr int defaultHeight = 356;

    explicit DesktopMetronomeModal(ui::ThemeSettings& theme);

    // Supplies the current metronome settings, copied in on each open; may stay empty.
    std::function<DesktopMetronomeSettings()> metronomeStateProvider;

    void open(juce::Rectangle<int> host);
    // The mode bar's hide: a knob drag in progress ends without committing anything.
    void dropDragAndHide();

    // An undo or redo of a settings change shows the restored settings.
    void setShownSettings(const DesktopMetronomeSettings& shown);
    const DesktopMetronomeSettings& shownSettings() const noexcept { return settings; }
    juce::Rectangle<int> hostArea() const noexcept { return host; }
    int draggedKnob() const noexcept { return draggingKnob; }

    void paint(juce::Graphics& g) override;

private:
    ui::ThemeSettings& theme;
    juce::Rectangle<int> host;
    DesktopMetronomeSettings settings;
    int draggingKnob = -1;
};

} // namespace nolk::desktop
