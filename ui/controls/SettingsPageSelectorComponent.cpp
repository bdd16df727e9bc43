/*
 * Builds one tab button per caption, lays them out side by side and marks one as selected.
 * `selectedIndex` is the value that counts; `refreshButtons` copies it into the buttons' flags,
 * which `paintButton` reads. A click passes through `setSelectedIndex` and then `onPageSelected`,
 * while an owner that calls `setSelectedIndex` itself gets no callback. The buttons have no size
 * until the component's first `resized`.
 */
#include "ui/controls/SettingsPageSelectorComponent.h"

#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::ui
{

SettingsPageSelectorComponent::PageButton::PageButton(ThemeSettings& themeSettings, const juce::String& caption)
    : juce::Button(caption), theme(themeSettings)
{
    setTitle(caption);
    setDescription(caption);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

juce::Font SettingsPageSelectorComponent::PageButton::captionFont() const
{
    return desktop::monoFont(getWidth() < 68 ? 10.0f : 11.0f, juce::Font::bold);
}

void SettingsPageSelectorComponent::PageButton::paintButton(juce::Graphics& g, bool isMouseOver, bool isDown)
{
    const auto selectedText = theme.colour(ThemeColourRole::groupSelectorSelectedText);
    auto background = theme.colour(ThemeColourRole::groupSelectorBackground);
    // The two tints stack: with both flags set, an opaque background moves 1 - 0.92 * 0.86, about
    // 21 %, towards the selected text colour.
    if (isMouseOver)
        background = background.interpolatedWith(selectedText, 0.08f);
    if (isDown)
        background = background.interpolatedWith(selectedText, 0.14f);
    g.fillAll(background);

    const auto bounds = getLocalBounds();
    // Limited to the height, so that the strip cannot reach above the top of a very low button.
    const int line = std::min(bounds.getHeight(), selected ? 3 : 1);
    g.setColour(selectedText.withMultipliedAlpha(selected ? 1.0f : 0.16f));
    g.fillRect(bounds.withTop(bounds.getBottom() - line));

    g.setColour(selected ? selectedText : theme.colour(ThemeColourRole::groupSelectorText));
    drawCentredSpacedText(g, getButtonText(), bounds.reduced(2, 0), captionFont(), 1.0f);
}

SettingsPageSelectorComponent::SettingsPageSelectorComponent(ThemeSettings& themeSettings,
                                                             std::vector<juce::String> captions)
    : theme(themeSettings), pageTitles(std::move(captions))
{
    theme.addListener(*this);
    rebuildButtons();
}

SettingsPageSelectorComponent::~SettingsPageSelectorComponent()
{
    // Unregistered first, so no theme change can reach buttons that are being destroyed.
    theme.removeListener(*this);
    buttons.clear();
}

void SettingsPageSelectorComponent::rebuildButtons()
{
    buttons.clear();
    for (std::size_t i = 0; i < pageTitles.size(); ++i)
    {
        auto button = std::make_unique<PageButton>(theme, pageTitles[i]);
        // The index is captured by value, so each button keeps its own position.
        button->onClick = [this, index = static_cast<int>(i)] { buttonClicked(index); };
        addAndMakeVisible(*button);
        buttons.push_back(std::move(button));
    }
    // New buttons start unselected; this marks the one at `selectedIndex`.
    refreshButtons();
}

void SettingsPageSelectorComponent::refreshButtons()
{
    for (std::size_t i = 0; i < buttons.size(); ++i)
    {
        auto& button = *buttons[i];
        const bool shouldBeSelected = static_cast<int>(i) == selectedIndex;
        // Skipping unchanged buttons means a new selection repaints only the old and the new one.
        if (button.isSelected() == shouldBeSelected)
            continue;
        button.setSelectedFlag(shouldBeSelected);
        button.setDescription(shouldBeSelected ? juce::String("Selected") : pageTitles[i]);
        button.repaint();
    }
}

void SettingsPageSelectorComponent::setSelectedIndex(int index)
{
    // Without buttons the upper limit below would be -1, and `std::clamp` is undefined when it
    // lies under the lower one.
    if (buttons.empty())
        return;
    selectedIndex = std::clamp(index, 0, static_cast<int>(buttons.size()) - 1);
    refreshButtons();
}

void SettingsPageSelectorComponent::buttonClicked(int index)
{
    // Selected before the callback runs, so the owner already reads the new index there.
    setSelectedIndex(index);
    if (onPageSelected)
        onPageSelected(index);
}

void SettingsPageSelectorComponent::resized()
{
    if (buttons.empty())
        return;
    const int n = static_cast<int>(buttons.size());
    const int width = getWidth();
    const int gap = width < 360 ? 4 : 8;
    const int free = width - (n - 1) * gap;
    // The remainder goes to the first buttons, one pixel each. With 3 buttons in 352 px the gap is
    // 4 and 344 px are free: widths 115, 115 and 114 at x 0, 119 and 238, ending exactly at 352.
    const int each = free / n;
    const int extra = free % n;
    int x = 0;
    for (int i = 0; i < n; ++i)
    {
        const int left = std::max(0, width - x);
        // When the gaps alone exceed the width, `each` is zero or negative; the clamps then give
        // empty buttons and keep `x` within the component.
        const int w = std::min(each + (i < extra ? 1 : 0), left);
        buttons[static_cast<std::size_t>(i)]->setBounds(x, 0, std::max(0, w), getHeight());
        x += std::max(0, w);
        x += std::min(gap, std::max(0, width - x));
    }
}

void SettingsPageSelectorComponent::themeChanged()
{
    // The colours are looked up while painting and not stored, so a repaint is all a new theme
    // needs.
    repaint();
    for (auto& button : buttons)
        button->repaint();
}

} // namespace nolk::ui
