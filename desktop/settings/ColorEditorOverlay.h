#pragma once

#include "desktop/settings/SettingsUnderlineButton.h"
#include "ui/theme/ThemeColourRole.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// The colour editor over the settings panel: a colour selector on one theme role whose every
// change goes into the live theme at once and is reported to be stored; DONE closes it. There
// is no cancel and no undo step.
class ColorEditorOverlay final : public juce::Component, private juce::ChangeListener
{
public:
    ColorEditorOverlay(ui::ThemeSettings& theme, std::function<void()> onColourChanged);
    ~ColorEditorOverlay() override;

    // Shows the editor on the role with the role's colour, changing nothing.
    void open(ui::ThemeColourRole role);
    // Hides it; change messages still queued are ignored from now on.
    void finish();

    ui::ThemeColourRole editedRole() const noexcept { return role; }
    bool isEditing() const noexcept { return editing; }

    // The card for the overlay's bounds.
    juce::Rectangle<int> panelBounds() const;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void applySelectorColours();

    ui::ThemeSettings& theme;
    std::function<void()> onColourChanged;
    ui::ThemeColourRole role = ui::ThemeColourRole::accent;
    bool syncing = false;
    bool editing = false;

public:
    juce::ColourSelector colourSelector;
    SettingsUnderlineButton doneButton;
};

} // namespace nolk::desktop
