// The sequencer's MIDI sends come from the rendering thread, which never waits for the output
// lock: a note-off that finds it busy is queued and goes out before the next message, so no
// note is left sounding however the two threads meet.
#include "desktop/controller/DesktopMidiInstrumentOutput.h"

#include "tests/support/FakeMidiOutputs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace nolk::desktop
{
namespace
{

domain::MidiInstrumentSource synth()
{
    domain::MidiInstrumentSource source;
    source.midiOutputIdentifier = "synth";
    return source;
}

class MidiInstrumentOutputLockTest : public ::testing::Test
{
protected:
    MidiInstrumentOutputLockTest()
    {
        system.connected = { "synth" };
        EXPECT_TRUE(output.ensureMidiInstrumentOutputOpen(synth()));
    }

    // Runs the sends on another thread while this one holds the output lock.
    template <typename Sends>
    void whileLockIsBusy(Sends sends)
    {
        const juce::ScopedLock held(output.lock());
        std::thread rendering(sends);
        rendering.join();
    }

    test::FakeMidiOutputs system;
    DesktopMidiInstrumentOutput output { system.opener() };
};

TEST_F(MidiInstrumentOutputLockTest, ANoteOffFindingTheLockBusyGoesOutBeforeTheNextMessage)
{
    output.sendMidiInstrumentSequencerOutput(synth(), 64, 100, true);
    whileLockIsBusy([this] {
        output.sendMidiInstrumentSequencerOutput(synth(), 64, 0, false);
        output.sendMidiInstrumentSequencerOutput(synth(), 67, 100, true); // a note-on may be dropped
    });
    auto& device = system.device("synth");
    EXPECT_EQ(device.soundingNotes(), (std::set<int> { 64 })) << "nothing could be sent yet";

    output.sendMidiInstrumentSequencerOutput(synth(), 72, 100, true);
    const auto received = device.received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_TRUE(received[1].isNoteOff());
    EXPECT_EQ(received[1].getNoteNumber(), 64);
    EXPECT_EQ(device.soundingNotes(), (std::set<int> { 72 }));

    // The periodic flush sends a queued note-off even when no other message follows.
    whileLockIsBusy([this] { output.sendMidiInstrumentSequencerOutput(synth(), 72, 0, false); });
    output.flushQueuedNoteOffs();
    EXPECT_TRUE(device.soundingNotes().empty());
}

TEST_F(MidiInstrumentOutputLockTest, MoreQueuedNoteOffsThanRoomEndInAllNotesOff)
{
    whileLockIsBusy([this] {
        for (int index = 0; index < DesktopMidiInstrumentOutput::queuedNoteOffCapacity + 10; ++index)
            output.sendMidiInstrumentSequencerOutput(synth(), index % 128, 0, false);
    });
    output.flushQueuedNoteOffs();
    const auto received = system.device("synth").received();
    ASSERT_FALSE(received.empty());
    EXPECT_TRUE(received.back().isAllNotesOff());
}

TEST_F(MidiInstrumentOutputLockTest, SendsRacingAuditionsAndSilencingLeaveNothingSounding)
{
    // The rendering side is bounded so everything sent fits in the recording device: a
    // dropped final All Notes Off would look like a note left sounding.
    constexpr int maximumRenderedPairs = 1500;
    std::atomic<bool> stop { false };
    std::thread rendering([&] {
        int note = 0;
        for (int pair = 0; pair < maximumRenderedPairs && !stop.load(); ++pair)
        {
            output.sendMidiInstrumentSequencerOutput(synth(), 36 + note, 100, true);
            output.sendMidiInstrumentSequencerOutput(synth(), 36 + note, 0, false);
            note = (note + 1) % 24;
        }
    });
    ui::PadAuditionRequest request;
    request.padTrackId = domain::PadTrackId(std::string("pad-track-1-1"));
    for (int round = 0; round < 200; ++round)
    {
        request.gesture = ui::PadAuditionGesture::press;
        output.sendMidiInstrumentAudition(synth(), request, true);
        request.gesture = ui::PadAuditionGesture::release;
        output.sendMidiInstrumentAudition(synth(), request, false);
    }
    stop.store(true);
    rendering.join();
    output.silenceAllOutputs();
    ASSERT_FALSE(system.device("synth").droppedMessages());
    EXPECT_TRUE(system.device("synth").soundingNotes().empty());
}

} // namespace
} // namespace nolk::desktop
