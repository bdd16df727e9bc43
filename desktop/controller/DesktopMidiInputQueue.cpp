/*
 * Turns each incoming MIDI message into one to three callbacks posted to the message thread, where
 * the owner's handlers run. The posting is done by a shared Poster, which the queue creates and
 * points back at itself. Destroying the queue clears that pointer, so a callback that runs later
 * does nothing. Because the pointer is read and cleared on one thread, it needs no lock.
 */
#include "desktop/controller/DesktopMidiInputQueue.h"

#include <algorithm>

namespace nolk::desktop
{

DesktopMidiInputQueue::DesktopMidiInputQueue(Handlers handlersToUse)
    : handlers(std::move(handlersToUse)), poster(std::make_shared<Poster>())
{
    // The poster refers to itself weakly, since a shared reference would be a cycle that never
    // frees it. Each posted callback locks this reference and so keeps the poster alive until it
    // has run, but not the queue.
    poster->self = poster;
    poster->queue = this;
}

DesktopMidiInputQueue::~DesktopMidiInputQueue()
{
    // Callbacks still waiting in the message queue find no queue and do nothing.
    poster->queue = nullptr;
}

void DesktopMidiInputQueue::Poster::handleIncomingMidiMessage(juce::MidiInput* input, const juce::MidiMessage& message)
{
    enqueueMidiMonitorMessage(message);
    if (const auto control = midiControlMessageFor(message))
        enqueueMidiControlMessage(*control);

    const auto sourceId = [input] { return input != nullptr ? input->getIdentifier() : juce::String(); };
    // isNoteOn(false) refuses a note-on with velocity 0 and isNoteOff(true) accepts it, so such a
    // message takes the second branch.
    if (message.isNoteOn(false))
        enqueueMidiNoteMessage(message.getNoteNumber(), std::clamp(static_cast<int>(message.getVelocity()), 1, 127),
                               true, sourceId());
    else if (message.isNoteOff(true))
        enqueueMidiNoteMessage(message.getNoteNumber(), 127, false, sourceId());
}

void DesktopMidiInputQueue::Poster::enqueueMidiMonitorMessage(juce::MidiMessage message)
{
    // The message is captured by value, because the caller's reference may be gone when the
    // callback runs.
    juce::MessageManager::callAsync([poster = self.lock(), message = std::move(message)] {
        if (poster != nullptr && poster->queue != nullptr && poster->queue->handlers.monitor)
            poster->queue->handlers.monitor(message);
    });
}

void DesktopMidiInputQueue::Poster::enqueueMidiControlMessage(MidiControlMessage control)
{
    juce::MessageManager::callAsync([poster = self.lock(), control] {
        if (poster != nullptr && poster->queue != nullptr && poster->queue->handlers.control)
            poster->queue->handlers.control(control);
    });
}

void DesktopMidiInputQueue::Poster::enqueueMidiNoteMessage(int note, int velocity, bool noteOn, juce::String sourceId)
{
    juce::MessageManager::callAsync([poster = self.lock(), note, velocity, noteOn, sourceId = std::move(sourceId)] {
        if (poster != nullptr && poster->queue != nullptr && poster->queue->handlers.note)
            poster->queue->handlers.note(note, velocity, noteOn, sourceId);
    });
}

std::optional<MidiControlMessage> DesktopMidiInputQueue::midiControlMessageFor(const juce::MidiMessage& message)
{
    MidiControlMessage control;
    control.source.channel = message.getChannel();
    if (message.isController())
    {
        control.source.kind = domain::MidiControlSourceKind::controller;
        control.source.number = message.getControllerNumber();
        control.value = message.getControllerValue() / 127.0;
    }
    else if (message.isPitchWheel())
    {
        control.source.kind = domain::MidiControlSourceKind::pitchWheel;
        // The wheel is a 14-bit value, so its centre, 8192, gives 8192 / 16383, just above 0.5.
        control.value = message.getPitchWheelValue() / 16383.0;
    }
    else if (message.isChannelPressure())
    {
        control.source.kind = domain::MidiControlSourceKind::channelPressure;
        control.value = message.getChannelPressureValue() / 127.0;
    }
    else if (message.isAftertouch())
    {
        control.source.kind = domain::MidiControlSourceKind::notePressure;
        control.source.number = message.getNoteNumber();
        control.value = message.getAfterTouchValue() / 127.0;
    }
    else
    {
        return std::nullopt;
    }
    // Checked once the kind, channel and number are all set, so one test covers the four kinds.
    if (!control.source.isValid())
        return std::nullopt;
    control.value = std::clamp(control.value, 0.0, 1.0);
    return control;
}

} // namespace nolk::desktop
