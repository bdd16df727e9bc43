#include "mcp/McpJson.h"

#include "project/json/JsonDocumentText.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace nolk::mcp::json
{

namespace
{
// Names by the address of their literal, checked against the text on every hit, since an
// address may be reused for another text.
juce::Identifier reusedIdentifier(const char* text)
{
    thread_local std::unordered_map<const char*, juce::Identifier> names;

    if (const auto found = names.find(text);
        found != names.end() && std::strcmp(found->second.getCharPointer().getAddress(), text) == 0)
        return found->second;

    if (names.size() >= 4096)
        names.clear();

    juce::Identifier made(text);
    names.insert_or_assign(text, made);
    return made;
}
} // namespace

Key::Key(const char* literal) : identifier(reusedIdentifier(literal)) {}

juce::var object(std::initializer_list<std::pair<Key, juce::var>> members)
{
    return detail::objectOf(members);
}

juce::var array(std::initializer_list<juce::var> values)
{
    juce::Array<juce::var> items;

    for (const auto& value : values)
        items.add(value);

    return juce::var(std::move(items));
}

juce::String toOneLineText(const juce::var& value)
{
    return juce::String(project::writeSingleLineJson(value));
}

std::string oneLineJson(const juce::var& value)
{
    return project::writeSingleLineJson(value);
}

} // namespace nolk::mcp::json
