/*
 * Feeds damaged, oversized or deliberately awkward project files to the library's import and
 * checks that each fails with a fixed message while the library and operations folders stay as
 * they were. Small builders derive each bad file from one valid project, so a case differs from a
 * good import in a single respect. The parameter table at the end supplies file bytes, lowered
 * limits and expected message to one shared test body. A companion test imports the same project
 * with the limits set exactly to its size, and two further tests drive the sample text decoder and
 * the XML parser directly.
 */
#include "project/importers/CheckedXmlDocument.h"
#include "project/importers/MemoryBlockText.h"
#include "tests/project/LibraryTestSupport.h"
#include "tests/support/PalloTestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <sys/stat.h>

using namespace nolk::project;
using namespace nolk::project::test;
using nolk::test::PalloProjectFile;
using nolk::test::pcmWavBytes;

namespace
{
// Written to a file that no import should open. Finding this text in a result message would mean
// that an external entity had been resolved.
constexpr const char* canaryText = "CANARY-7f3a9c-NEVER-READ";
// Shared by the cases that fail on file size, import budget or XML, so these are told apart by
// case name and not by message.
constexpr const char* notPallo = "Selected file is not a PALLO project.";
constexpr const char* undecodable = "Could not decode embedded PALLO sample data.";

// The cap tests compare against the size of these bytes, so both samples of the valid project must
// use this same string.
const std::string palloSampleBytes = pcmWavBytes(2, 44100, 16, 441);

std::string validPalloProject()
{
    PalloProjectFile file;
    file.setSample(0, "kick", palloSampleBytes, 441);
    file.setSample(1, "snare", palloSampleBytes, 441);
    return file.text();
}

// Sets a good sample first and then overwrites just its encoded text, so the pad keeps its other
// attributes and the text is the one thing wrong.
std::string withSampleText(const juce::String& text)
{
    PalloProjectFile file;
    file.setSample(0, "kick", palloSampleBytes, 441);
    file.pad(0).setAttribute("embeddedSampleData", text);
    return file.text();
}

// Puts the extra elements just before the root's closing tag. The root counts as a level too, so
// nested(3) reaches four levels: PalloState, Deep, Deep, Deep.
std::string nested(int depth)
{
    auto text = validPalloProject();
    const auto end = text.rfind("</PalloState>");
    std::string deep;

    for (int i = 0; i < depth; ++i)
        deep += "<Deep>";

    for (int i = 0; i < depth; ++i)
        deep += "</Deep>";

    return text.insert(end, deep);
}

struct PalloHostileCase
{
    // Also becomes part of the generated test name, so it must be unique and hold only letters,
    // digits and underscores.
    std::string name;
    // The file's bytes, given the canary file's path.
    std::function<std::string(const juce::File& canary)> bytes;
    // Lowers the limits, given the valid project's size.
    std::function<void(ForeignImportLimits&)> limit;
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const PalloHostileCase& c, std::ostream* out)
{
    *out << c.name;
}

class PalloHostileInputTest : public LibraryFixture, public testing::WithParamInterface<PalloHostileCase>
{
protected:
    PalloHostileInputTest()
    {
        // Both folders must exist before the test body takes its snapshots. A folder created by
        // the import itself could otherwise show up as a change.
        library().createDirectory();
        operations().createDirectory();
        ::chmod(operations().getFullPathName().toRawUTF8(), 0700);
        writeBytes(canary(), canaryText);
    }

    juce::File canary() const { return temporary.file("private/canary.txt"); }
};

// Rebuilds the project on each call. The caps are exact only because the builder gives the same
// number of bytes every time.
std::int64_t sizeOfValidProject()
{
    return static_cast<std::int64_t>(validPalloProject().size());
}

TEST_P(PalloHostileInputTest, FailsWithItsMessageAndChangesNothing)
{
    const auto source = temporary.file("incoming/hostile.pallo");
    // The bytes are produced here and not when the table is built, because the canary's path is
    // known only once the fixture has its temporary folder.
    ASSERT_TRUE(writeBytes(source, GetParam().bytes(canary())));

    auto settings = options();

    // Most cases leave this function empty, and calling an empty std::function throws
    // std::bad_function_call.
    if (GetParam().limit)
        GetParam().limit(settings.foreignImportLimits);

    // Taken after the source is written and before the service is created, so whatever differs
    // afterwards comes from the service or its import.
    const auto before = snapshotTree(library());
    const auto operationsBefore = snapshotTree(operations());

    const auto result = ProjectLibraryService(settings).importProject(source);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.operation, "load");
    EXPECT_EQ(result.code, "pallo-import-failed");
    EXPECT_EQ(result.message, GetParam().message);
    EXPECT_EQ(snapshotTree(library()), before);
    EXPECT_EQ(snapshotTree(operations()), operationsBefore);
    // Matters for the externalEntity case, whose file names the canary's path. The exact message
    // check above would fail as well, but this one says why.
    EXPECT_EQ(result.message.find(canaryText), std::string::npos);
}

