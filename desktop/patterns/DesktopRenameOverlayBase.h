#pragma once

// A modal rename panel drawn over a whole page: a title, a field label, a one-line name
// editor and the CANCEL and RENAME buttons. Escape cancels, Return or RENAME accepts the
// name with its outer blanks removed. The pattern and the sequence pages each show one with
// their own title and label.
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

class DesktopRenameOverlayBase : public juce::Component, private ui::ThemeListener
{
public:
    struct Layout
    {
        juce::Rectangle<int> panel;
        juce::Rectangle<int> title;
        juce::Rectangle<int> label;
        juce::Rectangle<int> editor;
        juce::Rectangle<int> renameButton;
        juce::Rectangle<int> cancelButton;
    };

    DesktopRenameOverlayBase(ui::ThemeSettings& theme, juce::String title, juce::String label);
    ~DesktopRenameOverlayBase() override;

    // Shows the overlay with the text, all of it selected in the focused editor. A callback
    // given earlier is dropped.
    void open(const juce::String& initialText, std::function<void(juce::String name)> onConfirm);
    // Hides the overlay, then hands the trimmed text to the callback (which may open it again).
    void accept();
    void cancel();
    bool isOpen() const noexcept { return isVisible(); }

    static Layout layoutFor(juce::Rectangle<int> bounds);

    juce::TextEditor& nameEditor() noexcept { return editor; }
    SettingsUnderlineButton& cancelButton() noexcept { return cancelControl; }
    SettingsUnderlineButton& renameButton() noexcept { return renameControl; }
    const juce::String& titleText() const noexcept { return title; }
    const juce::String& labelText() const noexcept { return label; }

    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

private:
    void themeChanged() override;
    void applyTheme();

    ui::ThemeSettings& theme;
    juce::String title;
    juce::String label;
    juce::TextEditor editor;
    SettingsUnderlineButton cancelControl;
    SettingsUnderlineButton renameControl;
    std::function<void(juce::String)> onConfirm;

    JUCE_DECLARE_NON_COPYABLE(DesktopRenameOverlayBase)
};

} // namespace nolk::desktop
