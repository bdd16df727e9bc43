/*
 * Builds a row of knobs with captions and relays each knob's callbacks to the panel's own, adding
 * the slot index where the callback takes one. Construction wires all the slots once;
 * configureKnobs then picks how many are shown and gives them names, defaults and readouts, and
 * setDisplayedValues refreshes the shown ones. visibleCount links these steps: it is 0 until
 * configureKnobs runs, and both the refresh and the layout read it. The layout splits the width
 * into equal columns, with the knob above and the caption at the bottom.
 */
#include "desktop/effects/InsertEffectKnobPanel.h"

#include "desktop/effects/InsertEffectKnobValue.h"
#include "platform/UnicodeText.h"
#include "ui/drawing/MonoFont.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop::effects
{

namespace
{
constexpr int columnGap = 10;
constexpr int minimumKnob = 56;
constexpr int maximumKnob = 104;
constexpr int labelHeight = 18;
} // namespace

InsertEffectKnobPanel::InsertEffectKnobPanel(ui::ThemeSettings& themeSettings) : theme(themeSettings)
{
    for (int slot = 0; slot < slotCount; ++slot)
    {
        auto& caption = labels[static_cast<std::size_t>(slot)];
        caption.setJustificationType(juce::Justification::centred);
        caption.setFont(monoFont(12.0f, juce::Font::bold));
        addAndMakeVisible(caption);

        auto& knob = knobs[static_cast<std::size_t>(slot)];
        knob = std::make_unique<InsertEffectHardwareKnob>(theme);
        knob->setAutomationMenuOverlay(menuOverlay);
        // The handlers capture the panel and look up its callback when they fire, so the owner may
        // set or replace onParamValueChanged and the others after construction. The slot is
        // captured by value because the loop variable is gone by then.
        knob->onValueChanged = [this, slot](float v) {
            if (onParamValueChanged)
                onParamValueChanged(slot, v);
        };
        knob->onGestureBegin = [this, slot] {
            if (onParamGestureBegin)
                onParamGestureBegin(slot);
        };
        knob->onGestureEnd = [this] {
            if (onParamGestureEnd)
                onParamGestureEnd();
        };
        knob->onAddAutomation = [this, slot] {
            if (onAddAutomation)
                onAddAutomation(slot);
        };
        // Without a hasAutomation callback the knob is told that there is no automation.
        knob->hasAutomation = [this, slot] { return hasAutomation ? hasAutomation(slot) : false; };
        knob->onRemoveAutomation = [this, slot] {
            if (onRemoveAutomation)
                onRemoveAutomation(slot);
        };
        knob->onRequestMidiMap = [this, slot] {
            if (onRequestMidiMap)
                onRequestMidiMap(slot);
        };
        addAndMakeVisible(*knob);
    }
    applyTheme();
}

InsertEffectKnobPanel::~InsertEffectKnobPanel() = default;

void InsertEffectKnobPanel::applyTheme()
{
    for (auto& caption : labels)
        caption.setColour(juce::Label::textColourId, theme.colour(ui::ThemeColourRole::secondaryText));
    repaint();
}

void InsertEffectKnobPanel::setAutomationParameterPrefix(const juce::String& prefix)
{
    automationPrefix = prefix;
}

void InsertEffectKnobPanel::setAutomationMenuOverlay(ui::DropdownMenuOverlay* overlay)
{
    // The pointer is kept as a SafePointer, which turns null by itself if the overlay is deleted
    // first.
    menuOverlay = overlay;
    for (auto& knob : knobs)
        knob->setAutomationMenuOverlay(overlay);
}

void InsertEffectKnobPanel::configureKnobs(domain::InsertEffectType type, const Values& values, Formatter formatter)
{
    const auto layout = domain::insertEffectParamLayout(type);
    // At least one knob is shown even if the layout reports a count of 0, and a count above
    // slotCount is cut so that the arrays are not overrun.
    visibleCount = std::clamp(layout.count, 1, slotCount);
    for (int slot = 0; slot < slotCount; ++slot)
    {
        const auto index = static_cast<std::size_t>(slot);
        auto& knob = *knobs[index];
        auto& caption = labels[index];
        const bool shown = slot < visibleCount;
        caption.setVisible(shown);
        knob.setVisible(shown);
        if (! shown)
        {
            // A hidden knob drops its id, so it does not keep that of the type configured before.
            knob.setAutomationParameterId({});
            continue;
        }
        const auto name = platform::upperCaseText(juce::String(std::string(layout.slots[index].name)));
        caption.setText(name, juce::dontSendNotification);
        // With the prefix "Insert 1" and a slot named "Mix" the id is "Insert 1 - MIX": it uses
        // the upper-case caption, so changing the caption's text changes the id too. An empty
        // prefix gives an empty id.
        knob.setAutomationParameterId(automationPrefix.isEmpty() ? juce::String() : automationPrefix + " - " + name);
        // Each knob keeps its own copy of the formatter, bound to this type and slot.
        knob.formatValue = [formatter, type, slot](float v) { return formatter(type, slot, v); };
        knob.setDefaultValue(layout.slots[index].defaultValue);
        knob.setValue(values[index]);
    }
    applyTheme();
    // The layout is run by hand because a new count moves the columns even when the panel's size
    // stays the same, and then no resize would trigger it.
    resized();
}

void InsertEffectKnobPanel::setDisplayedValues(const Values& values, const AutomationValues& automationValues)
{
    for (int slot = 0; slot < std::min(visibleCount, slotCount); ++slot)
    {
        const auto index = static_cast<std::size_t>(slot);
        auto& knob = *knobs[index];
        if (knob.isGestureActive())
            continue;
        // An automation value that is present wins over the stored one, even when it is 0. The
        // result is held to 0..1.
        knob.setValue(detail::clampedUnit(automationValues[index].value_or(values[index])));
    }
}

void InsertEffectKnobPanel::resized()
{
    const int x = 0;
    const int y = 0;
    const int w = getWidth();
    const int h = getHeight();
    // Using at least one column avoids a division by zero when the panel is laid out before
    // configureKnobs.
    const int n = std::max(1, visibleCount);
    const int columnWidth = std::max(1, (w - columnGap * (n - 1)) / n);
    // For five knobs in 540 by 120 pixels, the columns are (540 - 40) / 5 = 100 wide and the knob
    // is min(98, 100) = 98. The caption takes the bottom 18, and the knob sits in the 102 above
    // it, 1 pixel in from the column's left and 2 from the top.
    const int k = std::clamp(std::min(h - 22, columnWidth), minimumKnob, maximumKnob);
    const int lh = std::min(h, labelHeight);
    const int rest = h - lh;
    // In a low panel the caption gets its height first and the knob what is left, so its height
    // can drop below minimumKnob while its width does not.
    const int kh = std::min(rest, k);
    for (int slot = 0; slot < slotCount; ++slot)
    {
        const auto index = static_cast<std::size_t>(slot);
        if (slot >= n)
        {
            labels[index].setBounds({});
            knobs[index]->setBounds({});
            continue;
        }
        const int columnX = x + slot * (columnWidth + columnGap);
        labels[index].setBounds(columnX, y + h - lh, columnWidth, lh);
        knobs[index]->setBounds(columnX + (columnWidth - k) / 2, y + (rest - kh) / 2, k, std::max(0, kh));
    }
}

} // namespace nolk::desktop::effects
