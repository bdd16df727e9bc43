/*
 * Shows the embedded server's state and turns clicks into requests to the owner. The dialog keeps
 * one copy of the connection value: open and refreshIfShown store a new one and then push it into
 * the buttons and text fields, while setConnectionInfo just stores it, so both refresh methods
 * must run afterwards for it to be seen there. Both resized and paint derive their geometry from
 * sections(), and paint also reads the bounds that resized gave the child controls, so layout has
 * to come first. Whether the token is shown in clear is separate state, which goes back to masked
 * at each opening and closing.
 */
#include "desktop/settings/DesktopMcpModal.h"

#include "desktop/settings/SettingsAreaCuts.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

using ui::ThemeColourRole;

namespace
{
// Keeps the position and raises a negative width or height to 0, which the subtractions below can
// produce in a small window.
juce::Rectangle<int> nonNegative(juce::Rectangle<int> r)
{
    return r.withSize(std::max(0, r.getWidth()), std::max(0, r.getHeight()));
}

// The layout arithmetic below also uses sums of these as plain numbers: 108 is fieldIndent +
// marginX, 32 is twice marginX, and 24 in resized is twice marginY. Change them together.
constexpr int sectionGap = 12;
constexpr int marginX = 16;
constexpr int marginY = 12;
constexpr int titleBand = 20;
constexpr int fieldIndent = 92;

// A section's field: right of its label, directly below the title band.
juce::Rectangle<int> fieldIn(juce::Rectangle<int> section, int contentWidth)
{
    // For a section 604 wide and 152 high, the inner height is 128 and the band 20, so the field
    // starts 92 across and 32 down, 496 wide and 34 high. It then ends at 588, which leaves
    // marginX on the right. Widths under 108 give an empty field instead of a negative one.
    const int innerHeight = std::max(0, section.getHeight() - 2 * marginY);
    const int band = std::min(titleBand, innerHeight);
    return nonNegative({ section.getX() + fieldIndent, section.getY() + marginY + band,
                         std::max(108, contentWidth) - 108, std::min(34, innerHeight - band) });
}

// A button row ending at the section's bottom margin, at most 34 high and never over `above`.
juce::Rectangle<int> bottomRow(juce::Rectangle<int> section, int height)
{
    // Callers pass the space left below the control above, so the row shrinks instead of
    // overlapping it. With 60 free the row is 34 high; with 4 free it is 4 high.
    height = std::max(0, std::min(34, height));
    const int innerWidth = std::max(32, section.getWidth()) - 32;
    return nonNegative({ section.getX() + marginX, section.getBottom() - marginY - height, innerWidth, height });
}
} // namespace

DesktopMcpModal::DesktopMcpModal(ui::ThemeSettings& themeToUse) : theme(themeToUse)
{
    // Lets the dialog itself take focus in open(), so Escape reaches keyPressed.
    setWantsKeyboardFocus(true);
    closeControl.setName("Close MCP modal");
    closeControl.setTitle("Close MCP modal");
    closeControl.setButtonText("Close MCP modal");
    reveal.setName("Reveal token");
    reveal.setTooltip("Show or hide the token");

    // Neither switch button changes the stored connection. It keeps the old value until the owner
    // supplies a new one, and the test here reads it at click time, not at construction.
    turnOn.onClick = [this] {
        if (!connection.enabled && onEnabledChanged)
            onEnabledChanged(true);
    };
    turnOff.onClick = [this] {
        if (connection.enabled && onEnabledChanged)
            onEnabledChanged(false);
    };
    // The texts are built at the click, so they use the connection value held at that moment.
    copyClaude.onClick = [this] { copyToClipboard(claudeCommand(), "CLAUDE COMMAND COPIED"); };
    copyCodex.onClick = [this] { copyToClipboard(codexToml(), "CODEX TOML COPIED"); };
    regenerate.onClick = [this] {
        if (onRegenerateToken)
            onRegenerateToken();
    };
    closeControl.onClick = [this] { close(); };
    reveal.onClick = [this] { setTokenRevealed(!tokenRevealed); };

    for (auto* button : { &turnOn, &turnOff, &copyClaude, &copyCodex, &regenerate })
    {
        button->setTextTracking(1.0f);
        addAndMakeVisible(*button);
    }
    addAndMakeVisible(closeControl);
    for (auto* field : { &address, &tokenText })
    {
        field->setReadOnly(true);
        field->setCaretVisible(false);
        field->setMultiLine(false);
        field->setReturnKeyStartsNewLine(false);
        field->setScrollbarsShown(false);
        field->setSelectAllWhenFocused(false);
        // A TextEditor's font applies to text added afterwards, so it is set before
        // refreshSelectableFields fills the fields at the end of the constructor.
        field->setFont(monoFont(11.0f, juce::Font::bold));
        field->setJustification(juce::Justification::centredLeft);
        addAndMakeVisible(*field);
    }
    // The address can be selected and copied by hand; the token only through the COPY buttons.
    address.setPopupMenuEnabled(true);
    tokenText.setPopupMenuEnabled(false);
    address.setName("MCP address");
    tokenText.setName("MCP token");
    addAndMakeVisible(reveal);
    // The children are visible but the dialog starts hidden; open() is what brings it up.
    setVisible(false);
    theme.addListener(*this);
    applyFieldColours();
    refreshButtons();
    refreshSelectableFields();
}

