/*
 * Shows a question with three answers over its parent and runs the action that belongs to the
 * chosen one. open stores the texts and both actions and shows the overlay; each button, and
 * Escape as cancel, then ends in takeAndClose. That hides the overlay and clears both actions
 * before the chosen one runs, so an action runs at most once per open.
 */
#include "desktop/settings/DesktopProjectDecisionOverlay.h"

#include "desktop/settings/DesktopModalCardPainting.h"
#include "desktop/settings/DesktopOverlayCardLayout.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

DesktopProjectDecisionOverlay::DesktopProjectDecisionOverlay(ui::ThemeSettings& themeSettings)
    : juce::Component("projectDecisionOverlay"), theme(themeSettings), cancelButton(themeSettings, "CANCEL"),
      discardButton(themeSettings, "DISCARD"), saveButton(themeSettings, "SAVE")
{
    // The theme keeps this object as a listener until the destructor removes it, so the theme has
    // to outlive the overlay.
    theme.addListener(*this);
    for (auto* button : { &cancelButton, &discardButton, &saveButton })
    {
        addAndMakeVisible(button);
        button->setTextTracking(1.0f);
    }
    cancelButton.onClick = [this] { cancel(); };
    discardButton.onClick = [this] { chooseDiscard(); };
    saveButton.onClick = [this] { chooseSave(); };
    setWantsKeyboardFocus(true);
    setVisible(false);
}

DesktopProjectDecisionOverlay::~DesktopProjectDecisionOverlay()
{
    theme.removeListener(*this);
    onDiscard = nullptr;
    onSave = nullptr;
}

void DesktopProjectDecisionOverlay::open(juce::String heading, juce::String message, juce::String discardCaption,
                                         juce::String saveCaption, std::function<void()> discardAction,
                                         std::function<void()> saveAction)
{
    headingText = std::move(heading);
    messageText = std::move(message);
    discardButton.setButtonText(discardCaption);
    saveButton.setButtonText(saveCaption);
    onDiscard = std::move(discardAction);
    onSave = std::move(saveAction);
    setVisible(true);
    toFront(true);
    // JUCE expects a component to be on screen before it takes the focus. Escape reaches
    // keyPressed only while the focus is here or on a child that passes the key up.
    if (isShowing())
        grabKeyboardFocus();
    resized();
    repaint();
}

std::function<void()> DesktopProjectDecisionOverlay::takeAndClose(std::function<void()>& chosen)
{
    // The action is moved into a local before the members are cleared, because chosen is usually
    // one of them. The caller runs it afterwards, so it may call open again without its new
    // actions being wiped.
    auto action = std::move(chosen);
    chosen = nullptr;
    setVisible(false);
    onDiscard = nullptr;
    onSave = nullptr;
    return action;
}

void DesktopProjectDecisionOverlay::cancel()
{
    // An empty function stands in for the choice, so both stored actions are dropped without being
    // run.
    std::function<void()> none;
    takeAndClose(none);
}

void DesktopProjectDecisionOverlay::chooseDiscard()
{
    // An empty action tests false, so the overlay just closes.
    if (auto action = takeAndClose(onDiscard))
        action();
}

void DesktopProjectDecisionOverlay::chooseSave()
{
    if (auto action = takeAndClose(onSave))
        action();
}

void DesktopProjectDecisionOverlay::paint(juce::Graphics& g)
{
    using R = ui::ThemeColourRole;
    // The card comes from the same layout function as the buttons in resized, which keeps the two
    // aligned.
    const auto card = decisionOverlayLayout(getLocalBounds()).card.card;
    paintModalBackdropAndCard(g, theme, getLocalBounds(), card, 0.82f);
    const int textWidth = std::max(0, card.getWidth() - 56);
    g.setColour(theme.colour(R::primaryText));
    drawLeftSpacedText(g, headingText, { card.getX() + 28, card.getY() + 24, textWidth, 34 },
                       monoFont(18.0f, juce::Font::bold), 1.0f);
    g.setColour(theme.colour(R::secondaryText));
    drawTopLeftSpacedText(g, messageText, { card.getX() + 28, card.getY() + 68, textWidth, 70 },
                          monoFont(13.0f, juce::Font::bold), 1.0f, 1.18f);
}

void DesktopProjectDecisionOverlay::resized()
{
    const auto layout = decisionOverlayLayout(getLocalBounds());
    cancelButton.setBounds(layout.cancel);
    discardButton.setBounds(layout.discard);
    saveButton.setBounds(layout.save);
}

bool DesktopProjectDecisionOverlay::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;
    cancel();
    return true;
}

} // namespace nolk::desktop
