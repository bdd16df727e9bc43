// The POOL page's painting: sections, group columns, cards, scroll bars and the floating card.
#include "desktop/pool/DesktopPoolWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/pool/PoolCardNotes.h"
#include "desktop/pool/PoolWorkspaceGeometry.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "ui/drawing/FittedLine.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{
namespace
{
using Role = ui::ThemeColourRole;

// Shifts the box by half a pixel and shortens it by one, so a stroke about one pixel wide fills
// whole pixels and stays inside the area. An area at (10, 20) of 100 x 50 becomes (10.5, 20.5) of
// 99 x 49. An empty area gives size 0 rather than a negative one.
juce::Rectangle<float> outlineBox(juce::Rectangle<int> area)
{
    return { static_cast<float>(area.getX()) + 0.5f, static_cast<float>(area.getY()) + 0.5f,
             static_cast<float>(std::max(area.getWidth() - 1, 0)), static_cast<float>(std::max(area.getHeight() - 1, 0)) };
}

void drawSectionFrame(juce::Graphics& g, const ui::ThemeSettings& theme, juce::Rectangle<int> section,
                      const juce::String& heading)
{
    g.setColour(theme.colour(Role::panelBackground).withAlpha(0.34f));
    g.fillRoundedRectangle(section.toFloat(), 8.0f);
    g.setColour(theme.colour(Role::panelBorder));
    g.drawRoundedRectangle(outlineBox(section), 8.0f, 1.0f);
    g.setColour(theme.colour(Role::desktopWorkspaceSectionHeading));
    // The heading line is 18 pixels high at most and shrinks with the section: a section 30 high
    // leaves 30 - 16 = 14.
    drawLeftSpacedText(g, heading,
                       { section.getX() + 10, section.getY() + 8, std::max(section.getWidth() - 20, 0),
                         std::min(std::max(section.getHeight() - 16, 0), 18) },
                       monoFont(11.0f, juce::Font::bold), 1.0f);
}

void drawVerticalScrollbar(juce::Graphics& g, const ui::ThemeSettings& theme, juce::Rectangle<int> area,
                           int contentHeight, int viewportHeight, int offset, int maxOffset, juce::Colour colour)
{
    // Content that fits gets no bar at all. The test also keeps the divisions below away from a
    // zero maxOffset.
    if (contentHeight <= viewportHeight || maxOffset <= 0)
        return;
    const juce::Rectangle<float> track { static_cast<float>(area.getRight() - 5), static_cast<float>(area.getY()), 5.0f,
                                         static_cast<float>(area.getHeight()) };
    g.setColour(theme.colour(Role::border).withAlpha(0.34f));
    g.fillRoundedRectangle(track, 1.5f);
    const float areaHeight = static_cast<float>(area.getHeight());
    // The thumb takes the share of the track that the viewport has of the content, and its top
    // moves over what is left of the track. With a track and viewport of 200 and content of 800
    // the thumb is 50; offset 300 of 600 then puts it (200 - 50) / 2 = 75 below the top. Very long
    // content still gets a thumb of 18 pixels.
    float thumb = static_cast<float>(viewportHeight) * areaHeight / static_cast<float>(contentHeight);
    thumb = thumb < 18.0f ? 18.0f : std::min(thumb, areaHeight);
    const float top = static_cast<float>(area.getY())
                      + (areaHeight - thumb) * static_cast<float>(offset) / static_cast<float>(maxOffset);
    g.setColour(colour.withAlpha(0.8f));
    g.fillRoundedRectangle(track.withY(top).withHeight(thumb), 1.5f);
}

// Background and outline shared by both kinds of card. A floating card is drawn more transparent,
// so what lies under it stays visible; the outline strengths come from the caller because the two
// kinds differ slightly.
void drawCardBody(juce::Graphics& g, const ui::ThemeSettings& theme, juce::Rectangle<int> bounds, juce::Colour outline,
                  bool floating, float outlineAlphaFloating, float outlineAlpha)
{
    const auto box = outlineBox(bounds);
    g.setColour(theme.colour(Role::inactiveControlBackground).withAlpha(floating ? 0.68f : 1.0f));
    g.fillRoundedRectangle(box, 3.0f);
    g.setColour(outline.withAlpha(floating ? outlineAlphaFloating : outlineAlpha));
    g.drawRoundedRectangle(box, 3.0f, 0.9f);
}
} // namespace

