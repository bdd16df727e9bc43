#pragma once

// "RENAME SEQUENCE": a panel over the whole SEQUENCE page with a one-line name field and CANCEL
// and RENAME. Only the handler given to the latest `open` is ever called, once, on RENAME or
// Return; CANCEL and Escape close it without calling anything.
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

class DesktopSequenceRenameOverlay final : public juce::Component, private ui::ThemeListener
{
public:
    explicit DesktopSequenceRenameOverlay(ui::ThemeSettings& theme);
    ~DesktopSequenceRenameOverlay() override;

    void open(const juce::String& text, std::function<void(juce::String)> onAccept);
    // Hides the overlay, then hands the trimmed text to the handler it drops.
    void accept();
    void cancel();

    juce::TextEditor& nameEditor() noexcept { return editor; }
    SettingsUnderlineButton& cancelButton() noexcept { return cancelAction; }
    SettingsUnderlineButton& renameButton() noexcept { return renameAction; }
    // The centred panel for the overlay's bounds.
    static juce::Rectangle<int> panelBounds(juce::Rectangle<int> bounds);

    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

private:
    void themeChanged() override;
    void applyTheme();

    ui::ThemeSettings& theme;
    juce::TextEditor editor;
    SettingsUnderlineButton cancelAction;
    SettingsUnderlineButton renameAction;
    std::function<void(juce::String)> onAccept;

    JUCE_DECLARE_NON_COPYABLE(DesktopSequenceRenameOverlay)
};

} // namespace nolk::desktop
