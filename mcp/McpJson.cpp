#include "mcp/McpJson.h"

#include "project/json/JsonDocumentText.h"

#include <array>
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
    auto made = juce::DynamicObject::Ptr(new juce::DynamicObject());

    for (const auto& [key, value] : members)
        made->setProperty(key.identifier, value);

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

namespace
{
// The code point at `at`, which moves past it; a byte that starts no well-formed sequence reads
// as U+FFFD.
std::uint32_t nextCodePoint(std::string_view utf8, std::size_t& at)
{
    const auto lead = static_cast<unsigned char>(utf8[at]);

    if (lead < 0x80)
    {
        ++at;
        return lead;
    }

    const int extra = lead >= 0xF8 ? -1 : (lead >= 0xF0 ? 3 : (lead >= 0xE0 ? 2 : (lead >= 0xC0 ? 1 : -1)));

    if (extra < 0 || at + static_cast<std::size_t>(extra) >= utf8.size())
    {
        ++at;
        return 0xFFFD;
    }

    std::uint32_t code = lead & (0x3Fu >> extra);

    for (int index = 1; index <= extra; ++index)
    {
        const auto next = static_cast<unsigned char>(utf8[at + static_cast<std::size_t>(index)]);

        if ((next & 0xC0) != 0x80)
        {
            ++at;
            return 0xFFFD;
        }

        code = (code << 6) | (next & 0x3Fu);
    }

    at += static_cast<std::size_t>(extra) + 1;
    return code;
}

// Printable ASCII other than the quote and the backslash: written as it is.
bool isPlainCharacter(unsigned char c)
{
    static constexpr auto plain = [] {
        std::array<bool, 256> table {};
        for (int code = 32; code < 127; ++code)
            table[static_cast<std::size_t>(code)] = code != '"' && code != '\\';
        return table;
    }();
    return plain[c];
}
} // namespace

void appendQuotedText(std::string& out, std::string_view utf8)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    out += '"';

    const auto appendEscape = [&out](std::uint32_t unit) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            out += hexDigits[(unit >> shift) & 0xF];
    };

    for (std::size_t at = 0; at < utf8.size();)
    {
        // Runs of printable ASCII that need no escape go in one append.
        auto runEnd = at;
        while (runEnd < utf8.size() && isPlainCharacter(static_cast<unsigned char>(utf8[runEnd])))
            ++runEnd;

        if (runEnd != at)
        {
            out.append(utf8.data() + at, runEnd - at);
            at = runEnd;
            continue;
        }

        const auto c = nextCodePoint(utf8, at);

        switch (c)
        {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\a': out += "\\a"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default:
                if (c >= 32 && c < 127)
                    out += static_cast<char>(c);
                else if (c >= 0x10000)
                {
                    appendEscape(0xD800 + ((c - 0x10000) >> 10));
                    appendEscape(0xDC00 + ((c - 0x10000) & 0x3FF));
                }
                else
                    appendEscape(c);
        }
    }

    out += '"';
}

std::string oneLineJson(const juce::var& value)
{
    return project::writeSingleLineJson(value);
}

} // namespace nolk::mcp::json
