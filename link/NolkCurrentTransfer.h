#pragma once

#include "link/NolkPackageFileWriter.h"
#include "link/NolkResumeState.h"
#include "link/NolkTransferSystemQueries.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

namespace nolk::project
{
class PackageFileSystem;
class WorkFolder;
}

namespace nolk::link
{

class NolkRandomSource;
class NolkTransferStatePublisher;
struct NolkTransferManifest;

// The transfer an import session is receiving, with its files: for a resumable transfer a
// private folder in the transfer root holding the package file and resume.json; for a
// receive without resume a private work folder of its own. Its paths are always computed
// from the transfer's id and format; a folder or package file that is a symbolic link
// counts as missing. Server thread only, or after it ended.
class NolkCurrentTransfer
{
public:
    struct Parts
    {
        NolkTransferStatePublisher& publisher;
        juce::File operationsFolder;
        const project::PackageFileSystem& fileSystem;
        const NolkTransferClock& clock;
        NolkRandomSource& random;
    };

    explicit NolkCurrentTransfer(Parts parts);
    ~NolkCurrentTransfer();

    NolkCurrentTransfer(const NolkCurrentTransfer&) = delete;
    NolkCurrentTransfer& operator=(const NolkCurrentTransfer&) = delete;

    juce::File transferRoot() const;
    juce::File transferDirectoryFor(const std::string& transferId) const;
    std::int64_t now() const;

    // Replaces any transfer by a new resumable one for the manifest, with a fresh folder, an
    // empty package file, a new resume token (its hash kept) and resume.json.
    bool createResumeState(const NolkTransferManifest& manifest, std::string& token);

    // Takes the transfer of that id from its resume.json. False, changing nothing, when the
    // file is missing or unreadable, names another id, or holds sizes no transfer can have.
    bool loadResumeState(const std::string& transferId);

    // Rewrites resume.json from the fields.
    bool writeResumeState();

    // Ends the transfer: closes the package file; with `deleteFiles` removes the transfer's
    // folder and tells the user no resume is left. A receive without resume never outlives
    // this, since it cannot be continued.
    void cleanupTemporary(bool deleteFiles);

    // A receive without resume: its package file in a new private work folder.
    bool beginReceiveWithoutResume(const std::string& sourceFormat);

    bool resumeFileExists() const;
    bool packageFileExists() const;

    // The manifest a resumed transfer continues under.
    NolkTransferManifest resumableManifest() const;

    NolkTransferRecord record;
    juce::File packageFile;
    NolkPackageFileWriter writer;

private:
    Parts parts;
    juce::File folder;
    juce::File resumeFile;
    std::unique_ptr<project::WorkFolder> receiveFolder;
};

} // namespace nolk::link
