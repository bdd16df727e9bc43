/*
 * Computes where a centred card and its buttons go in an overlay, and paints a plain version of
 * that card. overlayCard fixes the card and its inner row; the three layout functions build on it
 * with their own width limit and height, then place controls by offsets from the card's top.
 * Widths shrink with the overlay while heights and vertical offsets stay fixed.
 */
#include "desktop/settings/DesktopOverlayCardLayout.h"

#include <algorithm>

namespace nolk::desktop
{

OverlayCard overlayCard(juce::Rectangle<int> overlayBounds, int limit, int cardHeight)
{
    const int width = overlayBounds.getWidth();
    const int w = std::min(width, limit);
    // Only the size of the bounds is used, so the result is relative to the overlay's top left. At
    // width 1000 and limit 556, left is 240 and the card 520 wide, which leaves 240 on the right
    // as well.
    const int left = (width - w + 36) / 2;
    const int top = (overlayBounds.getHeight() - cardHeight) / 2;
    OverlayCard result;
    result.card = { left, top, std::max(w - 36, 0), cardHeight };
    result.innerX = left + 28;
    result.innerWidth = std::max(w - 92, 0);
    return result;
}

DecisionOverlayLayout decisionOverlayLayout(juce::Rectangle<int> overlayBounds)
{
    DecisionOverlayLayout layout;
    layout.card = overlayCard(overlayBounds, 556, 220);
    const int inner = layout.card.innerWidth;
    // Two gaps of 12 come off before the split. An inner width of 464 gives 146, capped to 132,
    // and the row of 420 is centred; 208 gives 61 each.
    const int button = std::max(std::min((inner - 24) / 3, 132), 0);
    const int rowWidth = 3 * button + 24;
    const int top = layout.card.card.getY() + 156;
    const int x = layout.card.innerX + (inner - rowWidth) / 2;
    layout.cancel = { x, top, button, 40 };
    layout.discard = { x + button + 12, top, button, 40 };
    layout.save = { x + 2 * (button + 12), top, button, 40 };
    return layout;
}

NameOverlayLayout nameOverlayLayout(juce::Rectangle<int> overlayBounds)
{
    NameOverlayLayout layout;
    layout.card = overlayCard(overlayBounds, 496, 206);
    const int inner = layout.card.innerWidth;
    const int x = layout.card.innerX;
    const int top = layout.card.card.getY();
    layout.field = { x, top + 86, inner, 38 };
    const int accept = std::min(inner, 124);
    layout.accept = { x + inner - accept, top + 144, accept, 40 };
    // The accept button takes its width first and cancel gets the rest after a gap of 10: an inner
    // width of 180 leaves cancel 46.
    const int cancel = std::min(std::max(inner - accept - 10, 0), 104);
    layout.cancel = { layout.accept.getX() - 10 - cancel, top + 144, cancel, 40 };
    return layout;
}

ProblemOverlayLayout problemOverlayLayout(juce::Rectangle<int> overlayBounds)
{
    ProblemOverlayLayout layout;
    layout.card = overlayCard(overlayBounds, 556, 236);
    const int inner = layout.card.innerWidth;
    const int ok = std::min(inner, 112);
    layout.ok = { layout.card.innerX + inner - ok, layout.card.card.getY() + 174, ok, 38 };
    return layout;
}

// The dimming fill must come first, as it covers the whole overlay and would darken the card.
void paintOverlayCard(juce::Graphics& g, juce::Rectangle<int> overlayBounds, const OverlayCard& card,
                      const juce::String& heading, const juce::String& message)
{
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.fillRect(overlayBounds);
    g.setColour(juce::Colour(0xFF10161Au));
    g.fillRect(card.card);
    g.setColour(juce::Colour(0xFF324047u));
    g.drawRect(card.card);
    g.setColour(juce::Colour(0xFFEAF6F6u));
    g.setFont(juce::Font(16.0f, juce::Font::bold));
    g.drawText(heading, card.innerX, card.card.getY() + 24, card.innerWidth, 24, juce::Justification::centredLeft);
    g.setFont(juce::Font(13.0f));
    g.drawFittedText(message, card.innerX, card.card.getY() + 54, card.innerWidth, 28,
                     juce::Justification::topLeft, 2);
}

} // namespace nolk::desktop
