/*
 * Puts the sequencer back to its state before or after an edit, from the kept value when a side
 * has one and from its text otherwise. Undo and perform both go through restore and differ only in
 * the side they hand it. Neighbouring steps on the same session and engine can merge into one that
 * spans both. The asset paths come from the texts alone, so a side needs its text even when it has
 * a value.
 */
#include "desktop/controller/undo/SequencerStateSnapshotUndoAction.h"

#include "audio/engine/PadAuditionEngine.h"
#include "project/json/AssetPathsInJson.h"
#include "runtime/ProjectSession.h"
#include "runtime/SequencerStateRestore.h"

namespace nolk::desktop
{

// Both sides get a null value here, so restore takes the text path for them.
SequencerStateSnapshotUndoAction::SequencerStateSnapshotUndoAction(runtime::ProjectSession& sessionToUse,
                                                                   audio::PadAuditionEngine& engineToUse,
                                                                   runtime::SessionSequencerEngine& sequencerToUse,
                                                                   domain::SharedText beforeJson,
                                                                   domain::SharedText afterJson, bool skip)
    : SequencerStateSnapshotUndoAction(sessionToUse, engineToUse, sequencerToUse, { std::move(beforeJson), nullptr },
                                       { std::move(afterJson), nullptr }, skip)
{
}

SequencerStateSnapshotUndoAction::SequencerStateSnapshotUndoAction(runtime::ProjectSession& sessionToUse,
                                                                   audio::PadAuditionEngine& engineToUse,
                                                                   runtime::SessionSequencerEngine& sequencerToUse,
                                                                   KeptState beforeState, KeptState afterState,
                                                                   bool skip)
    : session(sessionToUse),
      engine(engineToUse),
      sequencer(sequencerToUse),
      before(std::move(beforeState)),
      after(std::move(afterState)),
      skipFirstPerform(skip)
{
}

bool SequencerStateSnapshotUndoAction::perform()
{
    // With the flag set, the first call reports success and changes nothing, as the edit is
    // already in place. The flag is then cleared, so a redo really restores.
    if (skipFirstPerform)
    {
        skipFirstPerform = false;
        return true;
    }
    return restore(after);
}

bool SequencerStateSnapshotUndoAction::undo()
{
    return restore(before);
}

int SequencerStateSnapshotUndoAction::getSizeInUnits()
{
    const auto kilobytes = (before.text.size() + after.text.size()) / 1024;
    return 16 + static_cast<int>(std::min<std::size_t>(kilobytes, 1u << 30));
}

juce::UndoableAction* SequencerStateSnapshotUndoAction::createCoalescedAction(juce::UndoableAction* next)
{
    // The cast gives null for a step of another kind, and returning null tells JUCE to keep the
    // two steps apart.
    const auto* later = dynamic_cast<SequencerStateSnapshotUndoAction*>(next);
    if (later == nullptr || &later->session != &session || &later->engine != &engine)
        return nullptr;
    // Steps A to B and B to C become A to C, and B is dropped. JUCE stores a merged action without
    // performing it, so its first perform is a redo and must not be skipped.
    auto* merged = new SequencerStateSnapshotUndoAction(session, engine, sequencer, before, later->after, false);
    // The constructor sets up no attachment, so the merged step is handed this step's own.
    merged->attachTo(attachedReferences());
    return merged;
}

bool SequencerStateSnapshotUndoAction::appendAssetPaths(std::vector<std::string>& paths) const
{
    return assetPaths.appendTo(paths, [this]() -> std::optional<std::vector<std::string>> {
        auto named = project::assetPathsNamedInJson(before.text.toString());
        const auto later = project::assetPathsNamedInJson(after.text.toString());
        if (!named.has_value() || !later.has_value())
            return std::nullopt;
        named->insert(named->end(), later->begin(), later->end());
        return named;
    });
}

bool SequencerStateSnapshotUndoAction::restore(const KeptState& state)
{
    // The kept value puts the engines back from what they held; without one the text is
    // joined for the load alone: the step keeps its pieces only.
    if (state.value != nullptr)
    {
        // This path reports true once the call returns, while the text path passes on what the
        // load reports.
        runtime::restoreSequencerStateKeepingTransport(session, engine, sequencer, *state.value);
        return true;
    }
    return runtime::restoreSequencerStateKeepingTransport(session, engine, sequencer, state.text.toString());
}

} // namespace nolk::desktop
