// The pattern engine's member of the sequencer state written pattern by pattern and run by run:
// after every kind of edit the text is the plain writer's text of the engine's own value, and
// what it writes anew is the changed part, not the pattern.
#include "PatternEngineTestAccess.h"
#include "sequencer/JsonTextWriter.h"
#include "sequencer/PatternEngineTextWriter.h"
#include "sequencer/SequencerPatternEngine.h"
#include "tests/support/PiecesWrittenAnew.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nolk::sequencer
{
namespace
{
std::string plainText(const SequencerPatternEngine& engine)
{
    std::string text;
    appendMultiLineJsonTextAt(text, engine.saveToVar(), 2);
    return text;
}

std::string joined(const std::vector<PatternEngineTextWriter::Piece>& pieces)
{
    std::string text;
    for (const auto& piece : pieces)
        text += *piece;
    return text;
}

PadEventDefaults hit(std::int64_t length = 12)
{
    PadEventDefaults defaults;
    defaults.lengthTicks = length;
    defaults.velocity = 90;
    return defaults;
}

// A 16-bar pattern with 1,200 events on pad A1 and a few on A2, and two small ones, one named
// with characters that need escaping.
struct Engine
{
    Engine()
    {
        large = engine.createPattern(0, "Large");
        engine.setPatternBars(large, 16);
        for (std::int64_t tick = 0; tick < 6000; tick += 5)
            firstEvents.push_back(engine.addEvent(large, 0, tick, hit()));
        engine.addEvent(large, 1, 48, hit());
        small = engine.createPattern(1, "Fill \"B\" \xc3\xa9\t");
        engine.addEvent(small, 17, 0, hit());
        engine.createPattern(2, "");
    }

    SequencerPatternEngine engine;
    std::uint64_t large = 0;
    std::uint64_t small = 0;
    std::vector<std::uint64_t> firstEvents;
};

TEST(PatternEngineTextWriterTest, EveryTextIsThePlainTextAndOnlyTheChangedRunIsWrittenAgain)
{
    struct Edit
    {
        const char* what;
        std::function<void(Engine&)> apply;
        // What a write after it may write anew at most, in bytes; 0: no bound (a change of the
        // whole pattern).
        std::size_t mostBytesAnew;
    };
    // One event is about 250 bytes; a run at most 64 events.
    constexpr std::size_t twoRuns = 2 * 64 * 260 + 4096;
    const std::vector<Edit> edits {
        { "nothing", [](Engine&) {}, 1024 },
        { "a velocity in the middle of the large phrase",
          [](Engine& e) { e.engine.setEventVelocity(e.large, e.firstEvents[600], 30); }, twoRuns },
        { "an event added in the middle", [](Engine& e) { e.engine.addEvent(e.large, 0, 3001, hit()); }, twoRuns },
        { "an event removed at the start", [](Engine& e) { e.engine.removeEvent(e.large, e.firstEvents[0]); }, twoRuns },
        { "an event moved from the end to the start",
          [](Engine& e) { e.engine.moveEvent(e.large, e.firstEvents[1100], 1); }, twoRuns },
        { "a length cut at the pattern end",
          [](Engine& e) { e.engine.setEventLength(e.large, e.firstEvents[1199], 5000); }, twoRuns },
        // Another pad's phrase edited, then the large one again: its runs were kept meanwhile.
        { "an event added on pad A2", [](Engine& e) { e.engine.addEvent(e.large, 1, 96, hit()); }, 4096 },
        { "a velocity in the large phrase after pad A2's edit",
          [](Engine& e) { e.engine.setEventVelocity(e.large, e.firstEvents[900], 44); }, twoRuns },
        { "a phrase probability of an empty pad",
          [](Engine& e) { e.engine.setPadPhraseProbabilityPercent(e.large, 5, 40); }, 4096 },
        { "the small pattern renamed", [](Engine& e) { e.engine.setPatternName(e.small, "\"q\"\n"); }, 4096 },
        { "a pad phrase cleared", [](Engine& e) { e.engine.clearPadPhrase(e.large, 1); }, 4096 },
        { "events no load would keep, left out",
          [](Engine& e) {
              auto& pattern = SequencerPatternEngineTestAccess::pattern(e.engine, e.small);
              pattern.padPhrases[0].events.push_back({ 9999, 0, 0 });
              pattern.padPhrases[0].events.push_back({ 9998, 768, 24 });
              pattern.padPhrases.push_back({ 77, 18, 0, {} });
          },
          4096 },
        { "the large pattern cut to 8 bars", [](Engine& e) { e.engine.setPatternBars(e.large, 8); }, 0 },
        { "the timing of the large pattern", [](Engine& e) { e.engine.setPatternTiming(e.large, TimingDivision::NoGrid); },
          4096 },
        { "a pattern duplicated",
          [](Engine& e) {
              std::uint64_t copy = 0;
              e.engine.duplicatePattern(e.small, copy);
          },
          0 },
        { "a pattern deleted", [](Engine& e) { e.engine.deletePattern(e.small); }, 1024 },
        { "the large pattern cleared", [](Engine& e) { e.engine.clearPattern(e.large); }, 1024 },
        { "all patterns gone", [](Engine& e) { e.engine.clear(); }, 1024 },
    };

    Engine e;
    PatternEngineTextWriter writer;
    auto last = writer.write(e.engine);
    ASSERT_EQ(joined(last), plainText(e.engine));
    for (const auto& edit : edits)
    {
        SCOPED_TRACE(edit.what);
        edit.apply(e);
        const auto now = writer.write(e.engine);
        EXPECT_EQ(joined(now), plainText(e.engine));
        if (edit.mostBytesAnew != 0)
            EXPECT_LE(nolk::test::bytesWrittenAnew(last, now), edit.mostBytesAnew);
        last = now;
    }
}

TEST(PatternEngineTextWriterTest, AnotherEnginesPatternsOfTheSameIdsAreWrittenFromTheirOwnContent)
{
    // One writer for two engines in turn, as the thread's writer serves every engine: their
    // patterns have the same ids and different events.
    Engine first;
    Engine second;
    second.engine.setEventVelocity(second.large, second.firstEvents[7], 1);
    PatternEngineTextWriter writer;
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_EQ(joined(writer.write(first.engine)), plainText(first.engine));
        EXPECT_EQ(joined(writer.write(second.engine)), plainText(second.engine));
    }
}

} // namespace
} // namespace nolk::sequencer
