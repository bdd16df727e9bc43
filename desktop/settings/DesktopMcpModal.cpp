#include "desktop/settings/DesktopMcpModal.h"

#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

using ui::ThemeColourRole;

namespace
{
juce::Rectangle<int> takeTop(juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop(std::clamp(height, 0, area.getHeight()));
}

juce::Rectangle<int> takeRight(juce::Rectangle<int>& row, int width)
{
    return row.removeFromRight(std::clamp(width, 0, row.getWidth()));
}

juce::Rectangle<int> nonNegative(juce::Rectangle<int> r)
{
    return r.withSize(std::max(0, r.getWidth()), std::max(0, r.getHeight()));
}

// The field of a block: after a 12-pixel margin and a 20-pixel heading line, indented by 92
// and ending 16 before the inner right edge.
juce::Rectangle<int> fieldIn(juce::Rectangle<int>& block, juce::Rectangle<int> inner)
{
    takeTop(block, 12);
    takeTop(block, 20);
    const auto row = takeTop(block, 34);
    return nonNegative({ inner.getX() + 92, row.getY(), inner.getWidth() - 108, row.getHeight() });
}

// A row 34 high (or what is left below the field) whose bottom is 12 above the block's.
juce::Rectangle<int> bottomRow(juce::Rectangle<int> block, juce::Rectangle<int> inner)
{
    const int height = std::clamp(block.getHeight() - 12, 0, 34);
    return nonNegative({ inner.getX() + 16, block.getBottom() - 12 - height, inner.getWidth() - 32, height });
}
} // namespace

DesktopMcpModal::DesktopMcpModal(ui::ThemeSettings& themeToUse) : theme(themeToUse)
{
    setWantsKeyboardFocus(true);
    closeControl.setName("Close MCP modal");
    closeControl.setTooltip("Close MCP modal");
    reveal.setName("Reveal token");
    reveal.setTooltip("Show or hide the token");

    turnOn.onClick = [this] {
        if (onTurnOn)
            onTurnOn();
    };
    turnOff.onClick = [this] {
        if (onTurnOff)
            onTurnOff();
    };
    copyClaude.onClick = [this] {
        if (onCopyClaude)
            onCopyClaude();
    };
    copyCodex.onClick = [this] {
        if (onCopyCodex)
            onCopyCodex();
    };
    regenerate.onClick = [this] {
        if (onRegenerate)
            onRegenerate();
    };
    closeControl.onClick = [this] { close(); };
    reveal.onClick = [this] { setTokenRevealed(!tokenRevealed); };

    for (auto* button : { &turnOn, &turnOff, &copyClaude, &copyCodex, &regenerate, &closeControl })
        addAndMakeVisible(*button);
    for (auto* field : { &address, &tokenText })
    {
        field->setReadOnly(true);
        field->setCaretVisible(false);
        field->setMultiLine(false);
        field->setPopupMenuEnabled(false);
        field->setFont(monoFont(12.0f, juce::Font::plain));
        addAndMakeVisible(*field);
    }
    address.setName("MCP address");
    tokenText.setName("MCP token");
    addAndMakeVisible(reveal);
    theme.addListener(*this);
    applyFieldColours();
}

DesktopMcpModal::~DesktopMcpModal()
{
    theme.removeListener(*this);
}

void DesktopMcpModal::open(const DesktopMcpConnectionInfo& info)
{
    connection = info;
    // Every opening starts masked.
    tokenRevealed = false;
    refreshButtons();
    refreshSelectableFields();
    repaint();
    setVisible(true);
    toFront(false);
    if (isShowing())
        grabKeyboardFocus();
    resized();
    repaint();
}

void DesktopMcpModal::close()
{
    tokenRevealed = false;
    refreshSelectableFields();
    setVisible(false);
}

void DesktopMcpModal::refreshIfShown(const std::function<DesktopMcpConnectionInfo()>& current)
{
    if (!isVisible() || !current)
        return;
    connection = current();
    refreshButtons();
    refreshSelectableFields();
    repaint();
}

void DesktopMcpModal::refreshButtons()
{
    // A listener is held at most once: this only puts it back if it was dropped.
    theme.addListener(*this);
    // Lit exactly for the user's switch; each repaints only when it changes.
    turnOn.setSelected(connection.enabled);
    turnOff.setSelected(!connection.enabled);
    const bool canCopy = connection.running && connection.token.isNotEmpty();
    copyClaude.setEnabled(canCopy);
    copyCodex.setEnabled(canCopy);
    regenerate.setEnabled(connection.enabled);
    reveal.setEnabled(connection.token.isNotEmpty());
}

void DesktopMcpModal::refreshSelectableFields()
{
    const auto url = connection.url();
    address.setText(url.isNotEmpty() ? url : juce::String("-"), juce::dontSendNotification);
    juce::String shown = "-";
    if (connection.token.isNotEmpty())
        shown = tokenRevealed ? connection.token : juce::String::fromUTF8(tokenMask);
    tokenText.setText(shown, juce::dontSendNotification);
    reveal.setButtonText(tokenRevealed ? "HIDE" : "SHOW");
    reveal.repaint();
}

