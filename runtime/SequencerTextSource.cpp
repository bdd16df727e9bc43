/*
 * Chooses between the engine's state and the project's stored text, with one flag deciding which a
 * save writes.
 */
#include "runtime/SequencerTextSource.h"

#include "domain/ProjectModel.h"
#include "runtime/SessionSequencerEngine.h"

namespace nolk::runtime
{

void SequencerTextSource::storeEngineState(domain::ProjectModel& project, SessionSequencerEngine& engine)
{
    project.setSequencerStateText(engine.saveSequencerStateText());
    // The refused text has just been overwritten, so later saves must follow the engine again.
    keptFromLoad = false;
}

std::string SequencerTextSource::textForSaving(const domain::ProjectModel& project, SessionSequencerEngine* engine) const
{
    if (engine == nullptr || keptFromLoad)
        return project.sequencerStateJson();
    return engine->saveSequencerStateJson();
}

} // namespace nolk::runtime
