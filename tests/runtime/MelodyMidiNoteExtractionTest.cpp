// The melody detector: frame pitches from audio, and the joining of frames into notes.
#include "MidiExtractionAudioFixtures.h"
#include "runtime/MelodyMidiNoteExtraction.h"

#include <gtest/gtest.h>

namespace nolk::runtime
{
namespace
{

// At this rate a 2048-sample frame lasts about 186 ms and the 512-sample step about 46 ms; the
// limits tested below fall between multiples of that step.
constexpr double rate = 11025.0;

// Frames as the detector makes them: 2048 samples long, 512 apart.
class Frames
{
public:
    // Appends `count` equal frames and returns the builder, so a test reads as a chain of sounds
    // and gaps.
    Frames& voiced(std::int32_t note, int count = 1, double level = 0.5, double confidence = 0.8)
    {
        for (int i = 0; i < count; ++i)
        {
            auto observation = next();
            observation.voiced = true;
            observation.note = note;
            observation.pitch = note;
            observation.level = level;
            observation.confidence = confidence;
            list.push_back(observation);
        }
        return *this;
    }

    // Silent frames still take up positions, so a gap moves whatever follows: after 10 voiced and
    // 3 unvoiced frames, the next starts at sample 13 × 512.
    Frames& unvoiced(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            list.push_back(next());
        return *this;
    }

    std::vector<TimelineAudioMidiExtractionNote> join(std::int64_t lengthTicks = 1'000'000) const
    {
        // One tick per sample: ticks show the sample positions.
        const double seconds = static_cast<double>(lengthTicks) / rate;
        // The default million ticks reach far past the short chains, so the clip's end cuts
        // nothing unless a test asks for it.
        return joinMelodyObservations(list, { rate, seconds, lengthTicks }, nullptr);
    }

    // Refers into the builder. Called on a temporary chain, the result has to be copied in the
    // same statement, as `const auto` does.
    const std::vector<PitchObservation>& observations() const { return list; }

private:
    // The position comes from the list's size, so each frame must be appended before the next is
    // made, or two would share a start.
    PitchObservation next() const
    {
        PitchObservation observation;
        observation.startSample = static_cast<std::int64_t>(list.size()) * 512;
        observation.endSample = observation.startSample + 2048;
        return observation;
    }

    std::vector<PitchObservation> list;
};

std::vector<std::int32_t> noteKeysOf(const std::vector<TimelineAudioMidiExtractionNote>& notes)
{
    std::vector<std::int32_t> keys;
    for (const auto& note : notes)
        keys.push_back(note.key);
    return keys;
}

TEST(MelodyMidiNoteExtractionTest, ASineAt440HzIsOneA4)
{
    const auto audio = test::analysisAudioOf(test::sineTone(440.0, 0.5), 2.0);
    const auto notes = extractMelodyMidiNotes(audio, 384, nullptr);

    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].key, 69);
    EXPECT_EQ(notes[0].startTick, 0);
    // Whole frames need not reach the last sample: of 22050 samples the last full frame ends at
    // 22016, which is about 383.4 ticks of 384.
    EXPECT_NEAR(static_cast<double>(notes[0].lengthTicks), 384.0, 2.0);
    EXPECT_GT(notes[0].confidence, 0.5);
}

TEST(MelodyMidiNoteExtractionTest, GivesNothingForSilenceShortAudioOrACancel)
{
    EXPECT_TRUE(extractMelodyMidiNotes(test::analysisAudioOf({}, 2.0), 384, nullptr).empty());
    const auto sine = test::sineTone(440.0, 0.5);
    // 2047 samples are one short of a single frame.
    EXPECT_TRUE(extractMelodyMidiNotes(test::analysisAudioOf(sine, 2047.0 / rate), 384, nullptr).empty());
    EXPECT_TRUE(extractMelodyMidiNotes(test::analysisAudioOf(sine, 2.0), 0, nullptr).empty());
    std::atomic<bool> cancelled { true };
    EXPECT_TRUE(extractMelodyMidiNotes(test::analysisAudioOf(sine, 2.0), 384, &cancelled).empty());
}

TEST(MelodyMidiNoteExtractionTest, FoldsAnOctaveJumpBackNextToTheNoteBefore)
{
    // A4, half a second an octave up, then A4 again: all heard next to A4.
    const auto sound = [](double t)
    { return 0.5 * std::sin(2.0 * juce::MathConstants<double>::pi * (t >= 0.9 && t < 1.4 ? 880.0 : 440.0) * t); };
    const auto observations = melodyPitchObservations(test::analysisAudioOf(sound, 2.0), nullptr);
    for (const auto& observation : observations)
    {
        if (observation.voiced)
        {
            // Left unfolded, 880 Hz would read as 81, twelve semitones away and well outside the
            // tolerance.
            EXPECT_NEAR(observation.pitch, 69.0, 1.0) << observation.startSample;
        }
    }
}

