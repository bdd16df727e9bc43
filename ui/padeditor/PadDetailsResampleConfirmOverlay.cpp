/*
 * Asks for confirmation before a pad is resampled and passes the answer to its owner through
 * callbacks. open() records the pad id and label, attaches the overlay to a parent and takes the
 * keyboard focus. Confirming sends the recorded id to onConfirm, while the ways of declining lead
 * to onCancel. The overlay stays up after either callback until close() is called. Drawing and
 * button placement share boxBounds().
 */
#include "ui/padeditor/PadDetailsResampleConfirmOverlay.h"

#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::ui
{
namespace
{
using Role = ThemeColourRole;
// The buttons run from 124 to 162 px below the box's top, leaving 16 px beneath.
constexpr int boxHeight = 178;
} // namespace

PadDetailsComponent::ResampleConfirmOverlay::ResampleConfirmOverlay(ThemeSettings& themeToUse)
    : theme(themeToUse), cancelButton(themeToUse, "CANCEL"), resampleButton(themeToUse, "RESAMPLE")
{
    theme.addListener(*this);
    addAndMakeVisible(cancelButton);
    addAndMakeVisible(resampleButton);
    resampleButton.setPrimary(true);
    cancelButton.onClick = [this] {
        if (onCancel)
            onCancel();
    };
    resampleButton.onClick = [this] {
        // Uses the id stored by open(), passed by value, so the handler may close the overlay or
        // open it for another pad.
        if (onConfirm)
            onConfirm(padTrackId);
    };
    setWantsKeyboardFocus(true);
    // Makes the dimmed area swallow presses that would otherwise reach the components behind it.
    setInterceptsMouseClicks(true, true);
    setVisible(false);
}

PadDetailsComponent::ResampleConfirmOverlay::~ResampleConfirmOverlay()
{
    // Leaves the parent, which does not own the overlay, before the buttons are destroyed.
    if (auto* parent = getParentComponent())
        parent->removeChildComponent(this);
    theme.removeListener(*this);
}

void PadDetailsComponent::ResampleConfirmOverlay::open(domain::PadTrackId id, juce::String label,
                                                       juce::Component& parent)
{
    padTrackId = std::move(id);
    padLabel = std::move(label);
    // Attaching is skipped when the parent is unchanged; otherwise the old parent is left first,
    // and the overlay is added still hidden.
    if (getParentComponent() != &parent)
    {
        if (auto* old = getParentComponent())
            old->removeChildComponent(this);
        parent.addChildComponent(this);
    }
    setBounds(parent.getLocalBounds());
    setVisible(true);
    toFront(false);
    // There is no text field here, so the overlay itself takes the focus for Escape to arrive in
    // keyPressed(). It must already be attached and visible.
    grabKeyboardFocus();
    // The title is built from the label while painting, so a new label needs a repaint even when
    // the bounds are unchanged.
    repaint();
}

void PadDetailsComponent::ResampleConfirmOverlay::close()
{
    setVisible(false);
    if (auto* parent = getParentComponent())
        parent->removeChildComponent(this);
}

juce::Rectangle<int> PadDetailsComponent::ResampleConfirmOverlay::boxBounds() const
{
    // The box is 36 px narrower than the window and stops growing at 420 px.
    const auto width = std::min(getWidth(), 456) - 36;
    return { (getWidth() - width) / 2, (getHeight() - boxHeight) / 2, width, boxHeight };
}

void PadDetailsComponent::ResampleConfirmOverlay::mouseDown(const juce::MouseEvent& event)
{
    // Only presses outside the box count; one on its empty parts is swallowed without an answer.
    if (! boxBounds().contains(event.getPosition()) && onCancel)
        onCancel();
}

void PadDetailsComponent::ResampleConfirmOverlay::paint(juce::Graphics& g)
{
    g.fillAll(theme.colour(Role::appBackground).withAlpha(0.86f));
    const auto box = boxBounds();
    g.setColour(theme.colour(Role::modalBackground));
    g.fillRoundedRectangle(box.toFloat(), 8.0f);
    g.setColour(theme.colour(Role::modalBorder));
    g.drawRoundedRectangle(box.toFloat(), 8.0f, 1.0f);

    g.setColour(theme.colour(Role::primaryText));
    drawCentredSpacedText(g, titleText(), { box.getX() + 18, box.getY() + 14, box.getWidth() - 36, 30 },
                          desktop::monoFont(14.0f, juce::Font::bold), 1.0f);
    g.setColour(theme.colour(Role::secondaryText));
    drawCentredSpacedText(g, "Print pad inserts and LIVE effects into this pad?",
                          { box.getX() + 18, box.getY() + 44, box.getWidth() - 36, 72 },
                          desktop::monoFont(11.0f, juce::Font::plain), 1.0f);
}

bool PadDetailsComponent::ResampleConfirmOverlay::keyPressed(const juce::KeyPress& key)
{
    // Escape is consumed even with no onCancel set; other keys are reported as unhandled.
    if (key != juce::KeyPress::escapeKey)
        return false;
    if (onCancel)
        onCancel();
    return true;
}

void PadDetailsComponent::ResampleConfirmOverlay::resized()
{
    const auto box = boxBounds();
    // 68 is the box's 36 px reduction plus 16 px on each side. A full-size box has 388 px of
    // content: 189 for each button and a 10 px gap.
    const auto content = std::max(std::min(getWidth(), 456) - 68, 0);
    const auto cancelWidth = std::max(0, std::min(content, (content - 10) / 2));
    // In narrow windows the gap takes what is left: 8 px of content gives both buttons zero width
    // rather than a negative one. RESAMPLE gets the remainder, so an odd pixel falls to it.
    const auto gap = std::min(content - cancelWidth, 10);
    const auto top = box.getY() + 124;
    cancelButton.setBounds(box.getX() + 16, top, cancelWidth, 38);
    resampleButton.setBounds(box.getX() + 16 + cancelWidth + gap, top, content - cancelWidth - gap, 38);
}

} // namespace nolk::ui
