// Asset files are never deleted while editing; a save leaves out of the new package every audio
// file that nothing names any more.
#include "runtime/ProjectSession.h"

#include "project/library/FolderEntries.h"
#include "runtime/AudioAssetUsage.h"

#include <algorithm>
#include <set>

namespace nolk::runtime
{
namespace
{
// The file a package-relative path names, as text: "assets//a.wav" and "assets/./a.wav" name
// "assets/a.wav".
juce::String namedFile(const std::string& path)
{
    return juce::File("/package").getChildFile(juce::String::fromUTF8(path.c_str())).getFullPathName();
}

// Case is ignored so that a file system that ignores it never loses a file still named
// under another spelling.
bool samePath(const std::string& a, const std::string& b)
{
    return namedFile(a).equalsIgnoreCase(namedFile(b));
}

bool contains(const std::vector<std::string>& paths, const std::string& path)
{
    return std::any_of(paths.begin(), paths.end(), [&path](const auto& p) { return samePath(p, path); });
}
} // namespace

void ProjectSession::markAssetForRemovalAtNextSave(const domain::AudioAssetReference& reference)
{
    if (reference.packageRelativeAssetPath.empty())
        return;

    const bool known = std::any_of(assetRemovalCandidates.begin(), assetRemovalCandidates.end(),
                                   [&reference](const auto& candidate) {
                                       return samePath(candidate.packageRelativeAssetPath,
                                                       reference.packageRelativeAssetPath);
                                   });
    if (! known)
        assetRemovalCandidates.push_back(reference);
}

void ProjectSession::setUndoHistoryAssetPaths(std::function<std::optional<std::vector<std::string>>()> callback)
{
    undoHistoryAssetPaths = std::move(callback);
}

std::vector<std::string> ProjectSession::unreferencedAssetPathsFor(const project::ProjectDocument& document) const
{
    // A running job names the file it stores only when it comes back.
    if (padSampleEdits.anyInProgress() || timelineAudioStretchJobs.anyClipInProgress())
        return {};

    // The timeline's audio lives in the sequencer text; when that (or an undo step) cannot be
    // read nobody can say which files it needs, so nothing is dropped.
    auto referenced = assetPathsNamedByProject(document.model(), document.model().sequencerStateJson());
    if (! referenced.has_value())
        return {};

    const auto kept = padSampleEdits.undoCopyAssetPaths();
    referenced->insert(referenced->end(), kept.begin(), kept.end());

    if (undoHistoryAssetPaths)
    {
        const auto history = undoHistoryAssetPaths();
        if (! history.has_value())
            return {};
        referenced->insert(referenced->end(), history->begin(), history->end());
    }

    // Every file the new package would carry: the current package's assets and the staged ones.
    std::vector<std::string> candidates;
    for (const auto& root : { currentProjectLocation, stagingRoot })
        if (root.getFullPathName().isNotEmpty())
            for (const auto& entry : project::folderEntries(root.getChildFile("assets")))
                if (project::entryKindOf(entry) == project::EntryKind::regularFile)
                    candidates.push_back("assets/" + entry.getFileName().toStdString());
    for (const auto& marked : assetRemovalCandidates)
        candidates.push_back(marked.packageRelativeAssetPath);

    std::set<juce::String> named;
    for (const auto& path : *referenced)
        named.insert(namedFile(path).toLowerCase());

    std::vector<std::string> unreferenced;
    for (const auto& candidate : candidates)
        if (named.insert(namedFile(candidate).toLowerCase()).second)
            unreferenced.push_back(candidate);

    return unreferenced;
}

void ProjectSession::forgetAssetsRemovedBySave(const std::vector<std::string>& removedPaths)
{
    // Candidates still named somewhere stay marked: the undo step naming them may go later.
    assetRemovalCandidates.erase(std::remove_if(assetRemovalCandidates.begin(), assetRemovalCandidates.end(),
                                                [&removedPaths](const auto& candidate) {
                                                    return contains(removedPaths, candidate.packageRelativeAssetPath);
                                                }),
                                 assetRemovalCandidates.end());
}

} // namespace nolk::runtime
