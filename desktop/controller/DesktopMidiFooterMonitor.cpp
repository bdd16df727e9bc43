#include "desktop/controller/DesktopMidiFooterMonitor.h"

namespace nolk::desktop
{

DesktopMidiFooterMonitor::DesktopMidiFooterMonitor()
{
    setName("midiFooterMonitor");
}

void DesktopMidiFooterMonitor::setMidiText(juce::String newText)
{
    if (newText.isEmpty())
        newText = "NO SIGNAL";
    if (newText == text)
        return;
    text = std::move(newText);
    ++repaintRequests;
    repaint();
}

void DesktopMidiFooterMonitor::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.setFont(12.0f);
    g.drawFittedText(text, getLocalBounds().reduced(6, 0), juce::Justification::centredLeft, 1);
}

} // namespace nolk::desktop
