// The numbers and texts behind the track area's painters, as tables.
#include "desktop/timeline/TimelinePaintTexts.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk::desktop;

// Checks pure number and text helpers against tables of inputs and expected results, with no
// component, engine or message loop. Many rows sit on both sides of a limit or a rounding step, so
// a changed threshold or format fails at a case that names its input. The tests share no state.
TEST(TimelinePaintTextsTest, GridSubdivisionsAppearFromTheirZoomThresholds)
{
    struct Case
    {
        int pixelsPerBar;
        std::int64_t step;
        std::int64_t ticksPerBar;
        bool shown;
    };
    // The limit is on the bar's width, not on one part's: in 6/8 the 1/16 grid has 12 parts of
    // 9.25 pixels at 111, wider than the 7 pixels that suffice in 4/4 at 112, and is still hidden.
    const Case cases[] = {
        { 111, 24, 384, false }, { 112, 24, 384, true },   // 1/16 in 4/4: 16 parts
        { 175, 12, 384, false }, { 176, 12, 384, true },   // 1/32: 32 parts
        { 47, 96, 384, false },  { 48, 96, 384, true },    // 1/4: 4 parts
        { 71, 48, 384, false },  { 72, 48, 384, true },    // 1/8: 8 parts
        { 32768, 384, 384, false },                        // BAR: never
        { 32768, 0, 384, false },                          // no step
        { 112, 24, 288, true },  { 111, 24, 288, false },  // 6/8 at 1/16: 12 parts
    };
    for (const auto& c : cases)
        EXPECT_EQ(timelineGridSubdivisionsShown(c.pixelsPerBar, c.step, c.ticksPerBar), c.shown)
            << c.pixelsPerBar << " px, step " << c.step << " of " << c.ticksPerBar;
}

TEST(TimelinePaintTextsTest, GainTextsRoundToOneDecimalAndSignPositiveGains)
{
    // Rounding comes before the sign: 2.96 becomes 3.0 and reads "+3 dB", while 0.04 and -0.04
    // both become zero and carry no sign.
    const std::pair<float, const char*> cases[] = {
        { 0.04f, "0 dB" }, { -0.04f, "0 dB" }, { 3.0f, "+3 dB" },     { -2.46f, "-2.5 dB" }, { 2.96f, "+3 dB" },
        { 0.05f, "+0.1 dB" }, { -96.0f, "-96 dB" }, { 1.25f, "+1.3 dB" }, { 24.0f, "+24 dB" },
    };
    for (const auto& [gain, text] : cases)
        EXPECT_EQ(timelineAudioClipGainText(gain), juce::String(text)) << gain;
}

TEST(TimelinePaintTextsTest, AutomationValueTextsFollowTheRangeUnitAndToggle)
{
    nolk::domain::AutomationParameterDescriptor unit;
    unit.minimumValue = 0.0;
    unit.maximumValue = 1.0;
    auto percent = unit;
    percent.maximumValue = 100.0;
    auto decibels = percent;
    decibels.unit = "dB";
    auto toggle = unit;
    toggle.valueType = nolk::domain::AutomationValueType::boolean;

    struct Case
    {
        const nolk::domain::AutomationParameterDescriptor* descriptor;
        double value;
        const char* text;
    };
    // A range up to 1 keeps two decimals and one up to 100 keeps one, so 12.34 reads "12.3".
    // Negative zero loses its minus, and a toggle is ON from exactly 0.5.
    const Case cases[] = {
        { &unit, 0.3, "0.3" },     { &unit, 0.25, "0.25" },  { &unit, 1.0, "1" },       { &percent, 12.0, "12" },
        { &percent, 12.34, "12.3" }, { &decibels, 12.0, "12 dB" }, { &decibels, -0.0, "0 dB" },
        { &toggle, 0.5, "ON" },    { &toggle, 0.49, "OFF" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(timelineAutomationValueText(*c.descriptor, c.value), juce::String(c.text)) << c.value;
}

TEST(TimelinePaintTextsTest, SequenceNamesAreTrimmedAndUpperCasedOrNumbered)
{
    // Trimming comes first, so a name made of spaces counts as missing and gets the number.
    EXPECT_EQ(timelineSequenceNameLabel("   ", 5), "SEQUENCE 5");
    EXPECT_EQ(timelineSequenceNameLabel("", 12), "SEQUENCE 12");
    EXPECT_EQ(timelineSequenceNameLabel("  verse b ", 5), "VERSE B");
}

TEST(TimelinePaintTextsTest, InputLabelsNameChoicesChannelsOrTheSource)
{
    const std::vector<RecordingInputSourceChoice> choices { { "system-audio", "SYSTEM" } };
    // Channels are counted from zero in the source and from one in the label: "device-mono:2" is
    // 3M and "device:4" the pair 5/6. A suffix that is no number leaves the whole source,
    // upper-cased, as the label.
    const std::pair<const char*, const char*> cases[] = {
        { "device-mono:2", "3M" }, { "device:0", "1/2" },  { "device:4", "5/6" },   { "", "INPUT" },
        { "loopback", "LOOPBACK" }, { "system-audio", "SYSTEM" }, { "device:x", "DEVICE:X" },
    };
    for (const auto& [source, label] : cases)
        EXPECT_EQ(timelineInputSelectorLabel(source, choices), juce::String(label)) << source;
}

} // namespace
