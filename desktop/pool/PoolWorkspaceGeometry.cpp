#include "desktop/pool/PoolWorkspaceGeometry.h"

#include <algorithm>

namespace nolk::desktop
{
namespace
{
constexpr int pageMarginX = 14;
constexpr int pageMarginY = 12;
constexpr int poolSectionGap = 14;
constexpr int sectionInset = 10;
constexpr int sectionHeading = 24;
constexpr int columnGap = 8;
constexpr int columnInset = 8;
constexpr int columnHeading = 22;
constexpr int scrollStrip = 10;
} // namespace

PoolSections poolSectionsFor(juce::Rectangle<int> page)
{
    const int inner = std::max(page.getWidth() - 2 * pageMarginX, 0);
    const int patternWidth = std::min((inner - 2 * poolSectionGap) / 3 * 2 + poolSectionGap, inner);
    const int gap = std::min(inner - patternWidth, poolSectionGap);
    const int height = std::max(page.getHeight() - 2 * pageMarginY, 0);
    const int left = page.getX() + pageMarginX;
    const int top = page.getY() + pageMarginY;
    return { { left, top, patternWidth, height }, { left + patternWidth + gap, top, inner - patternWidth - gap, height } };
}

std::array<juce::Rectangle<int>, 8> poolGroupColumnsFor(juce::Rectangle<int> section)
{
    const int width = (std::max(section.getWidth(), 20) - 2 * sectionInset - 7 * columnGap) / 8;
    const int inner = std::max(section.getHeight() - 2 * sectionInset, 0);
    const int heading = std::min(inner, sectionHeading);
    std::array<juce::Rectangle<int>, 8> columns;
    for (int i = 0; i < 8; ++i)
        columns[static_cast<std::size_t>(i)] = { section.getX() + sectionInset + i * (width + columnGap),
                                                 section.getY() + sectionInset + heading, width, inner - heading };
    return columns;
}

int poolColumnInnerHeight(juce::Rectangle<int> column)
{
    return std::max(column.getHeight() - 2 * columnInset, 0);
}

juce::Rectangle<int> poolColumnContentBounds(juce::Rectangle<int> column)
{
    const int inner = poolColumnInnerHeight(column);
    const int heading = std::min(inner, columnHeading);
    return { column.getX() + columnInset, column.getY() + columnInset + heading,
             std::max(column.getWidth() - 2 * columnInset, 0), inner - heading };
}

juce::Rectangle<int> poolColumnViewportBounds(juce::Rectangle<int> column)
{
    return poolColumnContentBounds(column).withWidth(std::max(column.getWidth() - 2 * columnInset - scrollStrip, 0));
}

int poolSequenceInnerHeight(juce::Rectangle<int> section)
{
    return std::max(section.getHeight() - 2 * sectionInset, 0);
}

juce::Rectangle<int> poolSequenceContentBounds(juce::Rectangle<int> section)
{
    const int inner = poolSequenceInnerHeight(section);
    const int heading = std::min(inner, sectionHeading);
    return { section.getX() + sectionInset, section.getY() + sectionInset + heading,
             std::max(section.getWidth() - 2 * sectionInset, 0), inner - heading };
}

juce::Rectangle<int> poolSequenceViewportBounds(juce::Rectangle<int> section)
{
    return poolSequenceContentBounds(section).withWidth(std::max(section.getWidth() - 2 * sectionInset - scrollStrip, 0));
}

int poolGroupContentHeightFor(int patternCount)
{
    return patternCount >= 1 ? patternCount * poolPatternCardPitch - (poolPatternCardPitch - poolPatternCardHeight) : 0;
}

int poolSequenceContentHeightFor(int sequenceCount)
{
    return sequenceCount >= 1 ? sequenceCount * poolSequenceCardPitch - (poolSequenceCardPitch - poolSequenceCardHeight)
                              : 0;
}

int poolMaxGroupScrollFor(int contentHeight, int columnInnerHeight)
{
    return std::max(contentHeight - std::max(columnInnerHeight - columnHeading, 0), 0);
}

int poolMaxSequenceScrollFor(int contentHeight, int sectionInnerHeight)
{
    return std::max(contentHeight - std::max(sectionInnerHeight - sectionHeading, 0), 0);
}

} // namespace nolk::desktop
