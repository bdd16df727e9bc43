/*
 * Forges zip archives whose entries may misstate their sizes, checksums or data positions, then
 * checks what importing or inspecting them returns and leaves on disk. The helpers form a chain:
 * packageEntries lists a small valid package, others add to that list or spoil it, and
 * writeForgedZip writes the result to the one path that archive() names. The position of an entry
 * in the list matters, because helpers replace entries by index and forged records point at
 * another entry's data by index. Refusals of one kind share a parameterised test, and a common
 * fixture check confirms that neither the library nor the work folders keep anything. Some tests
 * near the end use package folders in place of archives.
 */
#include "project/PackageFileSystem.h"
#include "project/PackageManifest.h"
#include "project/ProjectLibraryService.h"
#include "tests/project/LibraryTestSupport.h"
#include "tests/project/ZipTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace nolk::project;
using namespace nolk::project::test;

namespace
{
// The order is relied on elsewhere: index 0 is the manifest, 1 the project and 2 the sample, so
// the first entry that a test appends gets index 3. Changing the order or the count breaks
// withSharedStream, withNestedEntry, withSpoiledSample and packageUsing.
std::vector<ForgedZipEntry> packageEntries(const std::string& projectName = "Beat")
{
    return { { "manifest.json", PackageManifest::text() },
             { "project.json", projectText(projectNamed(projectName, "kick.wav")) },
             { "assets/kick.wav", "KICK" } };
}

// Takes the list by value and returns the extended copy, so calls can be nested inside a case
// table. The extra entry goes last, which for a plain package is index 3.
std::vector<ForgedZipEntry> with(std::vector<ForgedZipEntry> entries, ForgedZipEntry extra)
{
    entries.push_back(std::move(extra));
    return entries;
}

// The package of packageEntries with more assets that its project uses, each the sample of
// a pad.
std::vector<ForgedZipEntry> packageUsing(std::vector<ForgedZipEntry> assets, const std::string& projectName = "Beat")
{
    // The project is built again here, not taken from packageEntries, because that list holds only
    // its finished JSON text.
    auto project = projectNamed(projectName, "kick.wav");
    auto& pads = project.groups()[0].padTracks();

    // Asset i goes on pad i + 1 under the id "asset-(i + 2)": the first extra asset is "asset-2"
    // on pad 1. Pad 0 stays as projectNamed made it. The group therefore needs one pad more than
    // there are assets.
    for (std::size_t i = 0; i < assets.size(); ++i)
    {
        nolk::domain::AudioSampleSource sample;
        sample.asset = nolk::domain::AudioAssetReference { "asset-" + std::to_string(i + 2), assets[i].name, "TAKE", "wav", "" };
        // Every asset gets the same metadata whatever its bytes are, and the contents used by
        // these tests, such as "TAKE", are not real audio.
        sample.metadata = nolk::domain::AudioSampleMetadata { 48000.0, 2, 48000, 1.0 };
        pads[i + 1].setAudioSampleSource(sample);
    }

    auto entries = packageEntries(projectName);
    // Only the project text is swapped. Without this the extra files would be in the archive but
    // unused by the project, a difference that the import's size rule depends on.
    entries[1] = { "project.json", projectText(project) };

    // Moves the entries out only now, after the loop above has read their names for the project's
    // references.
    for (auto& asset : assets)
        entries.push_back(std::move(asset));

    return entries;
}

class PortableArchiveImportTest : public LibraryFixture
{
protected:
    juce::File archive() const { return temporary.file("incoming/Beat.nolkstudio"); }

    // Holds for refusals and for inspection, neither of which may add to the library. The result
    // serves only to label a failure with its code, so a default one will do where several calls
    // are checked together.
    void expectNothingLeft(const ProjectOperationResult& result)
    {
        EXPECT_TRUE(entryNames(library()).empty()) << result.code;
        EXPECT_TRUE(leftWorkFolders().empty()) << result.code;
    }
};

TEST_F(PortableArchiveImportTest, AnArchiveImportsAsAPackageNamedAfterItsProject)
{
    // The file is called Beat and the project Night Drive, so the expected package name can only
    // have come from the project.
    ASSERT_TRUE(writeForgedZip(archive(), packageEntries("Night Drive")));

    const auto result = service().importProject(archive());

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.operation, "load");
    EXPECT_EQ(result.packageLocation, packageNamed("Night Drive"));
    EXPECT_EQ(readBytes(result.packageLocation.getChildFile("assets/kick.wav")), "KICK");
    // The archive holds no previews or renders, yet both folders are expected: an import completes
    // the package layout.
    EXPECT_EQ(entryNames(result.packageLocation),
              (std::vector<std::string> { "assets", "manifest.json", "previews", "project.json", "renders" }));
    EXPECT_TRUE(leftWorkFolders().empty());
}

