#pragma once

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

// "EDIT SHORTCUT - <action>" over the settings panel: records the next key combination as a
// shortcut text. CONFIRM (or Return) hands the text to the save function once; Escape, the
// close button and CANCEL leave without saving; CLEAN (or Backspace, Delete) empties it.
class ShortcutEditOverlay final : public juce::Component, private ui::ThemeListener
{
public:
    explicit ShortcutEditOverlay(ui::ThemeSettings& theme);
    ~ShortcutEditOverlay() override;

    // Any save function of an earlier opening is dropped without being called.
    void open(juce::String actionLabel, juce::String currentText, std::function<void(juce::String)> onSave);
    // Hides it and drops the save function (a page switch, the dialog's close).
    void dismiss();

    const juce::String& editedActionLabel() const noexcept { return actionLabel; }
    const juce::String& recordedText() const noexcept { return pendingText; }
    bool hasSaveFunction() const noexcept { return static_cast<bool>(onSave); }

    // The card for the overlay's bounds.
    juce::Rectangle<int> panelBounds() const;

    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }
    void leaveWithoutSaving();
    void confirm();

    ui::ThemeSettings& theme;

public:
    SettingsCloseButton closeButton;
    SettingsUnderlineButton cleanButton;
    SettingsUnderlineButton cancelButton;
    SettingsUnderlineButton confirmButton;

private:
    juce::String actionLabel;
    juce::String initialText;
    juce::String pendingText;
    std::function<void(juce::String)> onSave;
};

} // namespace nolk::desktop
