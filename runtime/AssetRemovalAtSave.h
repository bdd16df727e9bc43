#pragma once

#include "domain/AudioAssetReference.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nolk::runtime
{

// Which asset files a save leaves out of the new package. Files are never deleted while
// editing: the saved package, the timeline or an undo step may still need them. An asset that
// may have become unused is marked here and stays marked while something still names it.
class AssetRemovalAtSave
{
public:
    using UndoHistoryAssetPaths = std::function<std::optional<std::vector<std::string>>()>;

    // Marks each path once; case is ignored, as some file systems ignore it.
    void mark(const domain::AudioAssetReference& reference);
    const std::vector<domain::AudioAssetReference>& marked() const noexcept { return candidates; }
    // The marks name files of a project that is no longer open.
    void forgetMarks() { candidates.clear(); }

    // Every "assets/..." path the undo history names, or nothing when some step cannot say.
    void setUndoHistoryAssetPaths(UndoHistoryAssetPaths callback) { undoHistoryAssetPaths = std::move(callback); }

    // The audio files of the packages' "assets" folders and the marked ones that neither
    // `named` nor the undo history names; nothing when the history cannot say.
    std::vector<std::string> unreferencedPaths(std::vector<std::string> named,
                                               const std::vector<juce::File>& packageRoots) const;
    // Unmarks what a save left out; marks still named somewhere stay.
    void forgetRemoved(const std::vector<std::string>& removedPaths);

private:
    std::vector<domain::AudioAssetReference> candidates;
    UndoHistoryAssetPaths undoHistoryAssetPaths;
};

} // namespace nolk::runtime
