#include "desktop/settings/DesktopExternalPluginProblemOverlay.h"

#include "desktop/settings/DesktopOverlayCardLayout.h"

namespace nolk::desktop
{

DesktopExternalPluginProblemOverlay::DesktopExternalPluginProblemOverlay() : juce::Component("pluginProblemOverlay")
{
    addAndMakeVisible(okButton);
    okButton.onClick = [this] { dismiss(); };
    setWantsKeyboardFocus(true);
}

void DesktopExternalPluginProblemOverlay::open(juce::String caption, juce::String heading, juce::String message)
{
    shownCaption = std::move(caption);
    shownHeading = heading.isEmpty() ? juce::String("Operation failed") : std::move(heading);
    shownMessage = message.isEmpty() ? juce::String("The operation could not be completed.") : std::move(message);
    setVisible(true);
    toFront(true);
    if (isShowing())
        grabKeyboardFocus();
    resized();
    repaint();
}

void DesktopExternalPluginProblemOverlay::open(juce::String heading, juce::String message)
{
    open("EXTERNAL PLUGIN", heading.isEmpty() ? juce::String("Plugin load problem") : std::move(heading),
         message.isEmpty() ? juce::String("The plugin could not be loaded.") : std::move(message));
}

void DesktopExternalPluginProblemOverlay::dismiss()
{
    setVisible(false);
}

void DesktopExternalPluginProblemOverlay::paint(juce::Graphics& g)
{
    const auto card = problemOverlayLayout(getLocalBounds()).card;
    paintOverlayCard(g, getLocalBounds(), card, shownHeading, shownMessage);
    g.setColour(juce::Colour(0xFF8FA3A8u));
    g.setFont(juce::Font(11.0f));
    g.drawText(shownCaption, card.innerX, card.card.getY() + 6, card.innerWidth, 16, juce::Justification::centredLeft);
}

void DesktopExternalPluginProblemOverlay::resized()
{
    okButton.setBounds(problemOverlayLayout(getLocalBounds()).ok);
}

bool DesktopExternalPluginProblemOverlay::keyPressed(const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey && key != juce::KeyPress::returnKey)
        return false;
    dismiss();
    return true;
}

} // namespace nolk::desktop
