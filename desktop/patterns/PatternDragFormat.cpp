/*
 * Turns a pattern into the value a drag carries and reads such a value back. On the way out the
 * pattern's events become preview notes, the notes become one text, and that text joins the other
 * properties on a dynamic object. On the way in the type is checked first, then each property is
 * parsed and brought into range, and the result is refused if no pattern id or no notes remain.
 * The writer does no range checks; the reader does them all.
 */
#include "desktop/patterns/PatternDragFormat.h"

#include "sequencer/Pattern.h"
#include "sequencer/realtime/TimeSignature.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <array>
#include <limits>

namespace nolk::desktop
{
namespace
{
// The framework's lenient reading: leading blanks and a sign allowed, stops at the first
// character that is not a digit, no digits read as 0.
std::int64_t lenientInteger(const juce::var& value)
{
    return value.toString().getLargeIntValue();
}

// Clamps while the value is still 64 bits wide, so the narrowing cast cannot wrap. This holds only
// as long as both bounds fit in 32 bits.
std::int32_t clampedInt32(std::int64_t value, std::int64_t low, std::int64_t high)
{
    return static_cast<std::int32_t>(std::clamp(value, low, high));
}

const std::array<juce::Colour, 8>& groupColours()
{
    static const std::array<juce::Colour, 8> colours {
        juce::Colour(42, 207, 190),  juce::Colour(97, 157, 222), juce::Colour(157, 132, 216),
        juce::Colour(214, 118, 151), juce::Colour(214, 166, 86), juce::Colour(148, 178, 102),
        juce::Colour(126, 158, 171), juce::Colour(190, 128, 104),
    };
    return colours;
}
} // namespace

juce::Colour patternGroupColour(int groupIndex)
{
    return groupColours()[static_cast<std::size_t>(std::clamp(groupIndex, 0, 7))];
}

std::vector<PatternPreviewNote> patternPreviewNotesForPattern(const sequencer::Pattern& pattern)
{
    std::vector<PatternPreviewNote> notes;
    for (const auto& phrase : pattern.padPhrases)
    {
        // The lane is the pad's place within its block of 16, so global pad 35 gives lane 3 and
        // pads 3 and 19 share a lane number.
        const auto lane = static_cast<std::int32_t>(phrase.globalPadIndex % 16);
        for (const auto& event : phrase.events)
        {
            // The decoder drops notes without length too, so leaving them out here keeps a list
            // equal to itself after an encode and decode.
            if (event.lengthTicks <= 0)
                continue;
            notes.push_back({ static_cast<std::int32_t>(event.startTick), static_cast<std::int32_t>(event.lengthTicks),
                              lane });
        }
    }
    return notes;
}

juce::String encodePatternPreviewNotes(const std::vector<PatternPreviewNote>& notes)
{
    // Written into one plain buffer and converted once: a details paint encodes every note of
    // the pattern, thousands for a long one.
    std::string text;
    // An estimate only: "15360,240,12;" takes 13 characters. Longer notes make the string grow.
    text.reserve(notes.size() * 14);
    // The longest 32-bit value, -2147483648, takes 11 characters, so the conversion always fits
    // and its error code needs no check.
    char number[16];
    const auto append = [&](std::int32_t value) {
        const auto written = std::to_chars(number, number + sizeof(number), value);
        text.append(number, written.ptr);
    };
    for (const auto& note : notes)
    {
        // The text is empty only before the first note, so separators fall between notes and none
        // trails at the end.
        if (!text.empty())
            text.push_back(';');
        append(note.tick);
        text.push_back(',');
        append(note.length);
        text.push_back(',');
        append(note.lane);
    }
    return juce::String(text);
}

juce::String encodePatternPreviewNotes(const sequencer::Pattern& pattern)
{
    return encodePatternPreviewNotes(patternPreviewNotesForPattern(pattern));
}

// Reads note by note and drops bad pieces without giving up on the rest: "0,240,3;96,0,1;12,5"
// yields one note, since the second piece has length 0 and the third has two fields.
std::vector<PatternPreviewNote> decodePatternPreviewNotes(const juce::String& text)
{
    std::vector<PatternPreviewNote> notes;
    if (text.isEmpty())
        return notes;
    juce::StringArray pieces;
    pieces.addTokens(text, ";", "");
    for (const auto& piece : pieces)
    {
        juce::StringArray fields;
        fields.addTokens(piece, ",", "");
        if (piece.isEmpty() || fields.size() != 3)
            continue;
        // Numbers beyond 32 bits stop at the nearest limit instead of wrapping. A tick may still
        // be negative afterwards.
        constexpr auto low = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min());
        constexpr auto high = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max());
        const auto tick = clampedInt32(fields[0].getLargeIntValue(), low, high);
        const auto length = clampedInt32(fields[1].getLargeIntValue(), low, high);
        if (length <= 0)
            continue;
        const auto lane = clampedInt32(fields[2].getLargeIntValue(), 0, 15);
        notes.push_back({ tick, length, lane });
    }
    return notes;
}

