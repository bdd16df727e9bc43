#include "desktop/controller/undo/SequencerStateSnapshotUndoAction.h"

#include "audio/engine/PadAuditionEngine.h"
#include "project/json/AssetPathsInJson.h"
#include "runtime/ProjectSession.h"
#include "runtime/SequencerStateRestore.h"

namespace nolk::desktop
{

SequencerStateSnapshotUndoAction::SequencerStateSnapshotUndoAction(runtime::ProjectSession& sessionToUse,
                                                                   audio::PadAuditionEngine& engineToUse,
                                                                   runtime::SessionSequencerEngine& sequencerToUse,
                                                                   domain::SharedText before, domain::SharedText after, bool skip)
    : session(sessionToUse),
      engine(engineToUse),
      sequencer(sequencerToUse),
      beforeJson(std::move(before)),
      afterJson(std::move(after)),
      skipFirstPerform(skip)
{
}

bool SequencerStateSnapshotUndoAction::perform()
{
    if (skipFirstPerform)
    {
        skipFirstPerform = false;
        return true;
    }
    return restore(afterJson);
}

bool SequencerStateSnapshotUndoAction::undo()
{
    return restore(beforeJson);
}

int SequencerStateSnapshotUndoAction::getSizeInUnits()
{
    const auto kilobytes = (beforeJson.size() + afterJson.size()) / 1024;
    return 16 + static_cast<int>(std::min<std::size_t>(kilobytes, 1u << 30));
}

juce::UndoableAction* SequencerStateSnapshotUndoAction::createCoalescedAction(juce::UndoableAction* next)
{
    const auto* later = dynamic_cast<SequencerStateSnapshotUndoAction*>(next);
    if (later == nullptr || &later->session != &session || &later->engine != &engine)
        return nullptr;
    auto* merged = new SequencerStateSnapshotUndoAction(session, engine, sequencer, beforeJson, later->afterJson, false);
    merged->attachTo(attachedReferences());
    return merged;
}

bool SequencerStateSnapshotUndoAction::appendAssetPaths(std::vector<std::string>& paths) const
{
    return assetPaths.appendTo(paths, [this]() -> std::optional<std::vector<std::string>> {
        auto named = project::assetPathsNamedInJson(beforeJson.toString());
        const auto later = project::assetPathsNamedInJson(afterJson.toString());
        if (!named.has_value() || !later.has_value())
            return std::nullopt;
        named->insert(named->end(), later->begin(), later->end());
        return named;
    });
}

bool SequencerStateSnapshotUndoAction::restore(const domain::SharedText& json)
{
    // Joined for the load alone: the step keeps its pieces only.
    return runtime::restoreSequencerStateKeepingTransport(session, engine, sequencer, json.toString());
}

} // namespace nolk::desktop