// One forged entry list per refusal reason. The name is there for people reading a failure and
// takes no part in the check.
struct UnsafeEntryCase
{
    std::string name;
    std::vector<ForgedZipEntry> entries;
};

// GoogleTest finds PrintTo by argument-dependent lookup and uses it to show the parameter. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const UnsafeEntryCase& c, std::ostream* out) { *out << c.name; }

// The fixture already brings testing::Test, so only WithParamInterface is added. TestWithParam
// would bring in a second Test base.
class UnsafeArchiveTest : public PortableArchiveImportTest, public testing::WithParamInterface<UnsafeEntryCase> {};

TEST_P(UnsafeArchiveTest, IsRefusedWithNothingLeftBehind)
{
    ASSERT_TRUE(writeForgedZip(archive(), GetParam().entries));

    const auto result = service().importArchiveFile(archive());

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.operation, "load");
    EXPECT_EQ(result.code, "archive-unsafe-path");
    EXPECT_EQ(result.message, "Portable project archive contains an unsafe path.");
    expectNothingLeft(result);
    // Looks at two places outside the library that the forged names aim for, since
    // expectNothingLeft would not see a file written there. The second check needs a machine that
    // has no /abs of its own.
    EXPECT_FALSE(temporary.file("evil").exists());
    EXPECT_FALSE(juce::File("/abs").exists());
}

// Each of the first six cases adds one bad name to an otherwise valid package, so a single entry
// is enough to refuse the whole archive. The last shows that a common top folder is not stripped:
// "Top/manifest.json" is refused, not read as "manifest.json". GoogleTest allows only letters,
// digits and underscores in these generated names, hence "case0" onwards; the spaced names reach
// the output through PrintTo.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnsafeArchiveTest,
    testing::Values(UnsafeEntryCase { "a parent step", with(packageEntries(), { "../evil", "EVIL" }) },
                    UnsafeEntryCase { "a parent step inside assets", with(packageEntries(), { "assets/../../evil", "EVIL" }) },
                    UnsafeEntryCase { "an absolute path", with(packageEntries(), { "/abs", "ABS" }) },
                    UnsafeEntryCase { "a backslash-absolute path", with(packageEntries(), { "\\abs", "ABS" }) },
                    UnsafeEntryCase { "another file at the root", with(packageEntries(), { "other.txt", "OTHER" }) },
                    UnsafeEntryCase { "capitalised folder", with(packageEntries(), { "Assets/kick.wav", "KICK" }) },
                    UnsafeEntryCase { "everything below one top folder",
                                      { { "Top/manifest.json", PackageManifest::text() },
                                        { "Top/project.json", projectText(projectNamed("Beat")) } } }),
    [](const testing::TestParamInfo<UnsafeEntryCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(PortableArchiveImportTest, BackslashesInNamesAreReadAsFolderSeparators)
{
    auto entries = packageEntries();
    // Renames the sample that the project refers to as assets/kick.wav. The empty warnings below
    // show that the reference was matched, beyond the file merely being written in the right
    // place.
    entries[2].name = "assets\\kick.wav";
    ASSERT_TRUE(writeForgedZip(archive(), entries));

    const auto result = service().importArchiveFile(archive());

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(readBytes(result.packageLocation.getChildFile("assets/kick.wav")), "KICK");
    EXPECT_TRUE(result.warnings.empty());
}

TEST_F(PortableArchiveImportTest, FolderEntriesAreSkipped)
{
    auto entries = packageEntries();
    // One folder entry comes before the files and one after them, for a folder that no file uses.
    // Inserting at the front shifts the other indices, which does no harm here because no entry
    // refers to another by position.
    entries.insert(entries.begin(), { "assets/", "" });
    entries.push_back({ "assets/drums/", "" });
    ASSERT_TRUE(writeForgedZip(archive(), entries));

    const auto result = service().importArchiveFile(archive());

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(readBytes(result.packageLocation.getChildFile("assets/kick.wav")), "KICK");
}

// Archives whose bytes are laid out as no honest writer lays them out, or whose entries are
// not what the archive records: refused as damaged, naming the entry, with nothing left
// behind, whatever the caps would allow.
struct DamagedArchiveCase
{
    std::string name;
    std::vector<ForgedZipEntry> entries;
    // The message names one of these.
    std::vector<std::string> entriesAtFault;
};

// Prints the case name in place of raw bytes, as for the other parameter types.
void PrintTo(const DamagedArchiveCase& c, std::ostream* out) { *out << c.name; }

// Noise that deflate cannot shrink. The seed is fixed, so every run forges the same bytes, and a
// shorter result is the beginning of a longer one: randomBytes(1000) equals the first 1000 bytes
// of randomBytes(4096).
std::string randomBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    juce::Random random(34);

    for (auto& byte : bytes)
        byte = static_cast<char>(random.nextInt(256));

    return bytes;
}