// Paints from back to front: page, sections with their cards, then the floating copy, which has to
// come last to lie over everything else. A section without any area is skipped together with its
// contents.
void DesktopPoolWorkspace::paint(juce::Graphics& g)
{
    g.fillAll(theme.colour(Role::desktopLowerWorkspaceBackground));
    if (patternSection.getWidth() >= 1 && patternSection.getHeight() >= 1)
    {
        drawSectionFrame(g, theme, patternSection, "PATTERN POOL");
        for (int group = 0; group < 8; ++group)
            drawColumn(g, group);
    }
    if (sequenceSection.getWidth() >= 1 && sequenceSection.getHeight() >= 1)
        drawSequenceSection(g);

    // The copy has a fixed size whatever the pressed card measures, and is centred on the pointer:
    // 84 and 37 are half of 168 and 74, as 110 and 38 are half of 220 and 76. It is painted
    // without a clip, so it can leave its column.
    if (pressedPatternId != 0 && !dragStarted)
        drawPatternCard(g, { lastPointer.x - 84, lastPointer.y - 37, 168, 74 }, pressedPatternId, pressedGroup, true);
    else if (pressedSequence != 0 && !dragStarted)
        drawSequenceCard(g, { lastPointer.x - 110, lastPointer.y - 38, 220, 76 }, pressedSequence, true);
}

void DesktopPoolWorkspace::drawColumn(juce::Graphics& g, int group) const
{
    const auto column = groupColumnBounds(group);
    if (column.getWidth() < 1 || column.getHeight() < 1)
        return;
    const auto colour = groupColour(group);
    g.setColour(theme.colour(Role::panelBackground).withAlpha(0.42f));
    g.fillRoundedRectangle(column.toFloat(), 7.0f);
    g.setColour(colour.withAlpha(0.72f));
    g.drawRoundedRectangle(outlineBox(column), 7.0f, 0.9f);
    // The inner height caps the heading line below, so a very low column shortens the heading
    // instead of letting it run past the column.
    const int inner = poolColumnInnerHeight(column);
    g.setColour(theme.colour(Role::desktopWorkspaceSecondaryText));
    ui::drawFittedLine(g, "GROUP " + groupLabel(group),
                       { column.getX() + 8, column.getY() + 8, std::max(column.getWidth() - 16, 0), std::min(inner, 18) },
                       monoFont(10.0f, juce::Font::bold), 1.0f, juce::Justification::centredLeft);

    const auto viewport = groupViewportBounds(group);
    if (viewport.getHeight() > 0 && column.getWidth() >= 27)
    {
        // Cards at the edge of the viewport are cut by the clip, and those wholly outside are not
        // drawn. The saved state ends with this block, so the scroll bar after it is painted
        // without the cards' clip.
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(viewport);
        for (const auto& item : patternCards)
            if (item.groupIndex == group && !item.bounds.isEmpty() && item.bounds.intersects(viewport))
                drawPatternCard(g, item.bounds, item.patternId, group, false);
    }
    const auto content = groupContentBounds(group);
    // The bar belongs to the content bounds, not to the viewport that clips the cards: their
    // height serves both as the track and as the visible part of the content.
    drawVerticalScrollbar(g, theme, content, groupContentHeight(group), content.getHeight(), groupScrollOffset(group),
                          maxGroupScroll(group), colour);
}

