/*
 * Shows a rename panel over its whole area and reports the entered name once. open() stores the
 * handler and shows the panel; accept() and cancel() close it, whether reached by button or by
 * key. panelBounds() places the panel and panelParts() derives the inner rectangles from it, so
 * resized() and paint() work from the same geometry. The theme is listened to from construction to
 * destruction, and each change recolours the editor and repaints.
 */
#include "desktop/patterns/DesktopSequenceRenameOverlay.h"

#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
constexpr int panelHeight = 206;

struct PanelParts
{
    juce::Rectangle<int> title, label, editor, rename, cancel;
};

// Splits the panel into its rows at fixed offsets from its top. The content is 28 inside the panel
// on both sides: a width of 496 or more gives m = 496, a panel of 460 and a content width of 404.
PanelParts panelParts(juce::Rectangle<int> bounds)
{
    const auto panel = DesktopSequenceRenameOverlay::panelBounds(bounds);
    const int m = std::min(bounds.getWidth(), 496);
    const int cx = panel.getX() + 28;
    const int cw = std::max(0, m - 92);
    const int top = panel.getY();
    PanelParts parts;
    parts.title = { cx, top + 22, cw, 34 };
    parts.label = { cx, top + 66, cw, 20 };
    parts.editor = { cx, top + 86, cw, 38 };
    const int renameWidth = std::min(cw, 124);
    parts.rename = { cx + cw - renameWidth, top + 144, renameWidth, 40 };
    // CANCEL takes what is left of RENAME after a gap of 10, up to 104. With cx = 298 RENAME
    // starts at 578, so 270 are free and CANCEL is 104 wide at 464. If RENAME already fills the
    // content the result would be -10, which the outer max turns into 0.
    const int cancelWidth = std::max(0, std::min(104, parts.rename.getX() - 10 - cx));
    parts.cancel = { parts.rename.getX() - 10 - cancelWidth, top + 144, cancelWidth, 40 };
    return parts;
}
} // namespace

DesktopSequenceRenameOverlay::DesktopSequenceRenameOverlay(ui::ThemeSettings& themeToUse)
    : theme(themeToUse), cancelAction(themeToUse, "CANCEL"), renameAction(themeToUse, "RENAME")
{
    setWantsKeyboardFocus(true);
    editor.setMultiLine(false);
    editor.setReturnKeyStartsNewLine(false);
    editor.setScrollbarsShown(false);
    editor.setSelectAllWhenFocused(true);
    editor.onReturnKey = [this] { accept(); };
    editor.onEscapeKey = [this] { cancel(); };
    cancelAction.setTrackingOverride(1.0f);
    renameAction.setTrackingOverride(1.0f);
    cancelAction.onClick = [this] { cancel(); };
    renameAction.onClick = [this] { accept(); };
    addAndMakeVisible(editor);
    addAndMakeVisible(cancelAction);
    addAndMakeVisible(renameAction);
    theme.addListener(*this);
    // The colours have to be set once by hand, as the listener reports later changes only.
    applyTheme();
    setVisible(false);
}

DesktopSequenceRenameOverlay::~DesktopSequenceRenameOverlay()
{
    theme.removeListener(*this);
    onAccept = nullptr;
}

// Keeps 18 free at either side of a narrow page: a width of 400 gives a panel of 364 starting at
// 18. The height is fixed, so in an area lower than 206 the top lies above the area.
juce::Rectangle<int> DesktopSequenceRenameOverlay::panelBounds(juce::Rectangle<int> bounds)
{
    const int m = std::min(bounds.getWidth(), 496);
    return { bounds.getX() + (bounds.getWidth() - m + 36) / 2, bounds.getY() + (bounds.getHeight() - panelHeight) / 2,
             std::max(0, m - 36), panelHeight };
}

// Replaces a handler left from an earlier opening without calling it. resized() is called directly
// because showing a component does not lay it out again when its size is the same.
void DesktopSequenceRenameOverlay::open(const juce::String& text, std::function<void(juce::String)> handler)
{
    onAccept = std::move(handler);
    editor.setText(text, false);
    setVisible(true);
    toFront(false);
    resized();
    // JUCE expects a component to be on screen before it grabs the focus, and making this panel
    // visible is not enough while a parent is hidden.
    if (editor.isShowing())
        editor.grabKeyboardFocus();
    editor.selectAll();
    repaint();
}

void DesktopSequenceRenameOverlay::accept()
{
    // The member is emptied and the panel hidden before the handler runs, so a handler that opens
    // the panel again keeps its new state.
    auto handler = std::move(onAccept);
    onAccept = nullptr;
    const auto text = editor.getText().trim();
    setVisible(false);
    if (handler)
        handler(text);
}

// Drops the handler uncalled: the opener is not told of a cancel.
void DesktopSequenceRenameOverlay::cancel()
{
    setVisible(false);
    onAccept = nullptr;
}

// Returning true marks Escape as used, so it does not reach the page behind as well.
bool DesktopSequenceRenameOverlay::keyPressed(const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;
    cancel();
    return true;
}

void DesktopSequenceRenameOverlay::resized()
{
    const auto parts = panelParts(getLocalBounds());
    editor.setBounds(parts.editor);
    renameAction.setBounds(parts.rename);
    cancelAction.setBounds(parts.cancel);
}

void DesktopSequenceRenameOverlay::paint(juce::Graphics& g)
{
    // The page behind stays faintly visible through the 82 percent fill. The editor and the
    // buttons are children, so JUCE paints them after this method, on top of the panel.
    g.fillAll(theme.colour(ui::ThemeColourRole::desktopLowerWorkspaceBackground).withAlpha(0.82f));
    const auto panel = panelBounds(getLocalBounds()).toFloat();
    g.setColour(theme.colour(ui::ThemeColourRole::modalBackground));
    g.fillRoundedRectangle(panel, 8.0f);
    g.setColour(theme.colour(ui::ThemeColourRole::modalBorder));
    g.drawRoundedRectangle(panel, 8.0f, 1.0f);

    const auto parts = panelParts(getLocalBounds());
    g.setColour(theme.colour(ui::ThemeColourRole::primaryText));
    ui::drawLeftSpacedText(g, "RENAME SEQUENCE", parts.title, monoFont(18.0f, 1), 1.0f);
    g.setColour(theme.colour(ui::ThemeColourRole::secondaryText));
    ui::drawLeftSpacedText(g, "SEQUENCE NAME", parts.label, monoFont(11.0f, 1), 1.0f);
}

void DesktopSequenceRenameOverlay::themeChanged()
{
    applyTheme();
    repaint();
}

void DesktopSequenceRenameOverlay::applyTheme()
{
    const auto accent = theme.colour(ui::ThemeColourRole::accent);
    const auto text = theme.colour(ui::ThemeColourRole::primaryText);
    editor.setColour(juce::TextEditor::backgroundColourId, theme.colour(ui::ThemeColourRole::inactiveControlBackground));
    editor.setColour(juce::TextEditor::outlineColourId, theme.colour(ui::ThemeColourRole::inactiveControlBorder));
    editor.setColour(juce::TextEditor::focusedOutlineColourId, accent);
    editor.setColour(juce::TextEditor::textColourId, text);
    editor.setColour(juce::TextEditor::highlightColourId, accent.withAlpha(0.35f));
    editor.setColour(juce::TextEditor::highlightedTextColourId, text);
    // Changes the text already present; setFont() alone would leave it in its old font.
    editor.applyFontToAllText(monoFont(14.0f, 1));
    editor.setFont(monoFont(14.0f, 1));
}

} // namespace nolk::desktop
