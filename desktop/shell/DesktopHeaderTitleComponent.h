#pragma once

#include "ui/drawing/FittedLine.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// The brand, the version and the project's title. A title too long for its place keeps its start
// and ends in an ellipsis, with the unsaved mark " *" still after it. It lets
// every mouse event through, so a press on it drags the window like a press on the header.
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
    // The project title as it is drawn there: upper-cased and fitted to the area.
    ui::FittedLine shownProjectTitle() const;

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
