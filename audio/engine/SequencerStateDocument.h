#pragma once

#include "audio/engine/SequencerPlayback.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "sequencer/ReusingJsonTextWriter.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace nolk::audio
{

struct SequencerStateValue;

// The sequencer's state as one JSON document (version 2, and version 1, whose one pattern per
// group becomes one sequence): written member by member, and read by checking the whole
// document into stores of its own, so that a refused document changes nothing.
class SequencerStateDocument
{
public:
    // Larger texts are refused before parsing.
    static constexpr std::size_t maximumJsonBytes = std::size_t { 256 } << 20;

    // The tempo of a document that names none, and of a cleared sequencer.
    static constexpr double defaultTempoBpm = 120.0;

    // What the document keeps of the transport.
    struct Transport
    {
        double bpm { defaultTempoBpm };
        int signatureNumerator { 4 };
        int signatureDenominator { 4 };
        std::int64_t playheadTick { 0 };
    };

    // A document checked all through, held apart from the engine until it is committed.
    struct Contents
    {
        sequencer::SequencerPatternEngine patterns;
        sequencer::SequencerSequenceEngine sequences;
        sequencer::SequencerArrangementEngine arrangement;
        SequencerPlayback::SongSettings song;
        Transport transport;
        std::uint8_t sequenceNumber { 0 };
        std::uint64_t patternId { 0 };
    };

    static juce::var write(const SequencerPlayback& playback, const Transport& transport);
    // The document's song name, transport and playback members as one object.
    static juce::var writeSettings(const SequencerPlayback& playback, const Transport& transport);
    // How a writer that keeps its last text has the members written. The member of a sequencer
    // engine for which `unchanged(name, position, the engine's content stamp)` is true is marked
    // unchanged and gets no value, so that the writer need not build it. With `patternText` and
    // `arrangementText`, the pattern engine's and the arrangement's members, when changed, are
    // the texts they write. Any of them may be empty.
    struct MemberWriting
    {
        std::function<bool(const juce::Identifier&, std::size_t position, sequencer::ContentStamp)> unchanged;
        std::function<std::vector<domain::SharedText::Piece>(const sequencer::SequencerPatternEngine&)> patternText;
        std::function<std::vector<domain::SharedText::Piece>(const sequencer::SequencerArrangementEngine&)>
            arrangementText;
    };
    // The same document as its top-level members, in order.
    static std::vector<sequencer::ReusingJsonTextWriter::Member>
    writeMembers(const SequencerPlayback& playback, const Transport& transport, const MemberWriting& writing = {});
    // Through the bounded parse: deep nesting would overflow the parser's stack and huge
    // integers come back wrapped. False for a refused text.
    static bool parse(const std::string& text, juce::var& parsed);
    // The whole document read and checked; null when any part of it is refused.
    static std::unique_ptr<Contents> read(const juce::var& state);
    // The contents a read of the text written from the kept value would give, with no text.
    static std::unique_ptr<Contents> restore(const SequencerStateValue& value);
};

} // namespace nolk::audio
