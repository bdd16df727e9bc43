#pragma once

#include "desktop/settings/DesktopMcpConnectionInfo.h"
#include "desktop/settings/SettingsCloseButton.h"
#include "desktop/settings/SettingsUnderlineButton.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// The MCP server dialog over the main window: whether the server is switched on, the address an
// agent connects to and its access token, with ON / OFF, the two COPY buttons and REGENERATE.
// The token field shows a mask unless the reveal control is on, so the token is neither on the
// screen nor in a selection by default; only a COPY click puts it on the clipboard.
class DesktopMcpModal final : public juce::Component, private ui::ThemeListener
{
public:
    static constexpr const char* tokenMask = "\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2"
                                             "\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2";

    explicit DesktopMcpModal(ui::ThemeSettings& theme);
    ~DesktopMcpModal() override;

    // Requests to the controller, which switches or renews and then refreshes the modal; each
    // may be empty. ON while enabled and OFF while disabled call nothing.
    std::function<void(bool enabled)> onEnabledChanged;
    std::function<void()> onRegenerateToken;

    void open(const DesktopMcpConnectionInfo& info);
    // Stores a fresh value without opening (the controller's refresh while it is shown).
    void setConnectionInfo(const DesktopMcpConnectionInfo& info) { connection = info; }
    const DesktopMcpConnectionInfo& connectionInfo() const noexcept { return connection; }
    void close();
    // Only while shown: stores the value `current` gives, then refreshes buttons and fields.
    // Hidden, it does not even ask.
    void refreshIfShown(const std::function<DesktopMcpConnectionInfo()>& current);

    // The two client configurations for the shown server; "" unless it runs and its token is a
    // well-formed one (64 lower-case hex digits), so no quote, "$" or back quote can reach the
    // pasted shell line or TOML string.
    juce::String claudeCommand() const;
    juce::String codexToml() const;
    static bool isWellFormedToken(const juce::String& token);
    // The feedback of the last COPY click; empty after Escape or the close button.
    const juce::String& message() const noexcept { return feedback; }

    void refreshButtons();
    void refreshSelectableFields();
    // Shows the token itself instead of its mask (and the mask again when turned off).
    void setTokenRevealed(bool revealed);
    bool isTokenRevealed() const noexcept { return tokenRevealed; }

    juce::Rectangle<int> panelBounds() const;
    juce::Rectangle<int> innerBounds() const;

    SettingsUnderlineButton& onButton() noexcept { return turnOn; }
    SettingsUnderlineButton& offButton() noexcept { return turnOff; }
    SettingsUnderlineButton& copyClaudeButton() noexcept { return copyClaude; }
    SettingsUnderlineButton& copyCodexButton() noexcept { return copyCodex; }
    SettingsUnderlineButton& regenerateButton() noexcept { return regenerate; }
    juce::Button& closeButton() noexcept { return closeControl; }
    SettingsUnderlineButton& revealButton() noexcept { return reveal; }
    juce::TextEditor& addressField() noexcept { return address; }
    juce::TextEditor& tokenField() noexcept { return tokenText; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;

private:
    void themeChanged() override;
    void applyFieldColours();
    void copyToClipboard(const juce::String& text, const char* copiedMessage);

    struct Sections
    {
        juce::Rectangle<int> title, status, connect, token;
    };
    Sections sections() const;

    ui::ThemeSettings& theme;
    DesktopMcpConnectionInfo connection;
    SettingsUnderlineButton turnOn { theme, "ON" };
    SettingsUnderlineButton turnOff { theme, "OFF" };
    SettingsUnderlineButton copyClaude { theme, "COPY CLAUDE" };
    SettingsUnderlineButton copyCodex { theme, "COPY CODEX" };
    SettingsUnderlineButton regenerate { theme, "REGENERATE" };
    SettingsCloseButton closeControl { theme };
    SettingsUnderlineButton reveal { theme, "SHOW" };
    juce::TextEditor address;
    juce::TextEditor tokenText;
    bool tokenRevealed = false;
    juce::String feedback;
};

} // namespace nolk::desktop
