#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace nolk::platform
{

// Whether the system could hold a path this long and each of its names: no more than PATH_MAX
// bytes in all and NAME_MAX in any one name. Checked before anything is made, so that a path
// too long for the system is refused without a folder made on its way.
bool fitsTheFileSystem(const juce::File& path);

// Makes a folder and its missing parents for a write that may still fail. Unless `keep()` is
// called, the folders it made are removed again when it goes (each only while empty), so a
// refused or failed write leaves nothing behind.
class FoldersMadeForWrite
{
public:
    // Makes `folder`; `made()` tells whether it exists as a folder afterwards.
    explicit FoldersMadeForWrite(const juce::File& folder);
    ~FoldersMadeForWrite();

    FoldersMadeForWrite(const FoldersMadeForWrite&) = delete;
    FoldersMadeForWrite& operator=(const FoldersMadeForWrite&) = delete;

    bool made() const noexcept { return exists; }
    void keep() noexcept { created.clear(); }

private:
    std::vector<juce::File> created; // outermost first
    bool exists = false;
};

} // namespace nolk::platform
