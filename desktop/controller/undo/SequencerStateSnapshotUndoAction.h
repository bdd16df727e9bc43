#pragma once

#include "desktop/controller/undo/UndoAssetReferences.h"
#include "domain/SharedText.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <string>

namespace nolk::audio
{
class PadAuditionEngine;
struct SequencerStateValue;
} // namespace nolk::audio

namespace nolk::runtime
{
class ProjectSession;
class SessionSequencerEngine;
} // namespace nolk::runtime

namespace nolk::desktop
{

// A sequencer undo step: the whole sequencer state before and after an edit that is already
// applied. Restoring keeps the transport where it was, playing or not, and stores the restored
// state in the project.
class SequencerStateSnapshotUndoAction final : public juce::UndoableAction, public UndoAssetHolder
{
public:
    // One side of the step: the state as text, and the same state as a kept value, which a
    // restore puts back without reading the text. Without a value the text is loaded.
    struct KeptState
    {
        domain::SharedText text;
        std::shared_ptr<const audio::SequencerStateValue> value;
    };

    // `sequencer` is the session's view of the same engine.
    SequencerStateSnapshotUndoAction(runtime::ProjectSession& session, audio::PadAuditionEngine& engine,
                                     runtime::SessionSequencerEngine& sequencer, domain::SharedText beforeJson,
                                     domain::SharedText afterJson, bool skipFirstPerform);
    SequencerStateSnapshotUndoAction(runtime::ProjectSession& session, audio::PadAuditionEngine& engine,
                                     runtime::SessionSequencerEngine& sequencer, KeptState before, KeptState after,
                                     bool skipFirstPerform);

    bool perform() override;
    bool undo() override;
    // 16 plus one per whole 1024 bytes of the two texts.
    int getSizeInUnits() override;
    juce::UndoableAction* createCoalescedAction(juce::UndoableAction* next) override;
    // The timeline's audio of both texts.
    bool appendAssetPaths(std::vector<std::string>& paths) const override;

private:
    // False, with nothing else touched, when the engine refuses the text.
    bool restore(const KeptState& state);

    runtime::ProjectSession& session;
    audio::PadAuditionEngine& engine;
    runtime::SessionSequencerEngine& sequencer;
    // Shared with the live project and the neighbouring steps up to what the step changed.
    KeptState before;
    KeptState after;
    bool skipFirstPerform;
    CachedAssetPaths assetPaths;
};

} // namespace nolk::desktop
