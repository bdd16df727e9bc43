/*
 * Builds the monitor line for one MIDI message from two independent halves: a readable type and
 * the raw bytes in hex. The first matching test names the type, and whatever no test catches falls
 * back to the library's own description in upper case. Nothing is kept between calls, so equal
 * messages give equal text.
 */
#include "desktop/controller/DesktopMidiMonitorText.h"

#include "platform/UnicodeText.h"

namespace nolk::desktop
{

juce::String midiMonitorText(const juce::MidiMessage& message)
{
    const auto bytes = midiRawBytesText(message);
    const auto type = midiMessageTypeText(message);
    return bytes.isEmpty() ? type : type + " | " + bytes;
}

juce::String midiMessageTypeText(const juce::MidiMessage& message)
{
    const auto ch = juce::String(message.getChannel());
    // Computed on demand, since only note messages and polyphonic aftertouch carry a note number.
    // Sharps are used and middle C counts as octave 3, so note 60 reads C3 and 61 reads C#3.
    const auto note = [&message] { return juce::MidiMessage::getMidiNoteName(message.getNoteNumber(), true, true, 3); };
    // A note-on with velocity 0 is refused here and taken by the note-off test below: 90 3C 00
    // reads NOTE OFF CH 1 C3.
    if (message.isNoteOn(false))
        return "NOTE ON CH " + ch + " " + note() + " VEL " + juce::String(static_cast<int>(message.getVelocity()));
    if (message.isNoteOff(true))
        return "NOTE OFF CH " + ch + " " + note();
    if (message.isController())
        return "CC CH " + ch + " #" + juce::String(message.getControllerNumber()) + " VAL "
               + juce::String(message.getControllerValue());
    if (message.isProgramChange())
        return "PROGRAM CH " + ch + " #" + juce::String(message.getProgramChangeNumber());
    if (message.isPitchWheel())
        return "PITCH CH " + ch + " " + juce::String(message.getPitchWheelValue());
    if (message.isAftertouch())
        return "AFTERTOUCH CH " + ch + " " + note() + " VAL " + juce::String(message.getAfterTouchValue());
    if (message.isChannelPressure())
        return "CHANNEL PRESSURE CH " + ch + " " + juce::String(message.getChannelPressureValue());
    if (message.isMidiClock())
        return "CLOCK";
    if (message.isMidiStart())
        return "START";
    if (message.isMidiContinue())
        return "CONTINUE";
    if (message.isMidiStop())
        return "STOP";
    if (message.isSongPositionPointer())
        return "SONG POS " + juce::String(message.getSongPositionPointerMidiBeat());
    if (message.isQuarterFrame())
        return "QUARTER FRAME";
    if (message.isActiveSense())
        return "ACTIVE SENSE";
    if (message.isSysEx())
        return "SYSEX " + juce::String(message.getRawDataSize()) + " BYTES";
    const auto description = platform::upperCaseText(message.getDescription());
    return description.isEmpty() ? juce::String("MIDI MESSAGE") : description;
}

juce::String midiRawBytesText(const juce::MidiMessage& message)
{
    constexpr int shownSysExBytes = 16;
    const auto size = message.getRawDataSize();
    // A 20-byte SysEx shows 16 bytes and the dots, a 16-byte one no dots.
    const auto shown = message.isSysEx() ? juce::jmin(size, shownSysExBytes) : size;
    juce::StringArray bytes;
    // Padding keeps two digits per byte: 5 becomes 05.
    for (int i = 0; i < shown; ++i)
        bytes.add(platform::upperCaseText(juce::String::toHexString(message.getRawData()[i]).paddedLeft('0', 2)));
    auto text = bytes.joinIntoString(" ");
    if (shown < size)
        text << " ...";
    return text;
}

} // namespace nolk::desktop
