#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// The level meter inside a channel strip: one centred bar (mono) or two bars, filled from the
// bottom by the linear level, amber above 0.78. It shows what its owner hands it; smoothing and
// peak hold belong to the owner.
class DesktopMixerMeterStrip final : public juce::Component
{
public:
    // Levels at or above this are drawn in the warning colour.
    static constexpr float hotLevel = 0.78f;
    static juce::Colour hotColour() noexcept { return juce::Colour(255, 184, 86); }

    explicit DesktopMixerMeterStrip(ui::ThemeSettings& theme);

    // Clamped to 0..1; repaints when either moved by 0.0001 or more.
    void setLevels(float left, float right);
    void setCompact(bool compact);
    void setMono(bool mono);

    float getLevelLeft() const noexcept { return levelLeft; }
    float getLevelRight() const noexcept { return levelRight; }
    bool isCompact() const noexcept { return compact; }
    bool isMono() const noexcept { return mono; }
    int repaintRequests() const noexcept { return repaints; }

    // The colour of a bar's lit part at this level.
    static juce::Colour litColour(const ui::ThemeSettings& theme, float level);

    void paint(juce::Graphics&) override;

private:
    void drawMeterBar(juce::Graphics&, juce::Rectangle<float> bar, float level) const;
    void drawMeterSegments(juce::Graphics&, juce::Rectangle<float> inner) const;
    void requestRepaint();

    ui::ThemeSettings& theme;
    float levelLeft = 0.0f;
    float levelRight = 0.0f;
    bool compact = false;
    bool mono = false;
    int repaints = 0;
};

} // namespace nolk::desktop
