#pragma once

#include "ui/theme/ThemeColourRole.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// A flat themed button with a caption (or a small transport icon) and an underline that
// marks the selected state: the selected text colour and a 3 px opaque underline when
// selected, the plain text and a faint 1 px line when not. A popup-menu click (the right
// button) never presses it; its release goes to onSecondaryClick instead of onClick.
class SettingsUnderlineButton final : public juce::Button, private ui::ThemeListener
{
public:
    enum class Icon : std::int32_t
    {
        none = 0,
        stop = 1,   // filled square
        play = 2,   // triangle pointing right
        record = 3, // filled circle
    };

    SettingsUnderlineButton(ui::ThemeSettings& theme, juce::String caption);
    ~SettingsUnderlineButton() override;

    std::function<void(const juce::MouseEvent&)> onSecondaryClick;

    void setSelected(bool shouldBeSelected);
    bool isSelected() const noexcept { return selected; }
    // The older names of the selected state, still used by the timeline toolbar.
    void setLit(bool shouldBeLit) { setSelected(shouldBeLit); }
    bool isLit() const noexcept { return selected; }

    void setIcon(Icon newIcon);
    Icon icon() const noexcept { return iconShown; }

    // The underline's colour role in place of the default `groupSelectorSelectedText`.
    void setUnderlineColourRole(ui::ThemeColourRole role);
    // The caption's tracking in place of the default 1.0.
    void setTextTracking(float tracking);
    void setTrackingOverride(float tracking) { setTextTracking(tracking); }

    // The square an icon is drawn in: side min(18, width - 8, height - 16), centred in the
    // bounds inset 4 px horizontally and 8 px vertically.
    juce::Rectangle<float> iconArea() const;
    juce::Colour underlineColour() const;
    juce::Colour contentColour() const;
    // The caption's font: 11 pt bold, 10 pt under 96 px of width.
    juce::Font captionFont() const;

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    bool selected = false;
    Icon iconShown = Icon::none;
    std::optional<ui::ThemeColourRole> underlineRole;
    std::optional<float> captionTracking;
};

} // namespace nolk::desktop