DesktopMcpModal::~DesktopMcpModal()
{
    // The theme keeps a reference to this listener, so it must be taken off before the dialog goes
    // away.
    theme.removeListener(*this);
}

bool DesktopMcpModal::isWellFormedToken(const juce::String& token)
{
    // The length test is needed as well, since containsOnly also accepts an empty string.
    // Upper-case hex digits fail.
    return token.length() == 64 && token.containsOnly("0123456789abcdef");
}

juce::String DesktopMcpModal::claudeCommand() const
{
    // url() is empty for a port of 0 or below, so a running server without a port gives no command
    // either.
    const auto url = connection.url();
    if (!connection.running || url.isEmpty() || !isWellFormedToken(connection.token))
        return {};
    return "claude mcp add --transport http nolk-studio " + url + " --header \"Authorization: Bearer "
           + connection.token + "\"";
}

juce::String DesktopMcpModal::codexToml() const
{
    const auto url = connection.url();
    if (!connection.running || url.isEmpty() || !isWellFormedToken(connection.token))
        return {};
    // Three lines: the table header, the url and the headers as an inline table. The values sit in
    // double quotes without escaping, which relies on the token check above.
    return "[mcp_servers.nolk-studio]\nurl = \"" + url + "\"\nheaders = { Authorization = \"Bearer "
           + connection.token + "\" }";
}

void DesktopMcpModal::copyToClipboard(const juce::String& text, const char* copiedMessage)
{
    // Empty text is how claudeCommand() and codexToml() refuse. The clipboard then keeps what it
    // had, and just the feedback line changes.
    if (text.isNotEmpty())
    {
        juce::SystemClipboard::copyTextToClipboard(text);
        feedback = copiedMessage;
    }
    else
    {
        feedback = "SERVER IS OFF";
    }
    repaint();
}

void DesktopMcpModal::open(const DesktopMcpConnectionInfo& info)
{
    connection = info;
    // Every opening starts masked.
    tokenRevealed = false;
    // These run after the mask is restored, so the token field is filled with the mask before the
    // dialog becomes visible.
    refreshButtons();
    refreshSelectableFields();
    setVisible(true);
    toFront(false);
    // A component can take keyboard focus only while it is really on screen, which also needs its
    // parents to be showing.
    if (isShowing())
        grabKeyboardFocus();
    // Setting bounds calls resized() just when the size changes, so the children are laid out
    // explicitly here.
    resized();
    repaint();
}

void DesktopMcpModal::close()
{
    // The flag is cleared before the refresh, so the clear token is also replaced by the mask
    // inside the hidden text field.
    tokenRevealed = false;
    feedback.clear();
    refreshSelectableFields();
    setVisible(false);
}

void DesktopMcpModal::refreshIfShown(const std::function<DesktopMcpConnectionInfo()>& current)
{
    if (!isVisible() || !current)
        return;
    // The reveal state and the COPY feedback are left as they are. If the token was shown in
    // clear, a renewed one appears in clear too.
    connection = current();
    refreshButtons();
    refreshSelectableFields();
    repaint();
}

void DesktopMcpModal::refreshButtons()
{
    // Lit exactly for the user's switch; each repaints only when it changes.
    turnOn.setSelected(connection.enabled);
    turnOff.setSelected(!connection.enabled);
    // Copying needs a running server, while REGENERATE depends on the user's switch alone, so it
    // stays available when the server is enabled but not running.
    const bool canCopy = connection.running && connection.token.isNotEmpty();
    copyClaude.setEnabled(canCopy);
    copyCodex.setEnabled(canCopy);
    regenerate.setEnabled(connection.enabled);
    reveal.setEnabled(connection.token.isNotEmpty());
}

