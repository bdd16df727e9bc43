// The pattern result put together from kept parts: after every kind of edit it is the result a
// fresh build gives, its written text is the text of its value (in both its forms), and what a
// small edit of a large pattern writes anew is the changed run, not the pattern.
#include "host/HeadlessMcpHost.h"
#include "mcp/McpJson.h"
#include "mcp/McpPatternResultParts.h"
#include "mcp/McpWrittenJson.h"
#include "audio/engine/PadAuditionEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "tests/support/PiecesWrittenAnew.h"
#include "tests/support/ScopedConfigFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
// Equal texts, or where they part, briefly: the texts are too long to print whole.
::testing::AssertionResult sameText(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    const auto at = static_cast<std::size_t>(
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first - actual.begin());
    const auto from = at > 80 ? at - 80 : 0;
    return ::testing::AssertionFailure() << "the texts part at byte " << at << " (of " << actual.size() << " and "
                                         << expected.size() << "): \"" << actual.substr(from, 160) << "\" against \""
                                         << expected.substr(from, 160) << "\"";
}

class McpPatternResultPartsTest : public ::testing::Test
{
public:
    McpPatternResultPartsTest()
    {
        // 640 events on pad A1 (runs of at most 64 each), a few off the grid on A2 and a
        // phrase with only a probability on A3; a small pattern in group B.
        large = patterns().createPattern(0, "Large \"L\" \xc3\xa9");
        patterns().setPatternBars(large, 16);
        for (std::int64_t tick = 0; tick < 6400; tick += 10)
            largeEvents.push_back(patterns().addEvent(large, 0, tick, defaults()));
        for (const auto tick : { 5, 30, 6000 })
            patterns().addEvent(large, 1, tick, defaults());
        patterns().setPadPhraseProbabilityPercent(large, 2, 30);
        small = patterns().createPattern(1, "Small");
        patterns().addEvent(small, 16, 48, defaults());
    }

    sequencer::SequencerPatternEngine& patterns() { return host.audioEngine().sequencerPatternEngine(); }

    static sequencer::PadEventDefaults defaults()
    {
        sequencer::PadEventDefaults made;
        made.lengthTicks = 12;
        made.velocity = 90;
        return made;
    }

    // The load keeps a second phrase for a pad: pad A2's phrase is moved onto pad A1.
    void loadWithA2OnA1()
    {
        const auto saved = patterns().saveToVar();
        for (const auto& pattern : *saved["patterns"].getArray())
            if (static_cast<std::uint64_t>(static_cast<juce::int64>(pattern["patternId"])) == large)
                for (const auto& phrase : *pattern["padPhrases"].getArray())
                    if (static_cast<int>(phrase["globalPadIndex"]) == 1)
                        phrase.getDynamicObject()->setProperty("globalPadIndex", 0);
        ASSERT_TRUE(patterns().loadFromVar(saved));
        const auto loaded = patterns().sharedPattern(large);
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(std::count_if(loaded->padPhrases.begin(), loaded->padPhrases.end(),
                                [](const auto& phrase) { return phrase.globalPadIndex == 0; }),
                  2);
    }

    juce::var answerOf(desktop::McpPatternResultParts& parts, std::uint64_t id)
    {
        return parts.patternResult(host.session(), host.audioEngine(), static_cast<long long>(id));
    }

    juce::MessageManager* messageManager = juce::MessageManager::getInstance();
    nolk::test::ScopedConfigFolder config;
    HeadlessMcpHost host;
    std::uint64_t large = 0;
    std::uint64_t small = 0;
    std::vector<std::uint64_t> largeEvents;
};

