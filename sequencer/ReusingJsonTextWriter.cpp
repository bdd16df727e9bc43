#include "sequencer/ReusingJsonTextWriter.h"

#include "sequencer/JsonTextWriter.h"

#include <algorithm>
#include <cstring>

namespace nolk::sequencer
{
namespace
{
bool sameBits(double a, double b)
{
    // -0.0 and 0.0 compare equal but are written differently.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether the two values are written as the same text: the same kinds and values throughout.
bool writtenAlike(const juce::var& a, const juce::var& b)
{
    if (a.isString())
        return b.isString() && a.toString() == b.toString();
    if (a.isInt())
        return b.isInt() && static_cast<int>(a) == static_cast<int>(b);
    if (a.isInt64())
        return b.isInt64() && static_cast<juce::int64>(a) == static_cast<juce::int64>(b);
    if (a.isDouble())
        return b.isDouble() && sameBits(static_cast<double>(a), static_cast<double>(b));
    if (a.isBool())
        return b.isBool() && static_cast<bool>(a) == static_cast<bool>(b);
    if (a.isVoid())
        return b.isVoid();
    if (a.isUndefined())
        return b.isUndefined();
    if (const auto* elements = a.getArray())
    {
        const auto* others = b.getArray();
        if (others == nullptr || others->size() != elements->size())
            return false;
        for (int index = 0; index < elements->size(); ++index)
            if (! writtenAlike(elements->getReference(index), others->getReference(index)))
                return false;
        return true;
    }
    if (auto* object = a.getDynamicObject())
    {
        auto* other = b.getDynamicObject();
        if (other == nullptr || b.getArray() != nullptr)
            return false;
        const auto& members = object->getProperties();
        const auto& otherMembers = other->getProperties();
        if (members.size() != otherMembers.size())
            return false;
        const auto* otherMember = otherMembers.begin();
        for (const auto& member : members)
        {
            if (member.name != otherMember->name || ! writtenAlike(member.value, otherMember->value))
                return false;
            ++otherMember;
        }
        return true;
    }
    // Anything else (binary data, methods) is never taken as written alike.
    return false;
}
} // namespace

std::string ReusingJsonTextWriter::write(const juce::var& document)
{
    auto* object = document.getDynamicObject();
    // The same object again may have been changed in place since: nothing of it is reused.
    if (object == nullptr || document.getArray() != nullptr || object == lastDocument.getDynamicObject())
    {
        forget();
        return writeJsonText(document, JsonLayout::multiLine);
    }

    auto* last = lastDocument.getDynamicObject();
    const juce::NamedValueSet* lastMembers = last != nullptr ? &last->getProperties() : nullptr;

    std::string out;
    out.reserve(std::max<std::size_t>(256, lastText.size() + lastText.size() / 8));
    std::vector<Span> spans;
    spans.reserve(static_cast<std::size_t>(object->getProperties().size()));

    // The framework's layout of a top-level object: each member on a line of its own, two
    // spaces in, and the closing brace on a line of its own, also when it is empty.
    out += '{';
    int index = 0;
    for (const auto& member : object->getProperties())
    {
        if (index > 0)
            out += ',';
        out += "\r\n  ";
        appendJsonStringLiteral(out, member.name.toString().toStdString());
        out += ": ";

        const auto start = out.size();
        const bool reused = lastMembers != nullptr && index < lastMembers->size()
                            && (lastMembers->begin() + index)->name == member.name
                            && writtenAlike((lastMembers->begin() + index)->value, member.value);
        if (reused)
        {
            const auto& span = lastValueSpans[static_cast<std::size_t>(index)];
            out.append(lastText, span.start, span.length);
        }
        else
        {
            appendMultiLineJsonTextAt(out, member.value, 2);
        }
        spans.push_back({ start, out.size() - start });
        ++index;
    }
    out += "\r\n}";

    lastDocument = document;
    lastText = out;
    lastValueSpans = std::move(spans);
    return out;
}

void ReusingJsonTextWriter::forget()
{
    lastDocument = juce::var();
    lastText.clear();
    lastValueSpans.clear();
}

} // namespace nolk::sequencer
