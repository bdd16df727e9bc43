#include "sequencer/PatternEngineTextWriter.h"

#include "sequencer/JsonTextWriter.h"
#include "sequencer/PatternStateJson.h"
#include "sequencer/SequencerPatternEngine.h"

#include <cassert>

namespace nolk::sequencer
{
namespace
{
// The depths of the parts in the state: the engine is a member of the top-level object, its
// patterns are elements of its "patterns", phrases elements of a pattern's "padPhrases" and
// events elements of a phrase's "events".
constexpr int engineIndent = 2;
constexpr int patternIndent = engineIndent + 4;
constexpr int phraseIndent = patternIndent + 4;
constexpr int eventIndent = phraseIndent + 4;

// A pattern text shorter than this is kept as one piece: writing it again costs little, and a
// text of few pieces is cheap to keep in every undo step.
constexpr std::size_t joinedPatternBytes = 16 * 1024;

std::string newLineAt(int indent)
{
    std::string text = "\r\n";
    text.append(static_cast<std::size_t>(indent), ' ');
    return text;
}

// An object whose last member is an empty array, written at `indent`, cut before that array:
// the text up to `"name": ` and what follows the "[]".
struct OpenObject
{
    std::string head;
    std::string tail;
};

OpenObject openAtLastArray(const juce::var& object, int indent)
{
    std::string text;
    appendMultiLineJsonTextAt(text, object, indent);
    const auto tail = "[]" + newLineAt(indent) + "}";
    assert(text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0);
    text.resize(text.size() - tail.size());
    return { std::move(text), tail.substr(2) };
}

domain::SharedText::Piece textPiece(std::string text)
{
    return std::make_shared<const std::string>(std::move(text));
}

// The events of one run as they stand in a phrase's "events", without the comma before the
// first.
domain::SharedText::Piece runText(const std::vector<PadEvent>& events, std::int64_t patternLength)
{
    std::string text;
    for (std::size_t index = 0; index < events.size(); ++index)
    {
        if (index > 0)
            text += ',';
        text += newLineAt(eventIndent);
        appendMultiLineJsonTextAt(text, patternstate::eventVar(events[index], patternLength), eventIndent);
    }
    return textPiece(std::move(text));
}
} // namespace

std::vector<PatternEngineTextWriter::Piece> PatternEngineTextWriter::write(const SequencerPatternEngine& engine)
{
    // The engine's own members around its patterns: the "patterns" array comes first.
    std::string head;
    appendMultiLineJsonTextAt(head, patternstate::engineVar(engine, {}), engineIndent);
    const auto arrayAt = head.find("[]");
    assert(arrayAt != std::string::npos);
    auto tail = head.substr(arrayAt + 2);
    head.resize(arrayAt);

    std::vector<Piece> pieces;
    pieces.push_back(textPiece(std::move(head)));
    const auto& all = engine.sharedPatterns();
    if (all.empty())
        pieces.push_back(structural("[]"));
    else
    {
        pieces.push_back(structural("["));
        for (auto& [id, written] : patterns)
            written.used = false;
        bool first = true;
        for (const auto& pattern : all)
        {
            auto& written = patterns[pattern->patternId];
            if (written.source != pattern)
            {
                writePattern(*pattern, written);
                written.source = pattern;
            }
            written.used = true;
            if (! first)
                pieces.push_back(structural(","));
            first = false;
            pieces.insert(pieces.end(), written.pieces.begin(), written.pieces.end());
        }
        std::erase_if(patterns, [](const auto& entry) { return ! entry.second.used; });
        pieces.push_back(structural(newLineAt(engineIndent + 2) + "]"));
    }
    pieces.push_back(textPiece(std::move(tail)));
    return pieces;
}

void PatternEngineTextWriter::writePattern(const Pattern& pattern, WrittenPattern& written)
{
    const auto length = patternMetrics(pattern).lengthTicks;
    auto [head, tail] = openAtLastArray(patternstate::patternVar(pattern, {}), patternIndent);

    std::vector<Piece> pieces;
    pieces.push_back(textPiece(newLineAt(patternIndent) + head));
    const auto use = ++written.phraseUse;
    bool anyPhrase = false;
    for (const auto& phrase : pattern.padPhrases)
    {
        if (! patternstate::isWritten(phrase, length))
            continue;
        pieces.push_back(structural(anyPhrase ? "," : "["));
        anyPhrase = true;
        auto& writtenPhrase = written.phrases[phrase.phraseId];
        if (writtenPhrase.pieces.empty() || writtenPhrase.patternLength != length || ! (writtenPhrase.source == phrase))
            writePhrase(phrase, length, writtenPhrase);
        writtenPhrase.use = use;
        pieces.insert(pieces.end(), writtenPhrase.pieces.begin(), writtenPhrase.pieces.end());
    }
    pieces.push_back(structural(anyPhrase ? newLineAt(patternIndent + 2) + "]" + tail : "[]" + tail));
    std::erase_if(written.phrases, [use](const auto& entry) { return entry.second.use != use; });

    std::size_t bytes = 0;
    for (const auto& piece : pieces)
        bytes += piece->size();
    if (bytes < joinedPatternBytes)
        pieces.assign(1, textPiece(domain::SharedText(std::move(pieces)).toString()));
    written.pieces = std::move(pieces);
}

void PatternEngineTextWriter::writePhrase(const PadPhrase& phrase, std::int64_t patternLength, WrittenPhrase& written)
{
    auto [head, tail] = openAtLastArray(patternstate::phraseVar(phrase, {}), phraseIndent);
    std::vector<Piece> pieces;
    pieces.push_back(textPiece(newLineAt(phraseIndent) + head));

    const auto runs = written.runs.runsOf(
        phrase.events, patternLength,
        [patternLength](const PadEvent& event) { return patternstate::isWritten(event, patternLength); },
        [](const std::vector<PadEvent>& events, std::int64_t length) { return runText(events, length); });
    if (runs.empty())
        pieces.push_back(structural("[]" + tail));
    else
    {
        pieces.push_back(structural("["));
        for (std::size_t index = 0; index < runs.size(); ++index)
        {
            if (index > 0)
                pieces.push_back(structural(","));
            pieces.push_back(runs[index]->written);
        }
        pieces.push_back(structural(newLineAt(phraseIndent + 2) + "]" + tail));
    }
    written.runs.dropUnused();
    written.pieces = std::move(pieces);
    written.source = phrase;
    written.patternLength = patternLength;
}

PatternEngineTextWriter::Piece PatternEngineTextWriter::structural(const std::string& text)
{
    auto& piece = structuralPieces[text];
    if (piece == nullptr)
        piece = textPiece(text);
    return piece;
}

} // namespace nolk::sequencer