void DesktopMcpModal::refreshSelectableFields()
{
    const auto url = connection.url();
    // A dash stands for a missing value. No notification is sent, because these are updates by the
    // program and not edits.
    address.setText(url.isNotEmpty() ? url : juce::String("-"), juce::dontSendNotification);
    juce::String shown = "-";
    if (connection.token.isNotEmpty())
        shown = tokenRevealed ? connection.token : juce::String::fromUTF8(tokenMask);
    tokenText.setText(shown, juce::dontSendNotification);
    // The label names what the next click does, not the current state.
    reveal.setButtonText(tokenRevealed ? "HIDE" : "SHOW");
    reveal.repaint();
}

void DesktopMcpModal::setTokenRevealed(bool revealed)
{
    if (tokenRevealed == revealed)
        return;
    // The flag decides which text the refresh writes, so it has to change first.
    tokenRevealed = revealed;
    refreshSelectableFields();
}

juce::Rectangle<int> DesktopMcpModal::panelBounds() const
{
    // The panel keeps at least 18 pixels free on each side. In a window 1000 by 800, width is 696
    // and height 556, which gives a panel at (170, 140) of 660 by 520.
    const int width = std::min(getWidth(), 696);
    const int height = std::min(getHeight(), 556);
    return nonNegative({ (getWidth() - width + 36) / 2, (getHeight() - height + 36) / 2, width - 36, height - 36 });
}

juce::Rectangle<int> DesktopMcpModal::innerBounds() const
{
    const auto panel = panelBounds();
    const int width = std::min(getWidth(), 696);
    const int height = std::min(getHeight(), 556);
    // Insets the panel by 28 at the sides and 22 at top and bottom: 92 is the 36 of panelBounds
    // plus 56, and 80 is 36 plus 44. A full-size panel of 660 by 520 leaves 604 by 476.
    return { panel.getX() + 28, panel.getY() + 22, std::max(0, width - 92), std::max(0, height - 80) };
}

DesktopMcpModal::Sections DesktopMcpModal::sections() const
{
    auto rest = innerBounds();
    Sections parts;
    parts.title = detail::takeTop(rest, 38);
    detail::takeTop(rest, sectionGap);
    parts.status = detail::takeTop(rest, 112);
    detail::takeTop(rest, sectionGap);
    parts.connect = detail::takeTop(rest, 152);
    detail::takeTop(rest, sectionGap);
    // The token section gets what is left, so it is the first to shrink in a low window. The parts
    // above take 338 with their gaps: an inner height of 476 leaves 138, and a window 500 high
    // leaves 82.
    parts.token = rest;
    return parts;
}

void DesktopMcpModal::resized()
{
    const auto inner = innerBounds();
    const auto parts = sections();
    auto titleRow = parts.title;
    closeControl.setBounds(detail::takeRight(titleRow, 40));

    {
        // Buttons are cut from the right end, so the rightmost one is placed first. The row then
        // holds what is free to its left.
        auto row = bottomRow(parts.status, parts.status.getHeight() - 24);
        turnOff.setBounds(detail::takeRight(row, 68));
        detail::takeRight(row, 8);
        turnOn.setBounds(detail::takeRight(row, 68));
    }

    address.setBounds(fieldIn(parts.connect, inner.getWidth()));
    {
        // Needs the address bounds set just above, because the row may use only the space below
        // that field.
        auto row = bottomRow(parts.connect, parts.connect.getBottom() - marginY - address.getBottom());
        copyCodex.setBounds(detail::takeRight(row, 132));
        detail::takeRight(row, 10);
        copyClaude.setBounds(detail::takeRight(row, 146));
    }

    tokenText.setBounds(fieldIn(parts.token, inner.getWidth()));
    // The reveal control sits at the right end of the token's title band.
    reveal.setBounds(nonNegative({ tokenText.getRight() - 60, tokenText.getY() - titleBand, 60,
                                   std::min(titleBand, tokenText.getY() - parts.token.getY()) }));
    {
        auto row = bottomRow(parts.token, parts.token.getBottom() - marginY - tokenText.getBottom());
        regenerate.setBounds(detail::takeRight(row, 132));
    }
}

