/*
 * Shows an error card over a dimmed background and hides it again on OK, Return or Escape. Both
 * open forms end in the three-text one, which stores the texts, shows the component and asks for
 * the focus; dismiss just hides it, so the texts stay until the next open. Painting and button
 * placement both start from problemOverlayLayout, so the drawn card and OK keep in step when the
 * size changes. The theme is held by reference and must outlive the overlay, whose destructor
 * still uses it.
 */
#include "desktop/settings/DesktopExternalPluginProblemOverlay.h"

#include "desktop/settings/DesktopOverlayCardLayout.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

DesktopExternalPluginProblemOverlay::DesktopExternalPluginProblemOverlay(ui::ThemeSettings& themeSettings)
    : juce::Component("pluginProblemOverlay"), theme(themeSettings), okButton(themeSettings, "OK")
{
    theme.addListener(*this);
    okButton.setTextTracking(1.0f);
    addAndMakeVisible(okButton);
    okButton.onClick = [this] { dismiss(); };
    setWantsKeyboardFocus(true);
    setVisible(false);
}

DesktopExternalPluginProblemOverlay::~DesktopExternalPluginProblemOverlay()
{
    theme.removeListener(*this);
}

void DesktopExternalPluginProblemOverlay::open(juce::String kickerText, juce::String titleText,
                                               juce::String messageText)
{
    kicker = std::move(kickerText);
    title = std::move(titleText);
    message = messageText.isEmpty() ? juce::String("The operation could not be completed.") : std::move(messageText);
    setVisible(true);
    toFront(true);
    // JUCE expects a component to be on screen when it grabs the focus, so the grab is skipped
    // while the window is not showing yet.
    if (isShowing())
        grabKeyboardFocus();
    // Becoming visible does not trigger resized by itself, so OK is placed here for the current
    // bounds.
    resized();
    repaint();
}

// Puts in the plug-in wording before handing on, so an empty message from here never reaches the
// general fall-back of the other open.
void DesktopExternalPluginProblemOverlay::open(juce::String titleText, juce::String messageText)
{
    open("EXTERNAL PLUGIN", titleText.isEmpty() ? juce::String("Plugin load problem") : std::move(titleText),
         messageText.isEmpty() ? juce::String("The plugin could not be loaded.") : std::move(messageText));
}

void DesktopExternalPluginProblemOverlay::dismiss()
{
    setVisible(false);
}

// The fall-back is chosen on reading and kicker itself stays empty; message differs, as its
// fall-back is stored by open.
juce::String DesktopExternalPluginProblemOverlay::shownKicker() const
{
    return kicker.isEmpty() ? juce::String("NOLK STUDIO") : kicker;
}

juce::String DesktopExternalPluginProblemOverlay::shownTitle() const
{
    return title.isEmpty() ? juce::String("Operation failed") : title;
}

juce::Rectangle<int> DesktopExternalPluginProblemOverlay::cardBounds(juce::Rectangle<int> bounds)
{
    return problemOverlayLayout(bounds).card.card;
}

juce::Rectangle<int> DesktopExternalPluginProblemOverlay::okBounds(juce::Rectangle<int> bounds)
{
    return problemOverlayLayout(bounds).ok;
}

void DesktopExternalPluginProblemOverlay::paint(juce::Graphics& g)
{
    using Role = ui::ThemeColourRole;
    g.fillAll(theme.colour(Role::appBackground).withAlpha(0.82f));
    const auto layout = problemOverlayLayout(getLocalBounds()).card;
    const auto card = layout.card;
    g.setColour(theme.colour(Role::modalBackground));
    g.fillRoundedRectangle(card.toFloat(), 8.0f);
    g.setColour(theme.colour(Role::modalBorder));
    // Half a pixel of inset keeps the border inside the card: with a left edge at 10 the stroke is
    // centred on 10.5 and covers 10 to 11.
    g.drawRoundedRectangle(card.toFloat().reduced(0.5f), 8.0f, 1.0f);

    // The three texts share one column and have fixed bands from the card's top: with a top of 100
    // the kicker takes 124 to 140, the title 140 to 174 and the message 182 to 256.
    const auto x = layout.innerX;
    const auto w = layout.innerWidth;
    g.setColour(theme.colour(Role::accent));
    drawLeftSpacedText(g, shownKicker(), { x, card.getY() + 24, w, 16 }, monoFont(11.0f, 1), 1.0f);
    g.setColour(theme.colour(Role::primaryText));
    drawLeftSpacedText(g, shownTitle(), { x, card.getY() + 40, w, 34 }, monoFont(18.0f, 1), 1.0f);
    g.setColour(theme.colour(Role::secondaryText));
    drawTopLeftSpacedText(g, message, { x, card.getY() + 82, w, 74 }, monoFont(12.4f, 1), 1.0f, 1.18f);
}

void DesktopExternalPluginProblemOverlay::resized()
{
    okButton.setBounds(okBounds(getLocalBounds()));
}

bool DesktopExternalPluginProblemOverlay::keyPressed(const juce::KeyPress& key)
{
    // Returning false lets JUCE offer the key to the parent component.
    if (key != juce::KeyPress::escapeKey && key != juce::KeyPress::returnKey)
        return false;
    dismiss();
    return true;
}

} // namespace nolk::desktop
