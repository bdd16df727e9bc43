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

// A copy of the objects and arrays of `value` that nobody else holds, so nobody can change
// them. Strings cannot be changed in place; anything else is never taken as written alike, so it
// is held as it is.
juce::var unsharedCopy(const juce::var& value)
{
    if (const auto* elements = value.getArray())
    {
        juce::Array<juce::var> copied;
        copied.ensureStorageAllocated(elements->size());
        for (const auto& element : *elements)
            copied.add(unsharedCopy(element));
        return copied;
    }
    if (auto* object = value.getDynamicObject())
    {
        auto* copied = new juce::DynamicObject(*object);
        auto& members = copied->getProperties();
        for (int index = 0; index < members.size(); ++index)
            if (auto* member = members.getVarPointerAt(index))
                *member = unsharedCopy(*member);
        return juce::var(copied);
    }
    return value;
}

} // namespace

std::string ReusingJsonTextWriter::write(const juce::var& document)
{
    auto* object = document.getDynamicObject();
    if (object == nullptr || document.getArray() != nullptr)
    {
        forget();
        return writeJsonText(document, JsonLayout::multiLine);
    }

    std::string out;
    out.reserve(std::max<std::size_t>(256, lastText.size() + lastText.size() / 8));
    std::vector<WrittenMember> members;
    members.reserve(static_cast<std::size_t>(object->getProperties().size()));

    // The framework's layout of a top-level object: each member on a line of its own, two
    // spaces in, and the closing brace on a line of its own, also when it is empty.
    out += '{';
    for (const auto& member : object->getProperties())
    {
        const auto index = members.size();
        if (index > 0)
            out += ',';
        out += "\r\n  ";
        appendJsonStringLiteral(out, member.name.toString().toStdString());
        out += ": ";

        const auto start = out.size();
        const auto* last = index < lastMembers.size() ? &lastMembers[index] : nullptr;
        if (last != nullptr && last->name == member.name && writtenAlike(last->value, member.value))
        {
            out.append(lastText, last->start, last->length);
            members.push_back({ member.name, last->value, start, last->length });
        }
        else
        {
            appendMultiLineJsonTextAt(out, member.value, 2);
            members.push_back({ member.name, unsharedCopy(member.value), start, out.size() - start });
        }
    }
    out += "\r\n}";

    lastText = out;
    lastMembers = std::move(members);
    return out;
}

void ReusingJsonTextWriter::forget()
{
    lastText.clear();
    lastMembers.clear();
}

} // namespace nolk::sequencer
