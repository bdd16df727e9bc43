/*
 * Draws a small outlined chip that switches between a plus sign and an inline text field. The
 * `editing` flag decides which of the two is shown: beginEdit sets it and finishEdit clears it,
 * and both tell the owner through onEditingChanged. Return, Escape and loss of focus all end in
 * finishEdit, which acts once per edit. The colours come from the theme and are applied again
 * whenever it changes.
 */
#include "desktop/browser/AddTagChip.h"

#include "ui/drawing/MonoFont.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

using Role = ui::ThemeColourRole;

AddTagChip::AddTagChip(ui::ThemeSettings& themeToUse) : theme(themeToUse)
{
    theme.addListener(*this);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    textEditor.setMultiLine(false);
    textEditor.setReturnKeyStartsNewLine(false);
    textEditor.setScrollbarsShown(false);
    textEditor.setSelectAllWhenFocused(true);
    textEditor.setJustification(juce::Justification::centred);
    textEditor.setFont(monoFont(11.0f, 1));
    // The limit counts typed characters, including outer blanks that finishEdit trims later.
    textEditor.setInputRestrictions(maximumLength);
    textEditor.addListener(this);
    // Added hidden: the field appears only in beginEdit.
    addChildComponent(textEditor);
    refreshEditorColours();
}

AddTagChip::~AddTagChip()
{
    textEditor.removeListener(this);
    theme.removeListener(*this);
}

void AddTagChip::themeChanged()
{
    refreshEditorColours();
    repaint();
}

void AddTagChip::refreshEditorColours()
{
    const auto ink = theme.colour(Role::selectedControlBackground).withAlpha(0.72f);
    textEditor.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    textEditor.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    textEditor.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    textEditor.setColour(juce::TextEditor::textColourId, ink);
    textEditor.setColour(juce::CaretComponent::caretColourId, ink);
    textEditor.setColour(juce::TextEditor::highlightColourId, ink.withAlpha(0.28f));
    textEditor.setColour(juce::TextEditor::highlightedTextColourId, theme.colour(Role::primaryText));
    // Setting textColourId affects only text entered later, so text already in the field is
    // recoloured separately.
    textEditor.applyColourToAllText(ink, true);
}

void AddTagChip::paint(juce::Graphics& g)
{
    const auto ink = theme.colour(Role::selectedControlBackground).withAlpha(0.72f);
    g.setColour(ink);
    g.drawRoundedRectangle(getLocalBounds().toFloat().reduced(0.5f), 5.0f, 1.0f);
    if (editing)
        return;
    g.setFont(monoFont(12.0f, 1));
    g.drawText("+", getLocalBounds(), juce::Justification::centred, false);
}

void AddTagChip::resized()
{
    // The bounds are clamped at zero so that a chip smaller than its margins gives no negative
    // size.
    textEditor.setBounds(2, 1, juce::jmax(getWidth() - 4, 0), juce::jmax(getHeight() - 2, 0));
}

void AddTagChip::mouseDown(const juce::MouseEvent&)
{
    beginEdit();
}

void AddTagChip::beginEdit()
{
    // Set before the callback below, so an owner that asks isEditing() there gets the new state.
    editing = true;
    textEditor.clear();
    textEditor.setVisible(true);
    textEditor.toFront(false);
    textEditor.grabKeyboardFocus();
    if (onEditingChanged)
        onEditingChanged();
    repaint();
}

void AddTagChip::finishEdit(bool commit)
{
    // Hiding the field can make it lose focus, which calls finishEdit(true) again from within this
    // method. Because `editing` is already false by then, the inner call returns here; without
    // this check, Escape would commit the text after all.
    if (!editing)
        return;
    const auto text = textEditor.getText().trim();
    editing = false;
    textEditor.setVisible(false);
    if (onEditingChanged)
        onEditingChanged();
    // The commit comes after the flag and the field are reset, so onCommit finds the chip out of
    // edit mode. Blank text ends the edit without a commit.
    if (commit && text.isNotEmpty() && onCommit)
        onCommit(text);
    repaint();
}

void AddTagChip::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    if (&editor == &textEditor)
        finishEdit(true);
}

void AddTagChip::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    if (&editor == &textEditor)
        finishEdit(false);
}

void AddTagChip::textEditorFocusLost(juce::TextEditor& editor)
{
    if (&editor == &textEditor)
        finishEdit(true);
}

} // namespace nolk::desktop
