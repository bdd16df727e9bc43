/*
 * Builds failed results. The two shorter forms turn their arguments into owned strings and pass
 * them to the three-text overload, which fills a default result and leaves its ok flag false.
 */
#include "project/ProjectOperationFailures.h"

#include <utility>

namespace nolk::project
{

ProjectOperationResult failure(std::string operation, std::string code, std::string message)
{
    ProjectOperationResult result;
    result.operation = std::move(operation);
    result.code = std::move(code);
    result.message = std::move(message);
    return result;
}

ProjectOperationResult failure(std::string_view operation, const ProjectFailure& failureKind)
{
    // Copied because the result owns its texts, while the failure holds views.
    return failure(std::string(operation), std::string(failureKind.code), std::string(failureKind.message));
}

ProjectOperationResult projectReadFailure(std::string_view operation, std::string errorText)
{
    return failure(std::string(operation), std::string(projectFailures::projectReadFailedCode), std::move(errorText));
}

} // namespace nolk::project
