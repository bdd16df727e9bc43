#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace nolk::project
{

// The pieces every importer of another application's project builds its sequencer state
// from: the engine's own layout of patterns, sequences and song, written with the same keys,
// kinds and id counters whatever the source.

// One pad event of an imported pattern, already within the sequencer's ranges.
struct ForeignPadEvent
{
    std::int64_t startTick { 0 };
    std::int64_t lengthTicks { 24 };
    int velocity { 100 };
    int nudgePercent { 0 };
    int key { 60 };
    int panPercent { 0 };
    int sliceNumber { 0 };
};

// The event object of the sequencer state.
juce::var makeForeignPadEventVar(const ForeignPadEvent& event, std::uint64_t eventId);

// One pad's events in a pattern.
struct ForeignPatternPhrase
{
    std::uint64_t phraseId { 0 };
    int globalPadIndex { 0 };
    std::vector<ForeignPadEvent> events;
};

// A pattern as written, kept so that the song can copy its phrases.
struct ForeignPattern
{
    std::uint64_t patternId { 0 };
    int bars { 1 };
    std::int64_t lengthTicks { 384 };
    std::vector<ForeignPatternPhrase> phrases;
};

// The patterns of imported sequences by (sequence number, group index).
using ForeignPatternTable = std::map<std::pair<int, int>, ForeignPattern>;

// Ids counted from 1; each use takes the next.
class ForeignIdCounter
{
public:
    std::uint64_t take() noexcept { return next++; }
    void giveBack() noexcept { --next; }
    std::uint64_t peek() const noexcept { return next; }

private:
    std::uint64_t next { 1 };
};

// The pad events one import writes, pattern events and the song's copies together. A few
// bytes of a source can stand for very many events (a song step repeated without bound), so
// past the import's limit the import fails with the format's sentence.
class ForeignEventCount
{
public:
    ForeignEventCount(std::int64_t maximumEvents, std::string tooLargeMessage);

    // Throws std::runtime_error with the sentence when the events would pass the limit.
    void add(std::size_t events);

private:
    std::int64_t maximum;
    std::int64_t written { 0 };
    std::string tooLarge;
};

// The group's letter in names: 'A' for group 0.
char foreignGroupLetter(int group);

// A 4/4 pattern object of group `group` playing `phrases` (phrase objects).
juce::var makeForeignPatternObject(const ForeignPattern& pattern, int group, const juce::String& name,
                                   int swingPercent, const juce::Array<juce::var>& phrases);

// The phrase object of the pattern engine.
juce::var makeForeignPhraseObject(const ForeignPatternPhrase& phrase, const juce::Array<juce::var>& events);

// A 4/4 sequence object; `slots` holds {"groupIndex", "patternId", "startTick"} objects.
juce::var makeForeignSequenceObject(int sequenceNumber, const juce::String& name, int bars, double tempoBpm,
                                    const juce::Array<juce::var>& slots);

// The slot of a sequence that plays `patternId` on `group` from its start.
juce::var makeForeignPatternSlot(int group, std::uint64_t patternId);

// The slots of sequence `sequenceNumber`: each of its patterns in `table` from the start, in
// group order. Empty when it has none.
juce::Array<juce::var> makeForeignPatternSlots(const ForeignPatternTable& table, int sequenceNumber);

// The whole state's text, keys in the engine's order; `signatureNumerator` over 4.
std::string writeForeignSequencerState(double tempoBpm, int signatureNumerator, int playbackSequenceNumber,
                                       const juce::var& patternEngine, const juce::var& sequenceEngine,
                                       const juce::var& arrangement);

// An arrangement without lanes, clips, blocks or audio, its id counters at 1.
juce::var buildEmptyArrangementState();

// A song as sequence blocks laid end to end, whose pad clips play copies of the patterns'
// phrases: every block has its own local phrases and event ids, so editing one never
// changes another or the pattern.
class ForeignSongArrangement
{
public:
    explicit ForeignSongArrangement(ForeignEventCount& eventCount);

    // Appends a block of `sequenceLength` ticks for sequence `sequenceNumber` at the end of
    // the song, with one clip per phrase of `patterns` (in group order; the first is the
    // block's source pattern), each clip as long as the sequence or its pattern, whichever is
    // shorter. False, using no id and leaving the song as it was, when no pattern has a phrase.
    bool appendBlock(int sequenceNumber, std::int64_t sequenceLength,
                     const std::vector<const ForeignPattern*>& patterns);

    // The "Arrangement" object: lanes by ascending pad, clips, blocks and local phrases in the
    // order written, and the counters after their last use.
    juce::var state() const;

private:
    ForeignEventCount& events;
    ForeignIdCounter blockIds, clipIds, localPhraseIds, localEventIds;
    std::int64_t songPosition { 0 };
    std::map<int, std::vector<std::uint64_t>> laneClips;
    juce::Array<juce::var> clipObjects, blockObjects, localPhraseObjects;
};

} // namespace nolk::project
