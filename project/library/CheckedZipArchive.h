#pragma once

#include "project/library/ZipCentralDirectory.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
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
    damaged,           // a directory whose records the reader lists otherwise
};

enum class ZipEntryRead
{
    complete,
    unopenable,
    longerThanDeclared,
    shorterThanDeclared,
    writeFailed,
    // What the entry holds is not what its record says: its checksum differs, its stored
    // data runs past the entries into the directory or the end of the file, or it is
    // encrypted or compressed in a way no zip reader here knows.
    damaged,
};

// The one reader of zip archives that come from outside (portable archives, other
// applications' projects). It opens an archive only after checking where its directory lies,
// counts the entries, and holds every entry to the size its directory record declares: an
// entry is read to at most one byte past that size, so an entry that inflates far beyond it
// costs no more than its declaration. Every entry read is checked against its record: its
// stored data must lie within the file before the directory, and the bytes it gives must
// have the recorded CRC-32. Callers check a declared size against their own caps before
// reading.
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

    // Streams the entry into `target`. Whatever was written before a failure is the
    // caller's to discard.
    ZipEntryRead copyEntry(int index, juce::OutputStream& target);

    // The entry's bytes, exactly as many as it declares, or why there are none.
    ZipEntryRead readEntry(int index, std::string& bytes);

    // The directory as the reader lists it, entry for entry: for checks of the archive's
    // layout.
    const ZipCentralDirectory& directory() const noexcept { return records; }

private:
    explicit CheckedZipArchive(const juce::File& archive);

    // Whether the entry's stored data lies in the file before the directory, in a form this
    // reader can check.
    bool isReadable(int index) const;
    // Moves the entry through `consume` piece by piece, held to its size and checksum.
    template <typename Consume>
    ZipEntryRead streamEntry(int index, Consume&& consume);

    juce::File file;
    juce::ZipFile zip;
    ZipCentralDirectory records;
};

} // namespace nolk::project
