#pragma once

#include "domain/ProjectModel.h"

namespace nolk::project
{

// The project as the unit of saving, loading, importing and exporting. It takes the model
// exactly as given: nothing is stamped, adjusted or checked on the way in.
class ProjectDocument
{
public:
    explicit ProjectDocument(domain::ProjectModel model);

    const domain::ProjectModel& model() const noexcept { return projectModel; }
    domain::ProjectModel& model() noexcept { return projectModel; }

private:
    domain::ProjectModel projectModel;
};

} // namespace nolk::project
