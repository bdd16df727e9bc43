/*
 * Shows a card with a pad's number, group and state over a dimmed backdrop. The owner hands in
 * finished texts through open, which makes the component visible and moves keyboard focus to the
 * close button. The button, the Escape key and a mouse release outside the card all end in
 * requestClose, which hides the component and notifies the owner. The card is computed from the
 * current size whenever it is needed, while the button is placed in resized.
 */
#include "ui/pads/PadContextModalComponent.h"

#include "ui/drawing/MonoFont.h"
#include "ui/drawing/MonoFontShorthands.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::ui
{

namespace
{

constexpr float labelTracking = 1.0f;

} // namespace

// Registers with the theme on its own account, so it repaints on a theme change without help from
// the dialog.
class PadContextModalComponent::CloseButton : public juce::Button, private ThemeListener
{
public:
    explicit CloseButton(ThemeSettings& themeToUse) : juce::Button("Close pad details"), theme(themeToUse)
    {
        setTitle("Close pad details");
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
        theme.addListener(*this);
    }

    ~CloseButton() override { theme.removeListener(*this); }

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override
    {
        auto fill = theme.colour(ThemeColourRole::selectedControlBackground);
        const auto accent = theme.colour(ThemeColourRole::accent);
        if (highlighted)
            fill = fill.interpolatedWith(accent, 0.12f);
        if (down)
            fill = fill.interpolatedWith(accent, 0.22f);
        const auto bounds = getLocalBounds().toFloat();
        const juce::Rectangle<float> body { bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                            std::max(bounds.getWidth() - 1.0f, 0.0f),
                                            std::max(bounds.getHeight() - 1.0f, 0.0f) };
        g.setColour(fill);
        g.fillRoundedRectangle(body, 6.0f);
        g.setColour(accent);
        g.drawRoundedRectangle(body, 6.0f, 1.0f);
        g.setColour(theme.colour(ThemeColourRole::selectedControlText));
        const auto area = getLocalBounds();
        drawCentredSpacedText(g, "CLOSE",
                              { area.getX() + 10, area.getY(), std::max(area.getWidth() - 20, 0), area.getHeight() },
                              monoFont(12.0f, 1), labelTracking);
    }

private:
    void themeChanged() override { repaint(); }

    ThemeSettings& theme;
};

PadContextModalComponent::PadContextModalComponent(ThemeSettings& themeToUse)
    : theme(themeToUse), closeButton(std::make_unique<CloseButton>(themeToUse))
{
    theme.addListener(*this);
    setWantsKeyboardFocus(true);
    // Capturing this is sound because the dialog owns the button and destroys it in its own
    // destructor.
    closeButton->onClick = [this] { requestClose(); };
    addAndMakeVisible(*closeButton);
    setVisible(false);
}

PadContextModalComponent::~PadContextModalComponent()
{
    theme.removeListener(*this);
    closeButton.reset();
}

juce::Button& PadContextModalComponent::getCloseButton() noexcept
{
    return *closeButton;
}

void PadContextModalComponent::open(juce::String padNumber, juce::String group, juce::String state)
{
    padNumberText = std::move(padNumber);
    groupText = std::move(group);
    stateText = std::move(state);
    // The component has to be visible before the focus call, since JUCE gives keyboard focus only
    // to a component that is showing. Passing false to toFront leaves the focus alone, so the
    // button can take it next.
    setVisible(true);
    toFront(false);
    closeButton->grabKeyboardFocus();
    repaint();
}

// Hides without calling onClose, for an owner that closes the dialog itself; requestClose is the
// path that notifies.
void PadContextModalComponent::close()
{
    setVisible(false);
}

void PadContextModalComponent::requestClose()
{
    // Hidden first, so the callback finds the dialog already closed and may open it again.
    setVisible(false);
    if (onClose)
        onClose();
}

// Centres a card of at most 360 by 300 with at least 14 px free on each side: in 800 by 600 it
// sits at (220, 150), and a width of 300 leaves a card 272 wide.
juce::Rectangle<int> PadContextModalComponent::panelBounds() const
{
    const auto width = std::min(getWidth(), 388) - 28;
    const auto height = std::min(getHeight(), 328) - 28;
    return { (getWidth() - width) / 2, (getHeight() - height) / 2, width, height };
}

bool PadContextModalComponent::keyPressed(const juce::KeyPress& key)
{
    // The focus sits on the close button, and JUCE offers keys it does not use to its parents, so
    // Escape arrives here. Returning false lets other keys travel on.
    if (! key.isKeyCode(juce::KeyPress::escapeKey))
        return false;
    requestClose();
    return true;
}

void PadContextModalComponent::mouseUp(const juce::MouseEvent& event)
{
    // The point of release decides, not the point of the press. The close button is a child and
    // handles its own clicks.
    const auto position = event.getEventRelativeTo(this).getPosition();
    if (panelBounds().contains(position))
        return;
    requestClose();
}

void PadContextModalComponent::paint(juce::Graphics& g)
{
    g.setColour(theme.colour(ThemeColourRole::appBackground).withAlpha(0.82f));
    g.fillRect(getLocalBounds());

    const auto card = panelBounds();
    g.setColour(theme.colour(ThemeColourRole::headerBackground));
    g.fillRoundedRectangle(card.toFloat(), 8.0f);
    g.setColour(theme.colour(ThemeColourRole::modalBorder));
    g.drawRoundedRectangle(card.toFloat(), 8.0f, 1.0f);

    auto column = juce::Rectangle<int> { card.getX() + 20, card.getY() + 18, std::max(card.getWidth() - 40, 0),
                                         std::max(card.getHeight() - 36, 0) };
    // Cuts the next strip off the top of the column and draws text in it. The strip is removed
    // even when the text is empty, so the calls with {} act as 8 px gaps. Once the column is used
    // up, further rows get no height and are skipped.
    const auto row = [&](const juce::String& text, ThemeColourRole role, float fontHeight, int rowHeight) {
        const auto area = column.removeFromTop(std::max(std::min(rowHeight, column.getHeight()), 0));
        if (text.isEmpty() || area.isEmpty())
            return;
        g.setColour(theme.colour(role));
        drawLeftSpacedText(g, text, area, monoFont(fontHeight, 1), labelTracking);
    };
    row("PAD", ThemeColourRole::accent, 11.0f, 22);
    row("PAD " + padNumberText, ThemeColourRole::primaryText, 26.0f, 38);
    row({}, ThemeColourRole::primaryText, 0.0f, 8);
    row("GROUP", ThemeColourRole::secondaryText, 11.0f, 20);
    row(groupText, ThemeColourRole::primaryText, 14.0f, 24);
    row({}, ThemeColourRole::primaryText, 0.0f, 8);
    row("STATE", ThemeColourRole::secondaryText, 11.0f, 20);
    row(stateText, ThemeColourRole::primaryText, 14.0f, 24);
}

void PadContextModalComponent::resized()
{
    // Uses the same 388 and 328 limits as panelBounds but takes off 60 instead of 28, which puts
    // the button 16 px inside the card's right and bottom edges. In 800 by 600 the card ends at
    // (580, 450) and the button at (564, 434). The limits in both methods must change together.
    const auto width = std::max(std::min(getWidth(), 388) - 60, 0);
    const auto height = std::max(std::min(getHeight(), 328) - 60, 0);
    const juce::Rectangle<int> inner { (getWidth() - width) / 2, (getHeight() - height) / 2, width, height };
    const auto buttonWidth = std::min(110, inner.getWidth());
    const auto buttonHeight = std::min(38, inner.getHeight());
    closeButton->setBounds(inner.getRight() - buttonWidth, inner.getBottom() - buttonHeight, buttonWidth,
                           buttonHeight);
}

void PadContextModalComponent::themeChanged()
{
    repaint();
}

} // namespace nolk::ui