// Audio-like content that deflate shrinks well, but nowhere near 1,000:1.
std::string repetitiveBytes(std::size_t size)
{
    // The block itself does not compress, which caps the ratio: 3 MiB is 768 copies of 4096 bytes,
    // so the result stays below 768:1. The repeats lie within deflate's 32 KiB window, so the
    // later copies cost very little.
    const auto block = randomBytes(4096);
    std::string bytes;

    while (bytes.size() < size)
        bytes += block;

    // Trims the last copy when the size is not a multiple of 4096.
    bytes.resize(size);
    return bytes;
}

// An entry that declares another's stream as its own.
ForgedZipEntry sharing(std::string name, const ForgedZipEntry& owner, std::size_t ownerIndex)
{
    // The entry has no content of its own but declares the owner's uncompressed size and method,
    // so its record looks plausible. ownerIndex must be the place the owner has in the finished
    // list, since dataOf is a position and not a name.
    ForgedZipEntry entry(std::move(name), "", owner.deflate, static_cast<std::uint32_t>(owner.content.size()));
    entry.dataOf = ownerIndex;
    return entry;
}

std::vector<ForgedZipEntry> withSharedStream()
{
    // The added take is entry 3, the index given to both sharers. Each call of sharing returns a
    // finished entry before push_back runs, so the reference to entries[3] is no longer needed if
    // the vector then reallocates.
    auto entries = with(packageEntries(), { "assets/take.wav", randomBytes(65536) });
    entries.push_back(sharing("assets/take-2.wav", entries[3], 3));
    entries.push_back(sharing("assets/take-3.wav", entries[3], 3));
    return entries;
}

// The second take's header and data sit inside the first take's stored bytes.
std::vector<ForgedZipEntry> withNestedEntry()
{
    // Both entries are stored, not deflated, so the inner entry's header and data appear unchanged
    // inside the outer one's data. The outer content is the whole inner local entry followed by
    // 100 more bytes.
    const ForgedZipEntry inner("assets/inner.wav", randomBytes(1000), false);
    ForgedZipEntry outer("assets/outer.wav", localEntryBytes(inner) + randomBytes(100), false);
    auto entries = with(packageEntries(), outer);
    entries.push_back(inner);
    // The inner record points into entry 3, the outer one. A zip local header is 30 fixed bytes
    // followed by the name, so for "assets/outer.wav", 16 characters long, the offset is 46: the
    // first byte of the outer content, where the inner header begins.
    entries.back().dataOf = 3;
    entries.back().offsetInto = 30 + outer.name.size();
    return entries;
}

// The package with its sample not what the archive records for it.
std::vector<ForgedZipEntry> withSpoiledSample(const std::function<void(ForgedZipEntry&)>& spoil)
{
    auto entries = packageEntries();
    // Stored and incompressible, so stored and unpacked sizes are both 4096 and a flipped stored
    // byte is a changed content byte. The callback runs after the content is set, as one of the
    // cases computes a checksum from it.
    entries[2] = ForgedZipEntry("assets/kick.wav", randomBytes(4096), false);
    spoil(entries[2]);
    return entries;
}

class DamagedArchiveTest : public PortableArchiveImportTest, public testing::WithParamInterface<DamagedArchiveCase> {};

// Import and inspection must both refuse, with the same code but each under its own operation.
TEST_P(DamagedArchiveTest, IsRefusedNamingTheEntryWithNothingLeft)
{
    ASSERT_TRUE(writeForgedZip(archive(), GetParam().entries));

    const auto result = service().importArchiveFile(archive());

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, "archive-damaged");
    const auto& names = GetParam().entriesAtFault;
    // When several entries overlap, any of them may be reported, so the test does not fix the
    // order in which entries are compared. The rest of the sentence has to match exactly.
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return result.message == "Portable project archive is damaged: " + name + " does not match the archive's record of it.";
    })) << result.message;
    expectNothingLeft(result);

    const auto inspected = service().inspectProject(archive());
    EXPECT_EQ(inspected.code, "archive-damaged");
    EXPECT_EQ(inspected.operation, "inspect");
}

