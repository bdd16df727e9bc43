/*
 * Guesses tags from a file name by comparing simplified forms of the name and of each label.
 * inferTagsFromFilename normalises the labels and asks filenameMatchesTag about each, which tries
 * every alias first against single words and then against the name with its separators removed.
 */
#include "desktop/browser/BrowserTagInference.h"

#include "desktop/browser/DesktopBrowserConfiguration.h"
#include "platform/UnicodeText.h"

#include <algorithm>

namespace nolk::desktop
{

// "808_Hat" becomes "808 HAT": each separator is replaced, not dropped, so word boundaries survive
// for the split.
juce::String BrowserTagInference::tokeniseTagSource(const juce::String& text)
{
    auto upper = platform::upperCaseText(text);
    juce::String result;
    result.preallocateBytes(upper.getNumBytesAsUTF8());
    for (auto character : upper)
        result += juce::CharacterFunctions::isLetterOrDigit(character) ? character : juce::juce_wchar(' ');
    return result;
}

// "Open Hi-Hat" becomes "OPENHIHAT", which lets spellings with and without separators compare
// equal.
juce::String BrowserTagInference::compactTagText(const juce::String& text)
{
    juce::String result;
    for (auto character : platform::upperCaseText(text.trim()))
        if (juce::CharacterFunctions::isLetterOrDigit(character))
            result += character;
    return result;
}

juce::StringArray BrowserTagInference::tagAliasesForAnalysis(const juce::String& tag)
{
    juce::StringArray aliases { tag };
    // The comparison is case-sensitive, so the tag must already be in upper case to get its alias.
    if (tag == "HIHAT")
        aliases.add("HAT");
    return aliases;
}

bool BrowserTagInference::filenameMatchesTag(const juce::String& name, const juce::String& tag)
{
    juce::StringArray tokens;
    tokens.addTokens(tokeniseTagSource(name), false);
    const auto compactName = compactTagText(name);
    for (const auto& alias : tagAliasesForAnalysis(tag))
    {
        const auto compactAlias = compactTagText(alias);
        // A tag made of punctuation alone compacts to nothing and would equal the empty tokens
        // that a name such as "A__B" produces.
        if (compactAlias.isEmpty())
            continue;
        for (const auto& token : tokens)
            if (compactTagText(token) == compactAlias)
                return true;
        // Also the way a label of several words is found: LOW TOM compacts to LOWTOM, which no
        // single word of "Low Tom 3" equals but LOWTOM3 contains.
        if (compactAlias.length() >= 4 && compactName.contains(compactAlias))
            return true;
    }
    return false;
}

std::vector<juce::String> BrowserTagInference::inferTagsFromFilename(const juce::String& name,
                                                                     const std::vector<juce::String>& labels)
{
    std::vector<juce::String> tags;
    for (const auto& each : labels)
    {
        const auto label = platform::upperCaseText(each.trim());
        // Skips a label that was already taken, so a repeated one cannot use up a second place.
        if (label.isEmpty() || std::find(tags.begin(), tags.end(), label) != tags.end())
            continue;
        if (filenameMatchesTag(name, label))
            tags.push_back(label);
        if (tags.size() >= DesktopBrowserConfiguration::maximumTagsPerFile)
            break;
    }
    return tags;
}

} // namespace nolk::desktop
