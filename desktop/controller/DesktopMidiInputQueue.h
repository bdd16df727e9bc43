#pragma once

#include "domain/MidiControlSource.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>
#include <optional>

namespace nolk::desktop
{

// One mappable control event: which control moved and where it is now, 0..1.
struct MidiControlMessage
{
    domain::MidiControlSource source;
    double value { 0.0 };
};

// Hands every message of every MIDI input from the MIDI thread to the message thread: first a
// monitor update, then a control message (controllers, pitch wheel, pressure) and then a note,
// in that order, none coalesced or dropped. The MIDI thread reads nothing of the project; it
// copies the message into the posted callbacks.
class DesktopMidiInputQueue
{
public:
    struct Handlers
    {
        std::function<void(const juce::MidiMessage& message)> monitor;
        std::function<void(const MidiControlMessage& control)> control;
        // A note-on with velocity 0 arrives as a note-off; every note-off has velocity 127.
        std::function<void(int note, int velocity, bool noteOn, const juce::String& sourceId)> note;
    };

    // What the MIDI thread holds. It is made here on the message thread, so the MIDI thread only
    // copies a reference to it; a callback posted through it runs only while the queue lives.
    class Poster
    {
    public:
        // Any thread.
        void handleIncomingMidiMessage(juce::MidiInput* input, const juce::MidiMessage& message);

    private:
        friend class DesktopMidiInputQueue;
        void enqueueMidiMonitorMessage(juce::MidiMessage message);
        void enqueueMidiControlMessage(MidiControlMessage control);
        void enqueueMidiNoteMessage(int note, int velocity, bool noteOn, juce::String sourceId);

        std::weak_ptr<Poster> self;
        // Read and cleared on the message thread only, where the posted callbacks run.
        DesktopMidiInputQueue* queue = nullptr;
    };

    // Message thread.
    explicit DesktopMidiInputQueue(Handlers handlers);
    ~DesktopMidiInputQueue();
    DesktopMidiInputQueue(const DesktopMidiInputQueue&) = delete;
    DesktopMidiInputQueue& operator=(const DesktopMidiInputQueue&) = delete;

    // MIDI thread; an input of null gives notes an empty source id.
    void handleIncomingMidiMessage(juce::MidiInput* input, const juce::MidiMessage& message)
    {
        poster->handleIncomingMidiMessage(input, message);
    }
    std::shared_ptr<Poster> sharedPoster() const { return poster; }

    // Controller → kind 0 (value / 127), pitch wheel → kind 1 (value / 16383), channel pressure
    // → kind 2, polyphonic pressure → kind 3 with its note; anything else, or a source that is
    // not valid, gives none.
    static std::optional<MidiControlMessage> midiControlMessageFor(const juce::MidiMessage& message);

private:
    Handlers handlers;
    std::shared_ptr<Poster> poster;
};

} // namespace nolk::desktop