// In the duplicate cases the copies differ in content, so taking either one would silently drop
// the other. The backslash case shows that names are compared after the separators are unified,
// and the message uses the forward-slash form. The callbacks of the last three cases each alter
// one field of the sample and leave the remaining entries valid.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedArchiveTest,
    testing::Values(DamagedArchiveCase { "entries sharing one deflate stream", withSharedStream(),
                                         { "assets/take.wav", "assets/take-2.wav", "assets/take-3.wav" } },
                    DamagedArchiveCase { "an entry nested in another's data", withNestedEntry(), { "assets/outer.wav", "assets/inner.wav" } },
                    DamagedArchiveCase { "project.json twice",
                                         with(packageEntries("Beat"), { "project.json", projectText(projectNamed("Other")) }),
                                         { "project.json" } },
                    DamagedArchiveCase { "a name twice, once with backslashes",
                                         with(packageEntries(), { "assets\\kick.wav", "OTHER KICK" }), { "assets/kick.wav" } },
                    // A sample whose data changed after its checksum was taken, whose checksum is
                    // wrong, or whose record puts its data past the end of the file (where the
                    // reader would take what it finds).
                    DamagedArchiveCase { "one flipped byte under the original checksum",
                                         withSpoiledSample([](auto& e) { e.flippedStoredByte = 1000; }), { "assets/kick.wav" } },
                    DamagedArchiveCase { "a wrong checksum", withSpoiledSample([](auto& e) { e.recordedCrc = zipCrc32(e.content) ^ 0x10u; }),
                                         { "assets/kick.wav" } },
                    DamagedArchiveCase { "stored data recorded 2 GiB past the end of the file",
                                         withSpoiledSample([](auto& e) {
                                             // 0x80000000 is 2 GiB, and with the 4096 bytes of
                                             // content the recorded size is 2147487744, which a
                                             // signed 32-bit number cannot hold.
                                             e.recordedStoredSize = 0x80000000u + static_cast<std::uint32_t>(e.content.size());
                                         }),
                                         { "assets/kick.wav" } }),
    [](const testing::TestParamInfo<DamagedArchiveCase>& info) { return "case" + std::to_string(info.index); });

// The amplification the caps allowed: a hundred entries sharing one stream of 16 MiB of
// silence stored in 16 KiB, 1.6 GiB in all from a file of 40 KiB. Refused before one entry
// is inflated.
TEST_F(PortableArchiveImportTest, AnArchiveSharingOneStreamAmongManyEntriesWritesNothing)
{
    // Entry 3 owns the only real stream. The loop adds numbers 1 to 99, which makes one hundred
    // entries that claim it.
    auto entries = with(packageEntries(), { "assets/silence-0.wav", std::string(16u << 20, '\0') });

    for (int n = 1; n < 100; ++n)
        entries.push_back(sharing("assets/silence-" + std::to_string(n) + ".wav", entries[3], 3));

    ASSERT_TRUE(writeForgedZip(archive(), entries));
    // Guards the set-up: if the forging helper wrote a 16 KiB stream for each entry, the file
    // would be about 1.6 MiB and the test would no longer be about sharing.
    ASSERT_LT(archive().getSize(), 64 * 1024);

    const auto result = service().importArchiveFile(archive());

    // This stream is also packed tighter than 1000:1 and is over 1 MiB, so the code shows that
    // overlapping data is reported ahead of the ratio limit.
    EXPECT_EQ(result.code, "archive-damaged");
    expectNothingLeft(result);
}

// An intact entry that deflate packed beyond the ratio taken for a forgery (another tool's
// archive of long digital silence) is no damage: the refusal names the file and the limit.
TEST_F(PortableArchiveImportTest, AnEntryCompressedBeyondTheRatioIsRefusedNamingTheLimit)
{
    // 2 MiB is over the 1 MiB from which the ratio counts. The project does not use the file, and
    // the import is refused all the same.
    ASSERT_TRUE(writeForgedZip(archive(), with(packageEntries(), { "assets/silence.wav", std::string(2u << 20, '\0') })));

    // The braced list is evaluated from left to right before the body runs, so both calls are
    // finished when the first result is checked.
    for (const auto& result : { service().importArchiveFile(archive()), service().inspectProject(archive()) })
    {
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.code, "archive-too-large");
        EXPECT_EQ(result.message, "Portable project archive cannot be imported: assets/silence.wav is compressed more "
                                  "than 1000:1, the most this import accepts for a file over 1 MiB. Store that file "
                                  "uncompressed in the archive to import it.");
        expectNothingLeft(result);
    }
}

