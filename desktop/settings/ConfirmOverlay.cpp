/*
 * Puts a modal question card over its parent and reports a yes through a callback. The constructor
 * leaves it hidden, open shows it, and either button hides it again. Painting and button placement
 * both start from panelBounds, so the texts and buttons keep their places on the card at any size.
 */
#include "desktop/settings/ConfirmOverlay.h"

#include "desktop/settings/DesktopModalCardPainting.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

ConfirmOverlay::ConfirmOverlay(ui::ThemeSettings& themeSettings, std::function<void()> confirm)
    : juce::Component("resetColoursConfirm"), theme(themeSettings), cancelButton(themeSettings, "CANCEL"),
      resetButton(themeSettings, "RESET"), onConfirm(std::move(confirm))
{
    theme.addListener(*this);
    cancelButton.setTextTracking(1.0f);
    resetButton.setTextTracking(1.0f);
    resetButton.setSelected(true);
    addAndMakeVisible(cancelButton);
    addAndMakeVisible(resetButton);
    cancelButton.onClick = [this] { setVisible(false); };
    resetButton.onClick = [this] {
        if (onConfirm)
            onConfirm();
        // Hiding comes last, so the card is still visible while the callback runs; an empty
        // callback leaves RESET just hiding it.
        setVisible(false);
    };
    setVisible(false);
}

ConfirmOverlay::~ConfirmOverlay()
{
    theme.removeListener(*this);
}

void ConfirmOverlay::open()
{
    setVisible(true);
    toFront(false);
}

juce::Rectangle<int> ConfirmOverlay::panelBounds() const
{
    const int w = getWidth();
    // An overlay 800 wide gives 416 - 36 = 380. Below 36 the width goes negative, so users of the
    // panel clamp what they derive from it.
    const int panelWidth = std::min(w, 416) - 36;
    return { (w - panelWidth) / 2, (getHeight() - 164) / 2, panelWidth, 164 };
}

void ConfirmOverlay::resized()
{
    const auto panel = panelBounds();
    const int inner = std::max(0, panel.getWidth() - 32);
    juce::Rectangle<int> row(panel.getX() + 16, panel.getY() + 110, inner, 38);
    // With a 380 panel, inner is 348: CANCEL gets 169, the gap 10 and RESET the remaining 169.
    cancelButton.setBounds(row.removeFromLeft((inner - 10) / 2));
    row.removeFromLeft(std::min(10, row.getWidth()));
    resetButton.setBounds(row);
}

void ConfirmOverlay::paint(juce::Graphics& g)
{
    using R = ui::ThemeColourRole;
    const auto panel = panelBounds();
    paintModalBackdropAndCard(g, theme, getLocalBounds(), panel, 0.86f);
    g.setColour(theme.colour(R::primaryText));
    drawCentredSpacedText(g, "RESET MODERN COLORS?",
                          { panel.getX() + 16, panel.getY(), std::max(0, panel.getWidth() - 32), 58 },
                          monoFont(14.0f, juce::Font::bold), 1.0f);
    g.setColour(theme.colour(R::secondaryText));
    drawCentredSpacedText(g, "All custom UI colors will return to defaults.",
                          { panel.getX() + 18, panel.getY() + 52, std::max(0, panel.getWidth() - 36), 56 },
                          monoFont(11.0f, juce::Font::plain), 1.0f);
}

} // namespace nolk::desktop
