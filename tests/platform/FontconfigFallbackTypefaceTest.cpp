// Characters the UI font lacks are drawn with the face fontconfig picks for them, not as the
// font's empty box; one that no face has is drawn as the replacement character, and one that is
// invisible by nature takes no room.
#include "platform/FontconfigFallbackTypeface.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
using nolk::platform::FontconfigFallbackTypeface;

// The text drawn black on white in the face. The framework caches drawn glyphs by the font's
// name and height, and a wrapped face keeps its primary's name: the two are drawn at heights
// of their own.
juce::Image drawn(juce::Typeface::Ptr face, const juce::String& text, float height)
{
    juce::Image image(juce::Image::RGB, 160, 40, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::white);
    g.setColour(juce::Colours::black);
    g.setFont(juce::Font(face).withHeight(height));
    g.drawText(text, image.getBounds(), juce::Justification::centredLeft, false);
    return image;
}

bool samePixels(const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

class FontconfigFallbackTypefaceTest : public testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Typeface::Ptr primary =
        juce::Font::getDefaultTypefaceForFont(juce::Font(juce::Font::getDefaultMonospacedFontName(), 24.0f, 0));
    juce::Typeface::Ptr wrapped = FontconfigFallbackTypeface::wrap(primary);
    // No face has a glyph for an unassigned code point: every face draws its box for it.
    const juce::String unassigned = juce::String::charToString(0x0378) + juce::String::charToString(0x0378);
    const juce::String cjk = juce::String::fromUTF8("音楽");
    const juce::String emoji = juce::String::fromUTF8("🎹");
    const juce::String replacement = juce::String::charToString(0xFFFD);
};

TEST_F(FontconfigFallbackTypefaceTest, CjkIsDrawnWithAFallbackFaceInsteadOfBoxes)
{
    ASSERT_NE(dynamic_cast<FontconfigFallbackTypeface*>(wrapped.get()), nullptr)
        << "fontconfig does not know the UI face " << primary->getName();
    // The UI face alone draws both texts as the same two boxes: the fault being mended.
    EXPECT_TRUE(samePixels(drawn(primary, cjk, 22.0f), drawn(primary, unassigned, 22.0f)));
    EXPECT_FALSE(samePixels(drawn(wrapped, cjk, 24.0f), drawn(wrapped, unassigned, 24.0f)))
        << "no fallback face drew the CJK characters (is a CJK font installed?)";
}

TEST_F(FontconfigFallbackTypefaceTest, TextTheFaceHasKeepsItsGlyphsAndMixedTextKeepsItsOrder)
{
    EXPECT_FLOAT_EQ(wrapped->getStringWidth("KICK 01"), primary->getStringWidth("KICK 01"));
    juce::Path own, through;
    ASSERT_TRUE(primary->getOutlineForGlyph('K', own));
    ASSERT_TRUE(wrapped->getOutlineForGlyph('K', through));
    EXPECT_EQ(through.getBounds(), own.getBounds());

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    const auto mixed = "A" + cjk + "B";
    wrapped->getGlyphPositions(mixed, glyphs, offsets);
    ASSERT_EQ(glyphs.size(), 4);
    ASSERT_EQ(offsets.size(), 5);
    for (int index = 1; index < offsets.size(); ++index)
        EXPECT_GT(offsets[index], offsets[index - 1]) << index;
    EXPECT_FLOAT_EQ(offsets.getLast(), wrapped->getStringWidth(mixed));
    EXPECT_EQ(glyphs[0], 'A');
    EXPECT_EQ(glyphs[3], 'B');
}

TEST_F(FontconfigFallbackTypefaceTest, EmojiAreDrawnAndWhatNoFaceHasShowsAsTheReplacementCharacter)
{
    // The UI face alone draws the emoji as its box, as it does a character no face has.
    EXPECT_TRUE(samePixels(drawn(primary, emoji, 22.0f), drawn(primary, unassigned.substring(0, 1), 22.0f)));

    const auto shownEmoji = drawn(wrapped, emoji, 24.0f);
    EXPECT_FALSE(samePixels(shownEmoji, drawn(wrapped, replacement, 24.0f)))
        << "no fallback face drew the emoji (is an emoji font with outlines installed?)";
    EXPECT_FALSE(samePixels(shownEmoji, drawn(wrapped, juce::String(), 24.0f))) << "the emoji drew nothing";

    EXPECT_TRUE(samePixels(drawn(wrapped, unassigned.substring(0, 1), 24.0f), drawn(wrapped, replacement, 24.0f)));
    EXPECT_FLOAT_EQ(wrapped->getStringWidth(unassigned), 2.0f * wrapped->getStringWidth(replacement));
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    wrapped->getGlyphPositions("A" + unassigned, glyphs, offsets);
    ASSERT_EQ(glyphs, juce::Array<int>({ 'A', 0xFFFD, 0xFFFD }));
    juce::Path box, shown;
    ASSERT_TRUE(primary->getOutlineForGlyph(0x0378, box));
    ASSERT_TRUE(wrapped->getOutlineForGlyph(glyphs[1], shown));
    EXPECT_NE(shown.toString(), box.toString()) << "a character no face has is still the empty box";
}

TEST_F(FontconfigFallbackTypefaceTest, JoinersAndVariationSelectorsTakeNoRoomAndDrawNothing)
{
    const auto heart = juce::String::charToString(0x2764);
    const struct
    {
        const char* name;
        juce::String text;
        juce::String drawnAs;
    } cases[] = {
        { "variation selector", heart + juce::String::charToString(0xFE0F), heart },
        { "zero-width joiner", emoji + juce::String::charToString(0x200D) + emoji, emoji + emoji },
        { "word joiner", "A" + juce::String::charToString(0x2060) + "B", "AB" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(wrapped->getStringWidth(c.text), wrapped->getStringWidth(c.drawnAs));
        EXPECT_TRUE(samePixels(drawn(wrapped, c.text, 24.0f), drawn(wrapped, c.drawnAs, 24.0f)));
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        wrapped->getGlyphPositions(c.text, glyphs, offsets);
        EXPECT_EQ(glyphs.size(), c.text.length()) << "every character keeps a glyph of its own";
        EXPECT_EQ(offsets.size(), glyphs.size() + 1);
    }
}

} // namespace
