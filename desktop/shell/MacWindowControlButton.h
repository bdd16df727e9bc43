#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::desktop
{

enum class MacWindowControlKind : int
{
    close = 0,
    minimise = 1,
    maximise = 2,
};

// A round window button of the custom chrome: red close, amber minimise, green maximise, with
// its glyph only while the pointer is on it. What a click does is the owner's.
class MacWindowControlButton final : public juce::Button
{
public:
    static constexpr float circleDiameter = 13.0f;

    explicit MacWindowControlButton(MacWindowControlKind kind);

    MacWindowControlKind kind() const noexcept { return controlKind; }
    // The circle's colour in the given button state.
    juce::Colour circleColour(bool highlighted, bool down) const;

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    MacWindowControlKind controlKind;
};

} // namespace nolk::desktop
