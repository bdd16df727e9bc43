#pragma once

#include <juce_core/juce_core.h>

namespace nolk::project
{

// The lenient readers of the JSON documents inside other applications' project archives.
// They never throw: a missing key, or a value of a kind they do not take, gives the caller's
// fallback. A number that is not finite counts as missing, so no reader hands on a value that
// cannot be converted or compared.

// A 32-bit integer as is; a 64-bit integer cut to its low 32 bits; a floating-point number
// rounded (halves away from zero) and held to the 32-bit range; a text read as the decimal
// integer it starts with (after blanks and an optional sign; no digits give 0, too many
// digits the nearest 32-bit value). A boolean or anything else gives the fallback.
int intProperty(const juce::var& object, const char* key, int fallback);
// The same reading of a value itself (an array's element, an object's member).
int intValue(const juce::var& value, int fallback);

// Any number as a double; a text read as the decimal number it starts with (none gives 0).
double doubleProperty(const juce::var& object, const char* key, double fallback);

// A boolean as is; a number is true when not 0; a text, trimmed, is true for "true" (any
// case) or "1" and false for "false" (any case) or "0". Anything else gives the fallback.
bool boolProperty(const juce::var& object, const char* key, bool fallback);

// A swing as a percentage 50..75: a value above 1 is a percentage, rounded; one of at most 1
// is the fraction of the 25 points above straight time (0.5 gives 63); below 0 is straight.
// A missing value is straight time.
int swingPercentProperty(const juce::var& object, const char* key);

// The value as text: empty when the key is missing.
juce::String textProperty(const juce::var& object, const char* key);

// The last part of a path with either kind of separator, trimmed; the whole path trimmed when
// that part is empty. The extension stays ("C:\Kits\Kick 01.wav" gives "Kick 01.wav").
juce::String fileNameFromPath(const juce::String& path);

} // namespace nolk::project
