/*
 * Turns an insert effect's knob value into display text. formatInsertParamValue first sets apart
 * the types whose value is written as given; for the others it clamps the value, has quantityOf
 * map it to a number and a unit by effect type and slot index, and hands both to
 * formatInsertParamReadout, where the unit picks the decimals, sign and suffix. Nothing is kept
 * between calls, so the text depends on the arguments alone.
 */
#include "audio/effects/kvist/KvistInsertParamReadout.h"

#include "domain/InsertEffectParamLayout.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio::kvist
{
namespace
{
using domain::InsertEffectType;

// The quantity before rounding, which is left to the formatter. The unit views a string literal,
// so it outlives the call, and it must match the formatter's spelling exactly or the value is
// written as a plain number.
struct Quantity
{
    double value;
    std::string_view unit;
};

// The framework's fixed-point text, except that a value that rounds to zero loses its sign.
juce::String withDecimals(double value, int places)
{
    auto text = juce::String(value, places);
    // At one place -0.04 comes out as "-0.0" and becomes "0.0"; "-0.1" holds another digit and
    // keeps its sign.
    if (text.startsWithChar('-') && text.containsOnly("-0."))
        text = text.substring(1);
    return text;
}

// Nearest integer, an exact half going to the even neighbour; never a negative zero.
juce::String roundedHalfToEven(double value)
{
    // Starting from the floor makes negatives work too: 2.5 stays at 2, 3.5 goes to 4, and -0.5
    // goes from -1 up to 0.
    const auto below = std::floor(value);
    const auto fraction = value - below;
    auto rounded = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0))
        rounded += 1.0;
    // A negated less-than, so that NaN takes this branch too; casting NaN or an out-of-range
    // double to int64 would be undefined.
    if (! (std::abs(rounded) < 9.0e15)) // beyond exact integers, or not finite
        return juce::String(rounded);
    return juce::String(static_cast<juce::int64>(rounded));
}

Quantity percent(float c)
{
    return { 100.0f * c, "%" };
}

Quantity percentUnlessTime(int index, float c)
{
    return index == 1 ? Quantity { 1000.0f * c, "ms" } : percent(c);
}

// The EQ bands share gain and Q; only the frequency range differs.
Quantity eqBand(int index, float c, float lowestHz, float spanHz)
{
    switch (index)
    {
        case 0: return { -15.0f + 30.0f * c, "dB" };
        case 1: return { lowestHz + spanHz * c, "Hz" };
        case 2: return { 0.3f + 1.7f * c, "" };
        default: return { c, "" };
    }
}

// Products without a constant term are written as 0 + product, so a zero never turns into a
// negative zero.
Quantity comp(int index, float c)
{
    switch (index)
    {
        case 0: return { 0.0f + -40.0f * c, "dB" };
        case 1: return { 1.5f + 8.5f * c, ":1" };
        case 2: return { 1.0f + 79.0f * c, "ms" };
        case 3: return { 30.0f + 470.0f * c, "ms" };
        case 4: return { 0.0f + 12.0f * c, "dB" };
        default: return { c, "" };
    }
}

Quantity limit(int index, float c)
{
    switch (index)
    {
        case 0: return { 0.0f + -20.0f * c, "dB" };
        case 1: return { 10.0f + 190.0f * c, "ms" };
        case 2: return { 0.0f + 20.0f * c, "dB" };
        default: return { c, "" };
    }
}

Quantity drumCompressor(int index, float c)
{
    switch (index)
    {
        case 0: return { -40.0 + 40.0 * static_cast<double>(c), "dB" };
        case 1: return { 1.5f + 6.5f * c, ":1" };
        case 2: return { 0.5f + 39.5f * c, "ms" };
        case 3: return { 40.0f + 260.0f * c, "ms" };
        case 4: return { 0.0f + 12.0f * c, "dB" };
        default: return { c, "" };
    }
}

// A cutoff or frequency in slot 0, percentages elsewhere.
Quantity frequencyFirst(int index, float c, float hz)
{
    return index == 0 ? Quantity { hz, "Hz" } : percent(c);
}

Quantity quantityOf(InsertEffectType type, int index, float c)
{
    switch (type)
    {
        case InsertEffectType::delay:
        case InsertEffectType::tapeDelay: return percentUnlessTime(index, c);
        case InsertEffectType::filterLowPass:
            // The power gives the lower cutoffs more of the knob's travel: 0.5 maps to about 2573
            // Hz, where a straight line would give 4610 Hz. It needs c within 0..1, as a negative
            // base would give NaN.
            return frequencyFirst(index, c, 220.0f + 8780.0f * std::pow(c, 1.9f));
        case InsertEffectType::filterBandPass: return frequencyFirst(index, c, 180.0f + 4320.0f * c);
        case InsertEffectType::ringMod: return frequencyFirst(index, c, 18.0f + 1582.0f * c);
        case InsertEffectType::filterHighPass:
            return frequencyFirst(index, c, 24.0f + 8176.0f * std::pow(c, 1.7f));
        case InsertEffectType::comp: return comp(index, c);
        case InsertEffectType::limit: return limit(index, c);
        case InsertEffectType::eqLow: return eqBand(index, c, 40.0f, 160.0f);
        case InsertEffectType::eqMid: return eqBand(index, c, 400.0f, 1600.0f);
        case InsertEffectType::eqHigh: return eqBand(index, c, 4000.0f, 5000.0f);
        case InsertEffectType::drumCompressor: return drumCompressor(index, c);
        default: return percent(c); // reverb, flanger, phaser, vinyl-sim
    }
}

bool readsRawValue(InsertEffectType type)
{
    switch (type)
    {
        case InsertEffectType::pitch:
        case InsertEffectType::pitchFree:
        case InsertEffectType::timeStretch:
        case InsertEffectType::stutter: return true;
        // Values outside the known types count as raw, so only known types reach the percent
        // default in quantityOf.
        default: return static_cast<std::size_t>(type) >= domain::insertEffectTypeCount;
    }
}
} // namespace

float clampedInsertParamValue(float value) noexcept
{
    // NaN fails the comparison and so becomes 0.
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}

juce::String formatInsertParamValue(InsertEffectType type, int index, float value)
{
    if (readsRawValue(type))
        return withDecimals(value, 2);

    const auto quantity = quantityOf(type, index, clampedInsertParamValue(value));
    return formatInsertParamReadout(quantity.value, quantity.unit);
}

juce::String formatInsertParamReadout(double value, std::string_view unit)
{
    if (unit == ":1")
        return withDecimals(value, 1) + ":1";
    // A value that rounds to 0.0 gets no plus sign, so "+0.0 dB" can't appear; 0.06 reads "+0.1
    // dB".
    if (unit == "dB")
        return juce::String(value > 0.05 ? "+" : "") + withDecimals(value, 1) + " dB";
    if (unit == "ms")
        return withDecimals(value, 1) + " ms";
    // The unit is chosen before rounding: 999.6 reads "1000 Hz", while 1000 reads "1.0 kHz".
    if (unit == "Hz")
        return value >= 1000.0 ? withDecimals(value / 1000.0, 1) + " kHz" : roundedHalfToEven(value) + " Hz";
    if (unit == "%")
        return roundedHalfToEven(value) + "%";
    return withDecimals(value, 1);
}

} // namespace nolk::audio::kvist
