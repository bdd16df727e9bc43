// The STEMS key field and status of the settings dialog.
#include "desktop/settings/SettingsModal.h"

#include "ui/drawing/MonoFont.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

void SettingsModal::configureAiStemsEditor()
{
    aiStemsKeyEditor.setMultiLine(false);
    aiStemsKeyEditor.setReturnKeyStartsNewLine(false);
    aiStemsKeyEditor.setScrollbarsShown(false);
    aiStemsKeyEditor.setSelectAllWhenFocused(true);
    // The key is never shown: one bullet per character.
    aiStemsKeyEditor.setPasswordCharacter(static_cast<juce::juce_wchar>(0x2022));
    aiStemsKeyEditor.setInputRestrictions(512);
    aiStemsKeyEditor.setFont(monoFont(13.0f, juce::Font::bold));
    applyAiStemsEditorColours();
}

// The editor stores colour values, not links to the theme, so this has to run again after a theme
// change for the field to follow it.
void SettingsModal::applyAiStemsEditorColours()
{
    using R = ui::ThemeColourRole;
    aiStemsKeyEditor.setTextToShowWhenEmpty("LALAL.AI LICENSE KEY",
                                            theme.colour(R::secondaryText).withMultipliedAlpha(0.62f));
    aiStemsKeyEditor.setColour(juce::TextEditor::backgroundColourId, theme.colour(R::inactiveControlBackground));
    aiStemsKeyEditor.setColour(juce::TextEditor::outlineColourId, theme.colour(R::inactiveControlBorder));
    aiStemsKeyEditor.setColour(juce::TextEditor::focusedOutlineColourId, theme.colour(R::accent));
    aiStemsKeyEditor.setColour(juce::TextEditor::textColourId, theme.colour(R::primaryText));
    aiStemsKeyEditor.setColour(juce::TextEditor::highlightColourId, theme.colour(R::accent).withMultipliedAlpha(0.35f));
    aiStemsKeyEditor.setColour(juce::TextEditor::highlightedTextColourId, theme.colour(R::primaryText));
    // setColour alone affects text typed later; this call also recolours the characters already in
    // the field.
    aiStemsKeyEditor.applyColourToAllText(theme.colour(R::primaryText), true);
}

// An empty text stands for the resting state and is replaced by noKeyHint. The error flag is
// stored as passed in either case, so a caller clearing the status should pass false with it.
void SettingsModal::setAiStemsStatus(juce::String text, bool isError)
{
    aiStemsStatusText = text.isEmpty() ? juce::String(noKeyHint) : std::move(text);
    aiStemsStatusIsError = isError;
    repaint();
}

// Strips the spaces and line ends that often come with a pasted key, but leaves the field itself
// as typed. A blank field still reaches the callback, as an empty string.
void SettingsModal::passAiStemsKey(const std::function<void(juce::String)>& callback) const
{
    if (callback)
        callback(aiStemsKeyEditor.getText().trim());
}

} // namespace nolk::desktop
