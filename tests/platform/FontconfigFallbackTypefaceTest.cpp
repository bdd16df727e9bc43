// Characters the UI font lacks are drawn with the face fontconfig picks for them, not as the
// font's empty box.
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

} // namespace
