#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace nolk::ui
{

class ThemeSettings;

// A row of equal tab buttons, one per caption, one of them marked as selected. It keeps the
// selected index and reports clicks; what a selection means is its owner's business.
class SettingsPageSelectorComponent final : public juce::Component, private ThemeListener
{
public:
    class PageButton final : public juce::Button
    {
    public:
        PageButton(ThemeSettings& theme, const juce::String& caption);

        bool isSelected() const noexcept { return selected; }
        void setSelectedFlag(bool shouldBeSelected) { selected = shouldBeSelected; }
        // 11 pt bold, 10 pt under 68 px of width.
        juce::Font captionFont() const;

        void paintButton(juce::Graphics& g, bool isMouseOver, bool isDown) override;

    private:
        ThemeSettings& theme;
        bool selected = false;
    };

    SettingsPageSelectorComponent(ThemeSettings& theme, std::vector<juce::String> captions);
    ~SettingsPageSelectorComponent() override;

    // Called after a click with the clicked button's index, also for the selected one.
    std::function<void(int)> onPageSelected;

    // Clamped into the captions; reports nothing. With no captions it does nothing.
    void setSelectedIndex(int index);
    int getSelectedIndex() const noexcept { return selectedIndex; }

    int buttonCount() const noexcept { return static_cast<int>(buttons.size()); }
    PageButton& button(int index) { return *buttons[static_cast<std::size_t>(index)]; }
    const std::vector<juce::String>& captions() const noexcept { return pageTitles; }

    void resized() override;

private:
    void themeChanged() override;
    void rebuildButtons();
    void refreshButtons();
    void buttonClicked(int index);

    ThemeSettings& theme;
    std::vector<juce::String> pageTitles;
    std::vector<std::unique_ptr<PageButton>> buttons;
    int selectedIndex = 0;
};

} // namespace nolk::ui
