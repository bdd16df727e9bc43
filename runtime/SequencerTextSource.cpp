#include "runtime/KeptSequencerText.h"

#include "domain/ProjectModel.h"
#include "runtime/SessionSequencerEngine.h"

namespace nolk::runtime
{

void KeptSequencerText::storeEngineState(domain::ProjectModel& project, SessionSequencerEngine& engine)
{
    project.setSequencerStateJson(engine.saveSequencerStateJson());
    keptFromLoad = false;
}

std::string KeptSequencerText::textForSaving(const domain::ProjectModel& project, SessionSequencerEngine* engine) const
{
    if (engine == nullptr || keptFromLoad)
        return project.sequencerStateJson();
    return engine->saveSequencerStateJson();
}

} // namespace nolk::runtime