// A package travels whole: the assets its project does not use yet, its previews and renders,
// hidden files and nested folders all come in.
TEST_F(PortableArchiveImportTest, EveryFileOfThePackageIsKept)
{
    // Only take.wav is added to the project. The files appended after it are in the package
    // without being used.
    auto entries = packageUsing({ { "assets/take.wav", "TAKE" } });
    entries.push_back({ "assets/unused.wav", "UNUSED" });
    entries.push_back({ "assets/takes/.hidden", "HIDDEN" });
    entries.push_back({ "renders/mix.wav", "MIX" });
    entries.push_back({ "renders/stems/drums.wav", "DRUMS" });
    entries.push_back({ "previews/cover.png", "PNG" });
    ASSERT_TRUE(writeForgedZip(archive(), entries));

    const auto result = service().importArchiveFile(archive());

    ASSERT_TRUE(result.ok) << result.message;
    // The streamed front() is evaluated only when the check fails, that is when there is a warning
    // to show.
    EXPECT_TRUE(result.warnings.empty()) << result.warnings.front();
    // The list includes manifest.json and project.json, so the import has to keep both documents
    // byte for byte as well.
    for (const auto& entry : entries)
        EXPECT_EQ(readBytes(result.packageLocation.getChildFile(entry.name)), entry.content) << entry.name;
}

// A package that inflates far beyond its size (an asset of silence with a little noise, well
// under the ratio one entry may have) leaves out what its project does not use, named in a
// warning, and keeps what still fits; it is refused whole when its project uses the asset:
// whoever accepted the archive's size did not accept that.
TEST_F(PortableArchiveImportTest, WhatAnImportWritesIsHeldToTheArchivesSize)
{
    // 24 MiB of zeros with one random byte in every 4096, 6144 in all. That noise keeps the entry
    // below the ratio at which a single entry is refused, so the rule about the whole archive is
    // the one that decides.
    std::string quiet(24u << 20, '\0');
    juce::Random random(7);

    for (std::size_t i = 0; i < quiet.size(); i += 4096)
        quiet[i] = static_cast<char>(random.nextInt(256));

    // The same asset is tried first as an unused file and then as a sample of the project. Nothing
    // else differs between the rounds.
    for (const bool used : { false, true })
    {
        const ForgedZipEntry amplified("assets/quiet.wav", quiet);
        ASSERT_TRUE(writeForgedZip(archive(), with(used ? packageUsing({ amplified }) : with(packageEntries(), amplified),
                                                   { "renders/mix.wav", "MIX" })));
        // Checks the premise: 25165824 bytes at more than 100:1 means that the archive must be
        // smaller than about 251 KB.
        ASSERT_LT(archive().getSize() * 100, static_cast<juce::int64>(quiet.size())) << "the entry inflates above 100:1";
        auto limits = PortableArchiveLimits {};
        // A margin of 1 MiB is small beside the 24 MiB that the asset unpacks to, so the archive's
        // own size matters.
        limits.expansionMarginBytes = 1 << 20;

        const auto result = serviceWith(limits).importArchiveFile(archive());

        if (used)
        {
            EXPECT_EQ(result.code, "archive-too-large");
            EXPECT_EQ(result.message, "Portable project archive unpacks to far more than its own size.");
            expectNothingLeft(result);
        }
        else
        {
            ASSERT_TRUE(result.ok) << result.message;
            EXPECT_FALSE(result.packageLocation.getChildFile("assets/quiet.wav").exists());
            EXPECT_EQ(readBytes(result.packageLocation.getChildFile("renders/mix.wav")), "MIX");
            // Comparing the whole list also shows that mix.wav, unused but small, is not named as
            // left out.
            EXPECT_EQ(result.warnings, std::vector<std::string> { "Files the project does not use were left out of the "
                                                                  "import, as they unpack to far more than the "
                                                                  "archive's size: assets/quiet.wav" });
            // Clears the library for the second round, whose expectNothingLeft would otherwise
            // find this package.
            result.packageLocation.deleteRecursively();
        }
    }
}

// Free space is judged against the bytes the import will write, before the first is written,
// where the work folder is and where the package goes.
TEST_F(PortableArchiveImportTest, AnImportThatWouldNotFitTheFreeSpaceWritesNothing)
{
    // Stands in for a full disk: it reports 100 free bytes for one folder and everything below it,
    // and the real figure elsewhere. The test counts on the package needing more than that.
    struct ReportedSpace final : PackageFileSystem
    {
        juce::File full;
        std::int64_t freeBytesOnVolume(const juce::File& location) const override
        {
            // The equality test is needed because isAChildOf is false for the folder itself.
            return location == full || location.isAChildOf(full) ? 100 : PackageFileSystem::freeBytesOnVolume(location);
        }
    };

    ASSERT_TRUE(writeForgedZip(archive(), packageEntries()));

    // One round has the work folder's volume full and the other the library's, so checking just
    // one of the two places would fail a round.
    for (const auto& full : { operations(), library() })
    {
        auto space = std::make_shared<ReportedSpace>();
        space->full = full;

        const auto result = serviceWith(space).importArchiveFile(archive());

        EXPECT_EQ(result.code, "archive-no-space") << full.getFileName();
        EXPECT_EQ(result.message, "Not enough free disk space to import the portable project archive.");
        expectNothingLeft(result);
    }
}

