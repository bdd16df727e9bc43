/*
 * Places and draws one MIDI mapping, of which the row keeps its own copy. The constructor
 * registers the row with the theme settings and the destructor takes it off again, so those
 * settings must outlive the row. A button click hands a copy of the mapped parameter to onChange
 * or onRemove, which rebuildMidiMappingRows sets after construction; without a handler the click
 * does nothing.
 */
#include "desktop/settings/SettingsModalMidiMappingRow.h"

#include "desktop/settings/MidiControlSourceLabel.h"
#include "desktop/settings/SettingsFittedSpacedFont.h"
#include "platform/UnicodeText.h"
#include "ui/drawing/FittedLine.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

SettingsModal::MidiMappingRow::MidiMappingRow(ui::ThemeSettings& themeSettings, domain::MidiMapping shown)
    : theme(themeSettings), mapping(std::move(shown)), changeButton(themeSettings, "CHANGE"),
      removeButton(themeSettings, "REMOVE")
{
    theme.addListener(*this);
    changeButton.setTextTracking(1.0f);
    removeButton.setTextTracking(1.0f);
    addAndMakeVisible(changeButton);
    addAndMakeVisible(removeButton);
    // A copy goes out: the handler may rebuild the list, and this row with it.
    changeButton.onClick = [this] {
        if (onChange)
            onChange(domain::MidiMappedParameter(mapping.parameter));
    };
    removeButton.onClick = [this] {
        if (onRemove)
            onRemove(domain::MidiMappedParameter(mapping.parameter));
    };
}

SettingsModal::MidiMappingRow::~MidiMappingRow()
{
    theme.removeListener(*this);
}

juce::String SettingsModal::MidiMappingRow::titleText() const
{
    // The labels are decoded as UTF-8 explicitly, since juce::String's plain char pointer
    // constructor expects ASCII.
    return platform::upperCaseText(juce::String::fromUTF8(mapping.parameter.targetLabel.c_str())) + " / "
           + platform::upperCaseText(juce::String::fromUTF8(mapping.parameter.parameterLabel.c_str()));
}

void SettingsModal::MidiMappingRow::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int buttonWidth = std::min(92, std::max(0, w - 20));
    // Keeps the buttons 10 px from the right edge: a width of 420 gives x = 318 and an end at 410.
    const int x = 10 + std::max(0, w - 20) - buttonWidth;
    const int inner = std::max(0, h - 14);
    const int changeHeight = std::min(inner, 22);
    changeButton.setBounds(x, 7, buttonWidth, changeHeight);
    // What the first button leaves goes to the gap, then to the second button. At 60 px high, 46
    // are usable: 22, a gap of 4, and 20, which ends 7 px above the bottom.
    const int left = inner - changeHeight;
    const int gap = std::min(4, left);
    removeButton.setBounds(x, 7 + changeHeight + gap, buttonWidth, std::min(22, left - gap));
}

void SettingsModal::MidiMappingRow::paint(juce::Graphics& g)
{
    using R = ui::ThemeColourRole;
    const int w = getWidth();
    const int h = getHeight();
    g.setColour(theme.colour(R::panelBorder).withMultipliedAlpha(0.72f));
    g.fillRect(0, h - std::min(h, 1), w, std::min(h, 1));

    // Ends the text 16 px before the full-width buttons: at 420 px it runs from 12 to 302, and
    // they start at 318.
    const int textWidth = std::max(0, w - 130);
    const int inner = std::max(0, h - 16);
    const int firstLine = std::min(inner, 22);
    const auto title = titleText();
    g.setColour(theme.colour(R::primaryText));
    ui::drawFittedLine(g, title, { 12, 8, textWidth, firstLine }, monoFont(12.0f, juce::Font::bold), 1.0f,
                       juce::Justification::centredLeft, 0.82f);
    const auto source = midiControlSourceLabel(mapping.source);
    g.setColour(theme.colour(R::secondaryText));
    drawLeftSpacedText(g, source, { 12, 8 + firstLine, textWidth, std::min(inner - firstLine, 18) },
                       fittedSettingsSpacedFont(monoFont(10.5f, juce::Font::bold), source, textWidth, 0.82f), 1.0f);
}

} // namespace nolk::desktop