TEST(MelodyNoteJoiningTest, UnvoicedFramesEndANoteOnlyOnTheThird)
{
    const auto twoGaps = Frames().voiced(60, 10).unvoiced(2).voiced(60, 10).join();
    ASSERT_EQ(twoGaps.size(), 1u);
    EXPECT_EQ(twoGaps[0].startTick, 0);
    // Frames 0 to 21, the two silent ones included, form one note that runs to the end of frame
    // 21.
    EXPECT_EQ(twoGaps[0].lengthTicks, 21 * 512 + 2048);

    const auto threeGaps = Frames().voiced(60, 10).unvoiced(3).voiced(60, 10).join();
    ASSERT_EQ(threeGaps.size(), 2u);
    EXPECT_EQ(threeGaps[0].lengthTicks, 9 * 512 + 2048); // ends with its last voiced frame
    EXPECT_EQ(threeGaps[1].startTick, 13 * 512);
}

TEST(MelodyNoteJoiningTest, TwoFramesOffTheNoteSplitItAtTheFirstOfThem)
{
    // One frame on 64 is passed over because the following frame is back on 60.
    const auto stray = Frames().voiced(60, 5).voiced(64).voiced(60, 5).join();
    EXPECT_EQ(noteKeysOf(stray), (std::vector<std::int32_t> { 60 }));

    // The two frames off 60 need not agree with each other: 64 followed by 65 still splits the
    // note.
    const auto moved = Frames().voiced(60, 5).voiced(64).voiced(65).voiced(64, 5).join();
    ASSERT_EQ(noteKeysOf(moved), (std::vector<std::int32_t> { 60, 64 }));
    // Cut where the next note starts, at 2560 samples, although its last frame reaches to 4096.
    EXPECT_EQ(moved[0].lengthTicks, 5 * 512);
    EXPECT_EQ(moved[1].startTick, 5 * 512);
}

// 70 ms is about 772 samples, between the one-step and two-step notes tried here.
TEST(MelodyNoteJoiningTest, DropsNotesShorterThan70Milliseconds)
{
    // Cut off by the next note after 512 samples (46 ms), or after 1024 samples (93 ms).
    const auto dropped = Frames().voiced(60).voiced(64, 4).join();
    EXPECT_EQ(noteKeysOf(dropped), (std::vector<std::int32_t> { 64 }));

    const auto kept = Frames().voiced(60, 2).voiced(64, 4).join();
    EXPECT_EQ(noteKeysOf(kept), (std::vector<std::int32_t> { 60, 64 }));
}

// 160 ms is about 1764 samples, so three steps (1536) are too soon and four (2048) are enough. The
// second and third cases each miss just one of the two conditions.
TEST(MelodyNoteJoiningTest, ALouderReattackAfterMoreThan160MillisecondsStartsANewNote)
{
    struct Case
    {
        const char* name;
        int framesBefore; // the re-struck frame starts at framesBefore × 512 samples
        double level;
        std::size_t notes;
    };
    const Case cases[] = {
        { "1.7 times louder after 186 ms", 4, 0.51, 2 },
        { "1.6 times louder after 186 ms", 4, 0.48, 1 },
        { "1.7 times louder after 139 ms", 3, 0.51, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto notes = Frames().voiced(60, c.framesBefore, 0.3).voiced(60, 4, c.level).join();
        ASSERT_EQ(notes.size(), c.notes);
        // Only a split gives a second note to look at.
        if (c.notes == 2)
        {
            EXPECT_EQ(notes[1].startTick, c.framesBefore * 512);
        }
    }
}

TEST(MelodyNoteJoiningTest, KeyIsTheWeightedMeanAndVelocityFollowsLevelAndConfidence)
{
    // A semitone up for one unsure frame and back is one note, mostly 60.
    const auto notes = Frames().voiced(60, 3, 1.0, 1.0).voiced(61, 1, 1.0, 0.2).voiced(60, 2, 1.0, 1.0).join();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].key, 60);
    EXPECT_EQ(notes[0].velocity, 127);
    // The unsure frame does not pull this down; a plain mean over the six frames would be 5.2 / 6,
    // about 0.87.
    EXPECT_DOUBLE_EQ(notes[0].confidence, 1.0);
}

TEST(MelodyNoteJoiningTest, StopsAt512Notes)
{
    Frames frames;
    // Three silent frames end each note, and three voiced ones last 3072 samples, well over the
    // minimum, so all 600 would count without the limit.
    for (int i = 0; i < 600; ++i)
        frames.voiced(60 + (i % 2) * 5, 3).unvoiced(3);
    // 3600 frames span about 1.8 million samples, more than the default length, which would end
    // the notes before the limit is reached.
    const auto notes = frames.join(100'000'000);
    EXPECT_EQ(notes.size(), maximumMelodyNotes);
}

TEST(MelodyNoteJoiningTest, NotesMapOntoTheClipAndStopAtItsEnd)
{
    // 20 frames take 11776 samples; the clip stands for 10000 samples over 100 ticks.
    const auto observations = Frames().voiced(60, 10).unvoiced(3).voiced(67, 7).observations();
    const auto notes = joinMelodyObservations(observations, { rate, 10000.0 / rate, 100 }, nullptr);
    ASSERT_EQ(notes.size(), 2u);
    // The second note starts at frame 13, sample 6656, just where the first one ends; 66.56 ticks
    // rounds to 67 for both, so they meet without a gap.
    EXPECT_EQ(notes[0].startTick, 0);
    EXPECT_EQ(notes[0].lengthTicks, 67); // 6656 samples of 10000
    EXPECT_EQ(notes[1].startTick, 67);
    EXPECT_EQ(notes[1].lengthTicks, 33); // held to the clip's end
}

} // namespace
} // namespace nolk::runtime
