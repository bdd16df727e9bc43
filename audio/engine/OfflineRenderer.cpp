#include "audio/engine/OfflineRenderer.h"

#include "domain/ProjectModel.h"

namespace nolk::audio
{

bool OfflineRenderer::canRender(const domain::ProjectModel& project) const noexcept
{
    const double tempo = project.tempo();
    return project.id().isValid() && tempo >= lowestTempoBpm && tempo <= highestTempoBpm;
}

} // namespace nolk::audio
