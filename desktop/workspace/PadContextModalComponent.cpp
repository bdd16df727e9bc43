/*
 * Shows a dimmed overlay with a centred card of three text rows. Opening stores the texts and
 * takes keyboard focus; a click and Escape both end in close(), which hides the overlay and then
 * notifies the owner.
 */
#include "desktop/workspace/PadContextModalComponent.h"

namespace nolk::desktop
{

PadContextModalComponent::PadContextModalComponent()
{
    setWantsKeyboardFocus(true);
}

void PadContextModalComponent::open(const juce::String& number, const juce::String& group,
                                    const juce::String& padState)
{
    padNumber = number;
    groupName = group;
    state = padState;
    // Visibility comes first because a hidden component cannot take the keyboard focus that
    // toFront(true) asks for.
    setVisible(true);
    toFront(true);
    repaint();
}

void PadContextModalComponent::close()
{
    // A repeated close stops here, so onClosed runs once per opening.
    if (!isVisible())
        return;
    setVisible(false);
    if (onClosed)
        onClosed();
}

bool PadContextModalComponent::keyPressed(const juce::KeyPress& key)
{
    // Returning false lets other keys travel on to the parent components.
    if (!key.isKeyCode(juce::KeyPress::escapeKey))
        return false;
    close();
    return true;
}

void PadContextModalComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black.withAlpha(0.45f));
    const auto card = getLocalBounds().withSizeKeepingCentre(260, 120);
    g.setColour(juce::Colour(0xff1d1f24));
    g.fillRoundedRectangle(card.toFloat(), 8.0f);
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(16.0f, juce::Font::bold));
    g.drawText("PAD " + padNumber, card.withTrimmedTop(18).withHeight(24), juce::Justification::centred);
    g.setFont(juce::Font(13.0f));
    g.drawText(groupName, card.withTrimmedTop(48).withHeight(20), juce::Justification::centred);
    g.drawText(state, card.withTrimmedTop(76).withHeight(20), juce::Justification::centred);
}

} // namespace nolk::desktop
