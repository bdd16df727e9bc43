#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace nolk::ui
{

class ThemeSettings;

// The playback line over the waveform editor. It lives in its own transparent child so that a
// moving line repaints only two narrow strips, never the waveform's whole area.
class WaveformPlaybackOverlayComponent final : public juce::Component
{
public:
    // The line and the padding of each repainted strip.
    static constexpr int lineStripWidth = 2;
    static constexpr int lineStripPadding = 5;

    explicit WaveformPlaybackOverlayComponent(ThemeSettings& theme);

    // Values are clamped (position and view start to 0..1, view end to viewStart..1); an
    // unchanged state repaints nothing.
    void setPlaybackState(bool playheadVisible, double playheadPosition, double viewStart, double viewEnd);

    // The line's x for the stored state: absent while hidden, for an empty view or component,
    // and for a position outside the view.
    std::optional<double> playheadX() const;

    bool isPlayheadVisible() const noexcept { return playheadVisible; }
    double getPlayheadPosition() const noexcept { return playheadPosition; }

    void paint(juce::Graphics& g) override;

private:
    ThemeSettings& theme;
    bool playheadVisible = false;
    double playheadPosition = 0.0;
    double viewStart = 0.0;
    double viewEnd = 1.0;
};

} // namespace nolk::ui
