#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

class DesktopBrowserWorkspace;

// The menu of one audio file's tags: every available tag as a chip that adds it to or removes
// it from the file; a third tag is refused (its chip is drawn faint). The page keeps one panel
// and reuses it for every file.
class AudioTagDropdownPanel final : public juce::Component, private ui::ThemeListener
{
public:
    class ChipButton final : public juce::Button
    {
    public:
        ChipButton(AudioTagDropdownPanel& panel, const juce::String& tag);
        void clicked() override;
        void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

    private:
        AudioTagDropdownPanel& panel;
    };

    AudioTagDropdownPanel(ui::ThemeSettings& theme, DesktopBrowserWorkspace& page);
    ~AudioTagDropdownPanel() override;

    // 62 px under 4 characters, 8 px a character plus 30 up to 72 px of text, else 108.
    static int chipWidth(int labelLength);
    int preferredHeight(int width) const;

    void setFile(const juce::File& file) { audioFile = file; }
    const juce::File& file() const noexcept { return audioFile; }
    void rebuildChips();
    const std::vector<std::unique_ptr<ChipButton>>& chips() const noexcept { return chipButtons; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    DesktopBrowserWorkspace& page;
    juce::File audioFile;
    std::vector<std::unique_ptr<ChipButton>> chipButtons;
};

} // namespace nolk::desktop
