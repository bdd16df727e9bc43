#pragma once

// Where the POOL page puts its two sections, its eight group columns and their scrolling lists,
// and how far each list scrolls. Pure arithmetic on integer pixels, message thread or tests.
#include <juce_graphics/juce_graphics.h>

#include <array>

namespace nolk::desktop
{

struct PoolSections
{
    juce::Rectangle<int> patterns;
    juce::Rectangle<int> sequences;
};

inline constexpr int poolPatternCardHeight = 74;
inline constexpr int poolPatternCardPitch = 82;
inline constexpr int poolSequenceCardHeight = 76;
inline constexpr int poolSequenceCardPitch = 85;
inline constexpr int poolWheelStep = 92;
inline constexpr int poolDragStartDistance = 5;

// The pattern section on the left two thirds, the sequence section beside it.
PoolSections poolSectionsFor(juce::Rectangle<int> page);
// The eight group columns inside the pattern section; a narrow page gives empty or negative widths.
std::array<juce::Rectangle<int>, 8> poolGroupColumnsFor(juce::Rectangle<int> patternSection);

// A column's height below its inner inset: the heading and the list share it.
int poolColumnInnerHeight(juce::Rectangle<int> column);
// Below the column heading, with the scroll strip; the viewport leaves the strip out.
juce::Rectangle<int> poolColumnContentBounds(juce::Rectangle<int> column);
juce::Rectangle<int> poolColumnViewportBounds(juce::Rectangle<int> column);
int poolSequenceInnerHeight(juce::Rectangle<int> section);
juce::Rectangle<int> poolSequenceContentBounds(juce::Rectangle<int> section);
juce::Rectangle<int> poolSequenceViewportBounds(juce::Rectangle<int> section);

int poolGroupContentHeightFor(int patternCount);
int poolSequenceContentHeightFor(int sequenceCount);
// Never negative; 0 when everything fits.
int poolMaxGroupScrollFor(int contentHeight, int columnInnerHeight);
int poolMaxSequenceScrollFor(int contentHeight, int sectionInnerHeight);

} // namespace nolk::desktop
