#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace nolk::test
{

// Where a value stands in a JSON tree: one step per level, to a member by its name or to an
// element by its index. Used to set each number or text of a stored document in turn.
struct JsonPathStep
{
    juce::Identifier key;
    int index = -1; // an element's index; -1 for a member
};
using JsonPath = std::vector<JsonPathStep>;

// "/groups[0]/name".
std::string describeJsonPath(const JsonPath& path);

// The paths of every number and of every text in the tree, in document order.
struct JsonLeaves
{
    std::vector<JsonPath> numbers;
    std::vector<JsonPath> texts;
};
JsonLeaves jsonLeavesOf(const juce::var& root);

// The value at `path`, or null when the tree has none there.
juce::var* jsonValueAt(juce::var& root, const JsonPath& path);

// The text `write` gives for `root`, with the value at `path` written as `token` instead: the
// literal text a file would hold there ("1.7976931348623157e308", "\"A\\u0000B\""), so what a
// test feeds in depends on no writer's number or string forms. `root` is left as it was.
template <typename Write>
std::string jsonTextWithTokenAt(juce::var& root, const JsonPath& path, const std::string& token, Write&& write)
{
    static const juce::String marker = "@@token@@";
    auto* leaf = jsonValueAt(root, path);
    const auto original = *leaf;
    *leaf = marker;
    std::string text = write(root);
    *leaf = original;
    const auto quotedMarker = "\"" + marker.toStdString() + "\"";
    return text.replace(text.find(quotedMarker), quotedMarker.size(), token);
}

} // namespace nolk::test
