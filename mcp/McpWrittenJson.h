#pragma once

#include "mcp/McpJson.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

namespace nolk::mcp
{

using TextPiece = std::shared_ptr<const std::string>;

// A value with its one-line JSON text and that text as it stands inside a JSON string (the
// "text" content of a tool's answer), each written once and shared by whoever keeps it, as
// one piece or as pieces that make it up in order. Nobody changes the value afterwards.
struct WrittenJsonValue
{
    juce::var value;
    std::vector<TextPiece> text;
    std::vector<TextPiece> textInString;

    static WrittenJsonValue of(juce::var value);
};

// A text that never changes, as a piece and as it stands inside a JSON string.
struct FixedJsonText
{
    explicit FixedJsonText(const std::string& text);
    void appendTo(WrittenJsonValue& value) const;
    // ", ", between the elements of an array and the members of an object.
    static const FixedJsonText& separator();

    TextPiece plain;
    TextPiece inString;
};

// Appends the pieces of each part that has any, with separators between them.
void appendJoinedElements(WrittenJsonValue& value, const std::vector<const WrittenJsonValue*>& parts);
// The values' one-line texts joined as array elements are, as one piece; no pieces for none.
WrittenJsonValue joinedElementsText(const std::vector<juce::var>& values);

// A tool's answer object written as it is built: its text and its text inside a JSON string
// are put together from the members' texts as they are added, a member already written
// (`WrittenJsonValue`, a large part kept from the last answer) by taking its pieces, so that an
// answer of large parts that did not change is not written again. It reads as the object its
// members make. A member set or removed otherwise (`setProperty`, `removeProperty`) makes it
// an object like any other, written whole from its members.
class WrittenJsonObject final : public juce::DynamicObject
{
public:
    void add(const json::Key& name, const juce::var& value);
    void add(const json::Key& name, const WrittenJsonValue& value);

    void setProperty(const juce::Identifier& name, const juce::var& value) override;
    void removeProperty(const juce::Identifier& name) override;

    // Whether the pieces are the text of the members.
    bool isWritten() const noexcept { return written; }
    // The pieces of the whole one-line text, and of the same text inside a JSON string.
    std::vector<TextPiece> textPieces() const;
    std::vector<TextPiece> textInStringPieces() const;
    // The same pieces appended to `out`.
    void appendTextPieces(std::vector<TextPiece>& out) const;
    void appendTextInStringPieces(std::vector<TextPiece>& out) const;
    std::size_t pieceCount() const noexcept { return text.size() + textInString.size() + 2; }

private:
    void appendOwn(const std::string& fragment);
    void appendMemberName(const juce::Identifier& name);
    void appendWritten(const WrittenJsonValue& value);

    // The pieces so far, and the text written here since the last of them.
    std::vector<TextPiece> text;
    std::vector<TextPiece> textInString;
    std::string ownText = "{";
    std::string ownTextInString = "{";
    bool written = true;
};

// Adds a member after the others: written like them when `object` is a `WrittenJsonObject`.
void addMember(juce::var& object, const json::Key& name, const juce::var& value);

// The written pieces of `result` when it is a `WrittenJsonObject` still written, or null.
const WrittenJsonObject* writtenObjectOf(const juce::var& result);

// A piece of `text`, and the text pieces make up in order.
TextPiece textPiece(std::string text);
std::string joinedText(const std::vector<TextPiece>& pieces);

// `text` as it stands inside a JSON string: escaped, without the quotes.
std::string textInJsonString(const std::string& text);

} // namespace nolk::mcp
