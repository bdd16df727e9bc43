/*
 * Asks for a project name on a modal card and passes the cleaned answer to a single callback.
 * open() stores the callback and fills the field; accept() and cancel() both hide the overlay and
 * clear the callback, so one open() gives at most one answer. The buttons, the field's Return and
 * Escape keys and the overlay's own keyPressed() all end in those two methods. paint() and
 * resized() both take their geometry from nameOverlayLayout(), which keeps the drawn texts lined
 * up with the controls.
 */
#include "desktop/settings/DesktopProjectNameOverlay.h"

#include "desktop/settings/DesktopModalCardPainting.h"
#include "desktop/settings/DesktopOverlayCardLayout.h"
#include "project/ProjectLibraryService.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

DesktopProjectNameOverlay::DesktopProjectNameOverlay(ui::ThemeSettings& themeSettings)
    : juce::Component("projectNameOverlay"), theme(themeSettings), cancelButton(themeSettings, "CANCEL"),
      saveButton(themeSettings, "SAVE")
{
    theme.addListener(*this);
    nameEditor.setMultiLine(false, true);
    nameEditor.setReturnKeyStartsNewLine(false);
    nameEditor.setScrollbarsShown(false);
    nameEditor.setSelectAllWhenFocused(true);
    for (auto* child : std::initializer_list<juce::Component*> { &nameEditor, &cancelButton, &saveButton })
        addAndMakeVisible(child);
    cancelButton.setTextTracking(1.0f);
    saveButton.setTextTracking(1.0f);
    // A focused text editor consumes Return and Escape itself, so both are wired here;
    // keyPressed() alone would miss them while the user types.
    nameEditor.onReturnKey = [this] { accept(); };
    nameEditor.onEscapeKey = [this] { cancel(); };
    cancelButton.onClick = [this] { cancel(); };
    saveButton.onClick = [this] { accept(); };
    // themeChanged() only runs for later changes, so the first colours have to be set here.
    applyTheme();
    setWantsKeyboardFocus(true);
    juce::Desktop::getInstance().addFocusChangeListener(this);
    setVisible(false);
}

DesktopProjectNameOverlay::~DesktopProjectNameOverlay()
{
    // The desktop keeps a plain pointer to this listener, so it has to be taken off the list
    // before the overlay is gone.
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    theme.removeListener(*this);
    onAccept = nullptr;
}

// Nothing happens when focus becomes null or goes to another top-level window, so separate windows
// can still take the keyboard. Only a component of this window outside the overlay triggers the
// grab.
void DesktopProjectNameOverlay::globalFocusChanged(juce::Component* focused)
{
    if (isShowing() && focused != nullptr && focused != this && !isParentOf(focused)
        && focused->getTopLevelComponent() == getTopLevelComponent())
        nameEditor.grabKeyboardFocus();
}

void DesktopProjectNameOverlay::open(juce::String heading, juce::String saveCaption, juce::String initialText,
                                     std::function<void(juce::String)> acceptAction)
{
    headingText = std::move(heading);
    saveButton.setButtonText(saveCaption);
    onAccept = std::move(acceptAction);
    nameEditor.setText(initialText, juce::dontSendNotification);
    setVisible(true);
    toFront(true);
    resized();
    // JUCE expects a component to be on screen before it takes the focus, hence the test.
    if (isShowing())
        nameEditor.grabKeyboardFocus();
    // With the whole suggestion selected, the first typed character replaces it.
    nameEditor.selectAll();
    repaint();
}

void DesktopProjectNameOverlay::accept()
{
    const auto name = project::ProjectLibraryService::sanitisePackageName(nameEditor.getText());
    // The callback moves to a local and the member is cleared before the call, so the callback may
    // open() the overlay again without its new action being wiped. Without a callback, accept()
    // just hides the overlay.
    auto action = std::move(onAccept);
    onAccept = nullptr;
    setVisible(false);
    if (action)
        action(name);
}

void DesktopProjectNameOverlay::cancel()
{
    setVisible(false);
    onAccept = nullptr;
}

void DesktopProjectNameOverlay::themeChanged()
{
    applyTheme();
    repaint();
}

// The editor stores its own colours, so a repaint alone would keep showing the old theme; they are
// pushed again on each change.
void DesktopProjectNameOverlay::applyTheme()
{
    using R = ui::ThemeColourRole;
    nameEditor.setColour(juce::TextEditor::backgroundColourId, theme.colour(R::inactiveControlBackground));
    nameEditor.setColour(juce::TextEditor::outlineColourId, theme.colour(R::inactiveControlBorder));
    nameEditor.setColour(juce::TextEditor::focusedOutlineColourId, theme.colour(R::accent));
    nameEditor.setColour(juce::TextEditor::textColourId, theme.colour(R::primaryText));
    nameEditor.setColour(juce::TextEditor::highlightColourId, theme.colour(R::accent).withAlpha(0.35f));
    nameEditor.setColour(juce::TextEditor::highlightedTextColourId, theme.colour(R::primaryText));
    // applyFontToAllText also recolours the text already in the field, not only what is typed next.
    nameEditor.applyFontToAllText(monoFont(14.0f, juce::Font::bold), true);
    nameEditor.applyColourToAllText(theme.colour(R::primaryText), true);
    nameEditor.repaint();
}

void DesktopProjectNameOverlay::paint(juce::Graphics& g)
{
    using R = ui::ThemeColourRole;
    const auto card = nameOverlayLayout(getLocalBounds()).card.card;
    paintModalBackdropAndCard(g, theme, getLocalBounds(), card, 0.82f);
    // 56 is the 28 px margin on both sides: a card 400 wide leaves 344 for text, and one narrower
    // than 56 leaves 0.
    const int textWidth = std::max(0, card.getWidth() - 56);
    g.setColour(theme.colour(R::primaryText));
    drawLeftSpacedText(g, headingText, { card.getX() + 28, card.getY() + 22, textWidth, 34 },
                       monoFont(18.0f, juce::Font::bold), 1.0f);
    g.setColour(theme.colour(R::secondaryText));
    drawLeftSpacedText(g, "PROJECT NAME", { card.getX() + 28, card.getY() + 66, textWidth, 20 },
                       monoFont(11.0f, juce::Font::bold), 1.0f);
}

void DesktopProjectNameOverlay::resized()
{
    const auto layout = nameOverlayLayout(getLocalBounds());
    nameEditor.setBounds(layout.field);
    cancelButton.setBounds(layout.cancel);
    saveButton.setBounds(layout.accept);
}

bool DesktopProjectNameOverlay::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;
    cancel();
    return true;
}

} // namespace nolk::desktop
