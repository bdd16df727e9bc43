// The PIANO page's edits: the roll's and the lane's callbacks written through the session's
// sequencer commands, each gesture bracketed as one undo step.
#include "desktop/patterns/DesktopPianoWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EngineSessionSequencer.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/realtime/PatternMetrics.h"

#include <algorithm>
#include <vector>

namespace nolk::desktop
{
namespace
{
// The search walks the phrases in order and hands back a pointer into the pattern itself, so it
// may be used only until the pattern changes. An id found in no phrase gives null.
const sequencer::PadEvent* findEventIn(const sequencer::Pattern& pattern, std::uint64_t eventId)
{
    for (const auto& phrase : pattern.padPhrases)
        for (const auto& event : phrase.events)
            if (event.eventId == eventId)
                return &event;
    return nullptr;
}
} // namespace

// The clamp comes before the narrowing cast: without it a note of -1 would wrap to key 255 instead
// of becoming 0.
sequencer::PadEventDefaults DesktopPianoWorkspace::defaultPianoNoteValues(int note) const
{
    sequencer::PadEventDefaults defaults;
    defaults.velocity = 100;
    defaults.key = static_cast<std::uint8_t>(std::clamp(note, 0, 127));
    const auto* pattern = editedPattern();
    // A new note is one grid step long; 24 ticks stand in when there is no edited pattern to take
    // the grid from.
    defaults.lengthTicks = pattern != nullptr ? sequencer::patternMetrics(*pattern).gridTicks : 24;
    defaults.nudgePercent = 0;
    defaults.panPercent = 0;
    defaults.sliceNumber = 0;
    return defaults;
}

void DesktopPianoWorkspace::wireRoll()
{
    roll.onAddNote = [this](std::int64_t startTick, int note) -> std::uint64_t {
        std::uint64_t id = 0;
        // ensurePattern() has to run before editedPatternId is read, as && and the if guarantee.
        // The id stays 0 if there is no engine or no pattern, and the callbacks below skip id 0.
        // Testing engine also guards the dereference of sessionEngine.
        if (engine != nullptr && ensurePattern())
            id = session.addSequencerEvent(*sessionEngine, editedPatternId, selectedGlobalPadIndex(), startTick,
                                           defaultPianoNoteValues(note));
        refreshFromModel();
        return id;
    };
    roll.onEraseNote = [this](std::uint64_t id) {
        if (engine != nullptr && id != 0)
            session.removeSequencerEvent(*sessionEngine, editedPatternId, id);
        refreshFromModel();
    };
    roll.onMoveNote = [this](std::uint64_t id, std::int64_t startTick, int note) {
        // The key follows only a move the sequencer took, so a refused move changes nothing.
        if (engine != nullptr && id != 0
            && session.moveSequencerEvent(*sessionEngine, editedPatternId, id, startTick))
            session.setSequencerEventKey(*sessionEngine, editedPatternId, id, std::clamp(note, 0, 127));
        refreshFromModel();
    };
    roll.onSetNoteLength = [this](std::uint64_t id, std::int64_t lengthTicks) {
        if (engine != nullptr && id != 0)
            session.setSequencerEventLength(*sessionEngine, editedPatternId, id, lengthTicks);
        refreshFromModel();
    };
    roll.onSetNoteStartAndLength = [this](std::uint64_t id, std::int64_t startTick, std::int64_t lengthTicks) {
        // Start and length travel in one command, so the sequencer takes or refuses them together
        // and no half-changed note exists in between.
        if (engine != nullptr && id != 0)
            session.setSequencerEventRange(*sessionEngine, editedPatternId, id, startTick, lengthTicks);
        refreshFromModel();
    };
    roll.onMoveNotes = [this](const std::uint64_t* ids, int count, std::int64_t deltaTicks, int deltaNotes) {
        moveSelectedPianoNotesBy(ids, count, deltaTicks, deltaNotes);
        refreshFromModel();
    };
    roll.onEditBegin = [this] {
        // The host may have left this callback unset, and calling an empty std::function throws.
        if (onUndoGestureBegin)
            onUndoGestureBegin();
    };
    roll.onEditEnd = [this] {
        if (onUndoGestureEnd)
            onUndoGestureEnd();
        // The drag is over: show the model as it is, also after an edit the sequencer refused.
        refreshPianoRoll();
    };
    // The lane and the function buttons depend on the part of the roll that is shown, so both
    // follow a change of its view.
    roll.onViewChanged = [this] {
        alignVelocityLane();
        refreshFunctionButtons();
    };
}

void DesktopPianoWorkspace::wireLane()
{
    lane.onSetVelocities = [this](const std::uint64_t* ids, int count, int velocity) {
        if (engine != nullptr && ids != nullptr && count > 0)
        {
            // The writes refresh the lane: keep the ids apart from its groups.
            const std::vector<std::uint64_t> copy(ids, ids + count);
            // The ids all get the same velocity, passed on as it came; an id of 0 is skipped
            // without stopping the rest.
            for (const auto id : copy)
                if (id != 0)
                    session.setSequencerEventVelocity(*sessionEngine, editedPatternId, id, velocity);
        }
        refreshFromModel();
    };
    lane.onEditBegin = [this] {
        if (onUndoGestureBegin)
            onUndoGestureBegin();
    };
    lane.onEditEnd = [this] {
        if (onUndoGestureEnd)
            onUndoGestureEnd();
    };
}

// Shifts notes by a common distance measured from each note's own start and key. The key stops at
// the ends of the range: with deltaKeys 5, key 120 becomes 125 but key 125 becomes 127, so the
// interval between them shrinks. A note whose move is refused keeps its key too, while the others
// still move.
void DesktopPianoWorkspace::moveSelectedPianoNotesBy(const std::uint64_t* ids, int count, std::int64_t deltaTicks,
                                                     int deltaKeys)
{
    if (count <= 0 || ids == nullptr || engine == nullptr)
        return;
    // Each write refreshes the roll, which may own the ids: copy them first.
    const std::vector<std::uint64_t> copy(ids, ids + count);
    for (const auto id : copy)
    {
        // Looked up again on every pass, because the write of the pass before may have changed the
        // pattern the pointers lead into. An id that no longer exists is passed over.
        const auto* pattern = editedPattern();
        const auto* event = pattern != nullptr && id != 0 ? findEventIn(*pattern, id) : nullptr;
        if (event == nullptr)
            continue;
        // Both values are copied before the move, since the event pointer may not outlive it.
        const auto start = event->startTick;
        const int key = event->key;
        if (session.moveSequencerEvent(*sessionEngine, editedPatternId, id, start + deltaTicks))
            session.setSequencerEventKey(*sessionEngine, editedPatternId, id, std::clamp(key + deltaKeys, 0, 127));
    }
}

} // namespace nolk::desktop
