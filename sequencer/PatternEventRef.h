#pragma once

namespace nolk::sequencer
{

struct Pattern;
struct PadPhrase;
struct PadEvent;

// Where an event lives inside a pattern engine; all null when nothing was found. Valid only
// until the engine's next changing call.
template <typename PatternType, typename PhraseType, typename EventType>
struct BasicPatternEventRef
{
    PatternType* pattern { nullptr };
    PhraseType* phrase { nullptr };
    EventType* event { nullptr };

    explicit operator bool() const noexcept { return event != nullptr; }
};

using PatternEventRef = BasicPatternEventRef<Pattern, PadPhrase, PadEvent>;
using ConstPatternEventRef = BasicPatternEventRef<const Pattern, const PadPhrase, const PadEvent>;

} // namespace nolk::sequencer
