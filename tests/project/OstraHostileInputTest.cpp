/*
 * Feeds the importer archives that are broken, oversized or oddly recorded, and checks that a
 * refusal carries its message and changes nothing, or that the import still succeeds. Most cases
 * start from validOstraProject() and take one of two paths: ostraZipWith() edits the project's
 * contents before zipping, while ostraForgedWith() edits the archive's entries, so that names,
 * declared sizes and attributes can disagree with the data. The bytes then go to the shared
 * fixture, along with library options that a case may tighten to reach a limit with small input.
 */
#include "tests/project/ForeignHostileInput.h"
#include "tests/support/OstraTestFiles.h"
#include "tests/support/PalloTestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace nolk::project;
using namespace nolk::project::test;
using nolk::test::OstraProjectFile;
using nolk::test::pcmWavBytes;

namespace
{
// Stands for a file that yields no entries at all: text that is no archive, an empty file, or an
// archive without entries.
constexpr const char* unreadableOstra = "Selected OSTRA project is empty or unreadable.";
// For a config.json that parses but holds an array or a text instead of an object.
constexpr const char* notOstra = "Selected file is not an OSTRA project.";
// Covers an absent uiState as well as one of the wrong type.
constexpr const char* missingUiState = "OSTRA project is missing uiState.";
// A pad without usable audio is left out rather than refused, so this message comes when no pad
// remains.
constexpr const char* noSamplePadsOstra = "OSTRA project does not contain sample pads.";
// The cases below reach this through the limit on sequencer events, not through a size in bytes.
constexpr const char* tooLarge = "OSTRA project is too large to import.";

// 441 stereo frames of 16 bits, so 1764 bytes of audio besides the header. The limit cases compute
// their numbers from this size.
const std::string ostraSampleBytes = pcmWavBytes(2, 44100, 16, 441);

// Two sample pads and one segment with a note on each.
OstraProjectFile validOstraProject()
{
    // Pad 0 is stored as bank-A/pad-1.wav and pad 9, being 1 * 8 + 1, as bank-B/pad-2.wav. The
    // cases look these entries up by name, so choosing other pads here would break them.
    OstraProjectFile file;
    file.padWithSample(0, "Kick", ostraSampleBytes);
    file.padWithSample(9, "Snare", ostraSampleBytes);
    auto& segment = file.segment(0);
    OstraProjectFile::addEvent(segment, 0, 0.0);
    OstraProjectFile::addEvent(segment, 9, 12.0);
    return file;
}

// Every pad with its own sample.
OstraProjectFile thirtyTwoPads()
{
    // The last one, pad 31 = 3 * 8 + 7, is stored as bank-D/pad-8.wav, the entry that the case on
    // the import's total expects to be refused.
    OstraProjectFile file;

    for (int pad = 0; pad < 32; ++pad)
        file.padWithSample(pad, "pad " + juce::String(pad), ostraSampleBytes);

    return file;
}

std::string ostraZipOf(const OstraProjectFile& file)
{
    return forgeZip(forgedEntries(file));
}

std::string ostraZipWith(const std::function<void(OstraProjectFile&)>& change)
{
    // A fresh project for each call, so no case sees another's edits.
    auto file = validOstraProject();
    change(file);
    return ostraZipOf(file);
}

// Meant for what the project's contents can't express, such as a false size or a link attribute.
// The change runs after the entries are listed and before they become bytes.
std::string ostraForgedWith(const std::function<void(std::vector<ForgedZipEntry>&)>& change,
                       const OstraProjectFile& file = validOstraProject())
{
    auto entries = forgedEntries(file);
    change(entries);
    return forgeZip(entries);
}

// A depth of 2 gives {"uiState": [[]]}. The brackets balance, so it is the depth and not a syntax
// error that stops the parser.
std::string nestedOstraArrays(int depth)
{
    return "{\"uiState\": " + std::string(static_cast<std::size_t>(depth), '[')
           + std::string(static_cast<std::size_t>(depth), ']') + "}";
}

class OstraHostileInputTest : public ForeignHostileInputTest
{
protected:
    OstraHostileInputTest() : ForeignHostileInputTest("ostra") {}
};

// Runs for both lists of cases below. The error code is the same throughout, so the message is
// what tells the causes apart.
TEST_P(OstraHostileInputTest, FailsWithItsMessageAndChangesNothing)
{
    expectRefusalChangesNothing("ostra-import-failed");
}

// A case holds its name, a function that makes the file's bytes, the expected message and, where a
// limit is tested, a function that tightens the options. The names become part of the test names,
// so they must be unique and consist of letters, digits or underscores. The text in brokenJson has
// 13 characters, and the error is reported at column 14, just past its end.
INSTANTIATE_TEST_SUITE_P(
    Cases, OstraHostileInputTest,
    testing::Values(
        HostileCase { "notAZip", [] { return std::string("this is no archive at all"); }, unreadableOstra },
        HostileCase { "emptyFile", [] { return std::string(); }, unreadableOstra },
        HostileCase { "noEntries", [] { return forgeZip({}); }, unreadableOstra },
        HostileCase { "noConfig", [] { return ostraZipWith([](auto& f) { f.removeEntry("config.json"); }); },
                      "OSTRA project is missing config.json" },
        HostileCase { "nestedConfig",
                      []
                      {
                          // Only the entry's name changes: a config.json inside a folder doesn't
                          // count as the project's own.
                          return ostraForgedWith([](auto& entries)
                                            { entryNamed(entries, "config.json").name = "project/config.json"; });
                      },
                      "OSTRA project is missing config.json" },
        HostileCase { "configAnArray", [] { return ostraZipWith([](auto& f) { f.setEntry("config.json", "[1]"); }); },
                      notOstra },
        HostileCase { "configAText", [] { return ostraZipWith([](auto& f) { f.setEntry("config.json", "\"ostra\""); }); },
                      notOstra },
        HostileCase { "brokenJson",
                      [] { return ostraZipWith([](auto& f) { f.setEntry("config.json", "{\"uiState\": {"); }); },
                      "Could not parse config.json from the OSTRA project: it is not valid JSON at line 1, column 14." },
        HostileCase { "nullJson", [] { return ostraZipWith([](auto& f) { f.setEntry("config.json", "null"); }); },
                      "Could not parse config.json from the OSTRA project: it holds only null." },
        HostileCase { "noUiState", [] { return ostraZipWith([](auto& f) { f.setEntry("config.json", "{\"pads\": []}"); }); },
                      missingUiState },
        HostileCase { "uiStateAnArray",
                      [] { return ostraZipWith([](auto& f) { f.setEntry("config.json", "{\"uiState\": []}"); }); },
                      missingUiState },
        HostileCase { "nestedHundredThousandDeep",
                      [] { return ostraZipWith([](auto& f) { f.setEntry("config.json", nestedOstraArrays(100000)); }); },
                      "Could not parse config.json from the OSTRA project: it nests deeper than 256 levels." },
        HostileCase { "noPads",
                      [] { return ostraZipWith([](auto& f) { f.uiState().setProperty("pads", juce::var()); }); },
                      noSamplePadsOstra },
        HostileCase { "padsAreNoObjects",
                      []
                      {
                          // The samples are still in the archive. Pad 0 has one but is a number
                          // here, and the only object, pad 1, has no entry of its own.
                          return ostraZipWith([](auto& f)
                                         { f.uiState().setProperty("pads", juce::JSON::parse("[1, {}, 2]")); });
                      },
                      noSamplePadsOstra },
        HostileCase { "noSampleEntries",
                      []
                      {
                          // The config still lists both pads, but neither has audio any more.
                          return ostraZipWith(
                              [](auto& f)
                              {
                                  f.removeEntry("bank-A/pad-1.wav");
                                  f.removeEntry("bank-B/pad-2.wav");
                              });
                      },
                      noSamplePadsOstra },
        HostileCase { "samplesWithoutFrames",
                      []
                      {
                          // Audio without frames and data that isn't WAV each cost just their own
                          // pad. The import is refused because no other pad is left.
                          return ostraZipWith(
                              [](auto& f)
                              {
                                  f.setEntry("bank-A/pad-1.wav", pcmWavBytes(1, 44100, 16, 0));
                                  f.setEntry("bank-B/pad-2.wav", "not a wav file");
                              });
                      },
                      noSamplePadsOstra },
        HostileCase { "theOnlySampleIsASymbolicLink",
                      []
                      {
                          // A single pad, so that no other sample keeps the import going. The
                          // entry's content is the link's target, which is how zip archives store
                          // a link.
                          OstraProjectFile file;
                          file.padWithSample(0, "Kick", "/etc/passwd");
                          return ostraForgedWith([](auto& entries)
                                            { entryNamed(entries, "bank-A/pad-1.wav").externalAttributes =
                                                  symbolicLinkAttributes; },
                                            file);
                      },
                      noSamplePadsOstra },
        HostileCase { "sampleInflatesPastItsDeclaration",
                      []
                      {
                          return ostraForgedWith(
                              [](auto& entries)
                              {
                                  auto& sample = entryNamed(entries, "bank-A/pad-1.wav");
                                  // 64 MiB of zeros deflate to very little, while the declared
                                  // size below stays that of the original sample. The entry
                                  // inflates far past its record, which refuses the whole import
                                  // instead of leaving out the pad.
                                  sample.content += std::string(std::size_t { 64 } << 20, '\0');
                                  sample.deflate = true;
                                  sample.declaredSize = static_cast<std::uint32_t>(ostraSampleBytes.size());
                              });
                      },
                      "Could not read bank-A/pad-1.wav from the OSTRA project." },
        HostileCase { "sampleShorterThanDeclared",
                      []
                      {
                          return ostraForgedWith(
                              [](auto& entries)
                              {
                                  // The data ends ten bytes before the size that the archive
                                  // records.
                                  entryNamed(entries, "bank-B/pad-2.wav").declaredSize =
                                      static_cast<std::uint32_t>(ostraSampleBytes.size() + 10);
                              });
                      },
                      "Could not read bank-B/pad-2.wav from the OSTRA project." },
        HostileCase { "sampleDeclaresThreeGiB",
                      []
                      {
                          // 3u << 30 is 3221225472, which fits an unsigned 32-bit field but lies
                          // above the signed maximum of 2147483647. The entry's real data stays
                          // small.
                          return ostraForgedWith([](auto& entries)
                                            { entryNamed(entries, "bank-A/pad-1.wav").declaredSize = 3u << 30; });
                      },
                      "Could not read bank-A/pad-1.wav from the OSTRA project." },
        HostileCase { "sampleOverItsCap", [] { return ostraZipOf(validOstraProject()); },
                      "Could not read bank-A/pad-1.wav from the OSTRA project.",
                      [](ProjectLibraryOptions& o)
                      {
                          // One byte less than the sample needs, so the limit is tested right at
                          // its edge.
                          o.foreignImportLimits.maximumSampleBytes =
                              static_cast<std::int64_t>(ostraSampleBytes.size()) - 1;
                      } },
        // The config and 31 samples fit; the last pad's sample passes the import's total.
        HostileCase { "thirtyTwoPadsOverTheImportsTotal", [] { return ostraZipOf(thirtyTwoPads()); },
                      "Could not read bank-D/pad-8.wav from the OSTRA project.",
                      [](ProjectLibraryOptions& o)
                      {
                          const auto sample = static_cast<std::int64_t>(ostraSampleBytes.size());
                          // Takes the project file's first entry to be its config; the sum below
                          // is wrong if another entry comes first.
                          const auto config =
                              static_cast<std::int64_t>(thirtyTwoPads().entries().front().second.size());
                          // The config counts toward the total as well. Room for 31 and a half
                          // samples lets pads 0 to 30 in and stops at pad 31, whatever size the
                          // sample has.
                          o.foreignImportLimits.maximumImportBytes = config + 31 * sample + sample / 2;
                      } },
        HostileCase { "configOverItsCap", [] { return ostraZipOf(validOstraProject()); },
                      "Could not read config.json from the OSTRA project.",
                      [](ProjectLibraryOptions& o) { o.foreignImportLimits.maximumJsonDocumentBytes = 64; } },
        HostileCase { "moreNotesThanTheLimit",
                      [] { return ostraZipOf(validOstraProject()); }, tooLarge,
                      [](ProjectLibraryOptions& o) { o.foreignImportLimits.maximumSequencerEvents = 1; } },
        HostileCase { "aSongStepRepeatedWithoutEnd",
                      []
                      {
                          return ostraZipWith(
                              [](auto& f)
                              {
                                  f.transport().setProperty("isSongMode", true);
                                  // Step 1 is repeated 2147483647 times, the largest signed 32-bit
                                  // number. Each repeat copies the segment's notes, so the limit
                                  // of 1000 has to end the import long before the last repeat.
                                  f.setSong("[1]", "[2147483647]");
                              });
                      },
                      tooLarge,
                      [](ProjectLibraryOptions& o) { o.foreignImportLimits.maximumSequencerEvents = 1000; } }),
    [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// One entry not as the archive records it is refused naming the entry.
INSTANTIATE_TEST_SUITE_P(
    DamagedEntries, OstraHostileInputTest,
    testing::ValuesIn(damagedEntryCases("OSTRA project", "bank-A/pad-1.wav", [](const auto& change) { return ostraForgedWith(change); })),
    [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

TEST_F(OstraHostileInputTest, ASymbolicLinkCountsAsMissingAndTheNextEntryServes)
{
    auto file = validOstraProject();
    file.setEntry("bank-A/pad-1-link.wav", "/etc/passwd");
    // Taking the real sample out and setting it again puts it behind the link. Both names fit bank
    // A's first pad, so the search meets the link first and has to go on to the next entry.
    file.removeEntry("bank-A/pad-1.wav");
    file.setEntry("bank-A/pad-1.wav", ostraSampleBytes);
    const auto bytes = ostraForgedWith(
        [](auto& entries) { entryNamed(entries, "bank-A/pad-1-link.wav").externalAttributes = symbolicLinkAttributes; },
        file);

    const auto result = importBytes(bytes, options());

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(entryNames(result.packageLocation.getChildFile("assets")),
              (std::vector<std::string> { "Kick.wav", "Snare.wav" }));
    // The link's content is a path, so equal bytes show that the asset came from the real entry.
    EXPECT_EQ(readBytes(result.packageLocation.getChildFile("assets/Kick.wav")), ostraSampleBytes);
}

TEST_F(OstraHostileInputTest, EntryNamesWithBackslashesAreFound)
{
    // The stored name holds a single backslash, escaped here. Unless it is read as a slash, pad 9
    // finds no sample and Snare.wav is absent from the package.
    const auto bytes = ostraForgedWith([](auto& entries)
                                  { entryNamed(entries, "bank-B/pad-2.wav").name = "bank-B\\pad-2.wav"; });

    const auto result = importBytes(bytes, options());

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(entryNames(result.packageLocation.getChildFile("assets")),
              (std::vector<std::string> { "Kick.wav", "Snare.wav" }));
}

// Valid JSON is read whole: numbers beyond a double's or a 64-bit integer's range, in a key
// nobody reads, leave the project importable.
TEST_F(OstraHostileInputTest, AConfigWithNumbersOutOfRangeImports)
{
    const auto bytes = ostraForgedWith([](auto& entries) {
        auto& config = entryNamed(entries, "config.json").content;
        // Puts the new key in front of the others: the old text is taken from just after its first
        // brace, which the new text supplies again. The right side is complete before the
        // assignment, so the old text can still be read there.
        config = "{\"unread\": [18446744073709551615, 1e999, -9223372036854775808], " + config.substr(config.find('{') + 1);
    });

    const auto result = importBytes(bytes, options());

    ASSERT_TRUE(result.ok) << result.message;
}

TEST_F(OstraHostileInputTest, TheFramesOwnFailuresNameOstra)
{
    // Each row gives a name, the files whose writing fails, the error code and the message. The
    // sample row alone has a code that names the format; for the manifest and the state, the
    // message is what names it.
    const std::vector<FrameFailureCase> cases {
        { "sample", "*.wav", "ostra-import-failed", "Could not write OSTRA sample into the project package." },
        { "manifest", "manifest.json", "manifest-write-failed", "Could not write imported OSTRA project manifest." },
        { "state", "project.json", "project-write-failed", "Could not write imported OSTRA project state." },
    };

    // The archive is a valid one, so the failures come from writing the package and not from
    // reading the project.
    expectFrameFailuresChangeNothing(ostraZipOf(validOstraProject()), cases);
}
} // namespace
