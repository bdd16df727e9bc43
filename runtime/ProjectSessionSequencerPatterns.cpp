// Sequencer commands on patterns: creation with default names, duplication into blank
// patterns, settings and clearing.

#include "runtime/ProjectSession.h"

#include "runtime/NameLengthLimit.h"
#include "runtime/SequencerDefaultNames.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "sequencer/realtime/PadAddress.h"
#include "sequencer/realtime/PatternMetrics.h"

#include <algorithm>

namespace nolk::runtime
{

namespace
{
// Creates, copies, changes and clears sequencer patterns through the pattern engine and records
// each accepted change in the session. Most commands follow one path: the engine is asked first,
// and only after it agrees does syncPatternAndMark bring the active sequence in line and mark the
// sequencer state dirty. Deleting and renaming only mark. New patterns go to the group of the
// session's selection and take the engine's signature. For the settings, asking for the present
// value counts as a success but marks nothing.
constexpr int defaultPatternBars = 2;
constexpr int defaultSwingPercent = 50;
constexpr int maximumGroupNumber = 8;
} // namespace

int ProjectSession::selectedSequencerGroupIndex() const
{
    // Group numbers start at 1 and the engine's indexes at 0, so group 3 gives index 2. A number
    // above 8 is held at index 7, and 0, meaning no group, falls back to index 0.
    const int groupNumber = std::min<int>(selection.groupId.value, maximumGroupNumber);
    return groupNumber > 0 ? groupNumber - 1 : 0;
}

// The engine receives the number as it is, while the project's playback target changes only if the
// number converts to a valid SequenceNumber.
void ProjectSession::selectSequencerSequence(SessionSequencerEngine& engine, std::uint8_t number)
{
    engine.setSequencerPlaybackSequenceNumber(number);
    if (const auto sequenceNumber = domain::SequenceNumber::from(number))
        setActivePlaybackTarget(domain::PlaybackTarget::sequence(*sequenceNumber));
}

// The sync comes before the mark, so the state marked dirty already includes what the sync did. It
// always returns true, which lets callers end with it as their success value.
bool ProjectSession::syncPatternAndMark(SessionSequencerEngine& engine, std::uint64_t patternId, bool resync)
{
    syncPatternWithActiveSequence(engine, patternId);
    markSequencerStateDirty(engine, resync);
    return true;
}

bool ProjectSession::createSequencerPattern(SessionSequencerEngine& engine, juce::String name,
                                            std::uint64_t& outPatternId)
{
    auto& patterns = engine.sequencerPatternEngine();
    const int group = selectedSequencerGroupIndex();
    name = name.trim();
    // Measured after trimming, so blanks around the name do not count towards the limit.
    if (isTooLongAName(name))
        return false;
    // Numbered by the patterns the group already has: with two of them the new one is called
    // PATTERN 3.
    if (name.isEmpty())
        name = "PATTERN " + juce::String(patterns.getPatternCountForGroup(group) + 1);

    // The out parameter is written at once, so it holds 0 when the engine could not create a
    // pattern.
    outPatternId = patterns.createPattern(group, name);
    if (outPatternId == 0)
        return false;

    if (! patterns.setPatternSignature(outPatternId, engine.getSequencerSignatureNumerator(),
                                       engine.getSequencerSignatureDenominator()))
        return false;

    return syncPatternAndMark(engine, outPatternId, withoutPatternResync);
}

// Finds a usable pattern in three steps: the given one if it lies in the selected group, then the
// group's first, and only then a new one. Name, bars, timing and swing apply to a new pattern
// only; an existing one is returned unchanged and nothing is marked.
std::uint64_t ProjectSession::ensureSequencerPattern(SessionSequencerEngine& engine, std::uint64_t patternId,
                                                     const juce::String& name, int bars,
                                                     sequencer::TimingDivision timing, int swingPercent)
{
    auto& patterns = engine.sequencerPatternEngine();
    const int group = selectedSequencerGroupIndex();

    if (const auto* pattern = patterns.findPattern(patternId); pattern != nullptr && pattern->groupIndex == group)
        return patternId;

    if (patterns.getPatternCountForGroup(group) > 0)
        return patterns.getPatternIdForGroupAt(group, 0);

    const auto created = patterns.createPattern(group, name);
    if (created == 0
        || ! patterns.setPatternSignature(created, engine.getSequencerSignatureNumerator(),
                                          engine.getSequencerSignatureDenominator()))
        return 0;

    patterns.setPatternBars(created, bars);
    patterns.setPatternTiming(created, timing);
    patterns.setPatternSwingPercent(created, swingPercent);
    syncPatternAndMark(engine, created, withPatternResync);
    return created;
}

bool ProjectSession::duplicateSequencerPattern(SessionSequencerEngine& engine, std::uint64_t patternId,
                                               std::uint64_t& outPatternId)
{
    auto& patterns = engine.sequencerPatternEngine();
    const auto* source = patterns.findPattern(patternId);
    if (source == nullptr)
    {
        // Clears the caller's id, so that no older value can be taken for a copy.
        outPatternId = 0;
        return false;
    }

    // An untouched pattern of the same group is filled before a new one is appended.
    const int group = source->groupIndex;
    for (int i = 0; i < patterns.getPatternCount(); ++i)
    {
        const auto candidate = patterns.getPatternIdAt(i);
        const auto* pattern = patterns.findPattern(candidate);
        // The source itself is left out, even when blank, since it cannot be both origin and
        // target of the copy. Patterns of other groups are passed over too.
        if (candidate == patternId || pattern == nullptr || pattern->groupIndex != group
            || ! isBlankDefaultPattern(patterns, engine.sequencerSequenceEngine(), candidate))
            continue;

        outPatternId = candidate;
        // The name is worked out for the target pattern, so the copy does not take over the
        // source's name.
        if (! patterns.duplicatePatternInto(patternId, candidate, defaultPatternName(patterns, candidate)))
            return false;
        return syncPatternAndMark(engine, candidate, withoutPatternResync);
    }

    if (! patterns.duplicatePattern(patternId, outPatternId))
        return false;
    patterns.setPatternName(outPatternId, defaultPatternName(patterns, outPatternId));
    return syncPatternAndMark(engine, outPatternId, withoutPatternResync);
}

// Goes through the engine itself rather than its pattern engine. There is no sync afterwards,
// because the pattern it would work on is gone.
bool ProjectSession::deleteSequencerPattern(SessionSequencerEngine& engine, std::uint64_t patternId)
{
    if (! engine.deleteSequencerPattern(patternId))
        return false;
    markSequencerStateDirty(engine, withPatternResync);
    return true;
}

bool ProjectSession::renameSequencerPattern(SessionSequencerEngine& engine, std::uint64_t patternId, juce::String name)
{
    auto& patterns = engine.sequencerPatternEngine();
    name = name.trim();
    if (isTooLongAName(name))
        return false;
    // Clearing the name brings the default back instead of leaving the pattern nameless.
    if (name.isEmpty())
        name = defaultPatternName(patterns, patternId);
    if (! patterns.setPatternName(patternId, name))
        return false;
    // A name changes nothing that is played, so marking without a resync is enough.
    markSequencerStateDirty(engine, withoutPatternResync);
    return true;
}

bool ProjectSession::doubleSequencerPattern(SessionSequencerEngine& engine, std::uint64_t patternId)
{
    if (! engine.sequencerPatternEngine().doublePattern(patternId))
        return false;

    // Only while the project's target is a pattern is the playback pattern set as well; with a
    // sequence as target, the doubled one just becomes the active pattern, so the sequence stays
    // the target.
    if (project.activePlaybackTarget().isPattern())
        engine.setSequencerPlaybackPatternId(patternId);
    else
        engine.setSequencerActivePatternId(patternId);
    return syncPatternAndMark(engine, patternId, withPatternResync);
}

namespace
{
// Three results are needed because refused and unchanged both skip the mark, yet only refused is
// reported as false.
enum class SettingOutcome
{
    refused,
    unchanged,
    changed,
};

// The shared shape of the simple pattern settings: the pattern must exist, and an unchanged
// value needs no engine call.
template <typename Field, typename Value>
SettingOutcome changePatternSetting(sequencer::SequencerPatternEngine& patterns, std::uint64_t patternId,
                                    Field sequencer::Pattern::*field,
                                    bool (sequencer::SequencerPatternEngine::*setter)(std::uint64_t, Value), Value value)
{
    const auto* pattern = patterns.findPattern(patternId);
    if (pattern == nullptr)
        return SettingOutcome::refused;
    // The field may be stored in another type than the setter takes, so it is converted to the
    // setter's type before comparing.
    if (static_cast<Value>(pattern->*field) == value)
        return SettingOutcome::unchanged;
    return (patterns.*setter)(patternId, value) ? SettingOutcome::changed : SettingOutcome::refused;
}
} // namespace

// A changed value is synced and marked, an unchanged one returns true without either, and a
// refused one returns false. The setters for timing, swing, humanize and probability below read
// the outcome the same way.
bool ProjectSession::setSequencerPatternBars(SessionSequencerEngine& engine, std::uint64_t patternId, int bars)
{
    const auto outcome = changePatternSetting(engine.sequencerPatternEngine(), patternId, &sequencer::Pattern::bars,
                                              &sequencer::SequencerPatternEngine::setPatternBars, bars);
    return outcome == SettingOutcome::changed ? syncPatternAndMark(engine, patternId, withPatternResync)
                                              : outcome == SettingOutcome::unchanged;
}

bool ProjectSession::setSequencerPatternTiming(SessionSequencerEngine& engine, std::uint64_t patternId,
                                               sequencer::TimingDivision timing)
{
    const auto outcome = changePatternSetting(engine.sequencerPatternEngine(), patternId, &sequencer::Pattern::timing,
                                              &sequencer::SequencerPatternEngine::setPatternTiming, timing);
    return outcome == SettingOutcome::changed ? syncPatternAndMark(engine, patternId, withPatternResync)
                                              : outcome == SettingOutcome::unchanged;
}

bool ProjectSession::setSequencerPatternSwing(SessionSequencerEngine& engine, std::uint64_t patternId, int percent)
{
    const auto outcome = changePatternSetting(engine.sequencerPatternEngine(), patternId,
                                              &sequencer::Pattern::swingPercent,
                                              &sequencer::SequencerPatternEngine::setPatternSwingPercent, percent);
    return outcome == SettingOutcome::changed ? syncPatternAndMark(engine, patternId, withPatternResync)
                                              : outcome == SettingOutcome::unchanged;
}

bool ProjectSession::setSequencerPatternHumanize(SessionSequencerEngine& engine, std::uint64_t patternId, int percent)
{
    const auto outcome = changePatternSetting(engine.sequencerPatternEngine(), patternId,
                                              &sequencer::Pattern::humanizePercent,
                                              &sequencer::SequencerPatternEngine::setPatternHumanizePercent, percent);
    return outcome == SettingOutcome::changed ? syncPatternAndMark(engine, patternId, withPatternResync)
                                              : outcome == SettingOutcome::unchanged;
}

bool ProjectSession::setSequencerPatternProbability(SessionSequencerEngine& engine, std::uint64_t patternId,
                                                    int percent)
{
    const auto outcome = changePatternSetting(engine.sequencerPatternEngine(), patternId,
                                              &sequencer::Pattern::probabilityPercent,
                                              &sequencer::SequencerPatternEngine::setPatternProbabilityPercent, percent);
    return outcome == SettingOutcome::changed ? syncPatternAndMark(engine, patternId, withPatternResync)
                                              : outcome == SettingOutcome::unchanged;
}

bool ProjectSession::setSequencerPatternGroup(SessionSequencerEngine& engine, std::uint64_t patternId, int groupIndex)
{
    auto& patterns = engine.sequencerPatternEngine();
    const auto* pattern = patterns.findPattern(patternId);
    if (pattern == nullptr)
        return false;
    // Returning here also protects the sequences: going on would remove the pattern's references
    // although its group stays the same.
    if (pattern->groupIndex == groupIndex)
        return true;
    if (! patterns.setPatternGroup(patternId, groupIndex))
        return false;

    // A sequence lane holds its own group's patterns only.
    engine.sequencerSequenceEngine().removeReferencesToPattern(patternId);
    return syncPatternAndMark(engine, patternId, withPatternResync);
}

bool ProjectSession::setSequencerPatternSignature(SessionSequencerEngine& engine, std::uint64_t patternId,
                                                  int numerator, int denominator)
{
    auto& patterns = engine.sequencerPatternEngine();
    const auto* pattern = patterns.findPattern(patternId);
    if (pattern == nullptr)
        return false;

    // Worked out with the wanted signature and the pattern's present bars and timing, to learn the
    // fewest bars that signature allows.
    const auto metrics = sequencer::patternMetrics(pattern->bars, numerator, denominator, pattern->timing);
    // An equal signature is a finished case only if the pattern has enough bars. With fewer than
    // the minimum the call goes on to the engine.
    if (pattern->signatureNumerator == numerator && pattern->signatureDenominator == denominator
        && pattern->bars >= metrics.minimumBars)
        return true;

    if (! patterns.setPatternSignature(patternId, numerator, denominator))
        return false;
    return syncPatternAndMark(engine, patternId, withPatternResync);
}

// The pad must belong to the pattern's own group; a pad of another group is refused before the
// engine is asked.
bool ProjectSession::setSequencerPadPhraseProbability(SessionSequencerEngine& engine, std::uint64_t patternId,
                                                      int globalPadIndex, int percent)
{
    auto& patterns = engine.sequencerPatternEngine();
    const auto* pattern = patterns.findPattern(patternId);
    if (pattern == nullptr || ! sequencer::globalPadIndexBelongsToGroup(globalPadIndex, pattern->groupIndex))
        return false;

    const auto* phrase = patterns.findPadPhrase(patternId, globalPadIndex);
    // A pad without a phrase counts as 0 percent, so asking for 0 there succeeds without an engine
    // call.
    if ((phrase != nullptr ? phrase->probabilityPercent : 0) == percent)
        return true;

    if (! patterns.setPadPhraseProbabilityPercent(patternId, globalPadIndex, percent))
        return false;
    return syncPatternAndMark(engine, patternId, withPatternResync);
}

// Leaves the settings to the engine's clearPattern; the method below is the one that also sets
// bars, signature, timing, swing, humanize and probability back.
bool ProjectSession::clearSequencerPattern(SessionSequencerEngine& engine, std::uint64_t patternId)
{
    if (! engine.sequencerPatternEngine().clearPattern(patternId))
        return false;
    return syncPatternAndMark(engine, patternId, withPatternResync);
}

bool ProjectSession::clearSequencerPatternToDefaults(SessionSequencerEngine& engine, std::uint64_t patternId)
{
    auto& patterns = engine.sequencerPatternEngine();
    // Steps already done stay in the engine when a later one is refused; the next mark stores them.
    const bool cleared = patterns.clearPattern(patternId) && patterns.setPatternBars(patternId, defaultPatternBars)
                      && patterns.setPatternSignature(patternId, 4, 4)
                      && patterns.setPatternTiming(patternId, sequencer::TimingDivision::Sixteenth)
                      && patterns.setPatternSwingPercent(patternId, defaultSwingPercent)
                      && patterns.setPatternHumanizePercent(patternId, 0)
                      && patterns.setPatternProbabilityPercent(patternId, 0);
    // The calls above are joined with and, so the first refusal skips the rest and ends here
    // without a sync or mark.
    if (! cleared)
        return false;
    return syncPatternAndMark(engine, patternId, withPatternResync);
}

// Clears one pad's phrase in the pattern; whether pattern and pad are acceptable is left to the
// engine.
bool ProjectSession::clearSequencerPadPhrase(SessionSequencerEngine& engine, std::uint64_t patternId,
                                             int globalPadIndex)
{
    if (! engine.sequencerPatternEngine().clearPadPhrase(patternId, globalPadIndex))
        return false;
    return syncPatternAndMark(engine, patternId, withPatternResync);
}

} // namespace nolk::runtime