TEST_F(PortableArchiveImportTest, LargeEntriesThatCompressAsAudioDoImport)
{
    // The silence is exactly 1 MiB, the largest size to which the ratio limit does not apply,
    // however tightly it packs. The loop is over 1 MiB but compresses far less than 1000:1.
    ASSERT_TRUE(writeForgedZip(archive(), packageUsing({ { "assets/silence.wav", std::string(1u << 20, '\0') },
                                                         { "assets/loop.wav", repetitiveBytes(3u << 20) } })));

    const auto result = service().importArchiveFile(archive());

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.packageLocation.getChildFile("assets/loop.wav").getSize(), 3 << 20);
}

TEST_F(PortableArchiveImportTest, OnlyTheTwoDocumentsImportWithMissingAudioAsWarnings)
{
    // Leaves out the sample that the project still refers to. A missing asset is a warning and not
    // an error, and the package gets an assets folder even so.
    ASSERT_TRUE(writeForgedZip(archive(), { packageEntries()[0], packageEntries()[1] }));

    const auto result = service().importArchiveFile(archive());

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.warnings, std::vector<std::string> { "Referenced audio sample asset is missing from the project package." });
    EXPECT_EQ(entryNames(result.packageLocation),
              (std::vector<std::string> { "assets", "manifest.json", "previews", "project.json", "renders" }));
}

TEST_F(PortableArchiveImportTest, AnArchiveWithoutManifestFailsValidationAndLeavesNoWorkFolder)
{
    // Keeps the project and its sample, so the manifest is the only thing that validation can
    // miss.
    ASSERT_TRUE(writeForgedZip(archive(), { packageEntries()[1], packageEntries()[2] }));

    const auto result = service().importArchiveFile(archive());

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.operation, "load");
    EXPECT_EQ(result.code, "missing-manifest");
    expectNothingLeft(result);
}

// Raw file bytes in place of entries, since two of the cases are not zip files at all.
struct UnreadableArchiveCase
{
    std::string name;
    std::string bytes;
};

void PrintTo(const UnreadableArchiveCase& c, std::ostream* out) { *out << c.name; }

class EmptyArchiveTest : public PortableArchiveImportTest, public testing::WithParamInterface<UnreadableArchiveCase> {};

// Goes through importProject, so a file with the package ending is treated as an archive even when
// its bytes are not one.
TEST_P(EmptyArchiveTest, IsReportedAsEmptyOrUnreadable)
{
    ASSERT_TRUE(writeBytes(archive(), GetParam().bytes));

    const auto result = service().importProject(archive());

    EXPECT_EQ(result.code, "archive-empty");
    EXPECT_EQ(result.message, "Selected archive is empty or unreadable.");
    expectNothingLeft(result);
}

// A valid zip without entries, plain text and a file of zero bytes all get the same answer, as the
// message covers both empty and unreadable.
INSTANTIATE_TEST_SUITE_P(Cases, EmptyArchiveTest,
                         testing::Values(UnreadableArchiveCase { "a zip of no entries", forgeZip({}) },
                                         UnreadableArchiveCase { "a text file", "just some words, no archive at all" },
                                         UnreadableArchiveCase { "an empty file", "" }),
                         [](const testing::TestParamInfo<UnreadableArchiveCase>& info) { return "case" + std::to_string(info.index); });

// Limits: every refusal comes before the library is touched, and leaves no work folder.
struct TooLargeCase
{
    std::string name;
    std::vector<ForgedZipEntry> entries;
    // The limits to import under; {} in the table keeps the defaults.
    PortableArchiveLimits limits;
};

void PrintTo(const TooLargeCase& c, std::ostream* out) { *out << c.name; }

// Starts from the defaults, so each case states only the limit that it tightens.
PortableArchiveLimits limitsWith(std::function<void(PortableArchiveLimits&)> change)
{
    PortableArchiveLimits limits;
    change(limits);
    return limits;
}

// Yields count + 3 entries, because the manifest, project and kick are counted too.
std::vector<ForgedZipEntry> manyEntries(int count)
{
    auto entries = packageEntries();

    for (int n = 0; n < count; ++n)
        entries.push_back({ "assets/take-" + std::to_string(n) + ".wav", "TAKE" });

    return entries;
}

// Long enough for two purposes: twice the 50000-byte entry cap and a hundred times the 1000 bytes
// that the understating entries declare.
const std::string bigContent(100000, 'x');

