#pragma once

#include "sequencer/ContentIdentity.h"
#include "sequencer/PadEventDefaults.h"
#include "sequencer/Pattern.h"
#include "sequencer/PatternEventRef.h"
#include "sequencer/realtime/TimingDivision.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace nolk::sequencer
{

// Every pattern of a project. Edits check all their arguments first and report failure as
// false, 0 or null with the engine untouched. Each successful change raises the revision by
// one and tells the one listener, synchronously, after the change is complete. Ids come from
// three counters and are never reused, also after clear(). Used on one thread at a time.
//
// Each pattern is held as an immutable value that others may keep (`sharedPattern`): a change
// builds the changed pattern anew and puts it in the old one's place, so a kept pattern never
// changes, and two holders of the same pattern object hold the same content. Pointers and
// references into a pattern (its phrases, its events) are valid only until the engine's next
// change of that pattern.
class SequencerPatternEngine
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void sequencerPatternEngineChanged() = 0;
    };

    // Patterns refuse further events beyond this many, in all phrases together.
    static constexpr int maximumEventsPerPattern = 8192;
    // Doubling is refused above this many events, so the result stays within the cap.
    static constexpr int maximumEventsToDouble = 4096;

    SequencerPatternEngine() = default;
    SequencerPatternEngine(SequencerPatternEngine&&) noexcept = default;
    SequencerPatternEngine& operator=(SequencerPatternEngine&&) noexcept = default;
    // The listener pointer is not meant to be shared by two engines.
    SequencerPatternEngine(const SequencerPatternEngine&) = delete;
    SequencerPatternEngine& operator=(const SequencerPatternEngine&) = delete;

    // Engine
    void setListener(Listener* newListener) noexcept;
    std::uint64_t getRevision() const noexcept;
    // Identity and revision: equal stamps mean equal content.
    ContentStamp contentStamp() const noexcept { return { identity.value(), revision }; }
    void clear();
    juce::var saveToVar() const;
    // The ids the next pattern, phrase and event will take, as the saved state keeps them.
    struct NextIds
    {
        std::uint64_t pattern;
        std::uint64_t phrase;
        std::uint64_t event;
    };
    NextIds nextIds() const noexcept { return { patternIdCounter, phraseIdCounter, eventIdCounter }; }
    bool loadFromVar(const juce::var& value);
    // The patterns and next ids as a value to keep (the patterns are shared, not copied), and
    // that value put back whole, as a load of the text written from it would.
    struct Kept
    {
        std::vector<std::shared_ptr<const Pattern>> patterns;
        NextIds nextIds { 1, 1, 1 };
    };
    Kept keptContent() const { return { patterns, nextIds() }; }
    void restoreKeptContent(const Kept& kept);

    // Patterns
    std::uint64_t createPattern(int groupIndex, const juce::String& name);
    std::uint64_t createPattern(const juce::String& name);
    bool duplicatePattern(std::uint64_t patternId, std::uint64_t& newPatternId);
    bool duplicatePatternInto(std::uint64_t sourcePatternId, std::uint64_t targetPatternId, const juce::String& name);
    bool doublePattern(std::uint64_t patternId);
    bool deletePattern(std::uint64_t patternId);
    bool hasPattern(std::uint64_t patternId) const noexcept;
    const Pattern* findPattern(std::uint64_t patternId) const noexcept;
    // The pattern as a value to keep; null when there is none.
    std::shared_ptr<const Pattern> sharedPattern(std::uint64_t patternId) const noexcept;
    // Every pattern in the engine's order.
    const std::vector<std::shared_ptr<const Pattern>>& sharedPatterns() const noexcept { return patterns; }
    int getPatternCount() const noexcept;
    std::uint64_t getPatternIdAt(int index) const noexcept;
    int getPatternCountForGroup(int groupIndex) const noexcept;
    std::uint64_t getPatternIdForGroupAt(int groupIndex, int index) const noexcept;
    std::int64_t getPatternLengthTicks(std::uint64_t patternId) const noexcept;
    int getPatternStepCount(std::uint64_t patternId) const noexcept;
    std::int64_t getStepStartTick(std::uint64_t patternId, int step) const noexcept;

    // Pattern settings
    bool setPatternName(std::uint64_t patternId, const juce::String& name);
    bool setPatternGroup(std::uint64_t patternId, int groupIndex);
    bool setPatternBars(std::uint64_t patternId, int bars);
    bool setPatternSignature(std::uint64_t patternId, int numerator, int denominator);
    bool setPatternTiming(std::uint64_t patternId, TimingDivision timing);
    bool setPatternSwingPercent(std::uint64_t patternId, int percent);
    bool setPatternHumanizePercent(std::uint64_t patternId, int percent);
    bool setPatternProbabilityPercent(std::uint64_t patternId, int percent);

    // Phrases
    bool setPadPhraseProbabilityPercent(std::uint64_t patternId, int globalPadIndex, int percent);
    bool clearPadPhrase(std::uint64_t patternId, int globalPadIndex);
    bool clearPattern(std::uint64_t patternId);
    int getPadPhraseCount(std::uint64_t patternId) const noexcept;
    const PadPhrase* getPadPhraseAt(std::uint64_t patternId, int index) const noexcept;
    const PadPhrase* findPadPhrase(std::uint64_t patternId, int globalPadIndex) const noexcept;
    const PadPhrase* findPadPhraseById(std::uint64_t patternId, std::uint64_t phraseId) const noexcept;

    // Events
    std::uint64_t addEvent(std::uint64_t patternId, int globalPadIndex, std::int64_t startTick, const PadEventDefaults& defaults);
    bool removeEvent(std::uint64_t patternId, std::uint64_t eventId);
    bool moveEvent(std::uint64_t patternId, std::uint64_t eventId, std::int64_t newStartTick);
    bool setEventLength(std::uint64_t patternId, std::uint64_t eventId, std::int64_t lengthTicks);
    bool setEventVelocity(std::uint64_t patternId, std::uint64_t eventId, int velocity);
    bool setEventNudge(std::uint64_t patternId, std::uint64_t eventId, int nudgePercent);
    bool setEventKey(std::uint64_t patternId, std::uint64_t eventId, int key);
    bool setEventPan(std::uint64_t patternId, std::uint64_t eventId, int panPercent);
    bool setEventSlice(std::uint64_t patternId, std::uint64_t eventId, int sliceNumber);
    ConstPatternEventRef findEvent(std::uint64_t patternId, std::uint64_t eventId) const noexcept;
    bool isValidDefaults(const PadEventDefaults& defaults) const noexcept;

    // Steps
    std::uint64_t findStepEvent(std::uint64_t patternId, int globalPadIndex, int step) const noexcept;
    bool toggleStep(std::uint64_t patternId, int globalPadIndex, int step, const PadEventDefaults& defaults);

