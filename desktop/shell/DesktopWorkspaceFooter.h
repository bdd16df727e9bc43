#pragma once

#include "ui/pages/DesktopPages.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// The bottom bar of the detached workspace window: a group of page buttons per pane (left for
// the top pane, right for the bottom one) around a free centre, where the window puts its
// transport footer.
class DesktopWorkspaceFooter final : public juce::Component, private ui::ThemeListener
{
public:
    class PageButton;

    // Where the buttons go, for a footer of these bounds and centre area.
    struct Layout
    {
        juce::Range<int> gap;
        std::vector<juce::Rectangle<int>> left;
        std::vector<juce::Rectangle<int>> right;
    };
    static Layout layoutFor(juce::Rectangle<int> bounds, juce::Rectangle<int> centreArea, int buttonsPerGroup);

    DesktopWorkspaceFooter(ui::ThemeSettings& theme, std::function<void(Page)> onTopPage,
                           std::function<void(Page)> onBottomPage);
    ~DesktopWorkspaceFooter() override;

    // The owner's choice: marks the buttons without calling the callbacks.
    void setSelectedPages(Page top, Page bottom);
    int selectedTopPage() const noexcept { return selectedTop; }
    int selectedBottomPage() const noexcept { return selectedBottom; }
    // In the footer's own coordinates; used only when it has positive width and height.
    void setCentreArea(juce::Rectangle<int> area);

    const std::vector<std::unique_ptr<PageButton>>& topButtons() const noexcept { return topPaneButtons; }
    const std::vector<std::unique_ptr<PageButton>>& bottomButtons() const noexcept { return bottomPaneButtons; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }
    void refreshSelection();

    ui::ThemeSettings& theme;
    std::function<void(Page)> onTopPage;
    std::function<void(Page)> onBottomPage;
    std::vector<std::unique_ptr<PageButton>> topPaneButtons;
    std::vector<std::unique_ptr<PageButton>> bottomPaneButtons;
    juce::Rectangle<int> centreArea;
    int selectedTop = static_cast<int>(Page::MIXER);
    int selectedBottom = static_cast<int>(Page::STEPS);
};

class DesktopWorkspaceFooter::PageButton final : public juce::Button, private ui::ThemeListener
{
public:
    PageButton(ui::ThemeSettings& theme, const PageInfo& info);
    ~PageButton() override;

    Page page() const noexcept { return pageShown; }
    bool isSelectedPage() const noexcept { return selected; }
    // Repaints only when the flag changes.
    void setSelectedPage(bool isSelected);

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    Page pageShown;
    bool selected = false;
};

} // namespace nolk::desktop
