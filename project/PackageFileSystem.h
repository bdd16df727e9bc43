#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <string>

namespace nolk::project
{

// The few file-system steps whose failure decides what a save, an import or an export leaves
// on disk. This class performs them on the real file system; a test derives from it to make
// a chosen step fail.
class PackageFileSystem
{
public:
    enum class ExchangeOutcome
    {
        exchanged,
        unsupported, // the file system cannot swap two entries in one step
        failed,
    };

    virtual ~PackageFileSystem();

    // Swaps two existing entries of one volume in a single step.
    virtual ExchangeOutcome exchange(const juce::File& first, const juce::File& second) const;

    // Renames within a volume; fails rather than replace anything that exists at `to`.
    virtual bool move(const juce::File& from, const juce::File& to) const;

    // Renames a file over `to` in one step; an existing file there is replaced.
    virtual bool moveReplacing(const juce::File& from, const juce::File& to) const;

    // Replaces the file's content, flushed to the disk.
    virtual bool writeFile(const juce::File& file, const std::string& bytes) const;

    // Copies one regular file over the destination (an existing file is replaced, not
    // written through), flushed to the disk.
    virtual bool copyFile(const juce::File& source, const juce::File& destination) const;

    // Removes a folder with everything below it; symbolic links are removed, never followed.
    virtual bool removeTree(const juce::File& folder) const;

    // The bytes free on the volume that holds `location` (or its nearest existing parent);
    // 0 when the volume reports none.
    virtual std::int64_t freeBytesOnVolume(const juce::File& location) const;

    // The one instance that acts on the disk unchanged.
    static std::shared_ptr<const PackageFileSystem> real();
};

} // namespace nolk::project
