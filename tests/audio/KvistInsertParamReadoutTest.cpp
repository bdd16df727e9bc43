// The knob texts of the built-in inserts: each type's quantity and unit, the clamp, the rounding
// rules, and that no text reads as a negative zero.
#include "audio/effects/kvist/KvistInsertParamReadout.h"

#include <gtest/gtest.h>

#include <limits>

namespace nolk::audio::kvist::test
{
namespace
{
using domain::InsertEffectType;

struct ReadoutCase
{
    InsertEffectType type;
    int index;
    float value;
    const char* expected;
};

TEST(KvistInsertParamReadout, ValuesReadInTheirSlotsUnits)
{
    const auto beyondLastType = static_cast<InsertEffectType>(20);
    const ReadoutCase cases[] {
        // Dynamics: a threshold of zero is no negative zero; "+" only above 0.05.
        { InsertEffectType::comp, 0, 0.0f, "0.0 dB" },
        { InsertEffectType::comp, 0, 1.0f, "-40.0 dB" },
        { InsertEffectType::comp, 4, 0.5f, "+6.0 dB" },
        { InsertEffectType::comp, 4, 0.0f, "0.0 dB" },
        { InsertEffectType::comp, 1, 0.306f, "4.1:1" },
        { InsertEffectType::comp, 2, 1.0f, "80.0 ms" },
        { InsertEffectType::comp, 5, 0.37f, "0.4" },
        { InsertEffectType::comp, -1, 0.37f, "0.4" },
        { InsertEffectType::limit, 0, 0.0f, "0.0 dB" },
        { InsertEffectType::limit, 2, 0.5f, "+10.0 dB" },
        { InsertEffectType::drumCompressor, 0, 0.0f, "-40.0 dB" },
        { InsertEffectType::drumCompressor, 0, 1.0f, "0.0 dB" },
        { InsertEffectType::drumCompressor, 1, 1.0f, "8.0:1" },
        // EQ: gain 0 is not above 0.05; one just below the middle rounds to zero unsigned.
        { InsertEffectType::eqLow, 0, 0.5f, "0.0 dB" },
        { InsertEffectType::eqLow, 0, 0.4999f, "0.0 dB" },
        { InsertEffectType::eqLow, 0, 1.0f, "+15.0 dB" },
        { InsertEffectType::eqLow, 1, 0.99f, "198 Hz" },
        { InsertEffectType::eqLow, 2, 0.24f, "0.7" },
        { InsertEffectType::eqMid, 1, 0.5f, "1.2 kHz" },
        { InsertEffectType::eqHigh, 1, 1.0f, "9.0 kHz" },
        // Frequencies: kHz from 1000 up, chosen before rounding; curves on the cutoffs.
        { InsertEffectType::filterLowPass, 0, 1.0f, "9.0 kHz" },
        { InsertEffectType::filterLowPass, 0, 0.0f, "220 Hz" },
        { InsertEffectType::filterLowPass, 2, 0.3f, "30%" },
        { InsertEffectType::filterHighPass, 0, 0.0f, "24 Hz" },
        { InsertEffectType::filterBandPass, 0, 1.0f, "4.5 kHz" },
        { InsertEffectType::ringMod, 0, 0.0f, "18 Hz" },
        // Time effects: slot 1 is a time, every other slot a percentage.
        { InsertEffectType::delay, 1, 0.25f, "250.0 ms" },
        { InsertEffectType::delay, 0, 0.4f, "40%" },
        { InsertEffectType::tapeDelay, 1, 0.45f, "450.0 ms" },
        { InsertEffectType::tapeDelay, 4, 0.35f, "35%" },
        // Percentages round half to even.
        { InsertEffectType::reverb, 0, 0.125f, "12%" },
        { InsertEffectType::reverb, 0, 0.135f, "14%" },
        { InsertEffectType::reverb, 2, 0.45f, "45%" },
        { InsertEffectType::vinylSim, 3, 1.0f, "100%" },
        // The clamp, for every unit-bearing readout.
        { InsertEffectType::reverb, 0, -0.3f, "0%" },
        { InsertEffectType::comp, 4, -0.5f, "0.0 dB" },
        { InsertEffectType::comp, 0, -2.0f, "0.0 dB" },
        { InsertEffectType::delay, 1, 3.0f, "1000.0 ms" },
        { InsertEffectType::filterLowPass, 0, -1.0f, "220 Hz" },
        { InsertEffectType::eqLow, 0, -1.0f, "-15.0 dB" },
        { InsertEffectType::comp, 0, std::numeric_limits<float>::quiet_NaN(), "0.0 dB" },
        // Raw readouts: not clamped, two decimals, never "-0.00".
        { InsertEffectType::pitch, 0, 0.5f, "0.50" },
        { InsertEffectType::pitchFree, 0, 1.5f, "1.50" },
        { InsertEffectType::timeStretch, 0, -0.25f, "-0.25" },
        { InsertEffectType::stutter, 0, -0.001f, "0.00" },
        { beyondLastType, 0, 0.75f, "0.75" },
        { beyondLastType, 1, 2.0f, "2.00" },
    };

    for (const auto& c : cases)
        EXPECT_EQ(formatInsertParamValue(c.type, c.index, c.value), c.expected)
            << "type " << static_cast<int>(c.type) << " slot " << c.index << " value " << c.value;
}

TEST(KvistInsertParamReadout, QuantitiesReadInTheirUnits)
{
    const struct
    {
        double value;
        const char* unit;
        const char* expected;
    } cases[] {
        { 999.6, "Hz", "1000 Hz" },
        { 999.4, "Hz", "999 Hz" },
        { 1000.0, "Hz", "1.0 kHz" },
        { 12.5, "Hz", "12 Hz" },
        { 13.5, "%", "14%" },
        { -0.4, "%", "0%" },
        { 0.05, "dB", "0.1 dB" },
        { 0.0501, "dB", "+0.1 dB" },
        { -0.04, "dB", "0.0 dB" },
        { -0.04, "ms", "0.0 ms" },
        { -0.04, "", "0.0" },
        { -0.04, ":1", "0.0:1" },
        { 3.14159, "semitones", "3.1" },
    };

    for (const auto& c : cases)
        EXPECT_EQ(formatInsertParamReadout(c.value, c.unit), c.expected) << c.value << " " << c.unit;
}

} // namespace
} // namespace nolk::audio::kvist::test
