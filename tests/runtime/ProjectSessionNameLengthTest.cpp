/*
 * Checks the length limit on names for pads, audio tracks, patterns and sequences. One
 * parameterised test runs the same steps for the four kinds through a pair of functions, one that
 * sets a name and one that reads it back. The helpers create the track, pattern or sequence when
 * it is first asked for, so the first naming in a test also does the set-up. A separate test
 * covers creation under a name that is too long.
 */
#include "SequencerCommandFixture.h"
#include "runtime/NameLengthLimit.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace nolk::runtime::test
{
namespace
{

const domain::PadTrackId firstPad { "pad-track-1-1" };

// One way of naming something of the project, and how its name reads back.
struct NamingCase
{
    const char* label;
    std::function<bool(SequencerCommandFixture&, const juce::String&)> name;
    std::function<juce::String(SequencerCommandFixture&)> storedName;
};

// GoogleTest finds this by argument-dependent lookup and uses it in its messages. Without it, a
// case would be printed as raw bytes.
void PrintTo(const NamingCase& testCase, std::ostream* stream)
{
    *stream << testCase.label;
}

// Creates the track on first use and returns 1 in either case, so it relies on the first track of
// a new session getting that id.
std::uint64_t audioTrack(SequencerCommandFixture& f)
{
    std::uint64_t id = 0;
    if (f.session.findAudioTrack(1) == nullptr)
        EXPECT_TRUE(f.session.createAudioTrackForSongTimeline(f.engine, id, domain::AudioTrackChannelMode::stereo));
    return 1;
}

int patternCount(SequencerCommandFixture& f)
{
    int count = 0;
    for (int group = 0; group <= 8; ++group)
        count += f.patterns().getPatternCountForGroup(group);
    return count;
}

// The static id outlives the fixture, which is new for each test. The lookup notices when the
// current session has no such pattern and creates one, so an id left from an earlier test is not
// trusted.
std::uint64_t pattern(SequencerCommandFixture& f)
{
    static std::uint64_t created = 0;
    if (f.patterns().findPattern(created) == nullptr)
        EXPECT_TRUE(f.session.createSequencerPattern(f.engine, "FIRST", created));
    return created;
}

std::uint8_t sequence(SequencerCommandFixture& f)
{
    if (f.sequences().findSequence(1) == nullptr)
    {
        std::uint8_t number = 0;
        EXPECT_TRUE(f.session.createSequencerSequence(f.engine, "FIRST", number, false));
    }
    return 1;
}

class ProjectSessionNameLengthTest : public testing::TestWithParam<NamingCase>
{
protected:
    SequencerCommandFixture f;
};

// A name a save could not hold, or a label could not show, is refused when it is set: nothing
// changes, nobody is told. The longest name allowed is stored whole.
TEST_P(ProjectSessionNameLengthTest, RefusesANameLongerThanTheLongestAndKeepsTheOldOne)
{
    const auto& testCase = GetParam();
    // Also creates the named thing, so the generation read and the log cleared below already have
    // that behind them.
    ASSERT_TRUE(testCase.name(f, "FIRST NAME"));
    const auto stored = testCase.storedName(f);
    const auto generation = f.session.getModelGeneration();
    f.log.clear();

    // One character over the limit tests the boundary, and 100000 tests a length far beyond it.
    for (const int length : { runtime::longestName + 1, 100000 })
    {
        SCOPED_TRACE(length);
        EXPECT_FALSE(testCase.name(f, juce::String::repeatedString("N", length)));
        EXPECT_EQ(testCase.storedName(f), stored);
        EXPECT_EQ(f.session.getModelGeneration(), generation);
        EXPECT_TRUE(f.log.empty());
    }

    // Blanks around a name are not counted.
    const auto longest = juce::String::repeatedString("L", runtime::longestName);
    // Passes longestName + 4 characters, which is accepted because the four blanks are trimmed
    // before counting.
    ASSERT_TRUE(testCase.name(f, "  " + longest + "  "));
    EXPECT_EQ(testCase.storedName(f), longest);
}

const NamingCase namingCases[] = {
    { "pad",
      [](SequencerCommandFixture& f, const juce::String& name) { return f.session.renamePadTrack(firstPad, name); },
      [](SequencerCommandFixture& f) { return juce::String(f.session.findPadTrack(firstPad)->name()); } },
    { "audioTrack",
      [](SequencerCommandFixture& f, const juce::String& name) { return f.session.renameAudioTrack(audioTrack(f), name); },
      [](SequencerCommandFixture& f) { return juce::String(f.session.findAudioTrack(audioTrack(f))->name()); } },
    { "pattern",
      [](SequencerCommandFixture& f, const juce::String& name) {
          return f.session.renameSequencerPattern(f.engine, pattern(f), name);
      },
      [](SequencerCommandFixture& f) { return f.patterns().findPattern(pattern(f))->name; } },
    { "sequence",
      [](SequencerCommandFixture& f, const juce::String& name) {
          return f.session.renameSequencerSequence(f.engine, sequence(f), name);
      },
      [](SequencerCommandFixture& f) { return f.sequences().findSequence(sequence(f))->name; } },
};

// The label becomes part of the test name, so labels must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Names, ProjectSessionNameLengthTest, testing::ValuesIn(namingCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A pattern or sequence is not made under a name too long to keep.
TEST(ProjectSessionNameLengthCreationTest, NewPatternsAndSequencesRefuseANameTooLong)
{
    SequencerCommandFixture f;
    const auto tooLong = juce::String::repeatedString("N", runtime::longestName + 1);
    // Both outputs start at 7 so that a value written by a refused call can be told from one left
    // alone. The sequence number is expected to come back as 0.
    std::uint64_t patternId = 7;
    std::uint8_t number = 7;

    EXPECT_FALSE(f.session.createSequencerPattern(f.engine, tooLong, patternId));
    EXPECT_FALSE(f.session.createSequencerSequence(f.engine, tooLong, number, false));

    EXPECT_EQ(patternCount(f), 0);
    EXPECT_EQ(number, 0u);
    EXPECT_TRUE(f.log.empty());
}

} // namespace
} // namespace nolk::runtime::test
