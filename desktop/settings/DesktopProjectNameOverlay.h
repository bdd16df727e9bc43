#pragma once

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

// The project name prompt of save and save as. Accepting (the button or Return) hands over
// the field's text as a clean package name, never an empty one; CANCEL and Escape drop the
// callback without calling it.
class DesktopProjectNameOverlay final : public juce::Component,
                                        private ui::ThemeListener,
                                        private juce::FocusChangeListener
{
public:
    explicit DesktopProjectNameOverlay(ui::ThemeSettings& theme);
    ~DesktopProjectNameOverlay() override;

    void open(juce::String heading, juce::String saveCaption, juce::String initialText,
              std::function<void(juce::String)> onAccept);

    void accept();
    void cancel();

    const juce::String& heading() const noexcept { return headingText; }
    bool isArmed() const noexcept { return onAccept != nullptr; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;

private:
    void themeChanged() override;
    void applyTheme();
    // While the prompt shows, the keyboard stays in it: a window that gets the keyboard back
    // (after a menu, from the window manager) hands it to its first component otherwise.
    void globalFocusChanged(juce::Component* focused) override;

    ui::ThemeSettings& theme;
    juce::String headingText;

public:
    juce::TextEditor nameEditor;
    SettingsUnderlineButton cancelButton;
    SettingsUnderlineButton saveButton;

private:
    std::function<void(juce::String)> onAccept;
};

} // namespace nolk::desktop
