/*
 * Makes a freshly named private folder under the operations folder and ties it to a C++ object, so
 * that dropping the pointer deletes the whole tree.
 */
#include "project/library/WorkFolder.h"

#include "project/PrivateFolder.h"
#include "project/library/TemporaryNames.h"

namespace nolk::project
{

std::unique_ptr<WorkFolder> WorkFolder::create(const juce::File& operationsFolder, const juce::String& prefix)
{
    if (! PrivateFolder::prepare(operationsFolder))
        return nullptr;

    const auto root = makeTemporaryChild(operationsFolder, prefix);

    // A folder that already exists is refused: the destructor would otherwise delete contents that
    // belong to someone else.
    if (root.exists() || ! PrivateFolder::prepare(root))
        return nullptr;

    return std::unique_ptr<WorkFolder>(new WorkFolder(root));
}

WorkFolder::WorkFolder(juce::File rootFolder) : root(std::move(rootFolder)) {}

WorkFolder::~WorkFolder()
{
    root.deleteRecursively();
}

} // namespace nolk::project
