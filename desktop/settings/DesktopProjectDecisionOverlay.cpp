#include "desktop/settings/DesktopProjectDecisionOverlay.h"

#include "desktop/settings/DesktopOverlayCardLayout.h"

namespace nolk::desktop
{

DesktopProjectDecisionOverlay::DesktopProjectDecisionOverlay() : juce::Component("projectDecisionOverlay")
{
    for (auto* button : { &cancelButton, &discardButton, &saveButton })
        addAndMakeVisible(button);
    cancelButton.onClick = [this] { cancel(); };
    discardButton.onClick = [this] { chooseDiscard(); };
    saveButton.onClick = [this] { chooseSave(); };
    setWantsKeyboardFocus(true);
}

void DesktopProjectDecisionOverlay::open(juce::String title, juce::String message, juce::String discardText,
                                         juce::String saveText, std::function<void()> onDiscard,
                                         std::function<void()> onSave)
{
    shownTitle = std::move(title);
    shownMessage = std::move(message);
    discardButton.setButtonText(discardText);
    saveButton.setButtonText(saveText);
    discardAction = std::move(onDiscard);
    saveAction = std::move(onSave);
    setVisible(true);
    toFront(true);
    resized();
    repaint();
}

std::function<void()> DesktopProjectDecisionOverlay::takeAndClose(std::function<void()>& chosen)
{
    auto action = std::move(chosen);
    discardAction = nullptr;
    saveAction = nullptr;
    setVisible(false);
    return action;
}

void DesktopProjectDecisionOverlay::cancel()
{
    std::function<void()> none;
    takeAndClose(none);
}

void DesktopProjectDecisionOverlay::chooseDiscard()
{
    if (auto action = takeAndClose(discardAction))
        action();
}

void DesktopProjectDecisionOverlay::chooseSave()
{
    if (auto action = takeAndClose(saveAction))
        action();
}

void DesktopProjectDecisionOverlay::paint(juce::Graphics& g)
{
    paintOverlayCard(g, getLocalBounds(), decisionOverlayLayout(getLocalBounds()).card, shownTitle, shownMessage);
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
    if (key != juce::KeyPress::escapeKey)
        return false;
    cancel();
    return true;
}

} // namespace nolk::desktop
