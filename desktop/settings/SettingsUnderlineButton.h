#pragma once

#include "ui/theme/ThemeColourRole.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// A flat themed button with a caption (or a small transport icon) and an underline that
// says whether it is lit: the bold selected text and a 3 px underline when lit, the plain
// text and a faint 1 px line when not.
class SettingsUnderlineButton final : public juce::Button, private ui::ThemeListener
{
public:
    enum class IconKind : int
    {
        caption = 0,
        stop = 1,   // filled square
        play = 2,   // triangle pointing right
        record = 3, // filled circle
    };

    SettingsUnderlineButton(ui::ThemeSettings& theme, const juce::String& caption);
    ~SettingsUnderlineButton() override;

    void setLit(bool shouldBeLit);
    bool isLit() const noexcept { return lit; }

    void setIconKind(IconKind kind);
    IconKind iconKind() const noexcept { return icon; }

    // The underline's colour role in place of the default `groupSelectorSelectedText`.
    void setUnderlineColourOverride(ui::ThemeColourRole role);
    // The caption's widening in place of the default 1.0.
    void setTrackingOverride(float tracking);

    // The square an icon is drawn in: min(width - 8, height - 16, 18), centred.
    juce::Rectangle<float> iconArea() const;
    juce::Colour underlineColour() const;
    juce::Colour contentColour() const;

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    bool lit = false;
    IconKind icon = IconKind::caption;
    ui::ThemeColourRole underlineRole = ui::ThemeColourRole::groupSelectorSelectedText;
    bool underlineOverridden = false;
    float tracking = 1.0f;
    bool trackingOverridden = false;
};

} // namespace nolk::desktop
