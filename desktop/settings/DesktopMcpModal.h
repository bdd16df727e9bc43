#pragma once

#include "desktop/settings/DesktopMcpConnectionInfo.h"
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
// screen nor in a selection by default.
class DesktopMcpModal final : public juce::Component, private ui::ThemeListener
{
public:
    static constexpr const char* tokenMask = "\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2"
                                             "\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2";

    explicit DesktopMcpModal(ui::ThemeSettings& theme);
    ~DesktopMcpModal() override;

    // The buttons' actions; each may be empty.
    std::function<void()> onTurnOn;
    std::function<void()> onTurnOff;
    std::function<void()> onCopyClaude;
    std::function<void()> onCopyCodex;
    std::function<void()> onRegenerate;

    void open(const DesktopMcpConnectionInfo& info);
    // Stores a fresh value without opening (the controller's refresh while it is shown).
    void setConnectionInfo(const DesktopMcpConnectionInfo& info) { connection = info; }
    const DesktopMcpConnectionInfo& connectionInfo() const noexcept { return connection; }
    void close();
    // Only while shown: stores the value `current` gives, then refreshes buttons and fields.
    // Hidden, it does not even ask.
    void refreshIfShown(const std::function<DesktopMcpConnectionInfo()>& current);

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
    SettingsUnderlineButton& closeButton() noexcept { return closeControl; }
    SettingsUnderlineButton& revealButton() noexcept { return reveal; }
    juce::TextEditor& addressField() noexcept { return address; }
    juce::TextEditor& tokenField() noexcept { return tokenText; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;

private:
    void themeChanged() override;
    void applyFieldColours();

    ui::ThemeSettings& theme;
    DesktopMcpConnectionInfo connection;
    SettingsUnderlineButton turnOn { theme, "ON" };
    SettingsUnderlineButton turnOff { theme, "OFF" };
    SettingsUnderlineButton copyClaude { theme, "COPY CLAUDE" };
    SettingsUnderlineButton copyCodex { theme, "COPY CODEX" };
    SettingsUnderlineButton regenerate { theme, "REGENERATE" };
    SettingsUnderlineButton closeControl { theme, "X" };
    SettingsUnderlineButton reveal { theme, "SHOW" };
    juce::TextEditor address;
    juce::TextEditor tokenText;
    bool tokenRevealed = false;
};

} // namespace nolk::desktop
