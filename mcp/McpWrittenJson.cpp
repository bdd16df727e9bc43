/*
 * Builds one-line JSON from shared, immutable pieces in two parallel forms, plain and escaped for
 * use inside a JSON string. Small members collect in the object's own strings; a value that brings
 * pieces seals those strings into a piece and then lends its pointers, so its text is not copied.
 * Both forms must grow in step. The closing brace is added only when pieces are read, so members
 * can still follow. Once the written flag falls it stays down, and only the properties count.
 */
#include "mcp/McpWrittenJson.h"

#include "mcp/McpJson.h"
#include "sequencer/JsonTextWriter.h"

namespace nolk::mcp
{
namespace
{
TextPiece pieceOf(std::string text)
{
    return std::make_shared<const std::string>(std::move(text));
}

// The pieces, then the text written since and the closing brace.
std::vector<TextPiece> closed(std::vector<TextPiece> pieces, const std::string& own)
{
    // The vector is a copy of pointers, so the brace ends this reading only and the object can
    // still grow.
    pieces.push_back(pieceOf(own + "}"));
    return pieces;
}
} // namespace

TextPiece textPiece(std::string text)
{
    return pieceOf(std::move(text));
}

std::string joinedText(const std::vector<TextPiece>& pieces)
{
    std::size_t bytes = 0;
    for (const auto& piece : pieces)
        bytes += piece->size();
    std::string text;
    text.reserve(bytes);
    for (const auto& piece : pieces)
        text += *piece;
    return text;
}

// Writes the whole literal and cuts off its two quotes: {"a": 1} becomes {\"a\": 1}. Callers
// escape fragments separately and rely on the joined result equalling the whole text escaped at
// once.
std::string textInJsonString(const std::string& text)
{
    std::string literal;
    literal.reserve(text.size() + text.size() / 8 + 2);
    sequencer::appendJsonStringLiteral(literal, text);
    return literal.substr(1, literal.size() - 2);
}

FixedJsonText::FixedJsonText(const std::string& text) : plain(pieceOf(text)), inString(pieceOf(textInJsonString(text)))
{
}

void FixedJsonText::appendTo(WrittenJsonValue& value) const
{
    value.text.push_back(plain);
    value.textInString.push_back(inString);
}

const FixedJsonText& FixedJsonText::separator()
{
    static const FixedJsonText text(", ");
    return text;
}

void appendJoinedElements(WrittenJsonValue& value, const std::vector<const WrittenJsonValue*>& parts)
{
    bool first = true;
    for (const auto* part : parts)
    {
        // An empty part is skipped before its separator, so parts reading "1, 2", nothing and "3"
        // give "1, 2, 3".
        if (part->text.empty())
            continue;
        if (! first)
            FixedJsonText::separator().appendTo(value);
        first = false;
        value.text.insert(value.text.end(), part->text.begin(), part->text.end());
        value.textInString.insert(value.textInString.end(), part->textInString.begin(), part->textInString.end());
    }
}

WrittenJsonValue joinedElementsText(const std::vector<juce::var>& values)
{
    WrittenJsonValue written;
    if (values.empty())
        return written;
    std::string text;
    for (const auto& value : values)
    {
        if (! text.empty())
            text += ", ";
        text += json::oneLineJson(value);
    }
    // The escaped form is made first, because the next line moves the text away.
    written.textInString.push_back(pieceOf(textInJsonString(text)));
    written.text.push_back(pieceOf(std::move(text)));
    return written;
}

WrittenJsonValue WrittenJsonValue::of(juce::var value)
{
    auto text = json::oneLineJson(value);
    auto inString = textInJsonString(text);
    return { std::move(value), { pieceOf(std::move(text)) }, { pieceOf(std::move(inString)) } };
}

void WrittenJsonObject::add(const json::Key& name, const juce::var& value)
{
    // A repeated name would put a second member into the text while the property is merely
    // replaced, so the text is given up instead.
    if (written && ! hasProperty(name.identifier))
    {
        appendMemberName(name.identifier);
        appendOwn(json::oneLineJson(value));
    }
    else
        written = false;
    // The base call is explicit because the override would clear the written flag.
    DynamicObject::setProperty(name.identifier, value);
}

void WrittenJsonObject::add(const json::Key& name, const WrittenJsonValue& value)
{
    if (written && ! hasProperty(name.identifier))
    {
        appendMemberName(name.identifier);
        appendWritten(value);
    }
    else
        written = false;
    DynamicObject::setProperty(name.identifier, value.value);
}

void WrittenJsonObject::setProperty(const juce::Identifier& name, const juce::var& value)
{
    written = false;
    DynamicObject::setProperty(name, value);
}

void WrittenJsonObject::removeProperty(const juce::Identifier& name)
{
    written = false;
    DynamicObject::removeProperty(name);
}

std::vector<TextPiece> WrittenJsonObject::textPieces() const
{
    return closed(text, ownText);
}

std::vector<TextPiece> WrittenJsonObject::textInStringPieces() const
{
    return closed(textInString, ownTextInString);
}

void WrittenJsonObject::appendTextPieces(std::vector<TextPiece>& out) const
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(pieceOf(ownText + "}"));
}

void WrittenJsonObject::appendTextInStringPieces(std::vector<TextPiece>& out) const
{
    out.insert(out.end(), textInString.begin(), textInString.end());
    out.push_back(pieceOf(ownTextInString + "}"));
}

void WrittenJsonObject::appendOwn(const std::string& fragment)
{
    ownText += fragment;
    ownTextInString += textInJsonString(fragment);
}

void WrittenJsonObject::appendMemberName(const juce::Identifier& name)
{
    // No properties means this is the first member, so the name must be written before the
    // property is set: "a" gives "a": and a following "b" gives , "b": after it.
    std::string fragment = getProperties().isEmpty() ? "" : ", ";
    sequencer::appendJsonStringLiteral(fragment, name.toString().toStdString());
    fragment += ": ";
    appendOwn(fragment);
}

void WrittenJsonObject::appendWritten(const WrittenJsonValue& value)
{
    // After member a with 1 and the name b, the sealed piece is {"a": 1, "b": and the value's
    // pieces follow it. The value must have at least one piece, or the name stands without a
    // value. The own strings are cleared because a moved-from string has no specified content.
    text.push_back(pieceOf(std::move(ownText)));
    textInString.push_back(pieceOf(std::move(ownTextInString)));
    ownText.clear();
    ownTextInString.clear();
    text.insert(text.end(), value.text.begin(), value.text.end());
    textInString.insert(textInString.end(), value.textInString.begin(), value.textInString.end());
}

void addMember(juce::var& object, const json::Key& name, const juce::var& value)
{
    if (auto* written = dynamic_cast<WrittenJsonObject*>(object.getDynamicObject()))
        written->add(name, value);
    else if (auto* plain = object.getDynamicObject())
        plain->setProperty(name.identifier, value);
}

const WrittenJsonObject* writtenObjectOf(const juce::var& result)
{
    // A var without an object gives a null pointer, which the cast passes on as null. The result
    // is borrowed and lives only as long as some var holds the object.
    const auto* object = dynamic_cast<const WrittenJsonObject*>(result.getDynamicObject());
    return object != nullptr && object->isWritten() ? object : nullptr;
}

} // namespace nolk::mcp
