#pragma once

#include <juce_core/juce_core.h>

namespace nolk::project
{

// The longest name stem, in UTF-8 bytes, that a package or render file may take from its
// user's text. A file name holds at most 255 bytes; a package's staging and backup folders add
// up to 43 bytes to its stem, so the stem stays well below.
inline constexpr int maximumFileNameStemBytes = 200;

// A user's text as a file name stem: letters, digits and marks of every script kept; ':' '/'
// '\' become '-'; of the other ASCII characters only blank and -_(). kept; control, line
// separator and text-direction characters dropped; blanks and leading dots trimmed; then cut to
// at most `maximumBytes` UTF-8 bytes between two characters, and trimmed again. Empty when
// nothing is left (also for "." and "..").
juce::String fileNameStemFromText(const juce::String& text, int maximumBytes = maximumFileNameStemBytes);

// The longest start of `text` whose UTF-8 form has at most `maximumBytes` bytes, cut between
// two characters.
juce::String cutToUtf8Bytes(const juce::String& text, int maximumBytes);

} // namespace nolk::project
