#pragma once

#include <juce_core/juce_core.h>

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace nolk::mcp::json
{

// A member's name. Made from a literal, it is looked up once per thread and reused: the
// framework pools every name behind one lock, and results of thousands of members spent most
// of their building time there.
struct Key
{
    Key(const char* literal);
    Key(const juce::String& text) : identifier(text) {}
    Key(const juce::Identifier& name) : identifier(name) {}

    juce::Identifier identifier;
};

// Sets one member of an object built step by step, with the same reuse of names.
inline void set(juce::DynamicObject& target, const Key& key, juce::var value)
{
    target.setProperty(key.identifier, std::move(value));
}

namespace detail
{
// The object of (name, value) pairs whose names make Keys, for both forms of `object` below.
template <typename Members>
juce::var objectOf(const Members& members)
{
    auto made = juce::DynamicObject::Ptr(new juce::DynamicObject());

    for (const auto& [key, value] : members)
        set(*made, key, value);

    return juce::var(made.get());
}
} // namespace detail

// A new object whose members keep the order given; a repeated key overwrites the earlier
// value in its place.
juce::var object(std::initializer_list<std::pair<Key, juce::var>> members);

// The same from a list of named members built elsewhere.
template <typename Members>
    requires std::same_as<Members, std::initializer_list<std::pair<juce::Identifier, juce::var>>>
juce::var object(const Members& members)
{
    return detail::objectOf(members);
}

// A new array of copies of the values, in order.
juce::var array(std::initializer_list<juce::var> values);

// The one-line JSON text of a value, as every reply and tool text is written.
juce::String toOneLineText(const juce::var& value);

// The same text as a UTF-8 string, for a caller that writes bytes (no copy into a juce::String).
std::string oneLineJson(const juce::var& value);

} // namespace nolk::mcp::json