class TooLargeArchiveTest : public PortableArchiveImportTest, public testing::WithParamInterface<TooLargeCase> {};

// These refusals share one general sentence that names no file, unlike the ratio refusal above.
TEST_P(TooLargeArchiveTest, IsRefusedAndLeavesNothing)
{
    ASSERT_TRUE(writeForgedZip(archive(), GetParam().entries));

    const auto result = serviceWith(GetParam().limits).importArchiveFile(archive());

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, "archive-too-large");
    EXPECT_EQ(result.message, "Portable project archive is too large to import.");
    expectNothingLeft(result);
}

// The first three cases misstate sizes under the default limits; the others are honest archives
// under tightened ones. 0xfffffff0 is close to the largest size a plain zip record can hold. The
// two understating entries are used by the project, so they cannot be left out as unused files.
// Three extra takes make 6 entries against a cap of 5. With ten takes there are 13 directory
// records of at least 46 bytes each, 598 in all, against a cap of 200.
INSTANTIATE_TEST_SUITE_P(
    Cases, TooLargeArchiveTest,
    testing::Values(
        TooLargeCase { "a forged huge declared size",
                       with(packageEntries(), { "assets/huge.wav", "small", true, 0xfffffff0u }), {} },
        TooLargeCase { "a deflated entry that inflates past its declared size",
                       packageUsing({ { "assets/bomb.wav", bigContent, true, 1000u } }), {} },
        TooLargeCase { "a stored entry longer than it declares", packageUsing({ { "assets/long.wav", bigContent, false, 1000u } }), {} },
        TooLargeCase { "too many entries", manyEntries(3), limitsWith([](auto& l) { l.maximumEntryCount = 5; }) },
        TooLargeCase { "an entry over the entry cap", with(packageEntries(), { "assets/big.wav", bigContent }),
                       limitsWith([](auto& l) { l.maximumEntryBytes = 50000; }) },
        TooLargeCase { "entries over the total cap", manyEntries(10), limitsWith([](auto& l) { l.maximumTotalBytes = 3000; }) },
        TooLargeCase { "an entry directory over its cap", manyEntries(10),
                       limitsWith([](auto& l) { l.maximumCentralDirectoryBytes = 200; }) }),
    [](const testing::TestParamInfo<TooLargeCase>& info) { return "case" + std::to_string(info.index); });

// Two takes make exactly 5 entries, so a count equal to the cap is accepted. Together with the
// refused case of 6 this fixes the boundary.
TEST_F(PortableArchiveImportTest, EntriesWithinTheLimitsImport)
{
    ASSERT_TRUE(writeForgedZip(archive(), manyEntries(2)));
    auto limits = PortableArchiveLimits {};
    limits.maximumEntryCount = 5;

    EXPECT_TRUE(serviceWith(limits).importArchiveFile(archive()).ok);
}

TEST_F(PortableArchiveImportTest, AnEntryShorterThanItDeclaresIsAFailedExtraction)
{
    // Stored data of 5 bytes is declared as 100. Too few bytes count as a failed extraction, while
    // too many count as an archive that is too large.
    ASSERT_TRUE(writeForgedZip(archive(), packageUsing({ { "assets/short.wav", "SHORT", false, 100u } })));

    const auto result = service().importArchiveFile(archive());

    EXPECT_EQ(result.code, "archive-extract-failed");
    EXPECT_EQ(result.message, "Could not extract the portable project archive.");
    expectNothingLeft(result);
}

TEST_F(PortableArchiveImportTest, AnEntryNamingAPackageFolderItselfIsAFailedExtraction)
{
    // The name begins with an allowed folder, but its last part stands for that folder itself, so
    // there is no file path to write to.
    ASSERT_TRUE(writeForgedZip(archive(), packageUsing({ { "assets/.", "NOT A FOLDER" } })));

    const auto result = service().importArchiveFile(archive());

    EXPECT_EQ(result.code, "archive-extract-failed");
    expectNothingLeft(result);
}

TEST_F(PortableArchiveImportTest, AnUpperCasePackageFolderImportsWithALowerCaseEnding)
{
    const auto source = savedPackage("Original");
    const auto folder = temporary.file("incoming/Beat.NOLKSTUDIO");
    ASSERT_TRUE(source.copyDirectoryTo(folder));
    // Taken before the first import, so it serves both as the expected content of the copy and as
    // proof that the source was not altered.
    const auto before = snapshotTree(folder);

    const auto first = service().importProject(folder);
    const auto second = service().importProject(folder);

    ASSERT_TRUE(first.ok) << first.message;
    EXPECT_EQ(first.operation, "load");
    EXPECT_EQ(first.message, "Project package is valid.");
    EXPECT_EQ(first.packageLocation, packageNamed("Beat"));
    // The package is named after the folder, Beat, although it was saved as Original. The second
    // import finds that name taken and gets a number instead of replacing the first.
    EXPECT_EQ(second.packageLocation, packageNamed("Beat (2)"));
    EXPECT_EQ(snapshotTree(first.packageLocation), before);
    EXPECT_EQ(snapshotTree(folder), before) << "the source is left as it was";
    EXPECT_TRUE(leftWorkFolders().empty());
}

