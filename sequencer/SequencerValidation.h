#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace nolk::sequencer
{

class SequencerArrangementEngine;
class SequencerPatternEngine;
class SequencerSongEngine;

// A read-only check of the sequencer engines: every record against every invariant the
// engines promise, each break reported as a coded issue with an English message. It never
// changes or repairs anything and never stops at the first problem. A state is valid when
// the result holds no error; warnings describe states that are legal but unusual.

enum class SequencerValidationSeverity : std::uint8_t
{
    Warning = 1,
    Error = 2,
};

// What kind of finding an issue is; its message says what exactly is wrong.
enum class SequencerValidationCode : std::int32_t
{
    DuplicateId = 100,
    ZeroId = 101,
    InvalidValue = 102,
    BadReference = 103,
    OutOfOrder = 104,
    DuplicateEntry = 105,
    EmptyPhrase = 106,
    SongLayout = 107,
    TimelineOwnership = 108,
};

struct SequencerValidationIssue
{
    SequencerValidationSeverity severity { SequencerValidationSeverity::Error };
    std::int32_t code { 0 };
    juce::String message;
};

// The counts always match the issues' severities.
struct SequencerValidationResult
{
    std::int32_t errorCount { 0 };
    std::int32_t warningCount { 0 };
    std::vector<SequencerValidationIssue> issues;

    void add(SequencerValidationSeverity severity, SequencerValidationCode code, const juce::String& message);
    void addError(SequencerValidationCode code, const juce::String& message);
    void addWarning(SequencerValidationCode code, const juce::String& message);
    // Appends another result's issues after these, counts included.
    void append(const SequencerValidationResult& other);
};

enum class SequencerValidationProfile : std::uint8_t
{
    ArrangementTimeline = 0, // pattern engine, arrangement engine, arrangement timeline
    SequenceSong = 1,        // the same, then the song projection
};

// Grid table, patterns, pattern phrases and their events.
SequencerValidationResult validatePatternEngine(const SequencerPatternEngine& patterns);
// Pad lanes, pad clips, sequence blocks, local phrases, audio assets, lanes and clips.
SequencerValidationResult validateArrangementEngine(const SequencerPatternEngine& patterns,
                                                    const SequencerArrangementEngine& arrangement);
// Pad clips against their owning sequence blocks.
SequencerValidationResult validateArrangementTimeline(const SequencerPatternEngine& patterns,
                                                      const SequencerArrangementEngine& arrangement);
// Song entries against the blocks, and the song layout.
SequencerValidationResult validateSongProjection(const SequencerPatternEngine& patterns,
                                                 const SequencerArrangementEngine& arrangement,
                                                 const SequencerSongEngine& song);
// The checks the profile selects, in the order above.
SequencerValidationResult validateSequencerState(const SequencerPatternEngine& patterns,
                                                 const SequencerArrangementEngine& arrangement,
                                                 const SequencerSongEngine& song, SequencerValidationProfile profile);
SequencerValidationResult validateSequenceSongState(const SequencerPatternEngine& patterns,
                                                    const SequencerArrangementEngine& arrangement,
                                                    const SequencerSongEngine& song);

} // namespace nolk::sequencer
