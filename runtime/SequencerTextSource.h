#pragma once

#include <string>

namespace nolk::domain
{
class ProjectModel;
}

namespace nolk::runtime
{

class SessionSequencerEngine;

// Where the project's sequencer text comes from. Normally the engine: its own state as the last
// sequencer edit stored it, and its state now for a save. After a load whose text the engine
// refused, the project's text is kept and saves write it back untouched (rather than the
// engine's empty state) until a sequencer edit stores the engine's state again.
class SequencerTextSource
{
public:
    bool isKeptFromLoad() const noexcept { return keptFromLoad; }
    // The engine refused the project's text: keep it for saving.
    void keepRefusedText() noexcept { keptFromLoad = true; }
    // A new project or one whose text the engine took: nothing is kept.
    void forget() noexcept { keptFromLoad = false; }

    // Stores the engine's state now as the project's text; nothing is kept any more.
    void storeEngineState(domain::ProjectModel& project, SessionSequencerEngine& engine);
    // What a save writes: the project's text while it is kept or without an engine, else the
    // engine's state now.
    std::string textForSaving(const domain::ProjectModel& project, SessionSequencerEngine* engine) const;

private:
    bool keptFromLoad { false };
};

} // namespace nolk::runtime