private:
    friend struct SequencerPatternEngineTestAccess;

    // What a change made of the copy it was given.
    enum class Edit
    {
        refused,   // nothing happens, false for the caller
        unchanged, // accepted, but the pattern is as it was: true, no new revision
        changed,
    };

    // Runs `change` on a copy of the pattern and, when it changed it, puts the copy in the
    // pattern's place and raises the revision. False for a missing pattern or a refusal.
    template <typename Change>
    bool editPattern(std::uint64_t patternId, Change&& change);
    std::shared_ptr<const Pattern>* findSlot(std::uint64_t patternId) noexcept;
    void addPattern(Pattern pattern);

    std::uint64_t nextPatternId() noexcept;
    std::uint64_t nextPhraseId() noexcept;
    std::uint64_t nextEventId() noexcept;
    void bumpRevision();

    static void trimPatternToLength(Pattern& pattern);
    static void sortEvents(PadPhrase& phrase);
    static void removeEmptyPhrases(Pattern& pattern);
    PadPhrase& findOrCreatePadPhrase(Pattern& pattern, int globalPadIndex);
    static PadPhrase* findPadPhrase(Pattern& pattern, int globalPadIndex) noexcept;
    static const PadPhrase* findPadPhrase(const Pattern& pattern, int globalPadIndex) noexcept;
    static int getTotalEventCount(const Pattern& pattern) noexcept;
    static bool isValidStepIndex(const Pattern& pattern, int step) noexcept;

    // Copies the source's phrases into the target with new phrase and event ids.
    void copyPhrasesWithNewIds(const Pattern& source, Pattern& target);
    // Finds the event and edits it and its phrase in a copy of its pattern (`editPattern`).
    template <typename Change>
    bool changeEvent(std::uint64_t patternId, std::uint64_t eventId, Change&& change);

    std::vector<std::shared_ptr<const Pattern>> patterns;
    std::uint64_t patternIdCounter { 1 };
    std::uint64_t phraseIdCounter { 1 };
    std::uint64_t eventIdCounter { 1 };
    std::uint64_t revision { 0 };
    ContentIdentity identity;
    Listener* listener { nullptr };
};

template <typename Change>
bool SequencerPatternEngine::editPattern(std::uint64_t patternId, Change&& change)
{
    auto* slot = findSlot(patternId);
    if (slot == nullptr)
        return false;

    Pattern edited = **slot;
    const Edit outcome = change(edited);
    if (outcome == Edit::refused)
        return false;
    if (outcome == Edit::changed)
    {
        *slot = std::make_shared<const Pattern>(std::move(edited));
        bumpRevision();
    }
    return true;
}

} // namespace nolk::sequencer
