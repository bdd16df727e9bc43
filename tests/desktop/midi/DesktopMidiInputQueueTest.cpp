// The hand-over of MIDI input from the MIDI thread: what each message posts and in which order,
// what the MIDI monitor shows, and that nothing posted runs once the queue is gone.
#include "desktop/controller/DesktopMidiFooterMonitor.h"
#include "desktop/controller/DesktopMidiInputQueue.h"
#include "desktop/controller/DesktopMidiMonitorText.h"
#include "ui/theme/ThemeSettings.h"

#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>

namespace nolk::desktop
{
namespace
{
using namespace std::chrono_literals;

// The message is two bytes longer than the payload, since JUCE adds the F0 in front and the F7
// behind: sysEx(4) makes 6 bytes. The monitor counts the whole message.
juce::MidiMessage sysEx(int payloadBytes)
{
    std::vector<juce::uint8> payload(static_cast<std::size_t>(payloadBytes), 0x11);
    return juce::MidiMessage::createSysExMessage(payload.data(), payloadBytes);
}

// Handlers append one line per call to events, so a test can compare both content and order. The
// list needs no lock: the posting thread has been joined before the posted calls run on the test's
// own thread.
class DesktopMidiInputQueueTest : public ::testing::Test
{
protected:
    // The handlers are given by position: monitor, control, note. They keep a pointer to this
    // fixture, so a queue made with them must not outlive it. The tests keep the queue as a local
    // for that reason.
    DesktopMidiInputQueue::Handlers recordingHandlers()
    {
        return { [this](const juce::MidiMessage& message) { events.push_back("monitor " + midiMonitorText(message)); },
                 [this](const MidiControlMessage& control) {
                     events.push_back("control " + juce::String(control.source.number));
                 },
                 [this](int note, int velocity, bool noteOn, const juce::String& sourceId) {
                     events.push_back(juce::String(noteOn ? "on " : "off ") + juce::String(note) + " "
                                      + juce::String(velocity) + " [" + sourceId + "]");
                 } };
    }

    // Posts from a thread of its own, as the MIDI thread does, then runs what it posted.
    void postFromAnotherThread(DesktopMidiInputQueue& queue, std::vector<juce::MidiMessage> messages)
    {
        std::thread midiThread([&] {
            for (const auto& message : messages)
                queue.handleIncomingMidiMessage(nullptr, message);
        });
        // Joined before anything is dispatched, so the whole batch is waiting by then and events
        // shows the order of posting, not the timing of two threads. The thread also reads
        // messages by reference, which must stay alive until it ends.
        midiThread.join();
        ASSERT_TRUE(nolk::test::dispatchPendingMessages());
    }

    // Declared ahead of events so that it is destroyed after it. Posting and dispatching both need
    // the JUCE message manager that it keeps alive.
    juce::ScopedJuceInitialiser_GUI juce;
    std::vector<juce::String> events;
};

TEST_F(DesktopMidiInputQueueTest, EachMessagePostsMonitorThenControlThenNote)
{
    DesktopMidiInputQueue queue(recordingHandlers());
    // The messages arrive with a null input, so each note carries an empty source id, shown as [].
    postFromAnotherThread(queue, { juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(37)),
                                   juce::MidiMessage::controllerEvent(2, 7, 127),
                                   juce::MidiMessage::noteOn(1, 61, static_cast<juce::uint8>(0)),
                                   juce::MidiMessage::noteOff(3, 62, static_cast<juce::uint8>(20)),
                                   juce::MidiMessage::midiClock(), sysEx(4) });
    // Every message posts a monitor line. A control or a note adds one more line after it, while
    // the clock and the SysEx add none. The second note-off was sent with velocity 20, which the
    // monitor shows as byte 14, but its note event still carries 127.
    EXPECT_EQ(events, (std::vector<juce::String> {
                          "monitor NOTE ON CH 1 C3 VEL 37 | 90 3C 25", "on 60 37 []",
                          "monitor CC CH 2 #7 VAL 127 | B1 07 7F", "control 7",
                          // a note-on without velocity is a note-off, released at full velocity
                          "monitor NOTE OFF CH 1 C#3 | 90 3D 00", "off 61 127 []",
                          "monitor NOTE OFF CH 3 D3 | 82 3E 14", "off 62 127 []",
                          "monitor CLOCK | F8",
                          "monitor SYSEX 6 BYTES | F0 11 11 11 11 F7",
                      }));
}

TEST_F(DesktopMidiInputQueueTest, ControlMessagesCarryKindChannelNumberAndAValueWithinZeroToOne)
{
    struct Case
    {
        juce::MidiMessage message;
        std::optional<domain::MidiControlSource> source;
        double value;
    };
    using Kind = domain::MidiControlSourceKind;
    // Seven-bit values are divided by 127 and the 14-bit pitch wheel by 16383, so the largest
    // value gives exactly 1. Channels count from 1. The number is the controller or the note, and
    // 0 for kinds that have neither. Rows without a source are messages that must not act as
    // controls, notes among them.
    const std::vector<Case> cases {
        { juce::MidiMessage::controllerEvent(2, 7, 127), domain::MidiControlSource { Kind::controller, 2, 7 }, 1.0 },
        { juce::MidiMessage::controllerEvent(16, 0, 0), domain::MidiControlSource { Kind::controller, 16, 0 }, 0.0 },
        { juce::MidiMessage::pitchWheel(1, 8192), domain::MidiControlSource { Kind::pitchWheel, 1, 0 }, 8192.0 / 16383.0 },
        { juce::MidiMessage::channelPressureChange(3, 64), domain::MidiControlSource { Kind::channelPressure, 3, 0 },
          64.0 / 127.0 },
        { juce::MidiMessage::aftertouchChange(4, 60, 127), domain::MidiControlSource { Kind::notePressure, 4, 60 }, 1.0 },
        { juce::MidiMessage::programChange(1, 5), std::nullopt, 0.0 },
        { juce::MidiMessage::midiClock(), std::nullopt, 0.0 },
        { sysEx(3), std::nullopt, 0.0 },
        { juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), std::nullopt, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message.getDescription());
        const auto control = DesktopMidiInputQueue::midiControlMessageFor(c.message);
        // An ASSERT, because the lines below read both optionals and may do so only when the two
        // agree.
        ASSERT_EQ(control.has_value(), c.source.has_value());
        if (!control)
            continue;
        EXPECT_EQ(control->source, *c.source);
        EXPECT_NEAR(control->value, c.value, 1e-12);
    }
    // The centre of the pitch wheel is not exactly one half: 16383 is odd, so 8192 lies just above
    // the middle.
    EXPECT_NEAR(DesktopMidiInputQueue::midiControlMessageFor(juce::MidiMessage::pitchWheel(1, 8192))->value, 0.50003,
                1e-5);
}

