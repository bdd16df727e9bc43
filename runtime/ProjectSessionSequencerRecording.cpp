// Live recording of pad hits into patterns, and the lengths of held notes.

#include "runtime/ProjectSession.h"
#include "runtime/RecordingQuantization.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/realtime/PadAddress.h"
#include "sequencer/realtime/PatternMetrics.h"

#include <algorithm>
#include <set>

namespace nolk::runtime
{

namespace
{
// Records live pad hits as pattern events while the transport is recording, and sets the length of
// a held note once its pad is let go. A hit finds or creates its target pattern, gets a tick
// inside that pattern's pass and is added with playback suppressed until the pass ends. With
// trackRelease it is also stored in heldLiveRecordings, which the release call asks by pad and
// trigger to measure how long the note was held. Both calls read the same transport tick, so the
// two readings can be subtracted.
constexpr std::int64_t countInWindowLowest = 24;
constexpr std::int64_t countInWindowHighest = 48;
constexpr std::int64_t gridOfANewPattern = 24;

// The place of the engine's current pattern among its group's patterns; 0 without one.
int currentPatternPosition(const sequencer::SequencerPatternEngine& patterns, std::uint64_t currentPatternId)
{
    const auto* current = patterns.findPattern(currentPatternId);
    if (current == nullptr)
        return 0;
    for (int i = 0; i < patterns.getPatternCountForGroup(current->groupIndex); ++i)
        if (patterns.getPatternIdForGroupAt(current->groupIndex, i) == currentPatternId)
            return i;
    return 0;
}

// The pattern a hit of this group goes into, as long as it exists: the current pattern when it
// is the group's own, else the group's pattern at the current pattern's place in its group.
std::uint64_t existingRecordingTarget(const sequencer::SequencerPatternEngine& patterns, std::uint64_t currentPatternId,
                                      int groupIndex, int& position)
{
    const auto* current = patterns.findPattern(currentPatternId);
    if (current != nullptr && current->groupIndex == groupIndex)
        return currentPatternId;

    // The position is written even when the result is 0, because recordingTargetPattern then uses
    // it to tell how many patterns the group needs. It stays untouched when the current pattern is
    // returned above.
    position = currentPatternPosition(patterns, currentPatternId);
    return position < patterns.getPatternCountForGroup(groupIndex) ? patterns.getPatternIdForGroupAt(groupIndex, position)
                                                                   : 0;
}

std::int64_t gridTicksOf(const sequencer::SequencerPatternEngine& patterns, std::uint64_t patternId)
{
    // An id with no pattern behind it, such as the 0 of a target still to be created, is judged
    // with a grid of 24 ticks.
    const auto* pattern = patterns.findPattern(patternId);
    return pattern != nullptr ? sequencer::patternMetrics(*pattern).gridTicks : gridOfANewPattern;
}

// A hit before playback starts counts only in the last grid step of the count-in.
bool isInCountInWindow(const SessionSequencerEngine& engine, std::int64_t gridTicks)
{
    // The window follows the grid but stays between 24 and 48 ticks: a grid of 12 still allows the
    // last 24 ticks, and a grid of 96 allows only the last 48.
    return engine.isSequencerCountInActive()
        && engine.getSequencerCountInRemainingTicks() <= std::clamp(gridTicks, countInWindowLowest, countInWindowHighest);
}
} // namespace

std::uint64_t ProjectSession::recordingTargetPattern(SessionSequencerEngine& engine, int groupIndex,
                                                     bool& createdPatterns)
{
    auto& patterns = engine.sequencerPatternEngine();
    int position = 0;
    if (const auto existing = existingRecordingTarget(patterns, engine.getSequencerPlaybackPatternId(), groupIndex,
                                                      position))
        return existing;

    // Fills the group up to the wanted place. If the current pattern is third in its own group,
    // position is 2, so a group with one pattern gets "PATTERN 2" and "PATTERN 3" and the hit goes
    // into the latter. Each new pattern takes the engine's present signature.
    while (patterns.getPatternCountForGroup(groupIndex) < position + 1)
    {
        const auto name = "PATTERN " + juce::String(patterns.getPatternCountForGroup(groupIndex) + 1);
        const auto created = patterns.createPattern(groupIndex, name);
        if (created == 0)
            return 0;
        createdPatterns = true;
        if (! patterns.setPatternSignature(created, engine.getSequencerSignatureNumerator(),
                                           engine.getSequencerSignatureDenominator()))
            return 0;
    }
    return patterns.getPatternIdForGroupAt(groupIndex, position);
}

bool ProjectSession::recordSequencerPadHit(SessionSequencerEngine& engine, domain::PadTrackId padTrackId, int key,
                                           int velocity, int triggerId, int sliceNumber, bool trackRelease)
{
    if (! transport.isRecording())
        return false;

    const int groupNumber = padTrackId.groupNumber();
    const int padNumber = padTrackId.padNumber();
    if (groupNumber < 1 || groupNumber > sequencer::groupCount || padNumber < 1 || padNumber > sequencer::padsPerGroup)
        return false;
    const int groupIndex = groupNumber - 1;
    // Pads are counted through all groups from 0, while group and pad numbers start at 1: pad 3 of
    // group 2 becomes padsPerGroup + 2. The range check above keeps this index valid.
    const int globalPadIndex = groupIndex * sequencer::padsPerGroup + (padNumber - 1);

    // In the transport's own ticks, as the sequencer plays the pattern's passes: the hit's place
    // in the pass, the end of the pass and the length it is held for all come from one reading.
    const auto playhead = std::max<std::int64_t>(engine.getSequencerTransportTick(), 0);
    const bool playing = engine.isSequencerTransportPlaying();
    auto& patterns = engine.sequencerPatternEngine();

    // Tested before a target is asked for, so that a hit outside the count-in window creates no
    // patterns.
    if (! playing)
    {
        int position = 0;
        const auto wouldPick = existingRecordingTarget(patterns, engine.getSequencerPlaybackPatternId(), groupIndex,
                                                       position);
        if (! isInCountInWindow(engine, gridTicksOf(patterns, wouldPick)))
            return false;
    }

    bool createdPatterns = false;
    const auto target = recordingTargetPattern(engine, groupIndex, createdPatterns);
    const auto* pattern = patterns.findPattern(target);
    if (pattern == nullptr || ! sequencer::globalPadIndexBelongsToGroup(globalPadIndex, pattern->groupIndex))
        return false;

    const auto metrics = sequencer::patternMetrics(*pattern);
    const bool offGrid = pattern->timing == sequencer::TimingDivision::NoGrid;
    // The window is tested again with the real pattern, since a pattern created just now may have
    // another grid than the 24 ticks assumed in the first test.
    if (! playing && ! isInCountInWindow(engine, metrics.gridTicks))
        return false;

    const auto length = patterns.getPatternLengthTicks(target);
    // The length divides the playhead below, so zero has to be turned away here.
    if (length <= 0)
        return false;

    // A hit during the count-in keeps tick 0 and so lands on the start of the pattern.
    std::int64_t tick = 0;
    if (playing)
    {
        // Folds the running playhead into one pass: at playhead 1000 with a length of 384 the hit
        // lies at tick 232. Without a grid that raw tick is kept.
        tick = playhead % length;
        if (! offGrid)
            tick = quantizeRecordingTick(tick, metrics.gridTicks, length);
    }

    sequencer::PadEventDefaults values;
    // Clamped before the cast, since a negative or large int would wrap in eight bits. Velocity
    // stops at 1 rather than 0.
    values.velocity = static_cast<std::uint8_t>(std::clamp(velocity, 1, 127));
    values.key = static_cast<std::uint8_t>(std::clamp(key, 0, 127));
    // A starting length of one grid step; a tracked release replaces it with the time the pad was
    // held.
    values.lengthTicks = offGrid ? gridOfANewPattern : metrics.gridTicks;
    values.nudgePercent = 0;
    values.panPercent = 0;
    values.sliceNumber = static_cast<std::uint8_t>(std::clamp(sliceNumber, 0, 64));

    // The note was just heard live: the sequencer does not sound it again in this pass.
    const auto suppressUntil = (playhead / length + 1) * length;
    const auto eventId = engine.addSequencerPatternEventWithPlaybackSuppression(target, globalPadIndex, tick, values,
                                                                                suppressUntil);
    if (eventId == 0)
    {
        // Patterns created for this hit remain in the engine although the event was refused, so
        // the changed state still has to be marked.
        if (createdPatterns)
            markSequencerStateDirty(engine, withoutPatternResync);
        return false;
    }

    if (trackRelease)
    {
        // Keeps both the raw playhead and the recorded tick: the first measures how long the pad
        // is held, the second how much room is left in the pattern.
        heldLiveRecordings.hold({ padTrackId, triggerId, values.key, target, eventId, playhead, tick });
    }

    return syncPatternAndMark(engine, target, withPatternResync);
}

bool ProjectSession::recordSequencerPadRelease(SessionSequencerEngine& engine, domain::PadTrackId padTrackId,
                                               int triggerId)
{
    if (heldLiveRecordings.empty())
        return false;

    const auto now = std::max<std::int64_t>(engine.getSequencerTransportTick(), 0);
    auto& patterns = engine.sequencerPatternEngine();

    const auto released = heldLiveRecordings.release(padTrackId, triggerId);

    std::vector<std::uint64_t> changedPatterns;
    for (const auto& held : released)
    {
        // The pattern may have been deleted or shortened while the pad was held, in which case the
        // note is passed over.
        const auto* pattern = patterns.findPattern(held.patternId);
        if (pattern == nullptr)
            continue;
        const auto length = patterns.getPatternLengthTicks(held.patternId);
        if (length <= 0 || held.recordedTick >= length)
            continue;

        // The second modulo keeps the result positive when the transport has jumped back: with
        // length 384, a hit at 300 and a release at 100 give -200, then 184.
        auto heldTicks = ((now - held.hitPlayheadTick) % length + length) % length;
        // Zero arises when the release falls on the hit's own tick or a whole number of passes
        // later; the note then gets one grid step.
        if (heldTicks == 0)
            heldTicks = sequencer::patternMetrics(*pattern).gridTicks;

        // The note may not run past the pattern's end: recorded at 360 of 384 and held for 100
        // ticks, it gets 24. A pattern is listed once however many of its notes were released, so
        // it is synced once below.
        if (patterns.setEventLength(held.patternId, held.eventId, std::min(length - held.recordedTick, heldTicks))
            && std::find(changedPatterns.begin(), changedPatterns.end(), held.patternId) == changedPatterns.end())
            changedPatterns.push_back(held.patternId);
    }

    if (changedPatterns.empty())
        return false;

    for (const auto patternId : changedPatterns)
        syncPatternWithActiveSequence(engine, patternId);
    markSequencerStateDirty(engine, withPatternResync);
    return true;
}

} // namespace nolk::runtime