void DesktopPoolWorkspace::drawSequenceSection(juce::Graphics& g) const
{
    drawSectionFrame(g, theme, sequenceSection, "SEQUENCE POOL");
    const auto viewport = sequenceViewportBounds();
    if (sequenceSection.getWidth() >= 31 && viewport.getHeight() > 0)
    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(viewport);
        // The list holds every sequence card, including those scrolled away, so the intersection
        // test spares the cost of working out notes nobody would see.
        for (const auto& item : sequenceCards)
            if (!item.bounds.isEmpty() && item.bounds.intersects(viewport))
                drawSequenceCard(g, item.bounds, item.sequenceNumber, false);
    }
    const auto content = sequenceContentBounds();
    drawVerticalScrollbar(g, theme, content, sequenceContentHeight(), content.getHeight(), sequenceScroll,
                          maxSequenceScroll(), theme.colour(Role::accent));
}

// Draws one card at any place and size: in its column, as the floating copy, or at the origin of a
// drag image. Everything is measured from the bounds passed in, and the name, length and notes are
// read afresh at each call, so no card text is cached here.
void DesktopPoolWorkspace::drawPatternCard(juce::Graphics& g, juce::Rectangle<int> bounds, std::uint64_t patternId,
                                           int group, bool floating) const
{
    const int x = bounds.getX();
    const int y = bounds.getY();
    const int w = bounds.getWidth();
    const int h = bounds.getHeight();
    const bool compact = h < 52;
    drawCardBody(g, theme, bounds, groupColour(group), floating, 0.82f, 0.98f);

    // The name hangs from the top and the length stands on the bottom, with 4 pixels of margin. At
    // h = 74 the text height is 66, so the length begins at y + 4 + 66 - 13 = y + 57 and ends 4
    // pixels above the card's edge.
    const int textHeight = std::max(h - 8, 0);
    g.setColour(theme.colour(Role::primaryText).withAlpha(floating ? 0.82f : 1.0f));
    // Fitted: narrow columns keep the names' ends (PATTERN 1, PATTERN 2) apart.
    ui::drawFittedLine(g, patternLabel(patternId), { x + 8, y + 4, std::max(w - 16, 0), std::min(textHeight, 14) },
                       monoFont(compact ? 9.5f : 10.5f, juce::Font::bold), 1.0f, juce::Justification::centredLeft);
    g.setColour(theme.colour(Role::secondaryText).withAlpha(floating ? 0.7f : 1.0f));
    const juce::Rectangle<int> lengthArea { x + 8, y + 4 + textHeight - std::min(textHeight, 13), std::max(w - 16, 0),
                                            std::min(textHeight, 13) };
    const juce::String bars(patternBars(patternId));
    // Offers the length in two wordings, the longer one first, together with the width that it has
    // to fit.
    ui::drawFittedLine(g,
                       ui::fitFirstWhole(monoFont(compact ? 8.5f : 9.5f, juce::Font::bold), { bars + " BARS", bars },
                                         lengthArea.getWidth(), 1.0f),
                       lengthArea, 1.0f, juce::Justification::centredLeft);

    const auto* pattern = patternById(patternId);
    // A card lower than 48 pixels shows text only. At 48 the note area is 8 high, from y + 21 to y
    // + 29, just above the length line at y + 31. shownNow repeats this test and this area, so
    // they have to change together.
    if (pattern == nullptr || h - 8 < 40)
        return;
    const juce::Rectangle<int> area { x + 8, y + 21, std::max(w - 16, 0), h - 40 };
    juce::Graphics::ScopedSaveState state(g);
    // Notes can reach past the area: one that starts at the pattern's end lies at the right edge,
    // and short ones are widened to a minimum. The clip cuts them there.
    g.reduceClipRegion(area);
    g.setColour(theme.colour(Role::primaryText).withAlpha(floating ? 0.5f : 0.72f));
    for (const auto& note : poolPatternNoteRectangles(*pattern, area))
        g.fillRect(note);
}

