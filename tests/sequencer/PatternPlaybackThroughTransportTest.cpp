/*
 * Builds a snapshot from a pattern edited in the pattern engine, publishes it to the scheduler and
 * feeds the scheduler the blocks the transport hands out. What comes out is gathered as sample
 * positions from the start of playback and compared with a list worked out from ticks. The
 * snapshot is built after the last edit and published before the first block, and the transport
 * has its sample rate and tempo before it plays.
 */
#include "sequencer/PlaybackSnapshotBuilders.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/realtime/SequencerPlaybackScheduler.h"
#include "sequencer/realtime/SequencerTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <tuple>
#include <vector>

using namespace nolk::sequencer;

namespace
{
struct Heard
{
    std::int64_t sample; // from the start of playback
    bool noteOn;
    int pad;
    std::int64_t noteTick;

    bool operator==(const Heard&) const = default;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Heard.
[[maybe_unused]] void PrintTo(const Heard& heard, std::ostream* out)
{
    *out << "{" << (heard.noteOn ? "on" : "off") << " pad " << heard.pad << " @" << heard.sample << " note " << heard.noteTick << "}";
}

// A one-bar pattern played for two passes at 120 BPM and 48 kHz, block by block through the
// transport and the scheduler: every note-on and note-off lands on the very sample its tick
// falls on (250 samples per tick), once.
TEST(PatternPlaybackThroughTransportTest, TwoPassesLandOnTheirExactSamples)
{
    SequencerPatternEngine patterns;
    const auto id = patterns.createPattern(0, "groove");
    ASSERT_TRUE(patterns.setPatternBars(id, 1));
    PadEventDefaults defaults;
    defaults.lengthTicks = 24;
    patterns.addEvent(id, 0, 0, defaults);
    patterns.addEvent(id, 1, 48, defaults);
    const auto nudged = patterns.addEvent(id, 2, 96, defaults);
    ASSERT_TRUE(patterns.setEventNudge(id, nudged, 30)); // 7 ticks later
    patterns.addEvent(id, 3, 200, defaults);
    defaults.lengthTicks = 48;
    patterns.addEvent(id, 4, 336, defaults);
    // A length of 48 from tick 360 would reach 408, past the bar's 384; with 24 the note-off falls
    // on the bar line.
    ASSERT_TRUE(patterns.setEventLength(id, patterns.addEvent(id, 5, 360, defaults), 24));

    auto snapshot = std::make_unique<PatternPlaybackSnapshot>();
    ASSERT_TRUE(buildPatternPlaybackSnapshot(*patterns.findPattern(id), patterns.getRevision(), *snapshot));
    auto scheduler = std::make_unique<SequencerPlaybackScheduler>();
    scheduler->publishPatternSnapshot(*snapshot);
    auto transport = std::make_unique<SequencerTransport>();
    transport->prepare(48000.0);
    transport->setTempoBpm(120.0);
    transport->play();

    // Notes as (pad, note-on tick, note-off tick) in one pass.
    const std::array<std::tuple<int, std::int64_t, std::int64_t>, 6> notes { {
        { 0, 0, 24 }, { 1, 48, 72 }, { 2, 103, 127 }, { 3, 200, 224 }, { 4, 336, 384 }, { 5, 360, 384 } } };
    // At 120 BPM a quarter note is 24000 samples and 96 ticks, hence 250.
    constexpr std::int64_t samplesPerTick = 250;
    constexpr std::int64_t twoPasses = 2 * 384 * samplesPerTick;
    std::vector<Heard> expected;
    for (std::int64_t pass = 0; pass < 2; ++pass)
        for (const auto& [pad, on, off] : notes)
        {
            // Note ticks count on through the passes, and a note-off carries the tick of its
            // note-on: pad 1 in the second pass has 432 for both.
            const auto noteTick = pass * 384 + on;
            expected.push_back({ noteTick * samplesPerTick, true, pad, noteTick });
            // In the second pass the note-offs of pads 4 and 5 fall on sample 192000, just past
            // the last one played.
            if ((pass * 384 + off) * samplesPerTick < twoPasses)
                expected.push_back({ (pass * 384 + off) * samplesPerTick, false, pad, noteTick });
        }

    constexpr int blockSize = 512;
    std::vector<ScheduledPadEvent> events(SequencerPlaybackScheduler::maximumEventsPerBlock);
    std::vector<Heard> heard;
    for (std::int64_t blockStart = 0; blockStart < twoPasses; blockStart += blockSize)
    {
        const auto block = transport->processBlock(blockSize);
        const auto result = scheduler->processBlock(block, events.data(), static_cast<int>(events.size()));
        ASSERT_FALSE(result.overflowed);
        for (int i = 0; i < result.count; ++i)
        {
            const auto& event = events[static_cast<std::size_t>(i)];
            const auto sample = blockStart + event.sampleOffset;
            if (sample < twoPasses)
                heard.push_back({ sample, event.noteOn, event.globalPadIndex, event.tick });
        }
    }

    const auto bySample = [](const Heard& a, const Heard& b) {
        return std::tie(a.sample, a.noteOn, a.pad) < std::tie(b.sample, b.noteOn, b.pad);
    };
    std::sort(expected.begin(), expected.end(), bySample);
    // Checked before heard is sorted, since sorting would hide events that came out late. Order
    // within one sample is left open here; the sort below settles it for the comparison.
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end(), [](const Heard& a, const Heard& b) { return a.sample < b.sample; }));
    std::stable_sort(heard.begin(), heard.end(), bySample);
    EXPECT_EQ(heard, expected);
}

} // namespace
