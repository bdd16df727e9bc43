#pragma once

#include "desktop/controller/DesktopMidiOutputPort.h"
#include "domain/MidiInstrumentSource.h"
#include "ui/pads/PadAuditionRequests.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nolk::desktop
{

// The MIDI output devices that external-instrument pads play through. A device is opened the
// first time a pad needs it and stays open, shared by every pad naming it. Pads auditioned by
// hand send from the message thread; the sequencer sends from the rendering thread, where
// nothing may wait: it only tries the lock, and a note-off that finds it busy is queued and
// sent before the next message to any output. No note-off is ever dropped, and silencing
// (STOP, panic, destruction) ends every note still sounding.
class DesktopMidiInstrumentOutput
{
public:
    explicit DesktopMidiInstrumentOutput(DesktopMidiOutputOpener opener);
    // Silences every open output before the devices close.
    ~DesktopMidiInstrumentOutput();

    DesktopMidiInstrumentOutput(const DesktopMidiInstrumentOutput&) = delete;
    DesktopMidiInstrumentOutput& operator=(const DesktopMidiInstrumentOutput&) = delete;

    // Message thread. A press sends the request's notes (channel 1, clamped to 0..127, velocity
    // 1..127) and remembers them under (pad, trigger id); a repeated press first ends the notes
    // it replaces. A release sends the remembered note-offs, or those computed from the request
    // when nothing is remembered. False when a note could not be sent.
    bool sendMidiInstrumentAudition(const domain::MidiInstrumentSource& source, const ui::PadAuditionRequest& request,
                                    bool noteOn);
    // Message thread (blocking) or any thread (non-blocking, which never opens a device). True
    // when the message reached an open device.
    bool sendMidiInstrumentOutputMessage(const domain::MidiInstrumentSource& source, const juce::MidiMessage& message,
                                         bool openIfNeeded, bool nonBlocking);
    // Message thread: opens the source's device unless it is open; false when it cannot be.
    bool ensureMidiInstrumentOutputOpen(const domain::MidiInstrumentSource& source);
    // The same with midiOutputLock already held by the caller.
    bool ensureMidiInstrumentOutputOpenLocked(const domain::MidiInstrumentSource& source);
    juce::CriticalSection& lock() noexcept { return midiOutputLock; }

    // Rendering thread: a note of the sequencer. Never waits, allocates or opens a device.
    void sendMidiInstrumentSequencerOutput(const domain::MidiInstrumentSource& source, int note, int velocity,
                                           bool noteOn) noexcept;

    // Message thread: the held audition notes and the queued note-offs are sent, then All
    // Notes Off on channel 1 to every open output.
    void silenceAllOutputs();
    // Message thread: sends what the sequencer queued while the lock was busy.
    void flushQueuedNoteOffs();

    bool isMidiOutputOpen(const std::string& identifier) const;

    // Room for note-offs queued while the lock is busy; beyond it every output is sent All
    // Notes Off instead.
    static constexpr int queuedNoteOffCapacity = 1024;

private:
    using AuditionKey = std::pair<std::string, int>;
    // The notes a held key sent, and the device they went to.
    struct HeldAuditionNotes
    {
        std::string outputIdentifier;
        std::vector<int> notes;
    };
    struct QueuedNoteOff
    {
        std::size_t outputHash { 0 };
        int note { 0 };
    };

    DesktopMidiOutputPort* findOpenOutputLocked(const std::string& identifier) const;
    // With the lock held: what the sequencer queued goes out first.
    void sendQueuedNoteOffsLocked();
    void sendAllNotesOffLocked();
    void sendNoteOffsLocked(const HeldAuditionNotes& held);

    DesktopMidiOutputOpener openOutput;
    juce::CriticalSection midiOutputLock;
    std::map<std::string, std::unique_ptr<DesktopMidiOutputPort>> openMidiOutputs;
    std::map<AuditionKey, HeldAuditionNotes> midiInstrumentAuditionNotes;

    // One producer at a time (the rendering thread); the consumer holds the lock.
    juce::AbstractFifo queuedNoteOffFifo { queuedNoteOffCapacity };
    std::array<QueuedNoteOff, queuedNoteOffCapacity> queuedNoteOffs {};
    std::atomic<bool> queuedNoteOffsOverflowed { false };
};

} // namespace nolk::desktop
