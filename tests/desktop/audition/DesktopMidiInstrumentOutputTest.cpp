// External-instrument pads through their MIDI output: the notes a press sends, what its
// release ends, shared devices, and no note left sounding by a repeated press, STOP, panic or
// the controller going away.
#include "desktop/controller/DesktopMidiInstrumentOutput.h"

#include "audio/engine/AudioRenderingThread.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FakeMidiOutputs.h"

#include <gtest/gtest.h>

#include <vector>

namespace nolk::desktop
{
namespace
{

// Note-offs are stored with velocity 0, so the defaulted comparison of whole lists ignores
// whatever release velocity was sent.
struct Note
{
    bool on;
    int note;
    int velocity;
    bool operator==(const Note&) const = default;
};

// Keeps the order of arrival, so tests can check that an old note ends before a new one starts.
// Messages that are neither note-on nor note-off, such as All Notes Off, are left out of the list,
// but their channel is still checked.
std::vector<Note> notesOf(const nolk::test::FakeMidiDevice& device)
{
    std::vector<Note> notes;
    for (const auto& message : device.received())
    {
        EXPECT_EQ(message.getChannel(), 1);
        // With JUCE's defaults a note-on of velocity 0 fails isNoteOn() and passes isNoteOff(), so
        // both ways of ending a note give the same entry.
        if (message.isNoteOn())
            notes.push_back({ true, message.getNoteNumber(), message.getVelocity() });
        else if (message.isNoteOff())
            notes.push_back({ false, message.getNoteNumber(), 0 });
    }
    return notes;
}

// With the default root of 60, a press at offset 0 sounds note 60.
domain::MidiInstrumentSource synth(std::string identifier = "synth", int root = 60)
{
    domain::MidiInstrumentSource source;
    source.midiOutputIdentifier = std::move(identifier);
    source.rootNoteMidi = root;
    return source;
}

// An empty chord leaves the interval count at 0, and the press then sounds the single note root
// plus offset. Otherwise each interval is added to that sum: root 60, offset 2 and interval 4 give
// 66.
ui::PadAuditionRequest hit(int offset, int triggerId, int velocity, std::vector<int> chord = {},
                           ui::PadAuditionGesture gesture = ui::PadAuditionGesture::press)
{
    ui::PadAuditionRequest request;
    request.padTrackId = domain::PadTrackId(std::string("pad-track-1-1"));
    request.gesture = gesture;
    request.semitoneOffset = offset;
    request.triggerId = triggerId;
    request.velocity = velocity;
    request.chordIntervalCount = static_cast<int>(chord.size());
    // The copy has no bounds check, so a chord must not be longer than the request's interval
    // array.
    std::copy(chord.begin(), chord.end(), request.chordIntervals.begin());
    return request;
}

// The fake system is declared before the output, so the output is destroyed first and can still
// send its last messages to the devices.
class DesktopMidiInstrumentOutputTest : public ::testing::Test
{
protected:
    // "keys" is left out on purpose: a later test needs a device that is absent at first and
    // connected afterwards.
    DesktopMidiInstrumentOutputTest() { system.connected = { "synth", "drums" }; }

