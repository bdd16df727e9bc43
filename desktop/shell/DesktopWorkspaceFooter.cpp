/*
 * Lays out and draws two groups of page buttons, each reporting clicks through its own callback.
 * The constructor makes a top-pane and a bottom-pane button for each entry of pages, so one index
 * names the same page in both vectors. resized() passes the stored centre area to layoutFor, which
 * fills the space on either side of the gap through groupButtons. Clicks and setSelectedPages
 * write selectedTop and selectedBottom, and refreshSelection copies them to the buttons.
 */
#include "desktop/shell/DesktopWorkspaceFooter.h"

#include "ui/drawing/MonoFont.h"
#include "ui/drawing/NavIcon.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

using ui::ThemeColourRole;

namespace
{
// Splits a width into count buttons, giving the remainder to the first ones a pixel each. For
// width 101 and count 3 the spacing is 2, usable is 97, base is 32 and wider is 1, so the widths
// are 33, 32 and 32 and the last button ends exactly at 101. A positive count yields exactly that
// many rectangles, though some may be empty.
std::vector<juce::Rectangle<int>> groupButtons(int left, int width, int top, int height, int count)
{
    std::vector<juce::Rectangle<int>> buttons;
    if (count <= 0)
        return buttons;
    const int spacing = width >= 420 ? 4 : 2;
    const int usable = width - (count - 1) * spacing;
    const int base = std::max(1, usable / count);
    const int wider = usable > 0 ? usable % count : 0;
    const int right = left + std::max(0, width);
    int x = left;
    for (int i = 0; i < count; ++i)
    {
        const int w = base + (i < wider ? 1 : 0);
        // When the row is too narrow, base stays at 1 and this clamp keeps the buttons inside:
        // width 5 and count 8 give one-pixel buttons at offsets 0 and 3, then empty ones at 5.
        const int clipped = std::clamp(right - x, 0, w);
        buttons.emplace_back(x, top, clipped, height);
        x = std::min(right, x + w + spacing);
    }
    return buttons;
}
} // namespace

DesktopWorkspaceFooter::Layout DesktopWorkspaceFooter::layoutFor(juce::Rectangle<int> bounds,
                                                                 juce::Rectangle<int> centreArea,
                                                                 int buttonsPerGroup)
{
    Layout layout;
    const int x = bounds.getX();
    const int width = bounds.getWidth();
    if (centreArea.getWidth() > 0 && centreArea.getHeight() > 0)
        layout.gap = { centreArea.getX(), centreArea.getRight() };
    else
    {
        // The fallback gap is 360 until a third of the width takes over at 1080, and it stops
        // growing at 520. A bar 1280 wide starting at 0 gets a gap of 426, from 427 to 853.
        const int gapWidth = width < 1080 ? 360 : std::min(width / 3, 520);
        const int gapLeft = x + (width - gapWidth) / 2;
        layout.gap = { gapLeft, gapLeft + gapWidth };
    }

    const int top = bounds.getY() + 5;
    const int height = std::max(bounds.getHeight() - 10, 0);
    const int leftEnd = layout.gap.getStart() - 10;
    // On a very narrow bar leftEnd falls left of the margin. The start follows it, so the group
    // collapses to zero width instead of reaching into the gap.
    const int leftStart = std::min(x + 12, leftEnd);
    layout.left = groupButtons(leftStart, std::max(0, leftEnd - leftStart), top, height, buttonsPerGroup);
    const int rightStart = layout.gap.getEnd() + 10;
    layout.right = groupButtons(rightStart, std::max(0, x + width - 12 - rightStart), top, height, buttonsPerGroup);
    return layout;
}

DesktopWorkspaceFooter::DesktopWorkspaceFooter(ui::ThemeSettings& themeToUse, std::function<void(Page)> topPage,
                                               std::function<void(Page)> bottomPage)
    : theme(themeToUse), onTopPage(std::move(topPage)), onBottomPage(std::move(bottomPage))
{
    theme.addListener(*this);
    for (const auto& info : pages)
    {
        auto& top = topPaneButtons.emplace_back(std::make_unique<PageButton>(theme, info));
        auto& bottom = bottomPaneButtons.emplace_back(std::make_unique<PageButton>(theme, info));
        top->onClick = [this, page = info.page] {
            // The mark changes before the callback runs, so a callback that calls setSelectedPages
            // has the last word. Clicking the page already selected still reports it.
            selectedTop = static_cast<int>(page);
            refreshSelection();
            if (onTopPage)
                onTopPage(page);
        };
        bottom->onClick = [this, page = info.page] {
            selectedBottom = static_cast<int>(page);
            refreshSelection();
            if (onBottomPage)
                onBottomPage(page);
        };
        addAndMakeVisible(*top);
        addAndMakeVisible(*bottom);
    }
}