std::optional<PatternDragInfo> patternDragInfoFromDescription(const juce::var& description)
{
    auto* object = description.getDynamicObject();
    if (!description.isObject() || object == nullptr)
        return std::nullopt;
    if (object->getProperty("type").toString() != patternDragType)
        return std::nullopt;

    PatternDragInfo info;
    const auto patternId = lenientInteger(object->getProperty("patternId"));
    // The writer stores the id as signed text, so an id above the signed range travels as a
    // negative number; this cast restores the same bits.
    info.patternId = static_cast<std::uint64_t>(patternId);
    info.name = object->getProperty("name").toString();
    const auto bars = lenientInteger(object->getProperty("bars"));
    // A missing property reads as 0, so missing, zero and negative counts all become one bar.
    info.bars = bars < 2 ? 1 : clampedInt32(bars, 1, std::numeric_limits<std::int32_t>::max());
    info.signatureNumerator = clampedInt32(lenientInteger(object->getProperty("signatureNumerator")), 1, 16);
    info.signatureDenominator = clampedInt32(lenientInteger(object->getProperty("signatureDenominator")), 1, 16);
    // Falls back as a pair, so a rejected signature never mixes one stored number with one
    // default.
    if (!sequencer::isValidSignature(info.signatureNumerator, info.signatureDenominator))
    {
        info.signatureNumerator = 4;
        info.signatureDenominator = 4;
    }
    info.groupIndex = clampedInt32(lenientInteger(object->getProperty("groupIndex")), 0, 7);
    info.notes = decodePatternPreviewNotes(object->getProperty("notes").toString());

    // A description that carries only the type ends here, because its missing id reads as 0.
    if (info.patternId == 0 || info.notes.empty())
        return std::nullopt;
    return info;
}

juce::var makeEmptyPatternDragDescription()
{
    // The returned var takes shared ownership of the object, so nobody deletes it by hand.
    auto* object = new juce::DynamicObject();
    object->setProperty("type", juce::String(patternDragType));
    return juce::var(object);
}

juce::var makePatternDragDescription(const sequencer::Pattern& pattern, const juce::String& name)
{
    auto description = makeEmptyPatternDragDescription();
    // Borrowed from the description, which keeps the object alive while the properties are set.
    auto* object = description.getDynamicObject();
    object->setProperty("patternId", juce::String(static_cast<juce::int64>(pattern.patternId)));
    object->setProperty("name", name);
    object->setProperty("bars", static_cast<int>(pattern.bars));
    object->setProperty("signatureNumerator", static_cast<int>(pattern.signatureNumerator));
    object->setProperty("signatureDenominator", static_cast<int>(pattern.signatureDenominator));
    object->setProperty("groupIndex", static_cast<int>(pattern.groupIndex));
    object->setProperty("notes", encodePatternPreviewNotes(pattern));
    return description;
}

} // namespace nolk::desktop
