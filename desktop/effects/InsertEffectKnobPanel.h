#pragma once

#include "ui/menu/DropdownMenuOverlay.h"

#include "desktop/effects/InsertEffectHardwareKnob.h"
#include "domain/InsertEffectParamLayout.h"
#include "domain/InsertEffectType.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace nolk::desktop::effects
{

// The body of a built-in insert's editor: up to five knobs in a row, each with a caption
// below. Slot i edits parameter i of the effect. It shows the values it is given, reports user
// actions with the slot index, and is configured for one insert type at a time by one of the
// layout classes deriving from it. An empty callback makes its action do nothing. It is no
// theme listener: its owner calls applyTheme. Message thread only.
class InsertEffectKnobPanel : public juce::Component
{
public:
    static constexpr int slotCount = domain::insertEffectParamSlotCount;
    using Values = std::array<float, slotCount>;
    using AutomationValues = std::array<std::optional<float>, slotCount>;
    using Formatter = std::function<juce::String(domain::InsertEffectType, int slot, float normalisedValue)>;

    std::function<void(int slot, float value)> onParamValueChanged;
    std::function<void(int slot)> onParamGestureBegin;
    std::function<void()> onParamGestureEnd;
    std::function<void(int slot)> onAddAutomation;
    std::function<bool(int slot)> hasAutomation;
    std::function<void(int slot)> onRemoveAutomation;
    std::function<void(int slot)> onRequestMidiMap;

    // The theme must outlive the panel.
    explicit InsertEffectKnobPanel(ui::ThemeSettings& theme);
    ~InsertEffectKnobPanel() override;

    void applyTheme();
    // Takes effect on the next configureKnobs.
    void setAutomationParameterPrefix(const juce::String& prefix);
    void setAutomationMenuOverlay(ui::DropdownMenuOverlay* overlay);
    // Shows the type's slots with their names, defaults and readouts; the formatter must be
    // callable.
    void configureKnobs(domain::InsertEffectType type, const Values& values, Formatter formatter);
    // Shows values without reporting them: an automation value in place of the stored one; a
    // knob under the user's hand is left alone.
    void setDisplayedValues(const Values& values, const AutomationValues& automationValues);

    int getVisibleCount() const noexcept { return visibleCount; }
    InsertEffectHardwareKnob& knob(int slot) { return *knobs[static_cast<std::size_t>(slot)]; }
    juce::Label& label(int slot) { return labels[static_cast<std::size_t>(slot)]; }

    void resized() override;

private:
    ui::ThemeSettings& theme;
    juce::Component::SafePointer<ui::DropdownMenuOverlay> menuOverlay;
    juce::String automationPrefix;
    int visibleCount { 0 };
    std::array<std::unique_ptr<InsertEffectHardwareKnob>, slotCount> knobs;
    std::array<juce::Label, slotCount> labels;
};

} // namespace nolk::desktop::effects