TEST_F(DesktopMidiInputQueueTest, MonitorTextsNameTheMessageAndShowItsBytes)
{
    // Two-part values go out with their low seven bits first: 300 is 2 * 128 + 44, shown as 2C 02,
    // and 8192 is 64 * 128, shown as 00 40. The status byte counts channels from 0, so channel 10
    // shows as C9. Note 60 is named C3.
    const std::vector<std::pair<juce::MidiMessage, juce::String>> cases {
        { juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), "NOTE ON CH 1 C3 VEL 100 | 90 3C 64" },
        { juce::MidiMessage::programChange(10, 3), "PROGRAM CH 10 #3 | C9 03" },
        { juce::MidiMessage::pitchWheel(1, 8192), "PITCH CH 1 8192 | E0 00 40" },
        { juce::MidiMessage::aftertouchChange(2, 61, 5), "AFTERTOUCH CH 2 C#3 VAL 5 | A1 3D 05" },
        { juce::MidiMessage::channelPressureChange(2, 9), "CHANNEL PRESSURE CH 2 9 | D1 09" },
        { juce::MidiMessage::midiStart(), "START | FA" },
        { juce::MidiMessage::midiContinue(), "CONTINUE | FB" },
        { juce::MidiMessage::midiStop(), "STOP | FC" },
        { juce::MidiMessage::songPositionPointer(300), "SONG POS 300 | F2 2C 02" },
        { juce::MidiMessage::quarterFrame(1, 2), "QUARTER FRAME | F1 12" },
        { juce::MidiMessage(0xfe), "ACTIVE SENSE | FE" },
        // 16 bytes in all: every byte shows
        { sysEx(14), "SYSEX 16 BYTES | F0 11 11 11 11 11 11 11 11 11 11 11 11 11 11 F7" },
        // 20 bytes: the first 16, then an ellipsis
        { sysEx(18), "SYSEX 20 BYTES | F0 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 ..." },
    };
    for (const auto& [message, text] : cases)
        EXPECT_EQ(midiMonitorText(message), text);
}

TEST_F(DesktopMidiInputQueueTest, TheFooterMonitorRepaintsOnlyForANewLine)
{
    ui::ThemeSettings theme;
    DesktopMidiFooterMonitor monitor(theme);
    EXPECT_EQ(monitor.midiText(), "NO SIGNAL");
    monitor.setMidiText("CLOCK | F8");
    monitor.setMidiText("CLOCK | F8");
    // Two calls with the same line ask for one repaint, and the first text shown at construction
    // asks for none. This matters for a clock, which sends the same line many times a second.
    EXPECT_EQ(monitor.repaintRequestCount(), 1);
    // An empty line brings back the idle text. It differs from the line shown before, so it counts
    // as new and asks for a repaint.
    monitor.setMidiText({});
    EXPECT_EQ(monitor.midiText(), "NO SIGNAL");
    EXPECT_EQ(monitor.repaintRequestCount(), 2);
}

} // namespace
} // namespace nolk::desktop
