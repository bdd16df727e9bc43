#pragma once

#include "project/importers/PalloProjectImporter.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace nolk::link::test
{

// The application's Pallo importer, with a look at each file it is given first: the test
// records it, or holds the import there. The hook runs for several imports at once; the
// imports themselves one after the other.
class ObservedPalloImporter final : public project::ForeignProjectImporter
{
public:
    // Runs on the importing thread before the import; it may block.
    std::function<void(const juce::File&)> beforeImport;

    project::ProjectOperationResult importFile(const project::ProjectLibraryService& library, const juce::File& file) const override
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            files.push_back(file);
        }

        if (beforeImport)
            beforeImport(file);

        // Imports run one at a time, so that two never pick the same free package name.
        const std::lock_guard<std::mutex> lock(importing);
        return importer.importFile(library, file);
    }

    std::vector<juce::File> importedFiles() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return files;
    }

private:
    project::PalloProjectImporter importer;
    mutable std::mutex importing;
    mutable std::mutex mutex;
    mutable std::vector<juce::File> files;
};

} // namespace nolk::link::test
