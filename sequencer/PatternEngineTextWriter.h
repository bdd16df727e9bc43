#pragma once

#include "domain/SharedText.h"
#include "sequencer/KeptEventRuns.h"
#include "sequencer/Pattern.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace nolk::sequencer
{
class SequencerPatternEngine;

// Writes the pattern engine's member of the sequencer state at the cost of what changed since
// its last write: a pattern object it wrote before (patterns are immutable values) is taken
// whole from its last text, and in a pattern that changed only the phrases that differ, and in
// them only the runs of events an edit touched (`KeptEventRuns`), are written again. The pieces
// make up, byte for byte, the engine's `saveToVar()` as it stands as a member of the state in
// the multi-line layout (two spaces in).
// One thread at a time.
class PatternEngineTextWriter
{
public:
    using Piece = domain::SharedText::Piece;

    std::vector<Piece> write(const SequencerPatternEngine& engine);

private:
    // A phrase as last written, with the runs of its events: an edit changes one pad, and the
    // phrases of the others are taken whole.
    struct WrittenPhrase
    {
        PadPhrase source;
        std::int64_t patternLength = 0;
        std::vector<Piece> pieces;
        KeptEventRuns<std::int64_t, Piece> runs;
        std::uint64_t use = 0;
    };

    struct WrittenPattern
    {
        std::shared_ptr<const Pattern> source;
        std::vector<Piece> pieces;
        // By phrase id.
        std::unordered_map<std::uint64_t, WrittenPhrase> phrases;
        std::uint64_t phraseUse = 0;
        bool used = false;
    };

    void writePattern(const Pattern& pattern, WrittenPattern& written);
    void writePhrase(const PadPhrase& phrase, std::int64_t patternLength, WrittenPhrase& written);
    Piece structural(const std::string& text);

    std::unordered_map<std::uint64_t, WrittenPattern> patterns;
    std::unordered_map<std::string, Piece> structuralPieces;
};

} // namespace nolk::sequencer
