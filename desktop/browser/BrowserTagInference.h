#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace nolk::desktop
{

// Which tags a file name suggests. A tag (or its alias) matches a whole word of the name; one
// of four or more letters also matches anywhere in the name once separators are removed, so
// "808_Hat" gives HIHAT through HAT and "OpenHiHat" gives HIHAT, while "whatever" gives none.
struct BrowserTagInference
{
    // Upper case, every character that is no letter or digit made a blank.
    static juce::String tokeniseTagSource(const juce::String& text);
    // Trimmed, upper case, letters and digits only.
    static juce::String compactTagText(const juce::String& text);
    // The tag itself, and "HAT" for "HIHAT".
    static juce::StringArray tagAliasesForAnalysis(const juce::String& tag);
    // `name` is a file name without its extension.
    static bool filenameMatchesTag(const juce::String& name, const juce::String& tag);
    // The first two labels, in their order, that the name matches.
    static std::vector<juce::String> inferTagsFromFilename(const juce::String& name,
                                                           const std::vector<juce::String>& labels);
};

} // namespace nolk::desktop
