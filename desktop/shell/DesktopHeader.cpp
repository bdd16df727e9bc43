/*
 * Wires and lays out the bar that stands in for a title bar. The constructor routes button clicks
 * to the given actions and starts a timer that re-reads the tempo and signature values. resized()
 * hands out slots from the right edge inwards and gives the title a share of the remaining width.
 * Mouse events that reach the bar itself go to windowMover. The free functions at the end look up
 * the top-level component around a given one and act on it.
 */
#include "desktop/shell/DesktopHeader.h"

#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

using ui::ThemeColourRole;

namespace
{
// A child of fixed size centred on its slot: a slot narrower than the child leaves it
// overlapping its neighbours rather than shrinking it.
void placeCentred(juce::Component& child, juce::Rectangle<int> slot, int width, int height)
{
    child.setBounds(juce::Rectangle<int>(width, height).withCentre(slot.getCentre()));
}

// Shortens `row` in place, so the order of calls is the order from the right edge. A row that has
// run out yields an empty slot.
juce::Rectangle<int> takeRight(juce::Rectangle<int>& row, int width)
{
    return row.removeFromRight(std::min(width, row.getWidth()));
}

void takeGap(juce::Rectangle<int>& row)
{
    row.removeFromRight(std::min(6, row.getWidth()));
}
} // namespace

DesktopHeader::DesktopHeader(ui::ThemeSettings& themeToUse, runtime::PerformanceStatusProvider& status,
                             DesktopHeaderValueCallbacks tempoCallbacks, DesktopHeaderValueCallbacks signatureCallbacks,
                             DesktopHeaderActions actions)
    : theme(themeToUse),
      performanceStatus(status),
      closeAction(std::move(actions.closeWindow)),
      minimiseAction(std::move(actions.minimiseWindow)),
      maximiseAction(std::move(actions.maximiseWindow)),
      titleComponent(themeToUse),
      gear(themeToUse),
      mcp(themeToUse),
      phone(themeToUse),
      tempo(themeToUse, "TEMPO", std::move(tempoCallbacks)),
      signature(themeToUse, "SIG", std::move(signatureCallbacks))
{
    theme.addListener(*this);
    // The action is tested at click time because calling an empty std::function throws.
    closeControl.onClick = [this] {
        if (closeAction)
            closeAction();
    };
    minimiseControl.onClick = [this] {
        if (minimiseAction)
            minimiseAction();
    };
    maximiseControl.onClick = [this] {
        if (maximiseAction)
            maximiseAction();
    };
    // These can be moved in untested: a JUCE button checks that onClick is set before calling it.
    phone.onClick = std::move(actions.importFromPhone);
    mcp.onClick = std::move(actions.openMcpServer);
    gear.onClick = std::move(actions.openSettings);

    for (auto* control : { &closeControl, &minimiseControl, &maximiseControl })
        addAndMakeVisible(*control);
    addAndMakeVisible(titleComponent);
    titleComponent.setVersionText(versionText);
    addAndMakeVisible(gear);
    addAndMakeVisible(mcp);
    addAndMakeVisible(phone);
    addAndMakeVisible(tempo);
    addAndMakeVisible(signature);

    for (auto* stepper : { &tempo, &signature })
    {
        stepper->setAlignment(DesktopHeaderInlineValueStepper::Alignment::right);
        stepper->setHoverToEdit(true);
    }
    // Replaces the stepper's default set of digits and a point, so that a signature such as 3/4
    // can be typed.
    signature.setAllowedCharacters("0123456789/");
    startTimerHz(4);
}

DesktopHeader::~DesktopHeader()
{
    // Both stop before the members are destroyed, so no tick or theme change reaches a header that
    // is partly gone.
    stopTimer();
    theme.removeListener(*this);
}

int DesktopHeader::titleWidthFor(int availableWidth)
{
    // A width of 150 gives 150 - 0, 400 gives 400 - 220 = 180, and 700 gives 700 - 362 = 338.
    return availableWidth - std::clamp(availableWidth - 180, 0, 362);
}

void DesktopHeader::timerCallback()
{
    tempo.refreshValue();
    signature.refreshValue();
}

void DesktopHeader::paint(juce::Graphics& g)
{
    g.fillAll(theme.colour(ThemeColourRole::headerBackground));
    g.setColour(theme.colour(ThemeColourRole::headerBorder));
    g.fillRect(0, getHeight() - 1, getWidth(), 1);
}

void DesktopHeader::resized()
{
    auto row = getLocalBounds().reduced(20, 0);
    row.setWidth(std::max(0, row.getWidth()));
    // The buttons start at 20, 43 and 66 and end at 86, inside this slot, which runs from 20 to
    // 106.
    auto windowButtons = row.removeFromLeft(std::min(86, row.getWidth()));
    // 20-pixel squares 3 apart from the header's left edge.
    int x = getLocalBounds().getX() + 20;
    for (auto* control : { &closeControl, &minimiseControl, &maximiseControl })
    {
        control->setBounds(x, windowButtons.getCentreY() - 10, 20, 20);
        x += 23;
    }

    // In a header 1000 wide the slots start at 940 (gear), 894 (MCP), 848 (phone), 738 (signature)
    // and 628 (tempo).
    placeCentred(gear, takeRight(row, 40), 40, 40);
    takeGap(row);
    placeCentred(mcp, takeRight(row, 40), 40, 40);
    takeGap(row);
    placeCentred(phone, takeRight(row, 40), 40, 40);
    takeGap(row);
    placeCentred(signature, takeRight(row, 104), 104, 36);
    takeGap(row);
    placeCentred(tempo, takeRight(row, 104), 104, 36);

    auto titleArea = getLocalBounds().reduced(24, 0);
    titleArea.setWidth(std::max(0, titleArea.getWidth()));
    titleArea.removeFromLeft(std::min(86, titleArea.getWidth()));
    // At header width 1000 the area starts at 110 and is 866 wide, so the title gets 504 and ends
    // at 614, 14 before the tempo slot.
    titleComponent.setBounds(titleArea.withWidth(titleWidthFor(titleArea.getWidth())));
}

void DesktopHeader::mouseDown(const juce::MouseEvent& event)
{
    windowMover.mouseDown(*this, event);
}

void DesktopHeader::mouseDrag(const juce::MouseEvent& event)
{
    windowMover.mouseDrag(*this, event);
}

void DesktopHeader::mouseDoubleClick(const juce::MouseEvent& event)
{
    windowMover.mouseDoubleClick(*this, event);
}

void closeTopLevelWindow(juce::Component& inside, const std::function<void()>& quit)
{
    // A component without a parent is its own top level, so the cast can fail; only then does
    // `quit` run.
    if (auto* window = dynamic_cast<juce::DocumentWindow*>(inside.getTopLevelComponent()))
        window->closeButtonPressed();
    else if (quit)
        quit();
}

void minimiseTopLevelWindow(juce::Component& inside)
{
    // A component placed on the desktop without a ResizableWindow can still be minimised through
    // its native peer.
    if (auto* window = dynamic_cast<juce::ResizableWindow*>(inside.getTopLevelComponent()))
        window->setMinimised(true);
    else if (auto* peer = inside.getPeer())
        peer->setMinimised(true);
}

void toggleTopLevelFullScreen(juce::Component& inside)
{
    if (auto* window = dynamic_cast<juce::ResizableWindow*>(inside.getTopLevelComponent()))
        window->setFullScreen(!window->isFullScreen());
}

} // namespace nolk::desktop
