/*
 * Feeds damaged, oversized and oddly named Koala archives to the importer and checks that it
 * refuses them with the right message, or accepts them where they are still valid. Cases start
 * from validKoalaProject or a small project of their own; zipWith changes the project before it is
 * zipped, while forgedWith changes the finished zip entries, so that headers can disagree with
 * contents. The parameterised test passes the expected error code to the shared base, and the
 * single tests call importBytes for archives that must import. Cases just over a limit have a
 * counterpart that sits exactly on it.
 */
#include "tests/project/ForeignHostileInput.h"
#include "tests/support/HostileJsonTexts.h"
#include "tests/support/KoalaTestFiles.h"
#include "tests/support/PalloTestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace nolk::project;
using namespace nolk::project::test;
using nolk::test::KoalaProjectFile;
using nolk::test::pcmWavBytes;

namespace
{
// Stands for failures of the archive as a whole, including too many entries or too large a
// directory; damage to a single entry is reported with that entry's name.
constexpr const char* unreadable = "Selected Koala project is empty or unreadable.";
constexpr const char* notKoala = "Selected file is not a Koala project.";
constexpr const char* noSamplePads = "Koala project does not contain sample pads.";

// Holds 441 frames, 10 ms at 44100 Hz. Both samples use these bytes, so the size limits below can
// be worked out from one size.
const std::string sampleBytes = pcmWavBytes(2, 44100, 16, 441);

// A project with two sample pads on samples 0 and 3 and one sequence.
KoalaProjectFile validKoalaProject()
{
    // The limit cases count on this content: two JSON documents and two samples make four entries,
    // and there is one note. Adding to it means adjusting those numbers too.
    KoalaProjectFile file;
    file.addPad(0, 0, "Kick");
    file.addPad(1, 3, "Snare");
    file.setEntry("sampler/0.wav", sampleBytes);
    file.setEntry("sampler/3.wav", sampleBytes);
    KoalaProjectFile::addNote(file.addSequence(), 0, 0.0);
    return file;
}

std::string zipOf(const KoalaProjectFile& file)
{
    return forgeZip(forgedEntries(file));
}

// For changes to what the project says; the zip built afterwards is consistent with itself.
std::string zipWith(const std::function<void(KoalaProjectFile&)>& change)
{
    auto file = validKoalaProject();
    change(file);
    return zipOf(file);
}

// For changes to the zip itself, such as entry names, declared sizes or attributes, made after the
// entries exist and before they are put together.
std::string forgedWith(const std::function<void(std::vector<ForgedZipEntry>&)>& change)
{
    auto entries = forgedEntries(validKoalaProject());
    change(entries);
    return forgeZip(entries);
}

// The arrays sit inside an object, so the text nests one level deeper than depth: a depth of 2
// gives {"sequences": [[]]}.
std::string nestedArrays(int depth)
{
    return "{\"sequences\": " + std::string(static_cast<std::size_t>(depth), '[')
           + std::string(static_cast<std::size_t>(depth), ']') + "}";
}

class KoalaHostileInputTest : public ForeignHostileInputTest
{
protected:
    KoalaHostileInputTest() : ForeignHostileInputTest("koala") {}
};

TEST_P(KoalaHostileInputTest, FailsWithItsMessageAndChangesNothing)
{
    // The error code is the same for each case; only the message tells the causes apart.
    expectRefusalChangesNothing("koala-import-failed");
}

// A case holds a name, a lambda that builds the file, the expected message and, for some, a lambda
// that tightens the options. GoogleTest needs the names to be unique and made of letters, digits
// and underscores. Positions in messages count from one: the broken sequence.json is 12 characters
// long, so its error is at column 13, just past the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, KoalaHostileInputTest,
    testing::Values(
        HostileCase { "noSequence", [] { return zipWith([](auto& f) { f.removeEntry("sequence.json"); }); },
                      "Koala project is missing sequence.json" },
        HostileCase { "capitalSequence",
                      []
                      {
                          // Entry names are matched by case, so a capital letter is enough to make
                          // the document count as missing.
                          return forgedWith([](auto& entries)
                                            { entryNamed(entries, "sequence.json").name = "Sequence.json"; });
                      },
                      "Koala project is missing sequence.json" },
        HostileCase { "noSampler", [] { return zipWith([](auto& f) { f.removeEntry("sampler/sampler.json"); }); },
                      "Koala project is missing sampler/sampler.json" },
        HostileCase { "notAZip", [] { return std::string("this is no archive at all"); }, unreadable },
        HostileCase { "emptyFile", [] { return std::string(); }, unreadable },
        HostileCase { "noEntries", [] { return forgeZip({}); }, unreadable },
        HostileCase { "sequenceAnArray", [] { return zipWith([](auto& f) { f.setEntry("sequence.json", "[1, 2]"); }); },
                      notKoala },
        HostileCase { "samplerANumber",
                      [] { return zipWith([](auto& f) { f.setEntry("sampler/sampler.json", "12"); }); }, notKoala },
        HostileCase { "brokenJson",
                      [] { return zipWith([](auto& f) { f.setEntry("sequence.json", "{\"bpm\": 120,"); }); },
                      "Could not parse sequence.json from the Koala project: it is not valid JSON at line 1, column 13." },
        HostileCase { "nullJson", [] { return zipWith([](auto& f) { f.setEntry("sequence.json", "null"); }); },
                      "Could not parse sequence.json from the Koala project: it holds only null." },
        HostileCase { "blankJson", [] { return zipWith([](auto& f) { f.setEntry("sequence.json", " \r\n "); }); },
                      "Could not parse sequence.json from the Koala project: it holds no value." },
        HostileCase { "brokenSong", [] { return zipWith([](auto& f) { f.setEntry("song.json", "{\n  \"a\": 1,\n  name"); }); },
                      "Could not parse song.json from the Koala project: it is not valid JSON at line 3, column 3." },
        HostileCase { "strayByteBeforeAMillionBrackets",
                      [] { return zipWith([](auto& f) { f.setEntry("sequence.json", nolk::test::hostileJsonTexts()[1].second); }); },
                      "Could not parse sequence.json from the Koala project: it is not UTF-8 text." },
        HostileCase { "invalidUtf8",
                      [] { return zipWith([](auto& f) { f.setEntry("mixer.json", "{\"name\": \"\xC3\x28\"}"); }); },
                      "Could not parse mixer.json from the Koala project: it is not UTF-8 text." },
        HostileCase { "zeroByte",
                      []
                      {
                          // The length is given because construction from a plain pointer would
                          // stop at the first zero byte. The object takes 11 characters, which
                          // puts that byte at column 12; the 14 also takes in the literal's own
                          // terminator.
                          return zipWith([](auto& f)
                                         { f.setEntry("sequence.json", std::string("{\"bpm\": 90}\0{", 14)); });
                      },
                      "Could not parse sequence.json from the Koala project: it holds a zero byte at line 1, column 12." },
        HostileCase { "instrumentPadsOnly",
                      []
                      {
                          KoalaProjectFile file;
                          // The sample file is there, but a pad of another type does not count as
                          // a sample pad, so nothing is left to import.
                          file.addPad(0, 0).setProperty("type", "instrument");
                          file.setEntry("sampler/0.wav", sampleBytes);
                          return zipOf(file);
                      },
                      noSamplePads },
        HostileCase { "padSixtyFour",
                      []
                      {
                          KoalaProjectFile file;
                          // Pads run from 0 to 63, four groups of 16. Number 64 is skipped, and as
                          // it is the only pad the project counts as having none.
                          file.addPad(64, 0);
                          file.setEntry("sampler/0.wav", sampleBytes);
                          return zipOf(file);
                      },
                      noSamplePads },
        HostileCase { "missingSample", [] { return zipWith([](auto& f) { f.removeEntry("sampler/3.wav"); }); },
                      "Koala project is missing sampler/3.wav" },
        HostileCase { "emptySample", [] { return zipWith([](auto& f) { f.setEntry("sampler/3.wav", ""); }); },
                      "Could not read sampler/3.wav from the Koala project." },
        HostileCase { "inflatesPastItsDeclaration",
                      []
                      {
                          return forgedWith(
                              [](auto& entries)
                              {
                                  auto& sequence = entryNamed(entries, "sequence.json");
                                  // Adds 64 MiB of spaces, which compress to very little. Trailing
                                  // blanks leave the JSON valid, so the refusal has to come from
                                  // the size passing the declared 1024 bytes, not from parsing.
                                  sequence.content += std::string(std::size_t { 64 } << 20, ' ');
                                  sequence.deflate = true;
                                  sequence.declaredSize = 1024;
                              });
                      },
                      "Could not read sequence.json from the Koala project." },
        HostileCase { "declaresThreeGiB",
                      []
                      {
                          // The unsigned literal matters: 3 GiB fits an unsigned 32-bit size but
                          // would overflow a signed int.
                          return forgedWith([](auto& entries)
                                            { entryNamed(entries, "sampler/0.wav").declaredSize = 3u << 30; });
                      },
                      "Could not read sampler/0.wav from the Koala project." },
        HostileCase { "shorterThanDeclared",
                      []
                      {
                          return forgedWith(
                              [](auto& entries)
                              {
                                  auto& sampler = entryNamed(entries, "sampler/sampler.json");
                                  // Ten bytes more than the entry holds: content that ends early
                                  // is refused too, not only content that runs over.
                                  sampler.declaredSize = static_cast<std::uint32_t>(sampler.content.size() + 10);
                              });
                      },
                      "Could not read sampler/sampler.json from the Koala project." },
        HostileCase { "twentyThousandEntries",
                      []
                      {
                          return forgedWith(
                              [](auto& entries)
                              {
                                  // These come on top of the valid project's entries and run
                                  // against the default options, so the number of entries alone
                                  // causes the refusal.
                                  for (int i = 0; i < 20000; ++i)
                                      entries.emplace_back("extra/" + std::to_string(i), "x", false);
                              });
                      },
                      unreadable },
        HostileCase { "sampleAsSymbolicLink",
                      []
                      {
                          return forgedWith(
                              [](auto& entries)
                              {
                                  auto& sample = entryNamed(entries, "sampler/0.wav");
                                  sample.content = "/etc/passwd";
                                  // An entry marked as a symbolic link counts as absent, even
                                  // though its name matches, so its content is neither followed as
                                  // a path nor taken as a sample.
                                  sample.externalAttributes = symbolicLinkAttributes;
                              });
                      },
                      "Koala project is missing sampler/0.wav" },
        HostileCase { "nestedHundredThousandDeep",
                      [] { return zipWith([](auto& f) { f.setEntry("sequence.json", nestedArrays(100000)); }); },
                      "Could not parse sequence.json from the Koala project: it nests deeper than 256 levels." },
        HostileCase { "directoryOverTheArchiveLimit", [] { return zipOf(validKoalaProject()); }, unreadable,
                      [](ProjectLibraryOptions& o) { o.archiveLimits.maximumCentralDirectoryBytes = 100; } },
        HostileCase { "moreEntriesThanTheLimit", [] { return zipOf(validKoalaProject()); }, unreadable,
                      [](ProjectLibraryOptions& o) { o.foreignImportLimits.maximumArchiveEntryCount = 3; } },
        HostileCase { "sampleOverItsCap", [] { return zipOf(validKoalaProject()); },
                      "Could not read sampler/0.wav from the Koala project.",
                      [](ProjectLibraryOptions& o)
                      {
                          // One byte below the sample's size, the closest value that must refuse
                          // it; the full size is accepted in TheValidProjectAtItsLimitsImports.
                          o.foreignImportLimits.maximumSampleBytes =
                              static_cast<std::int64_t>(sampleBytes.size()) - 1;
                      } },
        HostileCase { "documentOverItsCap",
                      []
                      {
                          // The 600 characters alone exceed the cap of 512 bytes set below,
                          // whatever else the document holds.
                          const auto padding = juce::String::repeatedString("x", 600);
                          return zipWith([&](auto& f) { f.sequence().setProperty("padding", padding); });
                      },
                      "Could not read sequence.json from the Koala project.",
                      [](ProjectLibraryOptions& o) { o.foreignImportLimits.maximumJsonDocumentBytes = 512; } },
        HostileCase { "importOverItsBudget", [] { return zipOf(validKoalaProject()); },
                      "Could not read sampler/3.wav from the Koala project.",
                      [](ProjectLibraryOptions& o)
                      {
                          // This is the size of the whole zip, headers and samples included.
                          // Taking off one sample and another 200 bytes must leave room for the
                          // JSON and the first sample but not for the second, which is why the
                          // message names sampler/3.wav. Changing the sample size or the entries
                          // can shift that point.
                          const auto documents = static_cast<std::int64_t>(zipOf(validKoalaProject()).size());
                          o.foreignImportLimits.maximumImportBytes =
                              documents - static_cast<std::int64_t>(sampleBytes.size()) - 200;
                      } },
        HostileCase { "moreNotesThanTheLimit",
                      []
                      {
                          // The valid project already has one note, so a second one in a new
                          // sequence exceeds the limit of 1. The limit therefore applies to all
                          // sequences together, not to each one.
                          return zipWith([](auto& f)
                                         { KoalaProjectFile::addNote(f.addSequence(), 1, 0.0); });
                      },
                      "Koala project is too large to import.",
                      [](ProjectLibraryOptions& o) { o.foreignImportLimits.maximumSequencerEvents = 1; } }),
    [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// One entry not as the archive records it is refused naming the entry.
INSTANTIATE_TEST_SUITE_P(
    DamagedEntries, KoalaHostileInputTest,
    testing::ValuesIn(damagedEntryCases("Koala project", "sampler/0.wav", [](const auto& change) { return forgedWith(change); })),
    [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// Valid JSON is read whole, whatever its numbers: one beyond a double's range no longer
// refuses the document it stands in.
TEST_F(KoalaHostileInputTest, DocumentsWithNumbersBeyondADoublesRangeImport)
{
    const auto bytes = zipWith([](auto& f) {
        f.setEntry("song.json", nolk::test::hostileJsonTexts()[0].second);
        // The exponent overflows a double, and the first integer, 2^64 - 1, does not fit a signed
        // 64-bit value, while the second is the lowest that does. None of them may stop the
        // import.
        f.setEntry("mixer.json", "{\"master\": {\"volume\": -1e999}, \"n\": [18446744073709551615, -9223372036854775808]}");
    });

    const auto result = importBytes(bytes, options());

    ASSERT_TRUE(result.ok) << result.message;
}

TEST_F(KoalaHostileInputTest, EntryNamesWithBackslashesAreFound)
{
    const auto bytes = forgedWith(
        [](auto& entries)
        {
            // Some zip writers store backslashes as separators. Both a document and a sample are
            // renamed, since each has to be found under its forward-slash name.
            entryNamed(entries, "sampler/sampler.json").name = "sampler\\sampler.json";
            entryNamed(entries, "sampler/3.wav").name = "sampler\\3.wav";
        });

    const auto result = importBytes(bytes, options());

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(entryNames(result.packageLocation.getChildFile("assets")),
              (std::vector<std::string> { "Kick.wav", "Snare.wav" }));
}

// Names from the archive only ever become the stem of a file in assets/.
TEST_F(KoalaHostileInputTest, LabelsThatLookLikePathsStayInsideTheAssets)
{
    // The labels are set on the pad objects in place; JUCE's dynamic objects are shared by
    // reference, so the change reaches the zip built from file.
    auto file = validKoalaProject();
    file.sampler().getProperty("pads").getArray()->getReference(0).getDynamicObject()->setProperty("label",
                                                                                                  "../../x");
    file.sampler().getProperty("pads").getArray()->getReference(1).getDynamicObject()->setProperty(
        "label", "/etc/passwd");
    // Taken before the import so that a file written anywhere else in the temporary folder shows
    // up as a difference.
    auto before = snapshotTree(temporary.folder());

    const auto result = importBytes(zipOf(file), options());

    ASSERT_TRUE(result.ok) << result.message;
    const auto assets = entryNames(result.packageLocation.getChildFile("assets"));
    // Slashes become dashes, leading dots go and the inner pair of dots shrinks to one, so
    // "../../x" ends up as "-.-x". The second label has no dots and only its slashes change.
    EXPECT_EQ(assets, (std::vector<std::string> { "-.-x.wav", "-etc-passwd.wav" })) << "no name hides behind a dot";

    for (const auto& name : assets)
    {
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
        EXPECT_EQ(name.find(".."), std::string::npos) << name;
        EXPECT_EQ(readBytes(result.packageLocation.getChildFile("assets").getChildFile(name)), sampleBytes);
    }

    // Only the new package and the incoming file were added.
    auto after = snapshotTree(temporary.folder());
    // Drops the two places where new files are expected. The library is dropped from the earlier
    // snapshot as well, so that the two can be compared directly.
    std::erase_if(after, [](const auto& entry)
                  { return entry.first.starts_with("library/") || entry.first.starts_with("incoming"); });
    std::erase_if(before, [](const auto& entry) { return entry.first.starts_with("library/"); });
    EXPECT_EQ(after, before);
}

// The counterpart to the refusals above: each limit equals what the valid project uses, so a limit
// has to let its own value through. A comparison that refused equal values would fail here.
TEST_F(KoalaHostileInputTest, TheValidProjectAtItsLimitsImports)
{
    const auto bytes = zipOf(validKoalaProject());
    auto settings = options();
    auto& limits = settings.foreignImportLimits;
    limits.maximumSampleBytes = static_cast<std::int64_t>(sampleBytes.size());
    // The two JSON documents and the two samples; with 3 the same archive is refused.
    limits.maximumArchiveEntryCount = 4;
    limits.maximumSequencerEvents = 1;
    // Starts at zero and is raised by the loop to the size of the largest JSON document, so the
    // cap fits that document exactly.
    limits.maximumJsonDocumentBytes = 0;

    for (const auto& [name, content] : validKoalaProject().entries())
        if (name.ends_with(".json"))
            limits.maximumJsonDocumentBytes =
                std::max<std::int64_t>(limits.maximumJsonDocumentBytes, static_cast<std::int64_t>(content.size()));

    // Adds up the contents of the entries without any zip headers: an import budget of exactly
    // this sum must be enough.
    std::int64_t total = 0;

    for (const auto& [name, content] : validKoalaProject().entries())
        total += static_cast<std::int64_t>(content.size());

    limits.maximumImportBytes = total;

    const auto result = importBytes(bytes, settings);

    EXPECT_TRUE(result.ok) << result.message;
}

TEST_F(KoalaHostileInputTest, TheFramesOwnFailuresNameKoala)
{
    // One failing write for each part of the package: samples, manifest and project state. Only
    // the sample failure has an error code of Koala's own; the other two codes are general, and it
    // is their messages that must name the format.
    const std::vector<FrameFailureCase> cases {
        { "sample", "*.wav", "koala-import-failed", "Could not write Koala sample into the project package." },
        { "manifest", "manifest.json", "manifest-write-failed", "Could not write imported Koala project manifest." },
        { "state", "project.json", "project-write-failed", "Could not write imported Koala project state." },
    };

    expectFrameFailuresChangeNothing(zipOf(validKoalaProject()), cases);
}
} // namespace
