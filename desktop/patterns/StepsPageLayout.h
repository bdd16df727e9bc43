#pragma once

// Where the STEPS page puts its function buttons, step grid and pattern details. Pure
// arithmetic on rectangles; divisions round toward 0.
#include <juce_graphics/juce_graphics.h>

#include <array>

namespace nolk::desktop
{

struct StepGridLayout
{
    int columnGap = 0;
    int groupGap = 0;
    int rowGap = 0;
    std::array<juce::Rectangle<int>, 16> stepHeaderAreas {};
    std::array<juce::Rectangle<int>, 3> groupSeparatorAreas {};
    std::array<juce::Rectangle<int>, 128> cells {}; // row x 16 + column
};

// Eight rows of sixteen columns in four groups of four, the step numbers above them.
StepGridLayout calculateStepGridLayout(juce::Rectangle<int> area);

struct StepsFunctionSectionLayout
{
    std::array<juce::Rectangle<int>, 8> buttons {};
    juce::Rectangle<int> stepGridArea;
};

// The buttons on the group-selector row of the middle column, the grid below them.
StepsFunctionSectionLayout calculateStepsFunctionSectionLayout(juce::Rectangle<int> middleColumn,
                                                               juce::Rectangle<int> selectorRow);

struct PatternDetailsLayout
{
    juce::Rectangle<int> titleArea;
    juce::Rectangle<int> optionsButton;
    juce::Rectangle<int> previewArea;
    // PATTERN, TEMPO, BARS, SIG, TIMING, SWING, HUMANIZE, PAD PROP; TEMPO and SIG stay empty.
    std::array<juce::Rectangle<int>, 8> steppers {};
};

PatternDetailsLayout calculatePatternDetailsLayout(juce::Rectangle<int> column);

// The card inside the preview area (drawn only when the area is at least 53 x 57).
juce::Rectangle<int> patternPreviewCardArea(juce::Rectangle<int> previewArea);
bool patternPreviewCardFits(juce::Rectangle<int> previewArea);
// Where a press arms the pattern drag.
bool patternDragPressHits(juce::Rectangle<int> previewArea, juce::Point<int> point);
// The drag image's area: at most 168 x 74, centred in the card's place; empty for a small area.
juce::Rectangle<int> patternDragImageArea(juce::Rectangle<int> previewArea);

} // namespace nolk::desktop