TEST_F(PortableArchiveImportTest, AnInvalidPackageFolderIsRefusedBeforeAnythingIsWritten)
{
    const auto folder = temporary.file("incoming/Broken.nolkstudio");
    // The manifest is valid and there is no assets folder, which is what the expected code
    // reports.
    ASSERT_TRUE(writeBytes(folder.getChildFile("manifest.json"), PackageManifest::text()));
    ASSERT_TRUE(writeBytes(folder.getChildFile("project.json"), "{}"));

    const auto result = service().importProject(folder);

    EXPECT_EQ(result.code, "missing-assets");
    expectNothingLeft(result);
}

TEST_F(PortableArchiveImportTest, AWorkFolderOnAnotherVolumeStillReachesTheLibraryWhole)
{
    const juce::File memoryBacked("/dev/shm");
    struct stat shm {};
    struct stat here {};

    // Equal device numbers would mean a plain rename works and the test proves nothing, so it is
    // skipped then, as it is when either folder cannot be examined.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(temporary.folder().getFullPathName().toRawUTF8(), &here) != 0
        || shm.st_dev == here.st_dev)
        GTEST_SKIP() << "no second volume to work on";

    nolk::test::TemporaryFolder unused;
    // The random part keeps test runs at the same time from sharing a folder, as this one lies
    // outside the fixture's temporary folder.
    const auto operationsElsewhere = memoryBacked.getChildFile("nolk-test-operations-" + juce::Uuid().toString());
    auto settings = options();
    settings.operationsDirectory = operationsElsewhere;
    ASSERT_TRUE(writeForgedZip(archive(), packageEntries()));

    const auto result = ProjectLibraryService(settings).importArchiveFile(archive());
    // The contents are read and the folder deleted before the first assertion on the result. A
    // failing ASSERT returns at once and would leave the folder behind in shared memory.
    const auto leftInOperations = entryNames(operationsElsewhere);
    operationsElsewhere.deleteRecursively();

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(readBytes(result.packageLocation.getChildFile("assets/kick.wav")), "KICK");
    // Exactly one entry: a move between volumes has to copy, and no partial or temporary copy may
    // remain beside the package.
    EXPECT_EQ(entryNames(library()), std::vector<std::string> { "Beat.nolkstudio" });
    EXPECT_TRUE(leftInOperations.empty());
}

TEST_F(PortableArchiveImportTest, InspectingAnArchiveValidatesACopyAndKeepsNothing)
{
    ASSERT_TRUE(writeForgedZip(archive(), packageEntries()));

    const auto result = service().inspectProject(archive());

    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.operation, "inspect");
    // The location is empty because the unpacked copy is gone by the time the result is returned.
    // The document stays usable, as the project name below shows.
    EXPECT_EQ(result.packageLocation, juce::File());
    EXPECT_EQ(result.document.model().name(), "Beat");
    expectNothingLeft(result);
}

TEST_F(PortableArchiveImportTest, InspectingRefusalsCarryTheInspectWord)
{
    ASSERT_TRUE(writeForgedZip(archive(), with(packageEntries(), { "../evil", "EVIL" })));
    ASSERT_TRUE(temporary.file("empty folder").createDirectory().wasOk());

    EXPECT_EQ(service().inspectProject(archive()).code, "archive-unsafe-path");
    EXPECT_EQ(service().inspectProject(archive()).operation, "inspect");
    // An existing folder that holds no project and a path that does not exist get different codes.
    EXPECT_EQ(service().inspectProject(temporary.file("empty folder")).code, "unsupported-project");
    EXPECT_EQ(service().inspectProject(temporary.file("nothing")).code, "missing-project");
    expectNothingLeft({});
}

TEST_F(PortableArchiveImportTest, InspectingAProjectFileOrAFolderValidatesThePackageInPlace)
{
    const auto package = savedPackage("Demo");

    // The project file and its folder lead to the same package. Its location is returned, unlike
    // for an archive, since no temporary copy is involved.
    for (const auto& path : { package.getChildFile("project.json"), package })
    {
        const auto result = service().inspectProject(path);

        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.operation, "inspect");
        EXPECT_EQ(result.packageLocation, package);
    }
}
} // namespace
