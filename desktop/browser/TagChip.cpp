/*
 * Paints a tag as an outlined button and sorts mouse releases: those on the cross go to the page
 * as a removal, the others to juce::Button, which fires onClick. The chip keeps no filter state
 * but asks the page at each paint, so the page must repaint it after a filter change. Theme and
 * page are held by reference and must outlive the chip.
 */
#include "desktop/browser/TagChip.h"

#include "desktop/browser/DesktopBrowserWorkspace.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

using Role = ui::ThemeColourRole;

TagChip::TagChip(ui::ThemeSettings& themeToUse, DesktopBrowserWorkspace& pageToUse, const juce::String& tag)
    : juce::Button(tag), theme(themeToUse), page(pageToUse)
{
    theme.addListener(*this);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

TagChip::~TagChip()
{
    theme.removeListener(*this);
}

juce::Rectangle<int> TagChip::removeBox() const
{
    const auto bounds = getLocalBounds();
    return bounds.withLeft(bounds.getRight() - juce::jmin(bounds.getWidth(), removeBoxWidth)).reduced(1, 2);
}

void TagChip::mouseUp(const juce::MouseEvent& event)
{
    const auto popupClick = event.mods.isPopupMenu();
    // Only the release position counts, not where the press began. Returning early skips
    // Button::mouseUp, so a removal does not also toggle the filter, and nothing of the chip is
    // used after the page has rebuilt its chips.
    if (!popupClick && removeBox().contains(event.getPosition()))
    {
        // The chip may be rebuilt by the removal; it returns to normal first.
        setState(juce::Button::buttonNormal);
        repaint();
        page.removeTagFromUi(getButtonText());
        return;
    }
    juce::Button::mouseUp(event);
}

void TagChip::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto active = page.tagFilterIsActive(getButtonText());
    const auto r = getLocalBounds().toFloat().reduced(0.5f);
    auto colour = theme.colour(Role::selectedControlBackground).withAlpha(active ? 0.82f : 0.34f);
    if (down)
        colour = colour.interpolatedWith(theme.colour(Role::accent), 0.18f);
    else if (highlighted)
        colour = colour.interpolatedWith(theme.colour(Role::accent), 0.10f);
    if (active)
    {
        g.setColour(colour.withAlpha(0.16f));
        g.fillRoundedRectangle(r, 5.0f);
    }
    g.setColour(colour);
    g.drawRoundedRectangle(r, 5.0f, 1.0f);

    const auto w = getWidth();
    // A chip 100 px wide gives its text x 10 to 90; while hovered the text ends at 74, clear of
    // the cross area that begins at 81.
    auto textWidth = juce::jmax(w - 20, 0);
    if (highlighted)
        textWidth -= juce::jmin(textWidth, 16);
    drawCentredSpacedText(g, getButtonText(), { 10, 0, textWidth, getHeight() }, monoFont(11.0f, 1), 1.0f);

    if (!highlighted)
        return;
    // Repeats the geometry of removeBox() in floats: 100 x 24 px gives x 81 to 99 and y 2 to 22.
    // Change both together, or the cross and its click area drift apart.
    const auto left = static_cast<float>(w - juce::jmin(w, removeBoxWidth) + 1);
    const juce::Rectangle<float> box(left, 2.0f, static_cast<float>(juce::jmax(juce::jmin(w, removeBoxWidth) - 2, 0)),
                                     static_cast<float>(juce::jmax(getHeight() - 4, 0)));
    juce::Path cross;
    cross.startNewSubPath(box.getX() + 5.0f, box.getY() + 6.0f);
    cross.lineTo(box.getRight() - 5.0f, box.getBottom() - 6.0f);
    cross.startNewSubPath(box.getRight() - 5.0f, box.getY() + 6.0f);
    cross.lineTo(box.getX() + 5.0f, box.getBottom() - 6.0f);
    g.setColour(colour.withAlpha(active ? 0.95f : 0.7f));
    g.strokePath(cross, juce::PathStrokeType(1.35f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

} // namespace nolk::desktop
