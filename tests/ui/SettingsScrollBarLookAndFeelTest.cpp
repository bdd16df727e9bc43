// The thin themed scroll bar: a faint border-coloured track and an accent thumb whose alpha
// follows the pointer.
#include "ui/controls/SettingsScrollBarLookAndFeel.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using nolk::ui::SettingsScrollBarLookAndFeel;
using Role = nolk::ui::ThemeColourRole;

TEST(SettingsScrollBarLookAndFeelTest, ThumbAlphaFollowsThePointer)
{
    const struct
    {
        bool over;
        bool down;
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
        look.drawScrollbar(g, bar, 0, 0, 200, 8, false, 100, 50, false, false);
    }
    // Middle row: the track at 24 % red, the thumb at 62 % green over it.
    const auto track = image.getPixelAt(40, 4);
    EXPECT_NEAR(track.getFloatAlpha(), 0.24f, 0.02f);
    EXPECT_GT(track.getRed(), 200);
    const auto thumb = image.getPixelAt(125, 4);
    EXPECT_GT(thumb.getGreen(), thumb.getRed());
    EXPECT_GT(thumb.getFloatAlpha(), 0.6f);
    EXPECT_FALSE(look.areScrollbarButtonsVisible());
}

} // namespace