void DesktopMcpModal::setTokenRevealed(bool revealed)
{
    if (tokenRevealed == revealed)
        return;
    tokenRevealed = revealed;
    refreshSelectableFields();
}

juce::Rectangle<int> DesktopMcpModal::panelBounds() const
{
    const int width = std::min(getWidth(), 696);
    const int height = std::min(getHeight(), 556);
    return { (getWidth() - width) / 2, (getHeight() - height) / 2, width, height };
}

juce::Rectangle<int> DesktopMcpModal::innerBounds() const
{
    const auto panel = panelBounds();
    return nonNegative({ panel.getX() + 46, panel.getY() + 40, panel.getWidth() - 92, panel.getHeight() - 80 });
}

void DesktopMcpModal::resized()
{
    const auto inner = innerBounds();
    auto rest = inner;

    auto topRow = takeTop(rest, 38);
    closeControl.setBounds(takeRight(topRow, 40));

    takeTop(rest, 12);
    auto serverBlock = takeTop(rest, 112);
    {
        const int height = std::clamp(serverBlock.getHeight() - 24, 0, 34);
        auto row = nonNegative({ inner.getX() + 16, serverBlock.getBottom() - 12 - height, inner.getWidth() - 32,
                                 height });
        turnOff.setBounds(takeRight(row, 68));
        takeRight(row, 8);
        turnOn.setBounds(takeRight(row, 68));
    }

    takeTop(rest, 12);
    auto addressBlock = takeTop(rest, 152);
    const auto addressBlockBounds = addressBlock;
    address.setBounds(fieldIn(addressBlock, inner));
    auto copyRow = bottomRow(addressBlockBounds, inner);
    copyRow = copyRow.withTop(std::max(copyRow.getY(), address.getBottom()));
    const auto codexBounds = takeRight(copyRow, 132);
    copyCodex.setBounds(codexBounds);
    takeRight(copyRow, 10);
    copyClaude.setBounds(takeRight(copyRow, 146));

    takeTop(rest, 12);
    auto tokenBlock = rest;
    const auto tokenBlockBounds = tokenBlock;
    tokenText.setBounds(fieldIn(tokenBlock, inner));
    // The reveal control sits at the right end of the token's heading line.
    reveal.setBounds(nonNegative({ tokenText.getRight() - 60, tokenText.getY() - 20, 60, 20 }));
    auto regenerateRow = bottomRow(tokenBlockBounds, inner);
    regenerateRow = regenerateRow.withTop(std::max(regenerateRow.getY(), tokenText.getBottom()));
    regenerate.setBounds(nonNegative({ codexBounds.getX(), regenerateRow.getY(), codexBounds.getWidth(),
                                       regenerateRow.getHeight() }));
}

void DesktopMcpModal::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black.withAlpha(0.55f));
    const auto panel = panelBounds();
    g.setColour(theme.colour(ThemeColourRole::modalBackground));
    g.fillRect(panel);
    g.setColour(theme.colour(ThemeColourRole::modalBorder));
    g.drawRect(panel, 1);

    const auto inner = innerBounds();
    g.setColour(theme.colour(ThemeColourRole::primaryText));
    drawLeftSpacedText(g, "MCP AI SERVER", inner.withHeight(std::min(38, inner.getHeight())),
                       monoFont(16.0f, juce::Font::bold), 1.0f);

    g.setColour(theme.colour(ThemeColourRole::secondaryText));
    const auto small = monoFont(10.0f, juce::Font::bold);
    const auto status = !connection.enabled ? juce::String("SERVER OFF")
                                            : (connection.running ? juce::String("SERVER RUNNING")
                                                                  : juce::String("SERVER STARTING"));
    drawLeftSpacedText(g, status, { inner.getX() + 16, inner.getY() + 50 + 12, inner.getWidth() - 32, 20 }, small,
                       1.0f);
    drawLeftSpacedText(g, "ADDRESS", { inner.getX() + 16, address.getY() - 20, 76, 20 }, small, 1.0f);
    drawLeftSpacedText(g, "TOKEN", { inner.getX() + 16, tokenText.getY() - 20, 76, 20 }, small, 1.0f);
}

bool DesktopMcpModal::keyPressed(const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;
    close();
    return true;
}

void DesktopMcpModal::themeChanged()
{
    applyFieldColours();
    repaint();
}

void DesktopMcpModal::applyFieldColours()
{
    for (auto* field : { &address, &tokenText })
    {
        field->setColour(juce::TextEditor::backgroundColourId, theme.colour(ThemeColourRole::inactiveControlBackground));
        field->setColour(juce::TextEditor::outlineColourId, theme.colour(ThemeColourRole::inactiveControlBorder));
        field->setColour(juce::TextEditor::textColourId, theme.colour(ThemeColourRole::primaryText));
        field->applyColourToAllText(theme.colour(ThemeColourRole::primaryText));
    }
}

} // namespace nolk::desktop
