/*
 * Sends pad auditions and sequencer notes to external MIDI devices, which are opened on demand by
 * the audition path and kept by identifier. One lock guards the devices, and methods whose names
 * end in Locked expect the caller to hold it. The sequencer path never waits for that lock: if it
 * is taken, a note-off goes into a fixed queue, and the senders that get the lock later empty the
 * queue before their own message. Auditions remember which notes they started, so that a release
 * or a shutdown can end them.
 */
#include "desktop/controller/DesktopMidiInstrumentOutput.h"

#include "desktop/controller/DesktopPadAuditionRequests.h"

#include <algorithm>
#include <functional>

namespace nolk::desktop
{

namespace
{
constexpr int midiChannel = 1;
constexpr int allNotesOffController = 123;

int clampedNote(int note) noexcept
{
    return std::clamp(note, 0, 127);
}

// The queue stores this number in place of the identifier, so queuing a note-off copies no string
// and allocates no memory. The hash is compared only within one run, so it need not be stable
// between runs.
std::size_t outputHash(const std::string& identifier) noexcept
{
    return std::hash<std::string> {}(identifier);
}

} // namespace

DesktopMidiInstrumentOutput::DesktopMidiInstrumentOutput(DesktopMidiOutputOpener opener)
    : openOutput(std::move(opener))
{
}

DesktopMidiInstrumentOutput::~DesktopMidiInstrumentOutput()
{
    silenceAllOutputs();
}

bool DesktopMidiInstrumentOutput::isMidiOutputOpen(const std::string& identifier) const
{
    const juce::ScopedLock held(midiOutputLock);
    return findOpenOutputLocked(identifier) != nullptr;
}

DesktopMidiOutputPort* DesktopMidiInstrumentOutput::findOpenOutputLocked(const std::string& identifier) const
{
    const auto found = openMidiOutputs.find(identifier);
    return found == openMidiOutputs.end() ? nullptr : found->second.get();
}

bool DesktopMidiInstrumentOutput::ensureMidiInstrumentOutputOpen(const domain::MidiInstrumentSource& source)
{
    if (!source.hasMidiOutput())
        return false;
    const juce::ScopedLock held(midiOutputLock);
    return ensureMidiInstrumentOutputOpenLocked(source);
}

bool DesktopMidiInstrumentOutput::ensureMidiInstrumentOutputOpenLocked(const domain::MidiInstrumentSource& source)
{
    if (findOpenOutputLocked(source.midiOutputIdentifier) != nullptr)
        return true;
    // Runs with the lock held, so a sequencer note that arrives while a device opens finds the
    // lock taken.
    auto device = openOutput ? openOutput(juce::String(source.midiOutputIdentifier)) : nullptr;
    if (device == nullptr)
        return false; // nothing stored: the next call tries again
    openMidiOutputs[source.midiOutputIdentifier] = std::move(device);
    return true;
}

bool DesktopMidiInstrumentOutput::sendMidiInstrumentOutputMessage(const domain::MidiInstrumentSource& source,
                                                                  const juce::MidiMessage& message, bool openIfNeeded,
                                                                  bool nonBlocking)
{
    if (!source.hasMidiOutput())
        return false;
    if (nonBlocking)
    {
        // If the lock is taken, the message is dropped and false is returned; nothing is queued on
        // this path. It also never opens a device, whatever openIfNeeded says.
        const juce::ScopedTryLock held(midiOutputLock);
        if (!held.isLocked())
            return false;
        // Older note-offs go out first; sent after the new message, one could cut off a note of
        // the same pitch that had just started.
        sendQueuedNoteOffsLocked();
        auto* output = findOpenOutputLocked(source.midiOutputIdentifier);
        if (output == nullptr)
            return false;
        output->sendMessageNow(message);
        return true;
    }

    const juce::ScopedLock held(midiOutputLock);
    sendQueuedNoteOffsLocked();
    if (openIfNeeded && !ensureMidiInstrumentOutputOpenLocked(source))
        return false;
    auto* output = findOpenOutputLocked(source.midiOutputIdentifier);
    if (output == nullptr)
        return false;
    output->sendMessageNow(message);
    return true;
}

bool DesktopMidiInstrumentOutput::sendMidiInstrumentAudition(const domain::MidiInstrumentSource& source,
                                                             const ui::PadAuditionRequest& request, bool noteOn)
{
    if (!source.hasMidiOutput())
        return false;
    // The lower limit is 1 because MIDI reads a note-on with velocity 0 as a note-off.
    const int velocity = std::clamp(request.velocity, 1, 127);
    const AuditionKey key { request.padTrackId.value(), request.triggerId };

    // A release ends what its press sent, on the device it went to. A repeated press ends the
    // notes of the press it replaces first, so none is left sounding.
    const auto stored = midiInstrumentAuditionNotes.find(key);
    if (stored != midiInstrumentAuditionNotes.end())
    {
        {
            // The block releases the lock before the new notes are sent, which gives the sequencer
            // a chance to take it in between.
            const juce::ScopedLock held(midiOutputLock);
            sendQueuedNoteOffsLocked();
            sendNoteOffsLocked(stored->second);
        }
        midiInstrumentAuditionNotes.erase(stored);
        if (!noteOn)
            return true;
    }

    // Also reached by a release with no stored press. Its notes are then worked out from the
    // request and sent as note-offs, opening the device if necessary.
    HeldAuditionNotes sent { source.midiOutputIdentifier, {} };
    for (const int unclamped : auditionNotes(request, source.rootNoteMidi))
    {
        const int note = clampedNote(unclamped);
        const auto message = noteOn ? juce::MidiMessage::noteOn(midiChannel, note, static_cast<juce::uint8>(velocity))
                                    : juce::MidiMessage::noteOff(midiChannel, note);
        if (!sendMidiInstrumentOutputMessage(source, message, true, false))
        {
            // The notes of this press that did go out are ended, not left sounding.
            const juce::ScopedLock held(midiOutputLock);
            sendNoteOffsLocked(sent);
            return false;
        }
        if (noteOn)
            sent.notes.push_back(note);
    }
    // Stored under pad and trigger, so two triggers holding the same pad are released
    // independently. A release stores nothing.
    if (noteOn && !sent.notes.empty())
        midiInstrumentAuditionNotes[key] = std::move(sent);
    return true;
}

void DesktopMidiInstrumentOutput::sendMidiInstrumentSequencerOutput(const domain::MidiInstrumentSource& source,
                                                                    int note, int velocity, bool noteOn) noexcept
{
    if (!source.hasMidiOutput())
        return;
    const int clamped = clampedNote(note);
    const juce::ScopedTryLock held(midiOutputLock);
    if (!held.isLocked())
    {
        // A note-on that misses the lock is dropped, since it would sound late. A lost note-off
        // would leave its note sounding, so that one is queued.
        if (!noteOn)
        {
            const auto scope = queuedNoteOffFifo.write(1);
            // One slot lies in either the first or the second block of the ring; a sum of 0 means
            // the queue is full. The slot must be filled while `scope` lives, because its
            // destructor makes the entry visible to the reader.
            if (scope.blockSize1 + scope.blockSize2 == 1)
            {
                const int index = scope.blockSize1 == 1 ? scope.startIndex1 : scope.startIndex2;
                queuedNoteOffs[static_cast<std::size_t>(index)] = { outputHash(source.midiOutputIdentifier), clamped };
            }
            else
            {
                // The lost note is not recorded, so the flag asks the next drain to silence all
                // open devices instead.
                queuedNoteOffsOverflowed.store(true, std::memory_order_release);
            }
        }
        return;
    }
    // Needed even for a note-on, so that this note is not ended by its own earlier release.
    sendQueuedNoteOffsLocked();
    if (auto* output = findOpenOutputLocked(source.midiOutputIdentifier))
        output->sendMessageNow(noteOn ? juce::MidiMessage::noteOn(midiChannel, clamped,
                                                                  static_cast<juce::uint8>(std::clamp(velocity, 1, 127)))
                                      : juce::MidiMessage::noteOff(midiChannel, clamped));
}

void DesktopMidiInstrumentOutput::sendQueuedNoteOffsLocked()
{
    const int ready = queuedNoteOffFifo.getNumReady();
    if (ready > 0)
    {
        // The slots are handed back when `scope` ends, after both ranges are sent, so the writer
        // cannot overwrite an entry still being read.
        const auto scope = queuedNoteOffFifo.read(ready);
        const auto sendRange = [this](int start, int count) {
            for (int index = start; index < start + count; ++index)
            {
                const auto& queued = queuedNoteOffs[static_cast<std::size_t>(index)];
                // The hash cannot be turned back into an identifier, so the open devices are
                // searched for it. An entry whose device is not open is discarded.
                for (const auto& [identifier, output] : openMidiOutputs)
                    if (output != nullptr && outputHash(identifier) == queued.outputHash)
                        output->sendMessageNow(juce::MidiMessage::noteOff(midiChannel, queued.note));
            }
        };
        // A read that wraps round the end of the ring comes as two ranges, sent in this order to
        // keep the notes in sequence; an unused range has length 0.
        sendRange(scope.startIndex1, scope.blockSize1);
        sendRange(scope.startIndex2, scope.blockSize2);
    }
    // Reading and clearing in one step means an overflow reported just afterwards stays set for
    // the next drain. This comes after the queued notes, as it also ends notes that are still
    // meant to sound.
    if (queuedNoteOffsOverflowed.exchange(false, std::memory_order_acq_rel))
        sendAllNotesOffLocked();
}

void DesktopMidiInstrumentOutput::sendAllNotesOffLocked()
{
    for (const auto& [identifier, output] : openMidiOutputs)
        if (output != nullptr)
            output->sendMessageNow(juce::MidiMessage::controllerEvent(midiChannel, allNotesOffController, 0));
}

void DesktopMidiInstrumentOutput::flushQueuedNoteOffs()
{
    // Waits for the lock, unlike the sequencer path. It lets queued note-offs go out when no
    // further message would carry them.
    const juce::ScopedLock held(midiOutputLock);
    sendQueuedNoteOffsLocked();
}

void DesktopMidiInstrumentOutput::sendNoteOffsLocked(const HeldAuditionNotes& held)
{
    // Looks the device up by the identifier stored with the press, so a pad since switched to
    // another output still ends its notes on the first one.
    if (auto* output = findOpenOutputLocked(held.outputIdentifier))
        for (const int note : held.notes)
            output->sendMessageNow(juce::MidiMessage::noteOff(midiChannel, note));
}

void DesktopMidiInstrumentOutput::silenceAllOutputs()
{
    const juce::ScopedLock held(midiOutputLock);
    // Goes from the particular to the general: queued note-offs, then held audition notes, then
    // controller 123 for what remains, such as sequencer notes. The devices stay open, and with
    // the held notes cleared a later release finds no stored press.
    sendQueuedNoteOffsLocked();
    for (const auto& [key, notes] : midiInstrumentAuditionNotes)
        sendNoteOffsLocked(notes);
    midiInstrumentAuditionNotes.clear();
    sendAllNotesOffLocked();
}

} // namespace nolk::desktop
