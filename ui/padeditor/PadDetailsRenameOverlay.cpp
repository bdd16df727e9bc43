/*
 * Shows a modal card for editing a pad's name and reports the outcome through two callbacks.
 * open() stores the pad id, attaches the overlay to a host and gives the text field the focus.
 * From there the buttons, keys and outside presses end in onAccept or onCancel. Neither path hides
 * the overlay by itself, so the owner has to call close(). Painting and child layout both derive
 * from cardBounds(), which keeps the drawn card and its controls aligned.
 */
#include "ui/padeditor/PadDetailsRenameOverlay.h"

#include "runtime/NameLengthLimit.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::ui
{
namespace
{
using Role = ThemeColourRole;
// The buttons start 142 px down and are 36 px high, which leaves 18 px below them.
constexpr int cardHeight = 196;

int innerWidth(int width)
{
    // 64 is the card's 28 px reduction plus 18 px of padding on each side. At 368 px or wider the
    // card is 340 px and the content 304 px.
    return std::max(0, std::min(width, 368) - 64);
}
} // namespace

PadDetailsComponent::RenameOverlay::RenameOverlay(ThemeSettings& themeToUse)
    : theme(themeToUse), cancelButton(themeToUse, "CANCEL"), renameButton(themeToUse, "RENAME")
{
    // Undone in the destructor; the theme is held by reference and must outlive the overlay.
    theme.addListener(*this);
    setWantsKeyboardFocus(true);
    // Taking clicks on the overlay itself keeps presses on the dimmed area from reaching the
    // components underneath.
    setInterceptsMouseClicks(true, true);
    nameEditor.setMultiLine(false, false);
    nameEditor.setInputRestrictions(runtime::longestName);
    nameEditor.setReturnKeyStartsNewLine(false);
    nameEditor.setScrollbarsShown(false);
    nameEditor.setSelectAllWhenFocused(true);
    addAndMakeVisible(nameEditor);
    addAndMakeVisible(cancelButton);
    addAndMakeVisible(renameButton);
    renameButton.setPrimary(true);
    cancelButton.onClick = [this] {
        if (onCancel)
            onCancel();
    };
    renameButton.onClick = [this] { accept(); };
    nameEditor.onReturnKey = [this] { accept(); };
    // The focused text field sees Escape first, so it needs its own handler; keyPressed() covers
    // focus elsewhere in the overlay.
    nameEditor.onEscapeKey = [this] {
        if (onCancel)
            onCancel();
    };
    applyTheme();
    setVisible(false);
}

PadDetailsComponent::RenameOverlay::~RenameOverlay()
{
    // The host does not own the overlay, so it is detached before its members go away.
    if (auto* parent = getParentComponent())
        parent->removeChildComponent(this);
    theme.removeListener(*this);
}

void PadDetailsComponent::RenameOverlay::open(domain::PadTrackId id, juce::String currentName,
                                              juce::Component& host)
{
    padTrackId = std::move(id);
    // Sent without notification, since filling in the present name is not an edit by the user.
    nameEditor.setText(currentName, juce::dontSendNotification);
    // Reopening on the same host keeps the attachment; a different host requires leaving the old
    // one first. addChildComponent() leaves visibility to the call below.
    if (getParentComponent() != &host)
    {
        if (auto* old = getParentComponent())
            old->removeChildComponent(this);
        host.addChildComponent(this);
    }
    setVisible(true);
    // The host's size is read once here, so a host resized while the overlay is open needs the
    // bounds set again.
    setBounds(host.getLocalBounds());
    toFront(false);
    // Must follow attaching and showing, because a component that is not on screen cannot take the
    // keyboard focus.
    nameEditor.grabKeyboardFocus();
    nameEditor.selectAll();
    repaint();
}

void PadDetailsComponent::RenameOverlay::accept()
{
    // A name that trims to nothing is passed on too, leaving that decision to the receiver. Both
    // arguments go by value, so the handler may close or reopen the overlay.
    if (onAccept)
        onAccept(padTrackId, nameEditor.getText().trim());
}

void PadDetailsComponent::RenameOverlay::close()
{
    setVisible(false);
    if (auto* parent = getParentComponent())
        parent->removeChildComponent(this);
}

void PadDetailsComponent::RenameOverlay::applyTheme()
{
    // The editor keeps its own copies of these colours, so they are pushed again on each theme
    // change.
    nameEditor.setColour(juce::TextEditor::backgroundColourId, theme.colour(Role::inactiveControlBackground));
    nameEditor.setColour(juce::TextEditor::outlineColourId, theme.colour(Role::inactiveControlBorder));
    nameEditor.setColour(juce::TextEditor::focusedOutlineColourId, theme.colour(Role::accent));
    nameEditor.setColour(juce::TextEditor::textColourId, theme.colour(Role::primaryText));
    nameEditor.setColour(juce::TextEditor::highlightColourId, theme.colour(Role::accent).withAlpha(0.35f));
    nameEditor.setColour(juce::TextEditor::highlightedTextColourId, theme.colour(Role::primaryText));
    nameEditor.setFont(desktop::monoFont(13.0f, juce::Font::bold));
    // setFont() affects text inserted later; this call restyles the text already in the field.
    nameEditor.applyFontToAllText(desktop::monoFont(13.0f, juce::Font::bold));
}

juce::Rectangle<int> PadDetailsComponent::RenameOverlay::cardBounds() const
{
    const auto width = std::min(getWidth(), 368) - 28;
    return { (getWidth() - width) / 2, (getHeight() - cardHeight) / 2, width, cardHeight };
}

void PadDetailsComponent::RenameOverlay::mouseDown(const juce::MouseEvent& event)
{
    // The event position and the card are both in overlay coordinates. Presses on the field or
    // buttons go to those children instead.
    if (! cardBounds().contains(event.getPosition()) && onCancel)
        onCancel();
}

void PadDetailsComponent::RenameOverlay::paint(juce::Graphics& g)
{
    g.fillAll(theme.colour(Role::appBackground).withAlpha(0.86f));
    const auto card = cardBounds();
    g.setColour(theme.colour(Role::modalBackground));
    g.fillRoundedRectangle(card.toFloat(), 8.0f);
    g.setColour(theme.colour(Role::modalBorder));
    g.drawRoundedRectangle(card.toFloat(), 8.0f, 1.0f);

    const auto iw = innerWidth(getWidth());
    g.setColour(theme.colour(Role::primaryText));
    drawLeftSpacedText(g, "RENAME PAD", { card.getX() + 18, card.getY() + 18, iw, 30 },
                       desktop::monoFont(16.0f, juce::Font::bold), 1.0f);
    g.setColour(theme.colour(Role::secondaryText));
    drawLeftSpacedText(g, "PAD NAME", { card.getX() + 18, card.getY() + 56, iw, 18 },
                       desktop::monoFont(10.5f, juce::Font::bold), 1.0f);
}

bool PadDetailsComponent::RenameOverlay::keyPressed(const juce::KeyPress& key)
{
    // Other keys are left unhandled, so they can travel on to the parent.
    if (key != juce::KeyPress::escapeKey)
        return false;
    if (onCancel)
        onCancel();
    return true;
}

void PadDetailsComponent::RenameOverlay::resized()
{
    const auto card = cardBounds();
    const auto iw = innerWidth(getWidth());
    const auto left = card.getX() + 18;
    nameEditor.setBounds(left, card.getY() + 76, iw, 36);
    // Space is handed out from the right, RENAME first. With 304 px it gets 112, the gap 8 and
    // CANCEL 96, leaving 88 px free on the left. With 100 px RENAME takes it all, and the gap and
    // CANCEL shrink to zero.
    const auto renameWidth = std::min(iw, 112);
    renameButton.setBounds(left + iw - renameWidth, card.getY() + 142, renameWidth, 36);
    auto rest = iw - renameWidth;
    const auto gap = std::min(8, rest);
    rest -= gap;
    const auto cancelWidth = std::min(rest, 96);
    cancelButton.setBounds(left + iw - renameWidth - gap - cancelWidth, card.getY() + 142, cancelWidth, 36);
}

} // namespace nolk::ui
