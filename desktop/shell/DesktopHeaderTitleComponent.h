#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// The brand, the version and the project's title. It lets every mouse event through, so a
// press on it drags the window like a press on the header.
class DesktopHeaderTitleComponent final : public juce::Component, private ui::ThemeListener
{
public:
    static constexpr const char* brand = "NOLK STUDIO";

    explicit DesktopHeaderTitleComponent(ui::ThemeSettings& theme);
    ~DesktopHeaderTitleComponent() override;

    void setVersionText(const juce::String& text);
    const juce::String& versionText() const noexcept { return version; }
    // Repaints only when the text changes.
    void setProjectTitle(const juce::String& text);
    const juce::String& projectTitle() const noexcept { return title; }

    // Where the project title goes; it is drawn only when this is at least 25 pixels wide.
    juce::Rectangle<int> projectTitleArea() const;

    void paint(juce::Graphics& g) override;

private:
    void themeChanged() override { repaint(); }
    int brandWidth() const;
    int versionWidth() const;

    ui::ThemeSettings& theme;
    juce::String version;
    juce::String title;
};

} // namespace nolk::desktop
