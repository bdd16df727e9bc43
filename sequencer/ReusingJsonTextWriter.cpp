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

// Objects held this many levels below the top-level object are written member by member too;
// deeper ones are compared and copied whole.
constexpr int nestedObjectLevels = 1;

// The object a value holds, if it is an object with members (an array is none).
juce::DynamicObject* objectWithMembers(const juce::var& value)
{
    return value.isObject() && ! value.isArray() ? value.getDynamicObject() : nullptr;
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

void appendLineBreakTo(std::string& out, int indent)
{
    out += "\r\n";
    out.append(static_cast<std::size_t>(indent), ' ');
}
} // namespace

std::string ReusingJsonTextWriter::write(const juce::var& document)
{
    writtenAnew.clear();
    auto* object = objectWithMembers(document);
    // The same object again may have been changed in place since: nothing of it is reused.
    if (object == nullptr || object == lastDocument.getDynamicObject())
    {
        forget();
        writtenAnew.emplace_back();
        return writeJsonText(document, JsonLayout::multiLine);
    }

    std::string out;
    out.reserve(std::max<std::size_t>(256, lastText.size() + lastText.size() / 8));
    std::vector<WrittenMember> members;
    writeObject(out, *object, { lastDocument.getDynamicObject(), &lastMembers }, 0, nestedObjectLevels, {}, members);

    lastDocument = document;
    lastText = out;
    lastMembers = std::move(members);
    return out;
}

// The framework's layout of an object in a multi-line document: each member on a line of its
// own, two spaces further in, and the closing brace on a line of its own, also when it is empty.
void ReusingJsonTextWriter::writeObject(std::string& out, juce::DynamicObject& object, LastObject last,
                                        int indent, int nestedLevels, const std::string& path,
                                        std::vector<WrittenMember>& written)
{
    // Members added, removed or renamed since the last write leave nothing of its text to trust.
    const juce::NamedValueSet* lastValues = last.object != nullptr && last.members != nullptr
                                                    && sameMemberNames(last.object->getProperties(), *last.members)
                                                ? &last.object->getProperties()
                                                : nullptr;

    const auto& properties = object.getProperties();
    written.reserve(static_cast<std::size_t>(properties.size()));
    out += '{';
    int index = 0;
    for (const auto& member : properties)
    {
        if (index > 0)
            out += ',';
        appendLineBreakTo(out, indent + 2);
        appendJsonStringLiteral(out, member.name.toString().toStdString());
        out += ": ";

        const auto position = static_cast<std::size_t>(index);
        const bool hasLast = lastValues != nullptr && position < last.members->size()
                             && (*last.members)[position].name == member.name;
        const auto* lastMember = hasLast ? &(*last.members)[position] : nullptr;
        const auto* lastValue = hasLast ? &(lastValues->begin() + index)->value : nullptr;

        WrittenMember writtenMember { member.name, out.size(), 0, {} };
        if (auto* nested = nestedLevels > 0 ? objectWithMembers(member.value) : nullptr)
        {
            // An object both documents hold may have been changed in place since the last write.
            auto* lastNested = lastValue != nullptr ? objectWithMembers(*lastValue) : nullptr;
            const auto reusable = lastNested != nullptr && lastNested != nested ? LastObject { lastNested, &lastMember->members }
                                                                               : LastObject {};
            writeObject(out, *nested, reusable, indent + 2, nestedLevels - 1, path + member.name.toString().toStdString() + "/",
                        writtenMember.members);
        }
        else if (lastValue != nullptr && writtenAlike(*lastValue, member.value))
            out.append(lastText, lastMember->start, lastMember->length);
        else
        {
            appendMultiLineJsonTextAt(out, member.value, indent + 2);
            writtenAnew.push_back(path + member.name.toString().toStdString());
        }
        writtenMember.length = out.size() - writtenMember.start;
        written.push_back(std::move(writtenMember));
        ++index;
    }
    appendLineBreakTo(out, indent);
    out += '}';
}

void ReusingJsonTextWriter::forget()
{
    lastDocument = juce::var();
    lastText.clear();
    lastMembers.clear();
}

} // namespace nolk::sequencer
