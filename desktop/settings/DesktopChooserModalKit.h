#pragma once

// What the insert-effect and instrument plug-in choosers share: the frame's geometry, the
// SEARCH field, the search rule for plug-ins, the list with its rows and scroll bar, and the
// painting of the backdrop, panel and section headers.
#include "domain/ExternalPluginInsertState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

struct ChooserFrameLayout
{
    juce::Rectangle<int> panel, headerRow, closeButton, smallTitle, largeTitle, content, searchField, listArea;
};

// The frame for a chooser of the given size; every part is clamped at zero size.
ChooserFrameLayout chooserFrameLayout(juce::Rectangle<int> bounds);

constexpr int chooserSectionHeaderHeight = 34;
constexpr int chooserSectionGap = 8;
constexpr int chooserRowHeight = 34;
constexpr int chooserRowPitch = 40;

// max(matches, 1) rows, the last without its gap.
int chooserContentHeight(int matches) noexcept;
// 0 ... max(0, content - list).
int clampChooserOffset(int offset, int contentHeight, int listHeight) noexcept;
// The offset after one wheel event: 48 a unit sideways, 72 a unit down, clamped.
int chooserWheelOffset(int offset, const juce::MouseWheelDetails& wheel, int contentHeight, int listHeight) noexcept;

// The search field's text, trimmed and lower-cased.
juce::String chooserSearchQuery(const juce::TextEditor& field);
// Empty query: everything; else the display name, the maker or the format contains it.
bool pluginChoiceMatchesSearch(const domain::ExternalPluginInsertState& plugin, const juce::String& query);
// descriptiveName when set, else name.
juce::String pluginChoiceDisplayName(const domain::ExternalPluginInsertState& plugin);

// The SEARCH field: one line, select-all on focus, the hint, the theme's colours.
void configureChooserSearchField(juce::TextEditor& field);
void applyChooserSearchFieldTheme(juce::TextEditor& field, const ui::ThemeSettings& theme);

// The dimmed window, the panel, both title lines and the X.
void paintChooserFrame(juce::Graphics& g, const ui::ThemeSettings& theme, const ChooserFrameLayout& layout,
                       juce::Rectangle<int> bounds, const juce::String& smallTitle, const juce::String& largeTitle);
// What a section header's chevron shows.
enum class ChooserChevron
{
    none,
    collapsed,
    expanded,
};
// A section header box with its chevron.
void paintChooserSectionHeader(juce::Graphics& g, const ui::ThemeSettings& theme, juce::Rectangle<int> box,
                               const juce::String& text, ChooserChevron chevron);

// One list: background, outline, the rows that overlap it (or the empty text), the scroll bar.
// Returns the visible rows: the index of each into the matches and its visible rectangle.
struct ChooserVisibleRow
{
    int index = 0;
    juce::Rectangle<int> hitArea;
};
std::vector<ChooserVisibleRow> paintChooserList(juce::Graphics& g, const ui::ThemeSettings& theme,
                                                juce::Rectangle<int> list, int matches, int offset,
                                                const std::function<juce::String(int)>& rowText, bool enabled,
                                                const juce::String& emptyText);

// The visible rows without painting (what a paint would record).
std::vector<ChooserVisibleRow> chooserVisibleRows(juce::Rectangle<int> list, int matches, int offset);

// The thumb of a list's scroll bar; empty when the content fits.
juce::Rectangle<float> chooserScrollThumb(juce::Rectangle<int> list, int contentHeight, int offset);

} // namespace nolk::desktop
