#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace nolk::desktop
{

// Where the BROWSER page puts its parts, from the PADS page's column metrics: the pad column at
// the left, the category bar, title line, search box and list in the middle, the preview, the
// "TAGS" heading and the tag area at the right.
struct BrowserPageLayout
{
    static constexpr int categoryCount = 10;
    static constexpr int rowPitch = 42;
    static constexpr int rowInset = 4;

    juce::Rectangle<int> padColumn;
    // The pads page's bounds inside the clip that shows its pad column.
    juce::Rectangle<int> padsPageInClip;
    std::array<juce::Rectangle<int>, categoryCount> categoryButtons;
    juce::Rectangle<int> title;
    juce::Rectangle<int> searchBox;
    juce::Rectangle<int> listViewport;
    juce::Rectangle<int> previewPanel;
    juce::Rectangle<int> tagsLabel;
    juce::Rectangle<int> tagViewport;

    static BrowserPageLayout compute(juce::Rectangle<int> bounds);

    // The list content is at least as tall as its viewport and holds every row.
    static int listContentHeight(int viewportHeight, int entryCount);
    // The band a row needs on screen when it is scrolled into view (list coordinates).
    static juce::Range<int> rowScrollSlot(int index);
};

// The tag area: chips in rows 32 px apart, the add-tag chip after the last one.
struct BrowserTagChipLayout
{
    std::vector<juce::Rectangle<int>> chips;
    juce::Rectangle<int> addChip;
    int height = 0;

    static int chipWidth(int labelLength);
    static BrowserTagChipLayout compute(const std::vector<int>& labelLengths, int width, bool addChipEditing);
};

// The tag chips at the right end of an audio row.
struct BrowserRowTagChips
{
    // What the chips take of the caption area, at most `available`.
    static int reservedWidth(const std::vector<juce::String>& tags, int available);
    // The chips from the last tag (rightmost) to the first, never wider than the area.
    static std::vector<juce::Rectangle<float>> chipRects(juce::Rectangle<int> area, const std::vector<juce::String>& tags);
};

} // namespace nolk::desktop
