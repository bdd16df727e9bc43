#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// The floating label that follows a folder row dragged toward the folder slots: a folder icon
// and the folder's name. It never takes the mouse and starts hidden.
class DesktopBrowserFolderDragPreview final : public juce::Component, private ui::ThemeListener
{
public:
    explicit DesktopBrowserFolderDragPreview(ui::ThemeSettings& theme);
    ~DesktopBrowserFolderDragPreview() override;

    void setCaption(juce::String text);
    const juce::String& caption() const noexcept { return captionText; }

    void paint(juce::Graphics& g) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    juce::String captionText;
};

} // namespace nolk::desktop
