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

// Objects and arrays fewer than this many levels below the top-level object are written part by
// part; deeper values are compared and reused whole.
constexpr int levelsWrittenByParts = 3;

// The multi-line layout's line break with the next line's indentation.
std::string lineBreakAt(int indent)
{
    std::string text = "\r\n";
    text.append(static_cast<std::size_t>(indent), ' ');
    return text;
}

// Whether the value is written part by part at this depth: an object, or an array with elements
// (an empty array is written "[]" on its line, whole).
bool writtenByPartsAt(const juce::var& value, int depth)
{
    if (depth >= levelsWrittenByParts)
        return false;
    if (const auto* elements = value.getArray())
        return ! elements->isEmpty();
    return value.isObject() && value.getDynamicObject() != nullptr;
}
} // namespace

std::string ReusingJsonTextWriter::write(const juce::var& document)
{
    return writeText(document).str();
}

domain::SharedText ReusingJsonTextWriter::writeText(const juce::var& document)
{
    auto* object = document.isObject() && ! document.isArray() ? document.getDynamicObject() : nullptr;
    // The same object again may have been changed in place since: nothing of it is reused.
    if (object == nullptr || object == lastDocument.getDynamicObject())
    {
        forget();
        writtenAnew.assign(1, {});
        return domain::SharedText(writeJsonText(document, JsonLayout::multiLine));
    }

    std::vector<Member> members;
    members.reserve(static_cast<std::size_t>(object->getProperties().size()));
    for (const auto& property : object->getProperties())
        members.push_back({ .name = property.name, .value = property.value });
    auto text = writeMembers(members);
    lastDocument = document;
    return text;
}

bool ReusingJsonTextWriter::canReuse(const juce::Identifier& name, std::size_t position) const noexcept
{
    return position < lastParts.size() && lastParts[position].name == name;
}

domain::SharedText ReusingJsonTextWriter::writeMembers(const std::vector<Member>& members)
{
    writtenAnew.clear();
    pieces.clear();
    // Reusing moves the last write's parts out: a write left by an exception keeps nothing of
    // the last one, or the next would take those moved-from parts as written.
    struct ForgetUnlessFinished
    {
        ReusingJsonTextWriter& writer;
        bool finished = false;
        ~ForgetUnlessFinished()
        {
            if (! finished)
                writer.forget();
        }
    } guard { *this };
    pieces.reserve(std::max<std::size_t>(16, lastPieces.size() + 8));

    // The framework's layout of an object in a multi-line document: each member on a line of its
    // own, two spaces further in, and the closing brace on a line of its own, also when empty.
    pieces.push_back(structuralPiece("{"));
    std::vector<WrittenPart> parts(members.size());
    for (std::size_t position = 0; position < members.size(); ++position)
    {
        const auto& member = members[position];
        auto& written = parts[position];
        written.name = member.name;
        auto* last = canReuse(member.name, position) ? &lastParts[position] : nullptr;
        if (member.unchangedSinceLastWrite && last != nullptr)
        {
            reuse(*last, written);
            continue;
        }
        std::string prefix = position > 0 ? "," : "";
        prefix += lineBreakAt(2);
        appendJsonStringLiteral(prefix, member.name.toString().toStdString());
        prefix += ": ";
        if (! member.valueText.empty())
        {
            // Never taken as written alike: the caller keeps its own account of what changed.
            written.value = juce::var::undefined();
            written.firstPiece = pieces.size();
            pieces.push_back(structuralPiece(std::move(prefix)));
            pieces.insert(pieces.end(), member.valueText.begin(), member.valueText.end());
            written.pieceCount = pieces.size() - written.firstPiece;
            continue;
        }
        writePart(prefix, member.value, last, 1, member.name.toString().toStdString(), written);
    }
    pieces.push_back(structuralPiece("\r\n}"));

    // A document written from members has no tree of its own to be given again.
    lastDocument = juce::var();
    lastParts = std::move(parts);
    lastPieces = pieces;
    guard.finished = true;
    return domain::SharedText(std::move(pieces));
}