void DesktopPoolWorkspace::drawSequenceCard(juce::Graphics& g, juce::Rectangle<int> bounds, std::uint8_t number,
                                            bool floating) const
{
    const int x = bounds.getX();
    const int y = bounds.getY();
    const int w = bounds.getWidth();
    const int h = bounds.getHeight();
    drawCardBody(g, theme, bounds, theme.colour(Role::accent), floating, 0.78f, 0.94f);

    // The same arrangement as on a pattern card, with margins of 5 pixels and a taller name line.
    // At h = 76 the notes take y + 26 to y + 55 and the length begins at y + 58.
    const int textHeight = std::max(h - 10, 0);
    g.setColour(theme.colour(Role::primaryText).withAlpha(floating ? 0.82f : 1.0f));
    ui::drawFittedLine(g, sequenceLabel(number), { x + 8, y + 5, std::max(w - 16, 0), std::min(textHeight, 16) },
                       monoFont(11.0f, juce::Font::bold), 1.0f, juce::Justification::centredLeft);
    g.setColour(theme.colour(Role::secondaryText).withAlpha(floating ? 0.7f : 1.0f));
    const juce::Rectangle<int> lengthArea { x + 8, y + 5 + textHeight - std::min(textHeight, 13), std::max(w - 16, 0),
                                            std::min(textHeight, 13) };
    const juce::String bars(sequenceBars(number));
    ui::drawFittedLine(g, ui::fitFirstWhole(monoFont(9.5f, juce::Font::bold), { bars + " BARS", bars }, lengthArea.getWidth(), 1.0f),
                       lengthArea, 1.0f, juce::Justification::centredLeft);
    drawSequenceNotes(g, { x + 8, y + 26, std::max(w - 16, 0), std::max(h - 47, 0) }, number, floating);
}

void DesktopPoolWorkspace::drawSequenceNotes(juce::Graphics& g, juce::Rectangle<int> area, std::uint8_t number,
                                             bool floating) const
{
    const auto* sequence = sequenceByNumber(number);
    // Below this size no notes are drawn; with the caller's margins that means a card narrower
    // than 35 or lower than 56 pixels. shownNow uses the same limits.
    if (sequence == nullptr || area.getWidth() < 19 || area.getHeight() < 9)
        return;
    const auto& patterns = engine->sequencerPatternEngine();
    // The length of the whole sequence is the time scale: the full width of the area stands for
    // this many ticks.
    const auto length = engine->sequencerSequenceEngine().getSequenceLengthTicks(patterns, number);
    for (const auto& note : poolSequenceNoteRectangles(patterns, *sequence, length, area))
    {
        // The colour is set for each note, since the slots of one sequence can belong to different
        // groups.
        g.setColour(groupColour(note.groupIndex).withAlpha(floating ? 0.45f : 0.72f));
        g.fillRect(note.bounds);
    }
}

// Renders the card in its floating look into an image of its own. Empty bounds give an invalid
// image, which startCardDrag takes as a reason not to start the drag.
juce::Image DesktopPoolWorkspace::createPatternDragImage(std::uint64_t patternId, int group,
                                                         juce::Rectangle<int> bounds) const
{
    if (bounds.getWidth() < 1 || bounds.getHeight() < 1)
        return {};
    // Cleared to transparent on creation, so the corners outside the rounded card do not show as a
    // box while dragging.
    juce::Image image(juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
    juce::Graphics g(image);
    drawPatternCard(g, bounds.withZeroOrigin(), patternId, group, true);
    return image;
}

juce::Image DesktopPoolWorkspace::createSequenceDragImage(std::uint8_t number, juce::Rectangle<int> bounds) const
{
    if (bounds.getWidth() < 1 || bounds.getHeight() < 1)
        return {};
    juce::Image image(juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
    juce::Graphics g(image);
    // The image has its own coordinates, so the card is moved to the origin; with its page
    // position it would be painted outside the image.
    drawSequenceCard(g, bounds.withZeroOrigin(), number, true);
    return image;
}

} // namespace nolk::desktop
