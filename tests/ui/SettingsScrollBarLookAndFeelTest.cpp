// The thin themed scroll bar: a faint border-coloured track and an accent thumb whose alpha
// follows the pointer.
#include "ui/controls/SettingsScrollBarLookAndFeel.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using nolk::ui::SettingsScrollBarLookAndFeel;
using Role = nolk::ui::ThemeColourRole;

// Checks a scroll bar's look at three levels: the alpha chosen for the pointer state, the
// rectangles of track and thumb, and the pixels painted from both. The static functions are tested
// with plain numbers, the painting by drawing into a transparent image and sampling single pixels.
// Border and accent are set to pure primaries, so a colour channel tells which part painted a
// pixel.
TEST(SettingsScrollBarLookAndFeelTest, ThumbAlphaFollowsThePointer)
{
    const struct
    {
        bool over;
        bool down;
        // Pressed wins over hovering: 0.96 applies whether or not the pointer is still over the
        // bar.
        float alpha;
    } cases[] = { { false, false, 0.62f }, { true, false, 0.82f }, { true, true, 0.96f }, { false, true, 0.96f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(SettingsScrollBarLookAndFeel::thumbAlphaFor(c.over, c.down), c.alpha) << c.over << c.down;
}

TEST(SettingsScrollBarLookAndFeelTest, DrawsTheTrackAndTheThumbInThemeColours)
{
    juce::ScopedJuceInitialiser_GUI juce;
    nolk::ui::ThemeSettings theme;
    theme.setColour(Role::border, juce::Colour(0xFFFF0000));
    theme.setColour(Role::accent, juce::Colour(0xFF00FF00));
    SettingsScrollBarLookAndFeel look(theme);
    juce::ScrollBar bar(false);
    bar.setBounds(0, 0, 200, 8);

    juce::Image image(juce::Image::ARGB, 200, 8, true);
    {
        juce::Graphics g(image);
        // The thumb starts at 100 and is 50 long, so x = 40 samples bare track and x = 125 the
        // thumb's middle.
        look.drawScrollbar(g, bar, 0, 0, 200, 8, false, 100, 50, false, false);
    }
    // Middle row: the track at 24 % red, the thumb at 62 % green over it.
    const auto track = image.getPixelAt(40, 4);
    EXPECT_NEAR(track.getFloatAlpha(), 0.24f, 0.02f);
    EXPECT_GT(track.getRed(), 200);
    const auto thumb = image.getPixelAt(125, 4);
    EXPECT_GT(thumb.getGreen(), thumb.getRed());
    // The thumb blends over the track: 0.62 + 0.38 * 0.24 gives about 0.71.
    EXPECT_GT(thumb.getFloatAlpha(), 0.6f);
    EXPECT_FALSE(look.areScrollbarButtonsVisible());
}

// Paints with both pointer flags false, so the thumb has its resting alpha of 0.62.
juce::Image drawVerticalBar(SettingsScrollBarLookAndFeel& look, int thumbStart, int thumbSize)
{
    juce::ScrollBar bar(true);
    bar.setBounds(0, 0, 8, 100);
    juce::Image image(juce::Image::ARGB, 8, 100, true);
    juce::Graphics g(image);
    look.drawScrollbar(g, bar, 0, 0, 8, 100, true, thumbStart, thumbSize, false, false);
    return image;
}

TEST(SettingsScrollBarLookAndFeelTest, IsEightPixelsWideWithATrackInsetAndAThumbHalfAPixelIn)
{
    juce::ScopedJuceInitialiser_GUI juce;
    nolk::ui::ThemeSettings theme;
    SettingsScrollBarLookAndFeel look(theme);
    EXPECT_EQ(look.getDefaultScrollbarWidth(), 8);
    EXPECT_EQ(SettingsScrollBarLookAndFeel::trackArea(0, 0, 8, 100, true), juce::Rectangle<float>(1.5f, 1.0f, 5.0f, 98.0f));
    EXPECT_EQ(SettingsScrollBarLookAndFeel::trackArea(0, 0, 100, 8, false), juce::Rectangle<float>(1.0f, 1.5f, 98.0f, 5.0f));
    // Insets of 1.5 on each side and 1 at each end would turn 2 by 1 into -1 by -1; both sizes
    // stop at 0.
    EXPECT_EQ(SettingsScrollBarLookAndFeel::trackArea(0, 0, 2, 1, true), juce::Rectangle<float>(1.5f, 1.0f, 0.0f, 0.0f));
    // The thumb loses half a pixel at each end: start 20 becomes 20.5 and length 30 becomes 29.
    EXPECT_EQ(SettingsScrollBarLookAndFeel::thumbArea(0, 0, 8, 100, true, 20, 30),
              juce::Rectangle<float>(1.5f, 20.5f, 5.0f, 29.0f));
    EXPECT_EQ(SettingsScrollBarLookAndFeel::thumbArea(0, 0, 100, 8, false, 20, 30),
              juce::Rectangle<float>(20.5f, 1.5f, 29.0f, 5.0f));
    EXPECT_TRUE(SettingsScrollBarLookAndFeel::thumbArea(0, 0, 8, 100, true, 20, 0).isEmpty());
}

TEST(SettingsScrollBarLookAndFeelTest, AnEmptyThumbLeavesOnlyTheTrackAndAThemeChangeShowsAtTheNextPaint)
{
    juce::ScopedJuceInitialiser_GUI juce;
    nolk::ui::ThemeSettings theme;
    theme.setColour(Role::border, juce::Colour(0xFFFF0000));
    theme.setColour(Role::accent, juce::Colour(0xFF00FF00));
    SettingsScrollBarLookAndFeel look(theme);

    // The track is pure red here, so green in a pixel could only come from a thumb.
    const auto empty = drawVerticalBar(look, 40, 0);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(empty.getPixelAt(x, y).getGreen(), 0) << x << "," << y;
    EXPECT_NEAR(empty.getPixelAt(4, 50).getFloatAlpha(), 0.24f, 0.02f);

    // A thumb from 40 to 60 covers the sampled row 50.
    EXPECT_GT(drawVerticalBar(look, 40, 20).getPixelAt(4, 50).getGreen(), 100);
    theme.setColour(Role::accent, juce::Colour(0xFF0000FF));
    // The same look object is used again, so the new accent must be read from the theme while
    // painting.
    const auto recoloured = drawVerticalBar(look, 40, 20).getPixelAt(4, 50);
    EXPECT_GT(recoloured.getBlue(), 100);
    EXPECT_EQ(recoloured.getGreen(), 0);
}

} // namespace