DesktopWorkspaceFooter::~DesktopWorkspaceFooter()
{
    theme.removeListener(*this);
}

void DesktopWorkspaceFooter::setSelectedPages(Page top, Page bottom)
{
    selectedTop = static_cast<int>(top);
    selectedBottom = static_cast<int>(bottom);
    refreshSelection();
}

void DesktopWorkspaceFooter::refreshSelection()
{
    for (auto& button : topPaneButtons)
        button->setSelectedPage(static_cast<int>(button->page()) == selectedTop);
    for (auto& button : bottomPaneButtons)
        button->setSelectedPage(static_cast<int>(button->page()) == selectedBottom);
}

void DesktopWorkspaceFooter::setCentreArea(juce::Rectangle<int> area)
{
    // Nothing moves here: the area takes effect at the next resized().
    centreArea = area;
}

void DesktopWorkspaceFooter::paint(juce::Graphics& g)
{
    g.fillAll(theme.colour(ThemeColourRole::desktopTransportFooterBackground));
    g.setColour(theme.colour(ThemeColourRole::desktopTransportFooterBorder));
    g.fillRect(0, 0, getWidth(), 1);
}

void DesktopWorkspaceFooter::resized()
{
    const auto layout = layoutFor(getLocalBounds(), centreArea, static_cast<int>(topPaneButtons.size()));
    for (size_t i = 0; i < topPaneButtons.size(); ++i)
    {
        // layoutFor returns one rectangle per button for each group, and both vectors have the
        // same size, which keeps these indices in range.
        topPaneButtons[i]->setBounds(layout.left[i]);
        bottomPaneButtons[i]->setBounds(layout.right[i]);
    }
}

DesktopWorkspaceFooter::PageButton::PageButton(ui::ThemeSettings& themeToUse, const PageInfo& info)
    : juce::Button(info.title), theme(themeToUse), pageShown(info.page)
{
    setButtonText(info.title);
    setTitle(info.title);
    setDescription(info.title);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    theme.addListener(*this);
}

DesktopWorkspaceFooter::PageButton::~PageButton()
{
    theme.removeListener(*this);
}

void DesktopWorkspaceFooter::PageButton::setSelectedPage(bool isSelected)
{
    if (selected == isSelected)
        return;
    selected = isSelected;
    repaint();
}

void DesktopWorkspaceFooter::PageButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds();
    if (!selected && (highlighted || down))
    {
        const auto fill = theme.colour(ThemeColourRole::navigationItemBackground)
                              .interpolatedWith(theme.colour(ThemeColourRole::accent), down ? 0.14f : 0.07f);
        g.setColour(fill);
        g.fillRoundedRectangle(bounds.toFloat().reduced(3.0f, 4.0f), 6.0f);
    }

    const auto iconColour = theme.colour(selected ? ThemeColourRole::navigationSelectedIcon
                                                  : ThemeColourRole::navigationInactiveIcon);
    const auto textColour = theme.colour(selected ? ThemeColourRole::navigationSelectedText
                                                  : ThemeColourRole::navigationInactiveText);
    const int width = getWidth();
    const int height = getHeight();
    // Widths of 47, 48 and 62 get icons of 16, 18 and 20. The icon sits 5 pixels above centre: at
    // height 54 a 20-pixel icon spans 12 to 32, clear of the label box that starts at 34.
    const int iconSize = width < 48 ? 16 : (width < 62 ? 18 : 20);
    const juce::Rectangle<float> icon(static_cast<float>((width - iconSize) / 2),
                                      static_cast<float>((height - iconSize) / 2 - 5), static_cast<float>(iconSize),
                                      static_cast<float>(iconSize));
    drawNavIcon(g, pageShown, icon, iconColour);

    const float fontHeight = width < 50 ? 7.0f : (width < 62 ? 7.8f : 8.6f);
    g.setColour(textColour);
    drawCentredSpacedText(g, getButtonText(),
                          { 1, 34, std::max(0, width - 2), std::max(0, height - 34) },
                          monoFont(fontHeight, juce::Font::bold), 1.0f);
}

} // namespace nolk::desktop
