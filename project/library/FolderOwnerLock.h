#pragma once

#include <juce_core/juce_core.h>

namespace nolk::project
{

// Marks a folder as in the hands of a running save, so that recovery, in this process or
// another, can tell the folders of a live save from those a killed one left behind. The mark
// belongs to the folder itself, not to its name, so it follows the folder through renames,
// and it goes when its holder does, however the holder ends: an advisory lock on the folder
// where the file system keeps such locks (it dies with the process), and an entry in this
// process's own list of held folders in any case.
class FolderOwnerLock
{
public:
    FolderOwnerLock() = default;
    ~FolderOwnerLock();

    FolderOwnerLock(FolderOwnerLock&& other) noexcept;
    FolderOwnerLock& operator=(FolderOwnerLock&& other) noexcept;
    FolderOwnerLock(const FolderOwnerLock&) = delete;
    FolderOwnerLock& operator=(const FolderOwnerLock&) = delete;

    // Marks the folder for a save, waiting while a recovery holds it. The result holds nothing
    // when the folder cannot be opened (then there is nothing to protect).
    static FolderOwnerLock forSave(const juce::File& folder);

    // Takes the folder for a recovery when nobody holds it: no save of this process, and no
    // process with a lock on it. The result holds nothing when the folder is in use.
    static FolderOwnerLock forRecovery(const juce::File& folder);

    bool holds() const noexcept { return descriptor >= 0; }

    // True while `folder` still names the folder this holds. A recovery may have removed a
    // staging folder between its creation and the save's lock on it.
    bool isOn(const juce::File& folder) const;

private:
    void release() noexcept;

    int descriptor { -1 };
    bool registered { false };
};

} // namespace nolk::project
