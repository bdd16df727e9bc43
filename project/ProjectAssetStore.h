#pragma once

#include "audio/samples/AudioAssetStore.h"
#include "domain/AudioAssetReference.h"

#include <juce_core/juce_core.h>

#include <string>

namespace nolk::project
{

// A file the store wrote and its reference: `assetId` the new id, `packageRelativeAssetPath`
// "assets/<id>.<extension>", `fileExtension` the normalised extension, the rest empty.
using StoredProjectAsset = audio::StoredAudioAsset;

// Where the current project's audio files live and how new ones get there. A project that
// was never saved keeps its audio in the session's staging root; once it has a package, new
// audio goes straight into the package's assets folder. A small value built from the two
// folders whenever needed; it owns no files and deletes none it did not just fail to write or
// move in.
class ProjectAssetStore final : public audio::AudioAssetStore
{
public:
    ProjectAssetStore(juce::File stagingRoot, juce::File packageRoot);

    const juce::File& stagingRoot() const noexcept { return stagingRootFolder; }
    const juce::File& packageRoot() const noexcept { return packageRootFolder; }

    bool hasSavedPackage() const;
    juce::File managedRoot() const;
    juce::File assetsDirectory() const;

    // The file an "assets/" reference names inside the managed root, whether or not it
    // exists; an empty file for any other path, for one holding "..", a backslash or a NUL
    // character, and for one that a symbolic link would lead out of the managed root.
    // Callers delete the files it names, so nothing outside may ever be named.
    juce::File resolveAsset(const domain::AudioAssetReference& reference) const;

    // Copies `source` into the assets folder under a new id, named with `preferredExtension`
    // (or the source's own extension when that is empty). Throws std::runtime_error with a
    // sentence for the user; after a failed copy nothing is left behind.
    StoredProjectAsset importAudioAsset(const juce::File& source, const juce::String& preferredExtension) const override;

    // One copy per content: "assets/<content hash>.<extension>" under the managed root. A
    // regular file of that name and the source's size is handed out as it is
    // (sharedExistingFile); otherwise the source is moved in (when `moveFile`; a rename where
    // both lie on one volume) or copied. A hash that is not ContentHash's, or something else of
    // that name, falls back to importAudioAsset. With no source file the existing copy must be
    // there. Throws std::runtime_error with a sentence for the user.
    StoredProjectAsset storeAudioAssetByContent(const juce::File& source, const juce::String& extension,
                                                const std::string& contentHash, bool moveFile) const override;

    // Where work on files for this store goes before they are adopted: "incoming" beside the
    // assets folder, on the same volume. A save carries nothing of it into a new package.
    juce::File incomingDirectory() const;
    // The same, once its parent (the staging root, private, or the package) is there to hold
    // it; an empty file when it cannot be.
    juce::File prepareIncomingDirectory() const;

    // Trimmed, lower-case, one leading dot dropped, only a-z and 0-9 kept.
    static juce::String normalizedExtension(const juce::String& extension);

    // <hex ms>-<hex random>: unique, not derived from the content.
    static juce::String createAssetId();

    // Copies each regular file directly in the staging root's assets folder into the
    // package's assets folder unless a file of that name is there already. True when none
    // failed (also when there is nothing staged); symbolic links are not followed.
    bool copyStagedAssetsToPackage(const juce::File& packageFolder) const;

private:
    juce::File stagingRootFolder;
    juce::File packageRootFolder;
};

} // namespace nolk::project
