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

// "DELETE PROJECT?" over the settings panel: CANCEL hides it, DELETE hides it and then hands
// the package folder to onDelete once.
class ProjectDeleteConfirmOverlay final : public juce::Component, private ui::ThemeListener
{
public:
    ProjectDeleteConfirmOverlay(ui::ThemeSettings& theme, std::function<void(juce::File)> onDelete);
    ~ProjectDeleteConfirmOverlay() override;

    // An empty file shows nothing.
    void open(juce::File folder);
    void cancel();
    void confirmDelete();

    const juce::File& pendingFile() const noexcept { return pending; }
    const juce::String& projectName() const noexcept { return name; }
    // The panel of the card for the overlay's bounds.
    juce::Rectangle<int> panelBounds() const;
    static juce::String deleteMessage(const juce::String& projectName);

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;

public:
    SettingsUnderlineButton cancelButton;
    SettingsUnderlineButton deleteButton;

private:
    std::function<void(juce::File)> onDelete;
    juce::File pending;
    juce::String name;
};

} // namespace nolk::desktop
