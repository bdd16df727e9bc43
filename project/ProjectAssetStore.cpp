/*
 * Keeps a project's audio files in an "assets" folder, below the saved package when that exists
 * and below the staging root otherwise. The root is chosen anew on each call, so files stored
 * before the first save lie in staging until they are copied into the package. Storing yields a
 * reference with a path relative to the root, and resolving turns such a reference back into a
 * file. Files are named either by a generated id or by their content hash, and the second way
 * falls back to the first when the hash or its name cannot be used. Failed storing throws, whereas
 * failed resolving gives an empty file.
 */
#include "project/ProjectAssetStore.h"

#include "audio/samples/ContentHash.h"
#include "project/PrivateFolder.h"
#include "project/library/FileCopy.h"
#include "project/library/FolderEntries.h"
#include "project/library/PathContainment.h"
#include "project/library/TemporaryNames.h"

#include <stdexcept>
#include <string_view>

namespace nolk::project
{
namespace
{
constexpr std::string_view assetsPrefix = "assets/";
constexpr const char* assetsFolderName = "assets";

// A test of the text alone, made before the path touches the disk. ".." is refused anywhere, so
// "assets/a..b.wav" fails too, and a NUL is refused because it would cut the path short in system
// calls.
bool isPlainAssetPath(const std::string& path)
{
    return path.starts_with(assetsPrefix) && path.find('\0') == std::string::npos && path.find("..") == std::string::npos
           && path.find('\\') == std::string::npos;
}

[[noreturn]] void fail(const char* message)
{
    throw std::runtime_error(message);
}

// The staging root is a work folder and must stay private; a package is the user's own
// folder. Either way the assets folder must be a real folder, not a link leading elsewhere.
bool prepareAssetsFolder(const juce::File& managedRoot, bool isStagingRoot)
{
    // A missing staging root is created here, but a package folder must already exist.
    if (isStagingRoot ? ! PrivateFolder::prepare(managedRoot) : ! managedRoot.isDirectory())
        return false;

    const auto assets = managedRoot.getChildFile(assetsFolderName);
    // createDirectory also succeeds when a link to a folder has this name, so the entry itself is
    // examined afterwards.
    return assets.createDirectory().wasOk() && entryKindOf(assets) == EntryKind::folder;
}
} // namespace

ProjectAssetStore::ProjectAssetStore(juce::File stagingRoot, juce::File packageRoot)
    : stagingRootFolder(std::move(stagingRoot)),
      packageRootFolder(std::move(packageRoot))
{
}

bool ProjectAssetStore::hasSavedPackage() const
{
    // A package folder that has vanished counts as not saved, which sends later calls back to the
    // staging root.
    return packageRootFolder.getFullPathName().isNotEmpty() && packageRootFolder.exists();
}

juce::File ProjectAssetStore::managedRoot() const
{
    return hasSavedPackage() ? packageRootFolder : stagingRootFolder;
}

juce::File ProjectAssetStore::assetsDirectory() const
{
    return managedRoot().getChildFile(assetsFolderName);
}

juce::File ProjectAssetStore::resolveAsset(const domain::AudioAssetReference& reference) const
{
    const auto& path = reference.packageRelativeAssetPath;
    const auto root = managedRoot();

    if (! isPlainAssetPath(path) || root.getFullPathName().isEmpty())
        return {};

    const auto file = root.getChildFile(juce::String::fromUTF8(path.data(), static_cast<int>(path.size())));
    // An empty File stands for every refusal, so callers have one case to test.
    return staysInside(root, file) ? file : juce::File();
}

StoredProjectAsset ProjectAssetStore::importAudioAsset(const juce::File& source, const juce::String& preferredExtension) const
{
    if (! source.existsAsFile())
        fail("Selected audio file is not available.");

    // The caller's preference wins over the file's own extension; both are normalised, so ".WAV"
    // is stored as "wav".
    const auto extension = normalizedExtension(preferredExtension.isNotEmpty() ? preferredExtension : source.getFileExtension());

    if (extension.isEmpty())
        fail("Selected audio file has no usable extension.");

    // A new id is made for each call, so importing one source twice stores two files.
    const auto assetId = createAssetId();
    const auto relativePath = juce::String(assetsPrefix.data()) + assetId + "." + extension;
    const auto root = managedRoot();

    if (root.getFullPathName().isEmpty() || ! prepareAssetsFolder(root, ! hasSavedPackage()))
        fail("Could not create project asset storage.");

    const auto destination = root.getChildFile(relativePath);

    if (entryKindOf(destination) != EntryKind::missing)
        fail("Generated project asset path already exists.");

    if (! copyRegularFile(source, destination, CopyDestination::createNew, CopySource::followSymbolicLink))
        fail("Could not copy audio into project asset storage.");

    StoredProjectAsset stored;
    stored.reference.assetId = assetId.toStdString();
    stored.reference.packageRelativeAssetPath = relativePath.toStdString();
    stored.reference.fileExtension = extension.toStdString();
    stored.storedFile = destination;
    return stored;
}

StoredProjectAsset ProjectAssetStore::storeAudioAssetByContent(const juce::File& source, const juce::String& extension,
                                                               const std::string& contentHash, bool moveFile) const
{
    // The hash becomes a file name, so a malformed one is not used; the audio is then stored under
    // a generated id instead.
    const auto normalised = normalizedExtension(extension);
    if (! audio::ContentHash::isWellFormed(contentHash) || normalised.isEmpty())
        return importAudioAsset(source, extension);

    const auto root = managedRoot();
    if (root.getFullPathName().isEmpty() || ! prepareAssetsFolder(root, ! hasSavedPackage()))
        fail("Could not create project asset storage.");

    const auto relativePath = juce::String(assetsPrefix.data()) + juce::String(contentHash) + "." + normalised;
    const auto destination = root.getChildFile(relativePath);
    // The source may be gone by now. That matters only if the content is not stored yet, so it is
    // no error at this point.
    const bool haveSource = source != juce::File() && source.existsAsFile();

    StoredProjectAsset stored;
    stored.reference.assetId = contentHash;
    stored.reference.packageRelativeAssetPath = relativePath.toStdString();
    stored.reference.fileExtension = normalised.toStdString();
    stored.storedFile = destination;

    switch (entryKindOf(destination))
    {
        // A differing size means the existing file cannot be this content, so the source is stored
        // under a generated id. Without a source there is nothing to compare, and the file is
        // accepted by name.
        case EntryKind::regularFile:
            // Named by its content: the same name and size hold the same bytes.
            if (haveSource && destination.getSize() != source.getSize())
                return importAudioAsset(source, extension);
            // Tells the caller that no new file was made. The source stays where it was, even when
            // `moveFile` is set.
            stored.sharedExistingFile = true;
            return stored;
        case EntryKind::missing:
            break;
        case EntryKind::folder:
        case EntryKind::symbolicLink:
        case EntryKind::other:
            // Something other than a regular file holds the name. It is left alone and the audio
            // goes under a generated id, which needs a source to copy from.
            if (! haveSource)
                fail("Imported audio is no longer available; drop the file again.");
            return importAudioAsset(source, extension);
    }

    if (! haveSource)
        fail("Imported audio is no longer available; drop the file again.");

    // A rename carries a symbolic link over as a link, so a move counts only if a regular file
    // arrived. After a successful move the source path no longer exists.
    const bool placed = moveFile ? source.moveFileTo(destination) && entryKindOf(destination) == EntryKind::regularFile
                                 : copyRegularFile(source, destination, CopyDestination::createNew,
                                                   CopySource::followSymbolicLink);
    if (! placed)
        fail("Could not copy audio into project asset storage.");
    return stored;
}

juce::File ProjectAssetStore::incomingDirectory() const
{
    return managedRoot().getChildFile("incoming");
}

juce::File ProjectAssetStore::prepareIncomingDirectory() const
{
    const auto root = managedRoot();
    // A saved package only has to exist, while the staging root is created or made private first.
    if (root.getFullPathName().isEmpty() || (hasSavedPackage() ? ! root.isDirectory() : ! PrivateFolder::prepare(root)))
        return {};
    // Only the root has been prepared; the incoming folder itself is not created here.
    return incomingDirectory();
}

juce::String ProjectAssetStore::normalizedExtension(const juce::String& extension)
{
    auto text = extension.trim().toLowerCase();

    if (text.startsWithChar('.'))
        text = text.substring(1);

    // Further dots are dropped as well, so ".tar.gz" gives "targz". Text without Latin letters or
    // digits gives an empty result, which the storing methods refuse to use as an extension.
    return text.retainCharacters("abcdefghijklmnopqrstuvwxyz0123456789");
}

juce::String ProjectAssetStore::createAssetId()
{
    // Milliseconds and a random part, both in hex, joined by a hyphen.
    return currentMillisecondsHex() + "-" + randomHex();
}

bool ProjectAssetStore::copyStagedAssetsToPackage(const juce::File& packageFolder) const
{
    const auto stagedAssets = stagingRootFolder.getChildFile(assetsFolderName);

    // Having nothing staged is a success, since the package then lacks nothing.
    if (stagingRootFolder.getFullPathName().isEmpty() || entryKindOf(stagedAssets) != EntryKind::folder)
        return true;

    const auto packageAssets = packageFolder.getChildFile(assetsFolderName);

    if (! packageAssets.createDirectory().wasOk() || entryKindOf(packageAssets) != EntryKind::folder)
        return false;

    for (const auto& staged : folderEntries(stagedAssets))
    {
        const auto destination = childOf(packageAssets, staged.getFileName());

        // Names already in the package are skipped, so a repeated call copies only what is still
        // missing. Staged entries that are not regular files are passed over without making the
        // call fail.
        if (entryKindOf(staged) != EntryKind::regularFile || entryKindOf(destination) != EntryKind::missing)
            continue;

        // The first failure ends the loop; files copied before it remain in the package, and the
        // staged originals are not removed.
        if (! copyRegularFile(staged, destination, CopyDestination::createNew, CopySource::regularFileOnly))
            return false;
    }

    return true;
}

} // namespace nolk::project
