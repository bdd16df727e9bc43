#pragma once

#include <juce_core/juce_core.h>

namespace nolk::project
{

// Deletes a folder the operation made, with all it holds, unless the operation released it.
class FolderRemover
{
public:
    explicit FolderRemover(juce::File folderToRemove) : folder(std::move(folderToRemove)) {}
    ~FolderRemover()
    {
        if (folder.getFullPathName().isNotEmpty())
            folder.deleteRecursively();
    }

    FolderRemover(const FolderRemover&) = delete;
    FolderRemover& operator=(const FolderRemover&) = delete;

    void release() { folder = juce::File(); }

private:
    juce::File folder;
};

} // namespace nolk::project