void DesktopMcpModal::paint(juce::Graphics& g)
{
    // Dims the whole window behind the panel; the dialog covers all of its own bounds, not just
    // the panel.
    g.fillAll(theme.colour(ThemeColourRole::appBackground).withAlpha(0.82f));
    const auto panel = panelBounds().toFloat();
    g.setColour(theme.colour(ThemeColourRole::modalBackground));
    g.fillRoundedRectangle(panel, 8.0f);
    g.setColour(theme.colour(ThemeColourRole::modalBorder));
    // Moving in by half a pixel puts the one-pixel outline on whole pixels and keeps it inside the
    // panel.
    g.drawRoundedRectangle(panel.reduced(0.5f), 8.0f, 1.0f);

    const auto parts = sections();
    g.setColour(theme.colour(ThemeColourRole::primaryText));
    drawLeftSpacedText(g, "MCP / AI SERVER", parts.title, monoFont(18.0f, juce::Font::bold), 1.0f);

    const auto small = monoFont(10.5f, juce::Font::bold);
    const auto secondary = theme.colour(ThemeColourRole::secondaryText);
    const auto accent = theme.colour(ThemeColourRole::accent);
    const std::pair<juce::Rectangle<int>, const char*> titled[] = { { parts.status, "1  STATUS" },
                                                                   { parts.connect, "2  CONNECT" },
                                                                   { parts.token, "3  TOKEN" } };
    for (const auto& [section, title] : titled)
    {
        // In a low window a section can have no height left; its frame and title are then left
        // out.
        if (section.isEmpty())
            continue;
        g.setColour(theme.colour(ThemeColourRole::inactiveControlBorder));
        g.drawRoundedRectangle(section.toFloat().reduced(0.5f), 7.0f, 1.0f);
        auto inside = section.reduced(marginX, marginY);
        g.setColour(secondary);
        drawLeftSpacedText(g, title, detail::takeTop(inside, titleBand), small, 1.0f);
    }

    // STATUS: the state line and the note below it.
    {
        auto inside = nonNegative(parts.status.reduced(marginX, marginY));
        detail::takeTop(inside, titleBand);
        const auto line = detail::takeTop(inside, 28);
        juce::String state;
        if (connection.running)
            state = "RUNNING ON 127.0.0.1:" + juce::String(connection.port);
        else
            state = connection.enabled ? "OFF - PORT UNAVAILABLE" : "OFF";
        g.setColour(connection.running ? accent : secondary);
        drawLeftSpacedText(g, state, line, monoFont(14.0f, juce::Font::bold), 1.0f);
        detail::takeTop(inside, 4);
        g.setColour(secondary);
        drawLeftSpacedText(g,
                           connection.enabled ? "Localhost only, bearer token required."
                                              : "Server is disabled in app settings.",
                           detail::takeTop(inside, 22), small, 1.0f);
    }

    // CONNECT: the URL label and the copy feedback.
    const auto labelFor = [&](const juce::TextEditor& field, juce::Rectangle<int> section) {
        // The label takes the field's row, from the section's margin up to the field: 92 - 16 = 76
        // wide at full size.
        return nonNegative({ section.getX() + marginX, field.getY(),
                             std::min(76, std::max(0, field.getX() - section.getX() - marginX)), field.getHeight() });
    };
    g.setColour(secondary);
    drawLeftSpacedText(g, "URL", labelFor(address, parts.connect), small, 1.0f);
    if (feedback.isNotEmpty())
    {
        g.setColour(accent);
        // The feedback shares the height of the COPY row, so its width stops 8 pixels before the
        // left COPY button.
        const int top = address.getBottom() + 4;
        drawLeftSpacedText(g, feedback,
                           nonNegative({ parts.connect.getX() + marginX, top,
                                         std::max(0, copyClaude.getX() - parts.connect.getX() - marginX - 8),
                                         std::min(22, parts.connect.getBottom() - marginY - top) }),
                           small, 1.0f);
    }

    // TOKEN: its label and the warning about regenerating.
    g.setColour(secondary);
    drawLeftSpacedText(g, "TOKEN", labelFor(tokenText, parts.token), small, 1.0f);
    {
        // The warning may wrap beside REGENERATE: it ends 12 pixels before the button and is at
        // most 44 high, less when the section is short.
        const int top = tokenText.getBottom() + 6;
        drawTopLeftSpacedText(g, "Regeneration invalidates existing agent connections immediately.",
                              nonNegative({ parts.token.getX() + marginX, top,
                                            std::max(0, regenerate.getX() - parts.token.getX() - marginX - 12),
                                            std::min(44, parts.token.getBottom() - marginY - top) }),
                              small, 1.0f, 1.18f);
    }
}

bool DesktopMcpModal::keyPressed(const juce::KeyPress& key)
{
    // Returning false passes other keys on to the parent components.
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
        field->setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        field->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        field->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
        field->setColour(juce::TextEditor::textColourId, theme.colour(ThemeColourRole::primaryText));
        field->setColour(juce::TextEditor::highlightColourId,
                         theme.colour(ThemeColourRole::accent).withAlpha(0.35f));
        field->setColour(juce::TextEditor::highlightedTextColourId, theme.colour(ThemeColourRole::primaryText));
        // Text already in a TextEditor keeps the colour it was added with, so setting the text
        // colour alone would leave the shown address and token in the old theme's colour.
        field->applyColourToAllText(theme.colour(ThemeColourRole::primaryText));
    }
}

} // namespace nolk::desktop
