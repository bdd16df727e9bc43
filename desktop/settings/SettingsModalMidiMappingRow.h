#pragma once

// One row of the MIDI page's mapping list: the mapped parameter and its source, with CHANGE
// (learn a new source for the parameter) and REMOVE standing one above the other on the right.
#include "desktop/settings/SettingsModal.h"

namespace nolk::desktop
{

class SettingsModal::MidiMappingRow final : public juce::Component, private ui::ThemeListener
{
public:
    MidiMappingRow(ui::ThemeSettings& theme, domain::MidiMapping mapping);
    ~MidiMappingRow() override;

    std::function<void(domain::MidiMappedParameter)> onChange;
    std::function<void(domain::MidiMappedParameter)> onRemove;

    const domain::MidiMapping& shownMapping() const noexcept { return mapping; }
    // "PAD 1 / LEVEL": the target and parameter labels, upper-cased.
    juce::String titleText() const;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    domain::MidiMapping mapping;

public:
    SettingsUnderlineButton changeButton;
    SettingsUnderlineButton removeButton;
};

} // namespace nolk::desktop
