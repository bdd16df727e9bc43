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
    // An array or object both documents hold may have been changed in place since the last
    // write, so it is never taken as written alike.
    if (const auto* elements = a.getArray())
    {
        const auto* others = b.getArray();
        if (others == nullptr || others == elements || others->size() != elements->size())
            return false;
        for (int index = 0; index < elements->size(); ++index)
            if (! writtenAlike(elements->getReference(index), others->getReference(index)))
                return false;
        return true;
    }
    if (auto* object = a.getDynamicObject())
    {
        auto* other = b.getDynamicObject();
        if (other == nullptr || other == object || b.getArray() != nullptr)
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

template <typename Members>
bool sameMemberNames(const juce::NamedValueSet& values, const Members& written)
{
    if (static_cast<std::size_t>(values.size()) != written.size())
        return false;
    const auto* value = values.begin();
    for (const auto& member : written)
        if ((value++)->name != member.name)
            return false;
    return true;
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

    // Members added, removed or renamed since the last write leave nothing of its text to trust.
    auto* last = lastDocument.getDynamicObject();
    const juce::NamedValueSet* lastValues =
        last != nullptr && sameMemberNames(last->getProperties(), lastMembers) ? &last->getProperties() : nullptr;

    std::string out;
    out.reserve(std::max<std::size_t>(256, lastText.size() + lastText.size() / 8));
    std::vector<WrittenMember> members;
    members.reserve(static_cast<std::size_t>(object->getProperties().size()));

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
        const auto position = static_cast<std::size_t>(index);
        if (lastValues != nullptr && position < lastMembers.size() && lastMembers[position].name == member.name
            && writtenAlike((lastValues->begin() + index)->value, member.value))
            out.append(lastText, lastMembers[position].start, lastMembers[position].length);
        else
            appendMultiLineJsonTextAt(out, member.value, 2);
        members.push_back({ member.name, start, out.size() - start });
        ++index;
    }
    out += "\r\n}";

    lastDocument = document;
    lastText = out;
    lastMembers = std::move(members);
    return out;
}

void ReusingJsonTextWriter::forget()
{
    lastDocument = juce::var();
    lastText.clear();
    lastMembers.clear();
}

} // namespace nolk::sequencer
