#pragma once

#include "desktop/controller/undo/PadTrackUndoSnapshot.h"

#include <map>
#include <string>
#include <vector>

namespace nolk::desktop
{

// The sample files that pad undo steps still name. A save must not drop a file an undo step
// would put back on a pad, so every live step counts its samples in here and the session asks
// before it leaves a file out of the package.
class PadUndoAssetReferences
{
public:
    void add(const PadTrackUndoSnapshot& snapshot);
    void remove(const PadTrackUndoSnapshot& snapshot);
    std::vector<domain::AudioAssetReference> all() const;

private:
    struct Counted
    {
        domain::AudioAssetReference reference;
        int count = 0;
    };
    // By package path, which is what a save compares.
    std::map<std::string, Counted> byAsset;
};

} // namespace nolk::desktop
