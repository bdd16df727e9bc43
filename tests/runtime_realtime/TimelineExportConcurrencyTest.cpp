// A song export renders on its own thread while the message thread goes on editing.
#include "tests/runtime/TimelineRenderFixture.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace nolk::runtime
{
namespace
{

using nolk::test::CheckedWav;

// A tone clip on track 1 and a beat of two sample pads in a sequence block, so that the
// export reads the pads, the mixer and the asset files.
class TimelineExportConcurrencyTest : public test::TimelineRenderFixture
{
protected:
    void SetUp() override
    {
        tone = importSine("TONE", 2.0, 0.25f);
        for (const auto& pad : pads)
        {
            const auto imported = session.audioAssetImporter().import(writeSine("pad.wav", 0.25, 0.25f),
                                                                     test::assetStoreOf(session), {});
            ASSERT_TRUE(imported.succeeded) << imported.errorMessage;
            ASSERT_TRUE(session.assignAudioSampleToPad(pad, imported.sampleSource));
        }
        std::uint64_t pattern = 0;
        ASSERT_TRUE(session.createSequencerPattern(sequencer, "BEAT", pattern));
        for (int step = 0; step < 16; step += 4)
        {
            ASSERT_TRUE(session.toggleSequencerStep(sequencer, pattern, 0, step, {}));
            ASSERT_TRUE(session.toggleSequencerStep(sequencer, pattern, 1, step + 2, {}));
        }
        ASSERT_NE(engine->createSequencerSequenceBlock(pattern, 0), 0u);
    }

    // One edit of the kind a user makes while an export runs: a mix change, or a pad emptied
    // and filled again.
    void edit(int round)
    {
        auto trackMix = session.findAudioTrack(1)->mixState();
        trackMix.levelDecibels = -1.0 - (round % 24); // never back to where it was
        session.setAudioTrackMixState(1, trackMix);
        const auto& pad = pads[static_cast<std::size_t>(round % 2)];
        auto padMix = session.findPadTrack(pad)->mixState();
        padMix.pan = (round % 3) - 1.0;
        session.setPadMixState(pad, padMix);
        if (round % 5 == 0)
        {
            const auto kept = *session.findPadTrack(pad)->audioSampleSource();
            session.clearPadSource(pad);
            session.assignAudioSampleToPad(pad, kept);
        }
    }

    std::uint64_t tone { 0 };
    const std::array<domain::PadTrackId, 2> pads { test::padId(1, 1), test::padId(1, 2) };
};

TEST_F(TimelineExportConcurrencyTest, EditsDuringAnExportChangeNothingInItsFile)
{
    const auto request = exportRequest(0, bar);
    const auto unedited = session.renderTimelineExportToTemporaryFile(request);
    ASSERT_TRUE(unedited.ok) << unedited.message;

    auto job = session.prepareTimelineExportRender(request);
    std::atomic<bool> finished { false };
    TimelineExportRenderResult edited;
    std::thread renderer([&] {
        edited = job.render();
        finished.store(true);
    });
    int round = 0;
    while (! finished.load() || round < 40)
        edit(round++);
    renderer.join();

    ASSERT_TRUE(edited.ok) << edited.message;
    EXPECT_NE(edited.file, unedited.file);
    const auto expected = CheckedWav::read(unedited.file);
    const auto actual = CheckedWav::read(edited.file);
    ASSERT_TRUE(expected.isStereoFloat(44100.0, 88200));
    ASSERT_TRUE(actual.isStereoFloat(44100.0, 88200));
    EXPECT_GT(expected.peak, 0.25f) << "the pads and the clip were heard";
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ(std::memcmp(actual.audio.getReadPointer(channel), expected.audio.getReadPointer(channel),
                              sizeof(float) * 88200),
                  0)
            << "channel " << channel;

    // The edits do change what an export hears: the job rendered from its own copies.
    const auto afterEdits = CheckedWav::read(session.renderTimelineExportToTemporaryFile(exportRequest(0, bar)).file);
    ASSERT_TRUE(afterEdits.isStereoFloat(44100.0, 88200));
    EXPECT_NE(std::memcmp(afterEdits.audio.getReadPointer(0), expected.audio.getReadPointer(0), sizeof(float) * 88200),
              0);
}

} // namespace
} // namespace nolk::runtime
