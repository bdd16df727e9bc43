// The pattern card drawn into images: nothing below 9 px, the compact fonts and no miniature
// on a low card, miniature rows only for the lanes present, and notes cut at the card's edges.
#include "desktop/patterns/PatternDragCard.h"

#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace nolk::test
{
namespace
{
using desktop::PatternPreviewNote;

class PatternDragCardTest : public ::testing::Test
{
protected:
    juce::Image draw(int width, int height, const std::vector<PatternPreviewNote>& notes, bool dragImage = false)
    {
        juce::Image image(juce::Image::ARGB, width + 20, height + 20, true);
        juce::Graphics g(image);
        desktop::drawPatternDragCard(g, { 10, 10, width, height }, "PATTERN 01", 1, 4, 4, 0, notes, theme, dragImage,
                                     std::nullopt);
        return image;
    }

    static bool anyPixel(const juce::Image& image, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt(x, y).getAlpha() > 0)
                    return true;
        return false;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
};

TEST_F(PatternDragCardTest, LayoutFollowsTheCardSize)
{
    const std::vector<PatternPreviewNote> notes { { 0, 96, 2 }, { 96, 96, 9 }, { 192, 48, 2 } };
    struct Case
    {
        int width, height;
        bool drawn, compact, miniature;
        float nameFont, metaFont;
        int rows;
    };
    const Case cases[] {
        { 8, 60, false, false, false, 0.0f, 0.0f, 0 },
        { 120, 8, false, false, false, 0.0f, 0.0f, 0 },
        { 120, 40, true, true, false, 9.5f, 8.5f, 0 },
        { 120, 51, true, true, true, 9.5f, 8.5f, 2 },
        { 120, 60, true, false, true, 10.5f, 9.5f, 2 },
    };
    for (const auto& c : cases)
    {
        const auto layout = desktop::patternDragCardLayout({ 0, 0, c.width, c.height }, 1, 4, 4, notes);
        EXPECT_EQ(layout.drawn, c.drawn) << c.width << "x" << c.height;
        EXPECT_EQ(layout.compact, c.compact) << c.width << "x" << c.height;
        EXPECT_EQ(!layout.noteRectangles.empty(), c.miniature) << c.width << "x" << c.height;
        EXPECT_EQ(layout.nameFontHeight, c.nameFont) << c.width << "x" << c.height;
        EXPECT_EQ(layout.metaFontHeight, c.metaFont) << c.width << "x" << c.height;
        EXPECT_EQ(layout.rowCount, c.rows) << c.width << "x" << c.height;
    }

    // 120 x 60: miniature (8, 21, 104, 20), two rows of 10 px, notes 5 px high on 1 bar of 384.
    const auto layout = desktop::patternDragCardLayout({ 0, 0, 120, 60 }, 1, 4, 4, notes);
    EXPECT_EQ(layout.miniatureArea, juce::Rectangle<int>(8, 21, 104, 20));
    ASSERT_EQ(layout.noteRectangles.size(), 3u);
    EXPECT_EQ(layout.noteRectangles[0], juce::Rectangle<int>(8, 24, 24, 5));
    EXPECT_EQ(layout.noteRectangles[1], juce::Rectangle<int>(34, 34, 24, 5));
    EXPECT_EQ(layout.noteRectangles[2], juce::Rectangle<int>(60, 24, 11, 5));
    EXPECT_EQ(desktop::patternDragCardMetaText(0, 3, 4), "1 BARS 3/4");
}

TEST_F(PatternDragCardTest, ImagesShowNothingTooSmallAndCutNotesAtTheMiniature)
{
    const auto none = draw(8, 60, { { 0, 96, 0 } });
    EXPECT_FALSE(anyPixel(none, none.getBounds()));

    // A note far longer than the pattern, and one before its start.
    const auto card = draw(120, 60, { { 0, 9000, 0 }, { -500, 50, 1 } });
    EXPECT_TRUE(anyPixel(card, { 10, 10, 120, 60 }));
    EXPECT_FALSE(anyPixel(card, { 0, 0, 10, 90 })) << "nothing left of the card";
    EXPECT_FALSE(anyPixel(card, { 130, 0, 10, 90 })) << "nothing right of the card";

    // The long note spans the whole miniature (less its 2 px gap) and no further.
    const auto layout = desktop::patternDragCardLayout({ 10, 10, 120, 60 }, 1, 4, 4, { { 0, 9000, 0 }, { -500, 50, 1 } });
    const auto longNote = layout.noteRectangles[0];
    EXPECT_EQ(longNote.getX(), layout.miniatureArea.getX());
    EXPECT_EQ(longNote.getRight(), layout.miniatureArea.getRight() - 2);
    const int y = longNote.getCentreY();
    const auto noteColour = card.getPixelAt(longNote.getRight() - 1, y);
    EXPECT_NE(noteColour, card.getPixelAt(layout.miniatureArea.getRight() + 2, y)) << "the card's fill beyond the note";
    EXPECT_EQ(layout.noteRectangles[1].getX(), layout.miniatureArea.getX()) << "a negative tick starts at the left edge";

    // The low card: no miniature, so the note row stays the card's fill.
    const auto low = draw(120, 40, { { 0, 96, 0 } });
    const auto lowLayout = desktop::patternDragCardLayout({ 10, 10, 120, 40 }, 1, 4, 4, { { 0, 96, 0 } });
    EXPECT_TRUE(lowLayout.noteRectangles.empty());
    EXPECT_TRUE(anyPixel(low, { 10, 10, 120, 40 }));
}

} // namespace
} // namespace nolk::test
