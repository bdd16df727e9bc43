// What a tempo edit of the session changes in the sequencer state: the transport's tempo and the
// lengths of the timeline's audio clips that follow the tempo. The session's reusing writer
// writes those anew and copies the rest (the patterns, the song's other clips) from its last text.
#include "TimelineSessionFixture.h"
#include "sequencer/ReusingJsonTextWriter.h"
#include "sequencer/SequencerPatternEngine.h"

#include <string>
#include <vector>

namespace nolk::runtime
{
namespace
{

using TempoEditStateTextTest = test::TimelineSessionFixture;

TEST_F(TempoEditStateTextTest, ATempoEditWritesAnewOnlyTheTempoAndTheClipsThatFollowIt)
{
    // A pattern with events on the song beside a one-second clip.
    auto& patterns = sequencer.sequencerPatternEngine();
    const auto pattern = patterns.createPattern(0, "P");
    for (std::int64_t tick = 0; tick < 384; tick += 96)
        ASSERT_NE(patterns.addEvent(pattern, 0, tick, sequencer::PadEventDefaults {}), 0u);
    ASSERT_NE(arrangement().createSequenceBlockFromPattern(patterns, pattern, 0), 0u);
    const auto imported = importOnNewTrack(writeWav("second.wav", 2, 1.0), {}, 384);
    ASSERT_TRUE(imported.ok) << imported.message;

    struct Case
    {
        const char* what;
        bool holdTempo;
        double bpm;
        std::int64_t clipTicks;
        std::vector<std::string> writtenAnew;
    };
    const Case cases[] = {
        { "a clip that follows the tempo", false, 121.0, 194, { "Transport/bpm", "Arrangement/AudioClips/0" } },
        { "a clip that holds its speed", true, 122.0, 194, { "Transport/bpm" } },
    };

    sequencer::ReusingJsonTextWriter writer;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // False when the clip already is so.
        arrangement().setAudioClipHoldTempo(imported.audioClipId, c.holdTempo);
        ASSERT_EQ(clip(imported.audioClipId).holdTempo, c.holdTempo);
        writer.write(engine->saveSequencerState());

        ASSERT_TRUE(session.setSequencerTempoBpm(sequencer, c.bpm));

        EXPECT_EQ(writer.write(engine->saveSequencerState()), engine->saveSequencerStateJson());
        EXPECT_EQ(writer.partsWrittenAnew(), c.writtenAnew);
        EXPECT_EQ(clip(imported.audioClipId).timelineLengthTicks, c.clipTicks);
        EXPECT_EQ(session.getProject().sequencerStateJson(), engine->saveSequencerStateJson());
    }
}

} // namespace
} // namespace nolk::runtime
