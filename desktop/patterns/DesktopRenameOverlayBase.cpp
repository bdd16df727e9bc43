/*
 * Runs a rename dialog as a hidden child that open() fills, shows and focuses. Buttons and keys
 * both end in accept() or cancel(), which hide the panel and use up the stored callback, so one
 * opening gives at most one answer. Placement comes from layoutFor(), which resized() uses for the
 * controls and paint() for the panel and its texts, so the two cannot drift apart. Colours are
 * read from the theme at construction and again on each theme change.
 */
#include "desktop/patterns/DesktopRenameOverlayBase.h"

#include "runtime/NameLengthLimit.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

DesktopRenameOverlayBase::DesktopRenameOverlayBase(ui::ThemeSettings& themeToUse, juce::String titleText,
                                                   juce::String labelText)
    : theme(themeToUse),
      title(std::move(titleText)),
      label(std::move(labelText)),
      cancelControl(themeToUse, "CANCEL"),
      renameControl(themeToUse, "RENAME")
{
    theme.addListener(*this);
    setWantsKeyboardFocus(true);
    editor.setMultiLine(false);
    editor.setInputRestrictions(runtime::longestName);
    editor.setReturnKeyStartsNewLine(false);
    editor.setScrollbarsShown(false);
    editor.setSelectAllWhenFocused(true);
    addAndMakeVisible(editor);
    addAndMakeVisible(cancelControl);
    addAndMakeVisible(renameControl);
    cancelControl.onClick = [this] { cancel(); };
    renameControl.onClick = [this] { accept(); };
    // A focused text editor handles these keys itself, so they are wired here as well as in
    // keyPressed().
    editor.onEscapeKey = [this] { cancel(); };
    editor.onReturnKey = [this] { accept(); };
    applyTheme();
    setVisible(false);
}

DesktopRenameOverlayBase::~DesktopRenameOverlayBase()
{
    theme.removeListener(*this);
    onConfirm = nullptr;
}

// The panel must be visible before the focus is asked for, because JUCE gives no keyboard focus to
// a component that is not showing. The false given to setText() keeps the prefilled text from
// being reported as an edit.
void DesktopRenameOverlayBase::open(const juce::String& initialText, std::function<void(juce::String)> confirm)
{
    onConfirm = std::move(confirm);
    editor.setText(initialText, false);
    setVisible(true);
    toFront(false);
    resized();
    editor.grabKeyboardFocus();
    editor.selectAll();
    repaint();
}

void DesktopRenameOverlayBase::accept()
{
    // The callback is taken out before it runs. It may call open() again, and the callback stored
    // by that call must not be cleared afterwards. An empty name is passed on too, so the receiver
    // has to deal with it.
    auto confirm = std::move(onConfirm);
    onConfirm = nullptr;
    const auto name = editor.getText().trim();
    setVisible(false);
    if (confirm)
        confirm(name);
}

void DesktopRenameOverlayBase::cancel()
{
    onConfirm = nullptr;
    setVisible(false);
}

// Catches Escape when the focus is outside the editor; other keys return false and travel on to
// the parent.
bool DesktopRenameOverlayBase::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        cancel();
        return true;
    }
    return false;
}

// Centres a panel of at most 460 with content 28 inside it. For a width of 1000 the panel starts
// at 270, the content at (1000 - 496 + 36) / 2 + 28 = 298 and is 404 wide, ending at 702, again 28
// from the panel's right edge at 730. Below 496 the panel keeps 18 free on either side.
DesktopRenameOverlayBase::Layout DesktopRenameOverlayBase::layoutFor(juce::Rectangle<int> b)
{
    Layout layout;
    const int width = b.getWidth();
    const int shown = std::min(width, 496);
    const int contentX = b.getX() + (width - shown + 36) / 2 + 28;
    const int top = b.getY() + (b.getHeight() - 206) / 2;
    const int contentWidth = std::max(shown - 92, 0);
    const int panelWidth = width < 496 ? width - 36 : 460;
    layout.panel = { b.getX() + (width - panelWidth) / 2, top, panelWidth, 206 };
    layout.title = { contentX, top + 22, contentWidth, 34 };
    layout.label = { contentX, top + 66, contentWidth, 20 };
    layout.editor = { contentX, top + 86, contentWidth, 38 };
    const int renameWidth = std::min(contentWidth, 124);
    layout.renameButton = { contentX + contentWidth - renameWidth, top + 144, renameWidth, 40 };
    // RENAME gets its width first, then the gap, then CANCEL. A content width of 130 leaves 124, 6
    // and 0, so the buttons never overlap.
    const int gap = std::min(contentWidth - renameWidth, 10);
    const int cancelWidth = std::min(contentWidth - renameWidth - gap, 104);
    layout.cancelButton = { layout.renameButton.getX() - gap - cancelWidth, top + 144, cancelWidth, 40 };
    return layout;
}

void DesktopRenameOverlayBase::resized()
{
    const auto layout = layoutFor(getLocalBounds());
    editor.setBounds(layout.editor);
    renameControl.setBounds(layout.renameButton);
    cancelControl.setBounds(layout.cancelButton);
}

void DesktopRenameOverlayBase::paint(juce::Graphics& g)
{
    const auto layout = layoutFor(getLocalBounds());
    g.fillAll(theme.colour(ui::ThemeColourRole::desktopLowerWorkspaceBackground).withAlpha(0.82f));
    const auto panel = layout.panel.toFloat();
    g.setColour(theme.colour(ui::ThemeColourRole::modalBackground));
    g.fillRoundedRectangle(panel, 8.0f);
    g.setColour(theme.colour(ui::ThemeColourRole::modalBorder));
    g.drawRoundedRectangle(panel, 8.0f, 1.0f);
    g.setColour(theme.colour(ui::ThemeColourRole::primaryText));
    drawLeftSpacedText(g, title, layout.title, monoFont(18.0f, 0), 1.0f);
    g.setColour(theme.colour(ui::ThemeColourRole::secondaryText));
    drawLeftSpacedText(g, label, layout.label, monoFont(11.0f, 0), 1.0f);
}

void DesktopRenameOverlayBase::themeChanged()
{
    applyTheme();
    repaint();
}

void DesktopRenameOverlayBase::applyTheme()
{
    editor.setColour(juce::TextEditor::backgroundColourId, theme.colour(ui::ThemeColourRole::inactiveControlBackground));
    editor.setColour(juce::TextEditor::outlineColourId, theme.colour(ui::ThemeColourRole::inactiveControlBorder));
    editor.setColour(juce::TextEditor::focusedOutlineColourId, theme.colour(ui::ThemeColourRole::accent));
    editor.setColour(juce::TextEditor::textColourId, theme.colour(ui::ThemeColourRole::primaryText));
    editor.setColour(juce::TextEditor::highlightColourId, theme.colour(ui::ThemeColourRole::accent).withAlpha(0.35f));
    editor.setColour(juce::TextEditor::highlightedTextColourId, theme.colour(ui::ThemeColourRole::primaryText));
    // One call restyles the text already in the editor, the other sets the font for text entered
    // later.
    editor.applyFontToAllText(monoFont(14.0f, 1));
    editor.setFont(monoFont(14.0f, 1));
}

} // namespace nolk::desktop