// Shares the parameterised fixture but has no parameter, so it must not call GetParam(). It is the
// counterpart of the three cap cases: a limit equal to the size passes, and one byte less fails.
TEST_F(PalloHostileInputTest, TheValidProjectAtItsLimitsImports)
{
    const auto source = temporary.file("incoming/fits.pallo");
    ASSERT_TRUE(writeBytes(source, validPalloProject()));

    auto settings = options();
    settings.foreignImportLimits.maximumSourceFileBytes = sizeOfValidProject();
    settings.foreignImportLimits.maximumImportBytes = sizeOfValidProject();
    // The project holds two samples of this size, so the import can succeed only if the cap
    // applies to each sample and not to their sum.
    settings.foreignImportLimits.maximumSampleBytes = static_cast<std::int64_t>(palloSampleBytes.size());

    const auto result = ProjectLibraryService(settings).importProject(source);

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(readBytes(result.packageLocation.getChildFile("assets/kick.wav")), palloSampleBytes);
}

// Leaves the internal subset open. Each user appends its entity declarations and then closes it
// with "]>" before the root element.
const std::string doctypeHead = "<?xml version=\"1.0\"?>\n<!DOCTYPE PalloState [\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, PalloHostileInputTest,
    testing::Values(
        PalloHostileCase { "fileOverItsCap", [](const juce::File&) { return validPalloProject(); },
                      [](ForeignImportLimits& l) { l.maximumSourceFileBytes = sizeOfValidProject() - 1; }, notPallo },
        PalloHostileCase { "importOverItsBudget", [](const juce::File&) { return validPalloProject(); },
                      [](ForeignImportLimits& l) { l.maximumImportBytes = sizeOfValidProject() - 1; }, notPallo },
        PalloHostileCase { "sampleOverItsCap", [](const juce::File&) { return validPalloProject(); },
                      [](ForeignImportLimits& l)
                      { l.maximumSampleBytes = static_cast<std::int64_t>(palloSampleBytes.size()) - 1; },
                      undecodable },
        PalloHostileCase { "truncatedInTheMiddle",
                      [](const juce::File&)
                      {
                          const auto t = validPalloProject();
                          return t.substr(0, t.size() / 2);
                      },
                      {},
                      notPallo },
        PalloHostileCase { "truncatedInTheLastTag",
                      [](const juce::File&)
                      {
                          const auto t = validPalloProject();
                          // Five characters of the closing tag remain, so the file ends in
                          // "</Pal".
                          return t.substr(0, t.rfind("</PalloState>") + 5);
                      },
                      {},
                      notPallo },
        PalloHostileCase { "truncatedBeforeTheLastTag",
                      [](const juce::File&)
                      {
                          const auto t = validPalloProject();
                          // Every child element is complete here, and only the root is left
                          // unclosed. A parser that tolerates a missing end tag would accept this
                          // file.
                          return t.substr(0, t.rfind("</PalloState>"));
                      },
                      {},
                      notPallo },
        PalloHostileCase { "empty", [](const juce::File&) { return std::string(); }, {}, notPallo },
        PalloHostileCase { "externalEntity",
                      [](const juce::File& canary)
                      {
                          auto text = validPalloProject();
                          // Drops whatever precedes the root, because doctypeHead brings its own
                          // XML declaration and that may stand only at the very start of a
                          // document.
                          const auto body = text.substr(text.find("<PalloState"));
                          auto withEntity = body;
                          // 17 is the length of sampleName="kick" with its quotes. The entity
                          // replaces the name because a sample name is text that could reach the
                          // package or a message.
                          withEntity.replace(withEntity.find("sampleName=\"kick\""), 17, "sampleName=\"&canary;\"");
                          return doctypeHead + "<!ENTITY canary SYSTEM \"" + canary.getFullPathName().toStdString() +
                                 "\">\n]>\n" + withEntity;
                      },
                      {},
                      notPallo },
        PalloHostileCase { "entityExpansion",
                      [](const juce::File&)
                      {
                          std::string entities = "<!ENTITY a0 \"lol\">\n";
                          // Each entity refers to the previous one ten times. a1 is ten times
                          // "lol", a2 a hundred times, and a9 a thousand million times, about 3 GB
                          // of text from a file of a few kilobytes.
                          for (int i = 1; i < 10; ++i)
                          {
                              entities += "<!ENTITY a" + std::to_string(i) + " \"";
                              for (int j = 0; j < 10; ++j)
                                  entities += "&a" + std::to_string(i - 1) + ";";
                              entities += "\">\n";
                          }
                          auto text = validPalloProject();
                          text.replace(text.find("sampleName=\"kick\""), 17, "sampleName=\"&a9;\"");
                          return doctypeHead + entities + "]>\n" + text.substr(text.find("<PalloState"));
                      },
                      {},
                      notPallo },
        PalloHostileCase { "endlesslyRepeatedSong",
                      [](const juce::File&)
                      {
                          PalloProjectFile file;
                          PalloProjectFile::setRow(file.addPattern(16), "patternRowMask", 0, "\x01\x01");
                          // The XML is valid and small, and the size lies in the repeat count
                          // alone. The import has to stop at the limit of 1000 events instead of
                          // first writing out 2147483647 repeats, and it reports this with a
                          // message of its own.
                          file.addSongEntry(0, std::numeric_limits<int>::max());
                          return file.text();
                      },
                      [](ForeignImportLimits& l) { l.maximumSequencerEvents = 1000; },
                      "PALLO project is too large to import." },
        PalloHostileCase { "tenThousandNestedElements", [](const juce::File&) { return nested(10000); }, {}, notPallo },
        PalloHostileCase { "nestedOneTooDeep", [](const juce::File&) { return nested(maximumXmlNesting); }, {}, notPallo },
        PalloHostileCase { "secondRoot", [](const juce::File&) { return validPalloProject() + "<PalloState/>"; }, {}, notPallo },
        PalloHostileCase { "zeroByte",
                      [](const juce::File&)
                      {
                          auto t = validPalloProject();
                          // std::string keeps its length, so the rest of the project still follows
                          // the zero byte. Code that treats the text as a C string would see it
                          // end here.
                          t[t.find("kick")] = '\0';
                          return t;
                      },
                      {},
                      notPallo },
        PalloHostileCase { "notUtf8",
                      [](const juce::File&)
                      {
                          auto t = validPalloProject();
                          // The byte 0xFF occurs in no valid UTF-8 sequence.
                          t[t.find("kick")] = '\xff';
                          return t;
                      },
                      {},
                      notPallo },
        PalloHostileCase { "hugeCount", [](const juce::File&) { return withSampleText("4000000000.AB"); }, {}, undecodable },
        PalloHostileCase { "shortText", [](const juce::File&) { return withSampleText("100.ABCD"); }, {}, undecodable },
        PalloHostileCase { "longText", [](const juce::File&) { return withSampleText("1.ABC"); }, {}, undecodable },
        PalloHostileCase {
            "outsideTheAlphabet", [](const juce::File&) { return withSampleText("2.A=B"); }, {}, undecodable },
        PalloHostileCase { "noDot", [](const juce::File&) { return withSampleText("ABCDEFG"); }, {}, undecodable },
        PalloHostileCase { "signedCount", [](const juce::File&) { return withSampleText("-2.ABC"); }, {}, undecodable },
        PalloHostileCase { "spacedCount", [](const juce::File&) { return withSampleText(" 2.ABC"); }, {}, undecodable },
        PalloHostileCase { "overflowingCount",
                      [](const juce::File&) { return withSampleText("99999999999999999999999.AB"); },
                      {},
                      undecodable }),
    [](const testing::TestParamInfo<PalloHostileCase>& info) { return info.param.name; });

