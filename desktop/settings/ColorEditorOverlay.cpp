/*
 * Edits one theme colour at a time through a colour selector on a centred card. open picks the
 * role and loads its colour; from then on each change message writes the selector's colour to the
 * theme, calls the owner's callback and repaints. finish ends the session by clearing editing,
 * which also makes the change handler ignore messages. The layout and the painting both derive
 * from panelBounds, so the controls stay on the drawn card.
 */
#include "desktop/settings/ColorEditorOverlay.h"

#include "desktop/settings/DesktopModalCardPainting.h"
#include "desktop/settings/SettingsFittedSpacedFont.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

ColorEditorOverlay::ColorEditorOverlay(ui::ThemeSettings& themeSettings, std::function<void()> colourChanged)
    : juce::Component("colourEditor"), theme(themeSettings), onColourChanged(std::move(colourChanged)),
      colourSelector(juce::ColourSelector::showAlphaChannel | juce::ColourSelector::showColourAtTop
                         | juce::ColourSelector::showSliders | juce::ColourSelector::showColourspace,
                     4, 7),
      doneButton(themeSettings, "DONE")
{
    doneButton.setSelected(true);
    doneButton.setTextTracking(1.0f);
    doneButton.onClick = [this] { finish(); };
    addAndMakeVisible(colourSelector);
    addAndMakeVisible(doneButton);
    colourSelector.addChangeListener(this);
    applySelectorColours();
    setVisible(false);
}

ColorEditorOverlay::~ColorEditorOverlay()
{
    colourSelector.removeChangeListener(this);
}

// The selector holds copies of these colours and does not follow the theme by itself, hence the
// call on each open.
void ColorEditorOverlay::applySelectorColours()
{
    colourSelector.setColour(juce::ColourSelector::backgroundColourId,
                             theme.colour(ui::ThemeColourRole::elevatedPanelBackground));
    colourSelector.setColour(juce::ColourSelector::labelTextColourId, theme.colour(ui::ThemeColourRole::primaryText));
}

void ColorEditorOverlay::open(ui::ThemeColourRole roleToEdit)
{
    role = roleToEdit;
    // Guards the load below: while it is set, a change callback cannot write to the theme.
    syncing = true;
    editing = true;
    // The theme may have changed since the editor was built.
    applySelectorColours();
    colourSelector.setCurrentColour(theme.colour(role), juce::dontSendNotification);
    syncing = false;
    setVisible(true);
    // false leaves the keyboard focus where it is.
    toFront(false);
    // The title names the role, so it must be redrawn even if the editor was already visible.
    repaint();
}

void ColorEditorOverlay::finish()
{
    // Selector changes arrive as queued messages, so one may still come after the editor is
    // hidden; this flag stops it.
    editing = false;
    setVisible(false);
}

void ColorEditorOverlay::changeListenerCallback(juce::ChangeBroadcaster*)
{
    if (syncing || !editing)
        return;
    theme.setColour(role, colourSelector.getCurrentColour());
    // Stored on every message, also one that changed nothing.
    if (onColourChanged)
        onColourChanged();
    // The edited role may be one that the card or title is painted with.
    repaint();
}

juce::Rectangle<int> ColorEditorOverlay::panelBounds() const
{
    const int w = getWidth();
    const int h = getHeight();
    // An 800 by 600 overlay gives a 520 by 560 card at 140, 20. Below 32 pixels the size turns
    // negative, so users of the panel clamp what they derive from it.
    const int panelWidth = std::min(w, 552) - 32;
    const int panelHeight = std::min(h, 592) - 32;
    return { (w - panelWidth) / 2, (h - panelHeight) / 2, panelWidth, panelHeight };
}

void ColorEditorOverlay::resized()
{
    const auto panel = panelBounds();
    const int innerWidth = std::max(0, panel.getWidth() - 28);
    const int innerHeight = std::max(0, panel.getHeight() - 28);
    const int doneWidth = std::min(innerWidth, 92);
    const int doneHeight = std::min(innerHeight, 40);
    doneButton.setBounds(panel.getX() + 14 + innerWidth - doneWidth, panel.getY() + 14, doneWidth, doneHeight);
    // A 560 pixel high card leaves 532 inside its margins; less 40 for the button and a gap of 8,
    // the selector gets 484.
    const int selectorHeight = innerHeight - doneHeight - 8;
    colourSelector.setBounds(panel.getX() + 14, panel.getY() + 18 + doneHeight, innerWidth,
                             selectorHeight < 1 ? 0 : selectorHeight);
}

void ColorEditorOverlay::paint(juce::Graphics& g)
{
    const auto panel = panelBounds();
    paintModalBackdropAndCard(g, theme, getLocalBounds(), panel, 0.86f);
    const int titleWidth = std::max(0, panel.getWidth() - 32);
    const juce::String title(ui::themeColourRoleLabel(role));
    g.setColour(theme.colour(ui::ThemeColourRole::primaryText));
    drawLeftSpacedText(g, title,
                       { panel.getX() + 16, panel.getY(), titleWidth, std::min(std::max(0, panel.getHeight()), 42) },
                       fittedSettingsSpacedFont(monoFont(14.0f, juce::Font::bold), title, titleWidth, 0.82f), 1.0f);
}

} // namespace nolk::desktop