TEST_F(McpPatternResultPartsTest, AKeptResultIsTheFreshResultAndWritesAnewWhatChanged)
{
    struct Edit
    {
        const char* what;
        std::function<void(McpPatternResultPartsTest&)> apply;
        // What the large pattern's answer may write anew at most, in bytes; 0: no bound.
        std::size_t mostBytesAnew;
    };
    // An event is about 150 bytes of text in each form; a run at most 64 events.
    constexpr std::size_t twoRuns = 2 * 2 * 64 * 160 + 2048;
    const std::vector<Edit> edits {
        { "nothing", [](auto&) {}, 2048 },
        { "a velocity in the middle",
          [](auto& t) { t.patterns().setEventVelocity(t.large, t.largeEvents[300], 31); }, twoRuns },
        { "an event added off the grid", [](auto& t) { t.patterns().addEvent(t.large, 0, 3001, defaults()); }, twoRuns },
        { "an event added on a step", [](auto& t) { t.patterns().addEvent(t.large, 0, 3024, defaults()); }, twoRuns },
        { "the first event removed", [](auto& t) { t.patterns().removeEvent(t.large, t.largeEvents[0]); }, twoRuns },
        { "an event moved from the end to the start",
          [](auto& t) { t.patterns().moveEvent(t.large, t.largeEvents[600], 1); }, twoRuns },
        { "the small pattern changed", [](auto& t) { t.patterns().addEvent(t.small, 17, 0, defaults()); }, 2048 },
        // Another pad's phrase edited, then the large one again: its runs were kept meanwhile.
        { "an event added on pad A2", [](auto& t) { t.patterns().addEvent(t.large, 1, 4000, defaults()); }, 4096 },
        { "a velocity on pad A1 after pad A2's edit",
          [](auto& t) { t.patterns().setEventVelocity(t.large, t.largeEvents[400], 77); }, twoRuns },
        { "pad A2's phrase gone", [](auto& t) { t.patterns().clearPadPhrase(t.large, 1); }, 2048 },
        { "an event on pad A2 again", [](auto& t) { t.patterns().addEvent(t.large, 1, 7, defaults()); }, 4096 },
        { "a probability on the empty phrase",
          [](auto& t) { t.patterns().setPadPhraseProbabilityPercent(t.large, 2, 0); }, 4096 },
        { "free timing: every step counts again", [](auto& t) {
              t.patterns().setPatternTiming(t.large, sequencer::TimingDivision::NoGrid);
          }, 0 },
        { "a triplet grid", [](auto& t) {
              t.patterns().setPatternTiming(t.large, sequencer::TimingDivision::SixteenthTriplet);
          }, 0 },
        { "the pattern cut to 8 bars", [](auto& t) { t.patterns().setPatternBars(t.large, 8); }, 0 },
        { "renamed", [](auto& t) { t.patterns().setPatternName(t.large, "\\\"\t"); }, 4096 },
        { "two phrases on pad A1, as a loaded pattern can hold", [](auto& t) { t.loadWithA2OnA1(); }, 0 },
        { "cleared", [](auto& t) { t.patterns().clearPattern(t.large); }, 2048 },
    };

    desktop::McpPatternResultParts kept;
    answerOf(kept, large);
    auto last = answerOf(kept, large);
    for (const auto& edit : edits)
    {
        SCOPED_TRACE(edit.what);
        edit.apply(*this);
        // The small pattern is read in between, as another agent would.
        answerOf(kept, small);
        const auto answer = answerOf(kept, large);
        desktop::McpPatternResultParts fresh;
        const auto expected = json::oneLineJson(answerOf(fresh, large));

        EXPECT_TRUE(sameText(json::oneLineJson(answer), expected));
        const auto* written = writtenObjectOf(answer);
        ASSERT_NE(written, nullptr);
        EXPECT_TRUE(sameText(joinedText(written->textPieces()), expected));
        EXPECT_TRUE(sameText(joinedText(written->textInStringPieces()), textInJsonString(expected)));

        // Both forms of the text, as the endpoint sends them.
        const auto pieces = [](const WrittenJsonObject& object) {
            auto all = object.textPieces();
            const auto inString = object.textInStringPieces();
            all.insert(all.end(), inString.begin(), inString.end());
            return all;
        };
        if (edit.mostBytesAnew != 0)
            EXPECT_LE(nolk::test::bytesWrittenAnew(pieces(*writtenObjectOf(last)), pieces(*written)), edit.mostBytesAnew);
        last = answer;
    }
}

} // namespace
} // namespace nolk::mcp::test