TEST(MemoryBlockTextTest, DecodesWhatTheFrameworkEncodes)
{
    // Three bytes fill four characters exactly. The sizes cover each remainder of that division,
    // at the start and again around 64.
    for (const std::size_t size : { 0, 1, 2, 3, 4, 5, 6, 7, 63, 64, 65, 1000 })
    {
        std::string bytes;

        for (std::size_t i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>((i * 37 + 11) & 0xff));

        const auto text = nolk::test::memoryBlockText(bytes).toStdString();

        EXPECT_EQ(decodeMemoryBlockText(text, static_cast<std::int64_t>(size)), bytes) << size;
        // The limit is inclusive, so one byte less must be refused. For the empty input the limit
        // becomes -1 and even zero bytes are too many.
        EXPECT_EQ(decodeMemoryBlockText(text, static_cast<std::int64_t>(size) - 1), std::nullopt) << size;
    }
}

TEST(CheckedXmlTest, NestingUpToTheLimitIsRead)
{
    std::string text = "<Root>";

    // Starts at 1 because Root is the first level, which makes the depth exactly
    // maximumXmlNesting. The ">" inside the attribute value is legal and must not be taken for the
    // end of the tag.
    for (int i = 1; i < maximumXmlNesting; ++i)
        text += "<Level depth=\"a>b\">";

    for (int i = 1; i < maximumXmlNesting; ++i)
        text += "</Level>";

    text += "</Root><!-- done --><?end?>";

    // A byte order mark and a declaration before the root, and a comment and a processing
    // instruction after it, must not count as errors.
    const auto root = parseCheckedXml("\xEF\xBB\xBF<?xml version=\"1.0\"?>" + text);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->hasTagName("Root"));
    // Inside a CDATA section the DOCTYPE is plain text, so a search for that word alone would
    // wrongly refuse this document.
    const auto withText = parseCheckedXml("<Root><![CDATA[<!DOCTYPE x>]]><Self/></Root>");
    ASSERT_NE(withText, nullptr);
    EXPECT_NE(withText->getChildByName("Self"), nullptr);
}
} // namespace
