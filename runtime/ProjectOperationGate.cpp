/*
 * Lets one project operation run at a time and keeps a single last result, which finished
 * operations and refusals alike overwrite.
 */
#include "runtime/ProjectOperationGate.h"

#include <utility>

namespace nolk::runtime
{

// Only a caller that got true may call finish: a refused caller doing so would open the gate while
// the first operation still runs.
bool ProjectOperationGate::begin(const char* operation)
{
    if (inProgress)
    {
        project::ProjectOperationResult refused;
        refused.operation = operation;
        refused.code = "operation-in-progress";
        refused.message = "A project operation is already in progress.";
        last = std::move(refused);
        return false;
    }

    inProgress = true;
    return true;
}

void ProjectOperationGate::finish(project::ProjectOperationResult result)
{
    last = std::move(result);
    inProgress = false;
}

bool ProjectOperationGate::refuseSaveWhileImporting()
{
    if (! isAudioImportInProgress())
        return false;

    project::ProjectOperationResult refused;
    refused.operation = "save";
    refused.code = "import-in-progress";
    refused.message = "An audio import is still running. Wait for it to finish or cancel it, then save.";
    last = std::move(refused);
    return true;
}

} // namespace nolk::runtime
