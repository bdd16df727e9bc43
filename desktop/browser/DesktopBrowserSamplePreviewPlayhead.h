#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// The sample preview's playhead line over the waveform. A move repaints only the strips under
// its old and new line, never the waveform below. It never takes the mouse.
class DesktopBrowserSamplePreviewPlayhead final : public juce::Component
{
public:
    explicit DesktopBrowserSamplePreviewPlayhead(ui::ThemeSettings& theme);

    // 0..1 of the sample; shown only while the preview has a file.
    void setPosition(double position, bool shown);
    double position() const noexcept { return position_; }
    bool isShownLine() const noexcept { return shown_; }

    void paint(juce::Graphics& g) override;

private:
    std::optional<double> lineX() const;

    ui::ThemeSettings& theme;
    double position_ = 0.0;
    bool shown_ = false;
};

} // namespace nolk::desktop
