// The shared text and icon primitives, drawn into images and compared with the
// same font drawn directly: widths come from the font, never from numbers.
#include "tests/support/ImageComparison.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/NavIcon.h"
#include "ui/drawing/SpacedText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using nolk::desktop::monoFont;
using nolk::desktop::Page;

// The default canvas leaves a margin around the text areas below, so that ink outside them can be
// seen.
constexpr int imageWidth = 240;
constexpr int imageHeight = 80;

// The image starts fully transparent (`true`), which is why the helpers below can take any
// non-zero alpha as ink. White is only the starting colour; the callback may set another.
juce::Image render(const std::function<void(juce::Graphics&)>& draw, int width = imageWidth,
                   int height = imageHeight)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    g.setColour(juce::Colours::white);
    draw(g);
    return image;
}

using nolk::test::sameImage;

// The smallest rectangle holding every pixel that is not fully transparent.
juce::Rectangle<int> inkBounds(const juce::Image& image, juce::Rectangle<int> within = {})
{
    if (within.isEmpty())
        within = image.getBounds();
    // The starting values are impossible extremes, so the first inked pixel replaces all four. A
    // `right` still at -1 means that nothing was found and gives an empty rectangle.
    int left = std::numeric_limits<int>::max(), top = left, right = -1, bottom = -1;
    for (int y = within.getY(); y < within.getBottom(); ++y)
        for (int x = within.getX(); x < within.getRight(); ++x)
            if (image.getPixelAt(x, y).getAlpha() != 0)
            {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    // Both ends are inclusive, hence the + 1: ink on columns 10 to 12 is 3 wide.
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>(left, top, right - left + 1, bottom - top + 1);
}

// Counts faint antialiased edge pixels as well as solid ones.
int inkedPixels(const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt(x, y).getAlpha() != 0 ? 1 : 0;
    return count;
}

// The reference image: the framework's own one-line text, with the ellipsis turned off by the last
// argument.
juce::Image plainText(const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                      juce::Justification justification = juce::Justification::centredLeft)
{
    return render([&](juce::Graphics& g) {
        g.setFont(font);
        g.drawText(text, area, justification, false);
    });
}

TEST(SpacedTextTest, MonoFontIsThePlatformMonospacedFace)
{
    const auto font = monoFont(12.0f, juce::Font::bold);
    EXPECT_EQ(font.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_FLOAT_EQ(font.getHeight(), 12.0f);
    EXPECT_TRUE(font.isBold());
    EXPECT_FALSE(monoFont(9.5f, juce::Font::plain).isBold());
    // A monospaced face: every glyph advances alike.
    EXPECT_FLOAT_EQ(font.getStringWidthFloat("iiii"), font.getStringWidthFloat("MMMM"));
}

// The factor is 1 + 0.06 x tracking, with tracking held between 0 and 4: 2.5 gives 1.15, while 4
// and 10 both give 1.24. Negative tracking and NaN leave the font as it is.
TEST(SpacedTextTest, TrackingWidensTheFontUpToAFactorOf124)
{
    const auto font = monoFont(14.0f, juce::Font::bold);
    const juce::String text = "PAD 12";
    const juce::Rectangle<int> area(10, 10, 220, 40);
    const struct
    {
        float tracking, factor;
    } cases[] = {
        { 0.0f, 1.0f },
        { -2.0f, 1.0f },
        { std::numeric_limits<float>::quiet_NaN(), 1.0f },
        { 1.0f, 1.06f },
        { 2.5f, 1.15f },
        { 4.0f, 1.24f },
        { 10.0f, 1.24f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tracking);
        EXPECT_FLOAT_EQ(nolk::ui::spacedTextWideningFactor(c.tracking), c.factor);
        const auto expected = plainText(text, area, font.withHorizontalScale(c.factor));
        EXPECT_TRUE(sameImage(render([&](juce::Graphics& g) {
                                  nolk::desktop::drawLeftSpacedText(g, text, area, font, c.tracking);
                              }),
                              expected));
        // The same drawing through the `nolk::ui` name, which must match the `nolk::desktop` one
        // pixel for pixel.
        EXPECT_TRUE(sameImage(render([&](juce::Graphics& g) {
                                  nolk::ui::drawLeftSpacedText(g, text, area, font, c.tracking);
                              }),
                              expected));
        EXPECT_NEAR(nolk::desktop::spacedTextWidth(font, text, c.tracking),
                    font.getStringWidthFloat(text) * c.factor, 0.01);
    }
    // Not a vacuous comparison: the widened text draws differently.
    EXPECT_FALSE(sameImage(plainText(text, area, font), plainText(text, area, font.withHorizontalScale(1.06f))));
}

// Positions are checked on the ink, which begins and ends slightly inside the glyphs' advance
// widths; the tolerances of a few pixels allow for that.
TEST(SpacedTextTest, JustificationPlacesTheTextInItsArea)
{
    const auto font = monoFont(12.0f, juce::Font::bold);
    const juce::String text = "SWING";
    const juce::Rectangle<int> area(20, 10, 200, 40);
    const float width = nolk::desktop::spacedTextWidth(font, text, 1.0f);

    const auto left = inkBounds(render([&](juce::Graphics& g) { nolk::desktop::drawLeftSpacedText(g, text, area, font, 1.0f); }));
    const auto centred = inkBounds(render([&](juce::Graphics& g) { nolk::ui::drawCentredSpacedText(g, text, area, font, 1.0f); }));
    const auto right = inkBounds(render([&](juce::Graphics& g) { nolk::desktop::drawRightSpacedText(g, text, area, font, 1.0f); }));
    // Empty ink has no meaningful edges, so the comparisons below need this to hold first.
    ASSERT_FALSE(left.isEmpty());
    EXPECT_NEAR(left.getX(), area.getX(), 3);
    EXPECT_NEAR(right.getRight(), area.getRight(), 3);
    EXPECT_NEAR(centred.getCentreX(), area.getCentreX(), 2);
    // Both lines start with the same glyph, so its blank left margin cancels out. The distance is
    // then the free space in the area, and a tighter tolerance will do.
    EXPECT_NEAR(right.getX() - left.getX(), area.getWidth() - width, 1.5);
    for (const auto& ink : { left, centred, right })
        EXPECT_NEAR(ink.getCentreY(), area.getCentreY(), 4);
}

TEST(SpacedTextTest, ATooWideLineIsCutAtAGlyphWithoutEllipsisAndStaysInItsArea)
{
    const auto font = monoFont(14.0f, juce::Font::bold);
    // One glyph's advance is enough to size the area, because in a monospaced face each one is
    // equally wide.
    const float advance = nolk::desktop::spacedTextWidth(font, "M", 1.0f);
    // Room for four and a half glyphs.
    const juce::Rectangle<int> area(30, 20, static_cast<int>(std::floor(advance * 4.5f)), 24);
    const juce::String text = "MMMMMMMMMMMM";

    // Which glyphs survive must not depend on the justification: the line is shortened first and
    // then placed, so even the right-justified one keeps its first four.
    for (const juce::Justification justification :
         { juce::Justification::centredLeft, juce::Justification::centred, juce::Justification::centredRight })
    {
        SCOPED_TRACE(justification.getFlags());
        // Each justification has its own drawing function, so the matching one is picked here.
        const auto drawn = render([&](juce::Graphics& g) {
            if (justification == juce::Justification::centredLeft)
                nolk::desktop::drawLeftSpacedText(g, text, area, font, 1.0f);
            else if (justification == juce::Justification::centred)
                nolk::desktop::drawCentredSpacedText(g, text, area, font, 1.0f);
            else
                nolk::desktop::drawRightSpacedText(g, text, area, font, 1.0f);
        });
        // Half a glyph of room is left over, so a line merely clipped at the edge would show part
        // of a fifth M.
        const auto ink = inkBounds(drawn);
        EXPECT_TRUE(area.contains(ink)) << ink.toString() << " outside " << area.toString();
        // Exactly the first four glyphs, justified as a four-glyph line: no ellipsis.
        auto fourGlyphs = plainText("MMMM", area, nolk::ui::spacedFont(font, 1.0f), justification);
        EXPECT_TRUE(sameImage(drawn, fourGlyphs));
    }
}

TEST(SpacedTextTest, TextFunctionsLeaveTheGraphicsStateAsTheyFoundIt)
{
    const auto image = render([](juce::Graphics& g) {
        g.setColour(juce::Colours::red);
        // The 1 is `juce::Font::bold`.
        nolk::desktop::drawLeftSpacedText(g, "TEXT", { 0, 0, 20, 10 }, monoFont(12.0f, 1), 3.0f);
        nolk::desktop::drawTopLeftSpacedText(g, "MORE TEXT", { 0, 0, 20, 10 }, monoFont(12.0f, 1), 1.0f, 1.18f);
        // Neither the clip nor the font changed: this lands far outside their areas.
        g.fillRect(200, 60, 4, 4);
    });
    // The pixel lies inside the filled 4 x 4 square. Being red, it shows that the caller's colour
    // survived the text calls too.
    EXPECT_EQ(image.getPixelAt(201, 61), juce::Colours::red);
}

// Tests wrapping by drawing a text once through the wrapping function and once as the expected
// lines, placed one by one, and comparing the two images.
class WordWrapTest : public ::testing::Test
{
protected:
    juce::Image wrap(const juce::String& text, juce::Rectangle<int> area, float lineSpacing = 1.18f) const
    {
        return render([&](juce::Graphics& g) {
            nolk::desktop::drawTopLeftSpacedText(g, text, area, font, 1.0f, lineSpacing);
        });
    }

    // The lines as the one-line function draws them, one line height apart.
    juce::Image lines(const juce::StringArray& texts, juce::Rectangle<int> area, int lineHeight) const
    {
        return render([&](juce::Graphics& g) {
            // Cuts the expected lines at the area's edges, so that a last line reaching below the
            // bottom is trimmed as in the wrapped drawing.
            g.reduceClipRegion(area);
            for (int i = 0; i < texts.size(); ++i)
                nolk::desktop::drawLeftSpacedText(
                    g, texts[i], { area.getX(), area.getY() + i * lineHeight, area.getWidth(), lineHeight }, font,
                    1.0f);
        });
    }

    // Must match the font height used in the next line.
    const juce::Font font = monoFont(12.0f, juce::Font::bold);
    // 1.18 x 12 = 14.16, rounded to 14 pixels. It goes with the default spacing of `wrap`; a test
    // passing another spacing has to give `lines` its own height.
    const int lineHeight = juce::roundToInt(1.18f * 12.0f);
};

// Runs of blanks and tabs collapse to one blank, and a line break in the text is just another
// blank: GAMMA and DELT share a line across the \r\n.
TEST_F(WordWrapTest, WrapsAtBlanksByMeasuredWidth)
{
    // Rounded up so that the ten glyphs of "ALPHA BETA" fit. "GAMMA DELT" has ten as well and also
    // fits exactly.
    const int width = static_cast<int>(std::ceil(nolk::desktop::spacedTextWidth(font, "ALPHA BETA", 1.0f)));
    const juce::Rectangle<int> area(10, 4, width, 70);
    // A line exactly as wide as the area still fits.
    EXPECT_TRUE(sameImage(wrap("ALPHA  BETA\tGAMMA\r\nDELT", area), lines({ "ALPHA BETA", "GAMMA DELT" }, area, lineHeight)));
    // One pixel less and BETA moves down.
    const auto narrower = area.withWidth(width - 1);
    // DELT is left out and GAMMA shortened so that the second line has nine glyphs, which still
    // fit after the loss of one pixel.
    EXPECT_TRUE(sameImage(wrap("ALPHA BETA GAMM", narrower), lines({ "ALPHA", "BETA GAMM" }, narrower, lineHeight)));
    // A word wider than the area gets a line of its own, cut.
    const auto tiny = area.withWidth(20);
    // The cut word does not end the text: B follows on the next line.
    EXPECT_TRUE(sameImage(wrap("A LONGWORD B", tiny), lines({ "A", "LONGWORD", "B" }, tiny, lineHeight)));
}

TEST_F(WordWrapTest, EmptyAndBlankTextsDrawNothing)
{
    for (const auto* text : { "", " ", "  \t \r\n  " })
        EXPECT_EQ(inkedPixels(wrap(text, { 0, 0, 200, 60 })), 0) << "'" << text << "'";
}

// 0.01 x 12 = 0.12 rounds to a line height of 0, which would never move down the area. The height
// is therefore held at 1.
TEST_F(WordWrapTest, ASpacingThatRoundsToZeroGivesOnePixelLines)
{
    // Each word gets its own line; the lines are 1 pixel apart, each clipped to
    // its one-pixel box.
    const juce::Rectangle<int> area(10, 10, 12, 40);
    const auto drawn = wrap("I I I", area, 0.01f);
    EXPECT_TRUE(sameImage(drawn, lines({ "I", "I", "I" }, area, 1)));
    const auto ink = inkBounds(drawn);
    EXPECT_EQ(ink.getY(), area.getY());
    // Three words at one pixel each. The area is 40 pixels high, so the count is not limited by
    // its bottom.
    EXPECT_EQ(ink.getHeight(), 3);
}

// The first line is drawn even though its 14 pixels do not fit into 6. It keeps its full-height
// box and is clipped, not squeezed, so only its upper part shows.
TEST_F(WordWrapTest, AnAreaLowerThanOneLineGetsExactlyOneLine)
{
    const juce::Rectangle<int> area(10, 10, 40, 6);
    const auto drawn = wrap("ONE TWO THREE", area);
    // Rules out a match between two blank images.
    EXPECT_GT(inkedPixels(drawn), 0);
    EXPECT_TRUE(sameImage(drawn, lines({ "ONE" }, area, lineHeight)));
    EXPECT_TRUE(area.contains(inkBounds(drawn)));
}

TEST_F(WordWrapTest, LinesBelowTheBottomAreDropped)
{
    // Room for two glyphs, so every word gets a line; two lines start above the
    // bottom, the third would not.
    const int width = static_cast<int>(std::ceil(nolk::desktop::spacedTextWidth(font, "AB", 1.0f)));
    // With 16 pixels of height, lines start at 0 and 14, and the next would start at 28. Whether a
    // line is drawn depends on where it starts, so the second stays although only two of its rows
    // are visible.
    const juce::Rectangle<int> area(10, 4, width, lineHeight + 2);
    EXPECT_TRUE(sameImage(wrap("A B C D", area), lines({ "A", "B" }, area, lineHeight)));
}

// Every icon draws something, in its colour, and only inside its area.
TEST(NavIconTest, EachPageDrawsInsideItsArea)
{
    // Square and tall areas, as the page buttons give them (the PADS squares are
    // sized from the width, so a wide flat area is not one of them).
    const juce::Rectangle<float> areas[] = { { 10, 10, 20, 20 }, { 7, 5, 22, 22 }, { 12, 8, 34, 34 }, { 30, 6, 20, 60 } };
    const auto colour = juce::Colour(0xFF22D3C5);
    for (const auto& info : nolk::desktop::pages)
        for (const auto& area : areas)
        {
            SCOPED_TRACE(testing::Message() << info.title << " in " << area.toString());
            // The areas reach to x 50 and y 66 at most, so 80 x 80 leaves a border in which stray
            // ink would be found.
            const auto image = render([&](juce::Graphics& g) { nolk::desktop::drawNavIcon(g, info.page, area, colour); },
                                      80, 80);
            const auto ink = inkBounds(image);
            ASSERT_FALSE(ink.isEmpty());
            // Fractional edges are rounded to whole pixels before the comparison.
            EXPECT_TRUE(area.toNearestIntEdges().contains(ink)) << ink.toString();
            EXPECT_GT(inkedPixels(image), 12);
            // Fully covered pixels carry the icon's colour (to a rounding step).
            for (int y = ink.getY(); y < ink.getBottom(); ++y)
                for (int x = ink.getX(); x < ink.getRight(); ++x)
                {
                    const auto pixel = image.getPixelAt(x, y);
                    // Partly covered edge pixels are skipped, since their colour comes back from
                    // premultiplied values and loses precision at low alpha.
                    if (pixel.getAlpha() == 255)
                    {
                        ASSERT_NEAR(pixel.getRed(), colour.getRed(), 1);
                        ASSERT_NEAR(pixel.getGreen(), colour.getGreen(), 1);
                        ASSERT_NEAR(pixel.getBlue(), colour.getBlue(), 1);
                    }
                }
        }
}

// The colour is set before the page is looked at, so an unknown value still changes the graphics
// state while drawing nothing.
TEST(NavIconTest, AValueOutsideThePagesOnlySetsTheColour)
{
    const auto colour = juce::Colour(0xFF123456);
    for (const int value : { 8, 9, 100, -1 })
    {
        auto image = render([&](juce::Graphics& g) {
            nolk::desktop::drawNavIcon(g, static_cast<Page>(value), { 0, 0, 40, 40 }, colour);
        });
        EXPECT_EQ(inkedPixels(image), 0) << value;
        // A fresh context on the same blank image, with no colour chosen by the test. The square
        // at x 100 lies outside the icon's area, so its colour can only be the one the icon call
        // left behind.
        juce::Graphics g(image);
        nolk::desktop::drawNavIcon(g, static_cast<Page>(value), { 0, 0, 40, 40 }, colour);
        g.fillRect(100, 10, 2, 2);
        EXPECT_EQ(image.getPixelAt(100, 10), colour) << value;
    }
}

TEST(NavIconTest, PadsSquaresStaySquareAndCentredInATallNarrowArea)
{
    // More than three times as tall as wide, so squares sized from the height would overflow the
    // width.
    const juce::Rectangle<float> area(10, 10, 22, 70);
    const auto image = render([&](juce::Graphics& g) {
        nolk::desktop::drawNavIcon(g, Page::PADS, area, juce::Colours::white);
    }, 60, 100);
    const auto ink = inkBounds(image);
    // Sized from the width: 2 x 0.4 W + 0.16 W = 0.96 x 20 = 19.2 pixels each way.
    EXPECT_NEAR(ink.getWidth(), ink.getHeight(), 1);
    EXPECT_NEAR(ink.getWidth(), 19.2, 1.5);
    EXPECT_NEAR(ink.toFloat().getCentreX(), area.getCentreX(), 1.0);
    EXPECT_NEAR(ink.toFloat().getCentreY(), area.getCentreY(), 1.0);
    // The top-left square alone.
    const auto square = inkBounds(image, { ink.getX(), ink.getY(), ink.getWidth() / 2, ink.getHeight() / 2 });
    // The search covers half the ink, about 9.6 pixels. The first square ends at 8 and the second
    // starts at 8 + 3.2 = 11.2, so the boundary falls in the gap and takes in no neighbour.
    EXPECT_NEAR(square.getWidth(), square.getHeight(), 1);
    EXPECT_NEAR(square.getWidth(), 0.4 * 20, 1.5);
}

// Ties each enum value to its index in the table, so that reordering either one alone fails here.
TEST(DesktopPagesTest, TableInEnumOrder)
{
    const char* titles[] = { "PADS", "STEPS", "PIANO", "SEQUENCE", "POOL", "MIXER", "LIVE", "BROWSER" };
    // Has to stop the test on failure, because the loop indexes the eight titles by the table's
    // size.
    ASSERT_EQ(nolk::desktop::pages.size(), 8u);
    for (size_t i = 0; i < nolk::desktop::pages.size(); ++i)
    {
        EXPECT_EQ(static_cast<int>(nolk::desktop::pages[i].page), static_cast<int>(i));
        EXPECT_STREQ(nolk::desktop::pages[i].title, titles[i]);
    }
}

} // namespace
