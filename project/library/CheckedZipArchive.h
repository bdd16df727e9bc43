#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace nolk::project
{

// What a zip archive from outside may make the reader hold before any entry is read; each
// caller gives its own.
struct ZipArchiveLimits
{
    int maximumEntryCount { 0 };
    // The framework's reader loads the archive's directory of entries whole.
    std::int64_t maximumDirectoryBytes { 0 };
};

enum class ZipArchiveOpening
{
    opened,
    notAnArchive,      // no zip file, no readable directory, or no entries
    tooManyEntries,
    directoryTooLarge, // an end record that would make the reader load more than the limit
};

enum class ZipEntryRead
{
    complete,
    unopenable,
    longerThanDeclared,
    shorterThanDeclared,
    writeFailed,
};

// The one reader of zip archives that come from outside (portable archives, other
// applications' projects). It opens an archive only after checking where its directory lies,
// counts the entries, and holds every entry to the size its directory record declares: an
// entry is read to at most one byte past that size, so an entry that inflates far beyond it
// costs no more than its declaration. Callers check a declared size against their own caps
// before reading.
class CheckedZipArchive
{
public:
    // The archive, or null with the reason in `outcome`.
    static std::unique_ptr<CheckedZipArchive> open(const juce::File& archive, const ZipArchiveLimits& limits,
                                                   ZipArchiveOpening& outcome);

    CheckedZipArchive(const CheckedZipArchive&) = delete;
    CheckedZipArchive& operator=(const CheckedZipArchive&) = delete;

    int entryCount() const noexcept;
    // The entry's name with every '\' read as '/', as archives made on Windows may store it.
    juce::String entryName(int index) const;
    std::int64_t declaredSize(int index) const noexcept;
    bool isSymbolicLink(int index) const noexcept;

    // The first entry named exactly `path` (case included, '\' read as '/') that is no
    // symbolic link, or -1.
    int findEntry(const juce::String& path) const;

    // Streams the entry into `target`.
    ZipEntryRead copyEntry(int index, juce::OutputStream& target);

    // The entry's bytes, exactly as many as it declares; nothing when it cannot be opened or
    // is longer or shorter than that.
    std::optional<std::string> readEntry(int index);

    // For checks of the archive's layout against the entries the reader lists.
    const juce::ZipFile& zipFile() const noexcept { return zip; }

private:
    explicit CheckedZipArchive(const juce::File& archive);

    juce::ZipFile zip;
};

} // namespace nolk::project
