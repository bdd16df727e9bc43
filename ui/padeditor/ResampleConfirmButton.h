#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{

class ThemeSettings;

// A button of the pad editor's full-window dialogs; the primary one carries a thick bottom line.
class ResampleConfirmButton final : public juce::Button, private ThemeListener
{
public:
    ResampleConfirmButton(ThemeSettings& theme, const juce::String& text);
    ~ResampleConfirmButton() override;

    void setPrimary(bool isPrimary);
    bool isPrimary() const noexcept { return primary; }

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override { repaint(); }

    ThemeSettings& theme;
    bool primary = false;
};

} // namespace nolk::ui
