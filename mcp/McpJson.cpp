#include "mcp/McpJson.h"

#include "project/json/JsonDocumentText.h"

namespace nolk::mcp::json
{

juce::var object(std::initializer_list<std::pair<juce::Identifier, juce::var>> members)
{
    auto made = juce::DynamicObject::Ptr(new juce::DynamicObject());

    for (const auto& [key, value] : members)
        made->setProperty(key, value);

    return juce::var(made.get());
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

} // namespace nolk::mcp::json
