#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{

class ThemeSettings;

// The thin scroll bar (8 px) of the settings pages and the scrolling workspaces: a rounded track
// in the border colour, faint, with a rounded accent thumb that brightens under the pointer and
// more while it is held. Colours are read from the theme at every paint, so a palette change
// shows at the next repaint without a listener.
class SettingsScrollBarLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    static constexpr float trackAlpha = 0.24f;
    static constexpr float thumbAlpha = 0.62f;
    static constexpr float thumbHoverAlpha = 0.82f;
    static constexpr float thumbPressedAlpha = 0.96f;
    static constexpr int scrollBarWidth = 8;

    explicit SettingsScrollBarLookAndFeel(const ThemeSettings& theme);

    // The thumb's alpha for the pointer's state over it.
    static float thumbAlphaFor(bool isMouseOver, bool isMouseDown) noexcept;
    // The track: the bar inset 1.5 px across and 1 px along it.
    static juce::Rectangle<float> trackArea(int x, int y, int width, int height, bool isScrollbarVertical) noexcept;
    // The thumb: 1 px inside the bar across it, then half a pixel in on every side (never negative).
    static juce::Rectangle<float> thumbArea(int x, int y, int width, int height, bool isScrollbarVertical,
                                            int thumbStartPosition, int thumbSize) noexcept;

    void drawScrollbar(juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                       bool isMouseDown) override;
    int getDefaultScrollbarWidth() override { return scrollBarWidth; }
    bool areScrollbarButtonsVisible() override { return false; }
    int getMinimumScrollbarThumbSize(juce::ScrollBar& scrollbar) override;

private:
    const ThemeSettings& theme;
};

} // namespace nolk::ui