void ReusingJsonTextWriter::reuse(WrittenPart& last, WrittenPart& written)
{
    const auto first = pieces.size();
    const auto from = last.firstPiece;
    pieces.insert(pieces.end(), lastPieces.begin() + static_cast<std::ptrdiff_t>(from),
                  lastPieces.begin() + static_cast<std::ptrdiff_t>(from + last.pieceCount));
    // Moved, not copied: a large engine's parts are many, and nothing reads the last ones again.
    const auto name = written.name;
    written = std::move(last);
    written.name = name;
    // The same pieces stand elsewhere in the new text: so do the parts they hold.
    const auto shift = [first, from](auto& self, WrittenPart& part) -> void {
        part.firstPiece = part.firstPiece - from + first;
        for (auto& inner : part.parts)
            self(self, inner);
    };
    shift(shift, written);
}

void ReusingJsonTextWriter::writePart(const std::string& prefix, const juce::var& value, const WrittenPart* last,
                                      int depth, const std::string& path, WrittenPart& written)
{
    if (writtenByPartsAt(value, depth))
    {
        writeContainer(prefix, value, last, depth, path, written);
        return;
    }

    written.value = value;
    written.firstPiece = pieces.size();
    written.pieceCount = 1;
    if (last != nullptr && ! last->writtenByParts && writtenAlike(last->value, value))
    {
        pieces.push_back(lastPieces[last->firstPiece]);
        return;
    }
    std::string text = prefix;
    appendMultiLineJsonTextAt(text, value, depth * 2);
    pieces.push_back(std::make_shared<const std::string>(std::move(text)));
    writtenAnew.push_back(path);
}

void ReusingJsonTextWriter::writeContainer(const std::string& prefix, const juce::var& value, const WrittenPart* last,
                                           int depth, const std::string& path, WrittenPart& written)
{
    const auto* elements = value.getArray();
    written.writtenByParts = true;
    written.isArray = elements != nullptr;
    written.firstPiece = pieces.size();
    const bool lastAlike = last != nullptr && last->writtenByParts && last->isArray == written.isArray;
    const auto indent = depth * 2;
    const auto partBreak = lineBreakAt(indent + 2);

    pieces.push_back(structuralPiece(prefix + (written.isArray ? "[" : "{")));
    if (elements != nullptr)
    {
        written.parts.resize(static_cast<std::size_t>(elements->size()));
        for (int index = 0; index < elements->size(); ++index)
        {
            const auto position = static_cast<std::size_t>(index);
            const auto* lastPart = lastAlike && position < last->parts.size() ? &last->parts[position] : nullptr;
            writePart((index > 0 ? "," : "") + partBreak, elements->getReference(index), lastPart, depth + 1,
                      path + "/" + std::to_string(index), written.parts[position]);
        }
        pieces.push_back(structuralPiece(lineBreakAt(indent) + "]"));
    }
    else
    {
        const auto& properties = value.getDynamicObject()->getProperties();
        written.parts.resize(static_cast<std::size_t>(properties.size()));
        std::size_t position = 0;
        for (const auto& member : properties)
        {
            auto& part = written.parts[position];
            part.name = member.name;
            const auto* lastPart = lastAlike && position < last->parts.size() && last->parts[position].name == member.name
                                       ? &last->parts[position]
                                       : nullptr;
            std::string memberPrefix = (position > 0 ? "," : "") + partBreak;
            const auto name = member.name.toString().toStdString();
            appendJsonStringLiteral(memberPrefix, name);
            memberPrefix += ": ";
            writePart(memberPrefix, member.value, lastPart, depth + 1, path + "/" + name, part);
            ++position;
        }
        pieces.push_back(structuralPiece(lineBreakAt(indent) + "}"));
    }
    written.pieceCount = pieces.size() - written.firstPiece;
}

domain::SharedText::Piece ReusingJsonTextWriter::structuralPiece(std::string text)
{
    auto& piece = structuralPieces[text];
    if (piece == nullptr)
        piece = std::make_shared<const std::string>(std::move(text));
    return piece;
}

void ReusingJsonTextWriter::forget()
{
    lastDocument = juce::var();
    lastPieces.clear();
    lastParts.clear();
}

} // namespace nolk::sequencer
