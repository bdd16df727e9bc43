#pragma once

#include "project/ProjectOperationResult.h"

#include <array>
#include <string>
#include <string_view>

namespace nolk::project
{

// The operation words results carry.
namespace projectOperations
{
inline constexpr std::string_view save = "save";
inline constexpr std::string_view load = "load";
inline constexpr std::string_view exportProject = "export";
inline constexpr std::string_view inspect = "inspect";
inline constexpr std::string_view newProject = "new";
} // namespace projectOperations

// Messages of successful library operations.
namespace projectSuccessMessages
{
inline constexpr std::string_view packageValid = "Project package is valid.";
inline constexpr std::string_view exported = "Project exported.";
} // namespace projectSuccessMessages

// Warnings library operations add to their results.
namespace projectWarnings
{
// Followed by the package-relative path of a file an export did not pack.
inline constexpr std::string_view fileLeftOutOfArchive = "File left out of the archive: ";
// Followed by the archive paths, comma-separated, of entries an import did not write.
inline constexpr std::string_view oversizedFilesLeftOut =
    "Files the project does not use were left out of the import, as they unpack to far more than the archive's size: ";
// Followed by the path where a save that could not swap its package in kept the old one.
inline constexpr std::string_view previousPackageKept = "The previous project package was kept at: ";
// A pad whose sample is a symbolic link out of the package, emptied on load.
inline constexpr std::string_view sampleLinkLeadsOutside =
    "Audio sample link leads outside the package; the pad was left empty.";
} // namespace projectWarnings

// One failure the library service reports: its machine code and the sentence for the user.
// A code may come with more than one sentence (asset copies, archive extraction).
struct ProjectFailure
{
    std::string_view code;
    std::string_view message;
};

// Every code and sentence of the library service, kept here and nowhere else.
namespace projectFailures
{
inline constexpr ProjectFailure libraryUnavailable { "library-unavailable", "Could not create the project library." };
inline constexpr ProjectFailure packageCreateFailed { "package-create-failed", "Could not create a temporary project package." };
inline constexpr ProjectFailure assetPreserveFailed { "asset-copy-failed", "Could not preserve existing project assets." };
inline constexpr ProjectFailure assetCopyFailed { "asset-copy-failed", "Could not copy staged project assets." };
inline constexpr ProjectFailure manifestWriteFailed { "manifest-write-failed", "Could not write the project manifest." };
inline constexpr ProjectFailure projectWriteFailed { "project-write-failed", "Could not write project state." };
inline constexpr ProjectFailure packagePromoteFailed { "package-promote-failed", "Could not promote the saved project package." };
inline constexpr ProjectFailure notPackageDirectory { "not-package-directory", "Project package is not a directory." };
inline constexpr ProjectFailure missingManifest { "missing-manifest", "Project package is missing manifest.json." };
inline constexpr ProjectFailure missingProjectJson { "missing-project-json", "Project package is missing project.json." };
inline constexpr ProjectFailure missingAssets { "missing-assets", "Project package is missing its assets directory." };
inline constexpr ProjectFailure missingProject { "missing-project", "Selected project is not available." };
inline constexpr ProjectFailure unsupportedProject { "unsupported-project", "Selected item is not a Nolk Studio project." };
inline constexpr ProjectFailure importCopyFailed { "import-copy-failed", "Could not import the selected project package." };
inline constexpr ProjectFailure importPromoteFailed { "import-promote-failed", "Could not move the imported project into the library." };
inline constexpr ProjectFailure extractDirectoryFailed { "extract-directory-failed", "Could not create a temporary extraction directory." };
inline constexpr ProjectFailure archiveEmpty { "archive-empty", "Selected archive is empty or unreadable." };
inline constexpr ProjectFailure archiveUnsafePath { "archive-unsafe-path", "Portable project archive contains an unsafe path." };
inline constexpr ProjectFailure archiveExtractDirectoryFailed { "archive-extract-failed", "Could not create an extraction directory." };
inline constexpr ProjectFailure archiveExtractFailed { "archive-extract-failed", "Could not extract the portable project archive." };
inline constexpr ProjectFailure exportDirectoryFailed { "export-directory-failed", "Could not create the export location." };
inline constexpr ProjectFailure archiveWriteFailed { "archive-write-failed", "Could not create the portable project archive." };
inline constexpr ProjectFailure archiveReplaceFailed { "archive-replace-failed", "Could not replace the selected export file." };
inline constexpr ProjectFailure archivePromoteFailed { "archive-promote-failed", "Could not finalize the portable project archive." };
inline constexpr ProjectFailure archiveTooLarge { "archive-too-large", "Portable project archive is too large to import." };
inline constexpr ProjectFailure archiveDamaged { "archive-damaged", "Portable project archive is damaged." };
inline constexpr ProjectFailure archiveUnpacksTooLarge { "archive-too-large",
                                                         "Portable project archive unpacks to far more than its own size." };
inline constexpr ProjectFailure archiveNoSpace { "archive-no-space",
                                                 "Not enough free disk space to import the portable project archive." };
// An intact entry compressed beyond the ratio the import takes for a forgery; the sentence
// with the entry's name and the limit is built where the entry is known.
inline constexpr ProjectFailure archiveOverCompressed { "archive-too-large",
                                                        "Portable project archive holds a file compressed further than "
                                                        "the import accepts." };
// A save that ran out of room (or met a file the volume cannot hold) before the new package
// was in place: the old one, when there is one, is untouched.
inline constexpr ProjectFailure diskFullPackageKept { "disk-full", "The disk is full: the project was not saved, and the "
                                                                   "project on disk was left as it was." };
inline constexpr ProjectFailure diskFullNothingSaved { "disk-full", "The disk is full: the project was not saved." };
// A save whose project.json would be larger than a load reads back: nothing is written.
inline constexpr ProjectFailure projectTooLargeToSave { "project-too-large",
                                                        "The project is too large to save: its project document would be "
                                                        "larger than the 256 MiB a project is opened with, so it was not "
                                                        "saved, and the project on disk was left as it was." };

// The sentence of a package the validator refused without naming an error (the code of a
// validation failure stays empty).
inline constexpr std::string_view packageInvalidMessage = "Project package is invalid.";

// Its sentence is the text of the error raised while project.json was read.
inline constexpr std::string_view projectReadFailedCode = "project-read-failed";

inline constexpr std::array<ProjectFailure, 32> all {
    libraryUnavailable, packageCreateFailed, assetPreserveFailed, assetCopyFailed, manifestWriteFailed,
    projectWriteFailed, packagePromoteFailed, notPackageDirectory, missingManifest, missingProjectJson,
    missingAssets, missingProject, unsupportedProject, importCopyFailed, importPromoteFailed,
    extractDirectoryFailed, archiveEmpty, archiveUnsafePath, archiveExtractDirectoryFailed, archiveExtractFailed,
    exportDirectoryFailed, archiveWriteFailed, archiveReplaceFailed, archivePromoteFailed, archiveTooLarge,
    archiveDamaged, archiveUnpacksTooLarge, archiveNoSpace, archiveOverCompressed, diskFullPackageKept,
    diskFullNothingSaved, projectTooLargeToSave,
};
} // namespace projectFailures

// A default result (not ok, no warnings, no files, the default project) carrying the
// three texts.
ProjectOperationResult failure(std::string operation, std::string code, std::string message);
ProjectOperationResult failure(std::string_view operation, const ProjectFailure& failureKind);

// "project-read-failed" with the text of the error that reading project.json raised.
ProjectOperationResult projectReadFailure(std::string_view operation, std::string errorText);

} // namespace nolk::project
