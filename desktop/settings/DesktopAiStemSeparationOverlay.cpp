/*
 * Shows the state of one separation run on a centred card and passes a cancel request to the
 * owner. The owner calls open to start a run and finish to end it; between them the running flag
 * decides whether the button cancels or closes. Title, message and progress are plain fields that
 * paint reads, and the geometry comes from layoutFor for painting, button placement and click
 * tests alike.
 */
#include "desktop/settings/DesktopAiStemSeparationOverlay.h"

#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

DesktopAiStemSeparationOverlay::DesktopAiStemSeparationOverlay(ui::ThemeSettings& themeSettings)
    : juce::Component("aiStemSeparationOverlay"), theme(themeSettings), cancelButton(themeSettings, "CANCEL")
{
    theme.addListener(*this);
    cancelButton.setTextTracking(1.0f);
    addAndMakeVisible(cancelButton);
    cancelButton.onClick = [this] { buttonClicked(); };
    // Clicks on the dimmed area land here instead of on the components behind, which mouseDown
    // relies on.
    setInterceptsMouseClicks(true, true);
    setWantsKeyboardFocus(false);
    setVisible(false);
}

DesktopAiStemSeparationOverlay::~DesktopAiStemSeparationOverlay()
{
    theme.removeListener(*this);
}

// Resets what the last run left behind, including the button that a cancel request disabled. The
// explicit repaint covers a call made while the card is already visible.
void DesktopAiStemSeparationOverlay::open(juce::String label, juce::String text)
{
    targetLabel = std::move(label);
    message = std::move(text);
    progress = 0.0;
    running = true;
    failed = false;
    cancelButton.setButtonText("CANCEL");
    cancelButton.setEnabled(true);
    setVisible(true);
    toFront(false);
    repaint();
}

// Ends the running state, so the button and a click outside the card now close it. Enabling the
// button matters after a cancel, which had disabled it.
void DesktopAiStemSeparationOverlay::finish(juce::String text, bool hasFailed)
{
    message = std::move(text);
    if (!hasFailed)
        progress = 1.0;
    running = false;
    failed = hasFailed;
    cancelButton.setButtonText("CLOSE");
    cancelButton.setEnabled(true);
    repaint();
}

juce::String DesktopAiStemSeparationOverlay::titleText() const
{
    return targetLabel.isEmpty() ? juce::String("LALAL.AI STEMS") : "LALAL.AI " + targetLabel;
}

void DesktopAiStemSeparationOverlay::buttonClicked()
{
    if (!running)
    {
        hideCard();
        return;
    }
    // One request per run: the owner cancels the service and later calls finish.
    cancelButton.setEnabled(false);
    message = "Cancelling LALAL.AI separation...";
    repaint();
    if (onCancel)
        onCancel();
}

// Clears only the state flags; the label, message and progress stay until open replaces them.
void DesktopAiStemSeparationOverlay::hideCard()
{
    setVisible(false);
    running = false;
    failed = false;
}

DesktopAiStemSeparationOverlay::Layout DesktopAiStemSeparationOverlay::layoutFor(juce::Rectangle<int> bounds)
{
    Layout layout;
    // The lower limit of 37 keeps the card at least 1 wide after the 36 of margin; the upper one
    // caps it at 520. A parent 800 wide gives 520, one 20 wide gives 1.
    const auto width = juce::jlimit(37, 556, bounds.getWidth()) - 36;
    const auto height = juce::jlimit(1, 176, bounds.getHeight());
    layout.card = { bounds.getX() + (bounds.getWidth() - width) / 2, bounds.getY() + (bounds.getHeight() - height) / 2,
                    width, height };
    layout.innerX = layout.card.getX() + 18;
    layout.innerWidth = std::max(0, width - 36);
    const auto buttonWidth = std::min(layout.innerWidth, 118);
    // Keeps 14 free above and below the button: a card 50 high leaves it 22 instead of 34.
    const auto buttonHeight = std::max(0, std::min(height - 28, 34));
    layout.button = { layout.innerX + layout.innerWidth - buttonWidth, layout.card.getBottom() - 14 - buttonHeight,
                      buttonWidth, buttonHeight };
    return layout;
}

void DesktopAiStemSeparationOverlay::paint(juce::Graphics& g)
{
    using Role = ui::ThemeColourRole;
    g.fillAll(juce::Colours::black.withAlpha(0.26f));
    const auto layout = layoutFor(getLocalBounds());
    const auto card = layout.card.toFloat();
    g.setColour(theme.colour(Role::modalBackground));
    g.fillRoundedRectangle(card, 8.0f);
    g.setColour(theme.colour(failed ? Role::accent : Role::modalBorder));
    g.drawRoundedRectangle(card.reduced(0.5f), 8.0f, 1.0f);

    // Title, message and bar share what the card leaves above the button.
    auto budget = std::max(0, layout.card.getHeight() - 76);
    auto y = layout.card.getY() + 14;
    const auto titleHeight = std::min(24, budget);
    budget -= titleHeight;
    g.setColour(theme.colour(Role::primaryText));
    drawLeftSpacedText(g, titleText(), { layout.innerX, y, layout.innerWidth, titleHeight }, monoFont(14.0f, 1),
                       1.0f);
    y += titleHeight + 8;
    const auto messageHeight = std::min(42, budget);
    budget -= messageHeight;
    g.setColour(theme.colour(failed ? Role::accent : Role::secondaryText));
    drawTopLeftSpacedText(g, message, { layout.innerX, y, layout.innerWidth, messageHeight }, monoFont(11.0f, 0), 1.0f,
                          1.18f);
    y += messageHeight;

    const auto trackHeight = static_cast<float>(std::min(10, budget));
    const juce::Rectangle<float> track(static_cast<float>(layout.innerX), static_cast<float>(y),
                                       static_cast<float>(layout.innerWidth), trackHeight);
    g.setColour(theme.colour(Role::inactiveControlBackground));
    g.fillRoundedRectangle(track, 4.0f);
    // Progress is limited here because the field can hold any value. The fill is inset by 1 on
    // each side: an inner width of 484 at 0.5 gives 241.
    const auto fill = static_cast<float>(juce::jlimit(0.0, 1.0, progress))
                      * static_cast<float>(std::max(0, layout.innerWidth - 2));
    if (fill > 0.0f && trackHeight > 2.0f)
    {
        g.setColour(theme.colour(failed ? Role::accent : Role::groupSelectorSelectedText));
        g.fillRoundedRectangle({ track.getX() + 1.0f, track.getY() + 1.0f, fill, trackHeight - 2.0f }, 3.0f);
    }
}

void DesktopAiStemSeparationOverlay::resized()
{
    cancelButton.setBounds(layoutFor(getLocalBounds()).button);
}

void DesktopAiStemSeparationOverlay::mouseDown(const juce::MouseEvent& event)
{
    // A running separation can't be dismissed by a click outside; only its button acts then.
    if (running || event.eventComponent != this)
        return;
    if (!layoutFor(getLocalBounds()).card.contains(event.getPosition()))
        hideCard();
}

} // namespace nolk::desktop