    nolk::test::FakeMidiOutputs system;
    std::unique_ptr<DesktopMidiInstrumentOutput> output =
        std::make_unique<DesktopMidiInstrumentOutput>(system.opener());
};

TEST_F(DesktopMidiInstrumentOutputTest, APressSendsItsClampedNotesAndItsReleaseEndsThem)
{
    struct Case
    {
        int root;
        int offset;
        int velocity;
        std::vector<int> chord;
        std::vector<Note> pressed;
    };
    // The sums behind the rows: 60 + 14 is 74, with velocity 0 raised to 1. 126 + 4 and 126 + 7
    // both pass the top and become 127, and the duplicate is still sent. 36 - 40 is below zero and
    // becomes 0, with velocity 500 cut to 127. In the last row the sixth interval, 17, is dropped.
    const std::vector<Case> cases {
        { 60, 14, 0, {}, { { true, 74, 1 } } },
        { 126, 0, 100, { 0, 4, 7 }, { { true, 126, 100 }, { true, 127, 100 }, { true, 127, 100 } } },
        { 36, -40, 500, {}, { { true, 0, 127 } } },
        { 60, 2, 90, { 0, 4, 7, 10, 14, 17 }, // at most five notes
          { { true, 62, 90 }, { true, 66, 90 }, { true, 69, 90 }, { true, 72, 90 }, { true, 76, 90 } } },
    };
    for (const auto& c : cases)
    {
        auto& device = system.device("synth");
        device.clear();
        const auto source = synth("synth", c.root);
        ASSERT_TRUE(output->sendMidiInstrumentAudition(source, hit(c.offset, 462, c.velocity, c.chord), true));
        EXPECT_EQ(notesOf(device), c.pressed) << c.root << " " << c.offset;

        // The release ends exactly what was pressed, whatever offset it carries.
        ASSERT_TRUE(output->sendMidiInstrumentAudition(
            source, hit(c.offset + 5, 462, 127, {}, ui::PadAuditionGesture::release), false));
        EXPECT_TRUE(device.soundingNotes().empty()) << c.root << " " << c.offset;
        // One note-off is needed per note-on, duplicates included: the chord sent as 126, 127, 127
        // must leave six entries.
        EXPECT_EQ(notesOf(device).size(), c.pressed.size() * 2);
    }
}

// Nothing is held for trigger 7, so the notes come from the request itself: 60 + 3 + 0 is 63 and
// 60 + 3 + 12 is 75. The request's gesture stays at press here; the final false argument is what
// makes the call a release.
TEST_F(DesktopMidiInstrumentOutputTest, AReleaseNeverPressedSendsTheNoteOffsOfItsOwnRequest)
{
    ASSERT_TRUE(output->sendMidiInstrumentAudition(synth(), hit(3, 7, 127, { 0, 12 }), false));
    EXPECT_EQ(notesOf(system.device("synth")), (std::vector<Note> { { false, 63, 0 }, { false, 75, 0 } }));
}

// The old chord's note-offs go out before the new note-on. In the other order, a note found in
// both presses would be cut off as soon as it started.
TEST_F(DesktopMidiInstrumentOutputTest, ARepeatedPressEndsTheNotesItReplaces)
{
    const auto source = synth();
    ASSERT_TRUE(output->sendMidiInstrumentAudition(source, hit(0, 462, 100, { 0, 4 }), true));
    ASSERT_TRUE(output->sendMidiInstrumentAudition(source, hit(7, 462, 100), true));
    EXPECT_EQ(notesOf(system.device("synth")),
              (std::vector<Note> { { true, 60, 100 }, { true, 64, 100 }, { false, 60, 0 }, { false, 64, 0 },
                                   { true, 67, 100 } }));
    // This release carries offset 0, yet it has to end note 67 from the second press.
    ASSERT_TRUE(output->sendMidiInstrumentAudition(source, hit(0, 462, 100, {}, ui::PadAuditionGesture::release),
                                                   false));
    EXPECT_TRUE(system.device("synth").soundingNotes().empty());
}

TEST_F(DesktopMidiInstrumentOutputTest, PadsNamingOneDeviceShareItAndAnAbsentDeviceOpensOnceConnected)
{
    ASSERT_TRUE(output->sendMidiInstrumentAudition(synth(), hit(0, 0, 100), true));
    // Both pads use trigger 0 on the same device. The second press must not count as a repeat of
    // the first, so held notes are told apart by pad as well as by trigger.
    auto second = hit(2, 0, 100);
    second.padTrackId = domain::PadTrackId(std::string("pad-track-1-2"));
    ASSERT_TRUE(output->sendMidiInstrumentAudition(synth(), second, true));
    EXPECT_EQ(system.opens["synth"], 1);
    EXPECT_EQ(system.device("synth").soundingNotes(), (std::set<int> { 60, 62 }));

    const auto absent = synth("keys");
    EXPECT_FALSE(output->sendMidiInstrumentAudition(absent, hit(0, 5, 100), true));
    EXPECT_FALSE(output->sendMidiInstrumentAudition(absent, hit(0, 5, 100), true));
    EXPECT_FALSE(output->isMidiOutputOpen("keys"));
    system.connected.insert("keys");
    EXPECT_TRUE(output->sendMidiInstrumentAudition(absent, hit(0, 5, 100), true));
    // The two refused sends add nothing to the count, and a failed try does not stop a later one
    // from opening the device.
    EXPECT_EQ(system.opens["keys"], 1);

    EXPECT_FALSE(output->sendMidiInstrumentAudition(synth(""), hit(0, 5, 100), true)) << "no output chosen";
    EXPECT_FALSE(output->ensureMidiInstrumentOutputOpen(synth("")));
}

TEST_F(DesktopMidiInstrumentOutputTest, SilencingOrDestructionLeavesNoNoteSoundingOnAnyOutput)
{
    // The destroying round has to come last, because the output is gone after it and the loop body
    // calls through the pointer.
    for (const bool destroy : { false, true })
    {
        system.device("synth").clear();
        system.device("drums").clear();
        ASSERT_TRUE(output->sendMidiInstrumentAudition(synth(), hit(0, 301, 100, { 0, 3 }), true));
        ASSERT_TRUE(output->sendMidiInstrumentAudition(synth("drums"), hit(0, 0, 100), true));
        // No pad key holds note 72, so it gets no note-off of its own below; All Notes Off is what
        // ends it.
        output->sendMidiInstrumentSequencerOutput(synth(), 72, 100, true); // a sequencer note, still held
        if (destroy)
            output.reset();
        else
            output->silenceAllOutputs();

        for (const auto* id : { "synth", "drums" })
        {
            const auto& device = system.device(id);
            EXPECT_TRUE(device.soundingNotes().empty()) << id << " " << destroy;
            // An assertion rather than an expectation, since back() on an empty list is undefined.
            ASSERT_FALSE(device.received().empty());
            EXPECT_TRUE(device.received().back().isAllNotesOff()) << id;
            EXPECT_EQ(device.received().back().getChannel(), 1);
        }
        // The held keys' own note-offs went out before All Notes Off.
        EXPECT_EQ(notesOf(system.device("synth")),
                  (std::vector<Note> { { true, 60, 100 }, { true, 63, 100 }, { true, 72, 100 }, { false, 60, 0 },
                                       { false, 63, 0 } }));
    }
}

TEST_F(DesktopMidiInstrumentOutputTest, TheSequencersSendsNeverOpenADeviceNorAllocate)
{
    // With no device open the send is dropped, and it does not open one either.
    output->sendMidiInstrumentSequencerOutput(synth(), 60, 100, true);
    EXPECT_FALSE(output->isMidiOutputOpen("synth"));
    ASSERT_TRUE(output->ensureMidiInstrumentOutputOpen(synth()));

    // Counting starts after the device is open, so only the sends and the sources built for them
    // are measured. Identifiers used in the block should stay short: a long string would allocate
    // by itself and fail the test.
    const nolk::test::AllocationCounter counter;
    {
        const audio::ScopedAudioRenderingThread rendering;
        // Key 130 is limited to 127 for the note-on and the note-off alike, so the two still
        // match; velocity 0 becomes 1.
        output->sendMidiInstrumentSequencerOutput(synth(), 130, 0, true);
        output->sendMidiInstrumentSequencerOutput(synth(), 130, 0, false);
        output->sendMidiInstrumentSequencerOutput(synth("drums"), 40, 90, true); // not open: dropped
    }
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(notesOf(system.device("synth")), (std::vector<Note> { { true, 127, 1 }, { false, 127, 0 } }));
    EXPECT_TRUE(system.device("drums").received().empty());
}

} // namespace
} // namespace nolk::desktop
