/*
 * Builds a MIDI source's display text from its kind, printing channel and number as stored, with
 * no offset added.
 */
#include "desktop/settings/MidiControlSourceLabel.h"

namespace nolk::desktop
{

juce::String midiControlSourceLabel(const domain::MidiControlSource& source)
{
    const auto channel = juce::String(source.channel);
    const auto number = juce::String(source.number);
    switch (source.kind)
    {
        case domain::MidiControlSourceKind::controller: return "CC CH " + channel + " #" + number;
        // Pitch wheel and channel pressure apply to a whole channel, so their labels leave the
        // number out.
        case domain::MidiControlSourceKind::pitchWheel: return "PITCH CH " + channel;
        case domain::MidiControlSourceKind::channelPressure: return "PRESSURE CH " + channel;
        case domain::MidiControlSourceKind::notePressure: return "POLY PRESSURE CH " + channel + " #" + number;
    }
    return "MIDI";
}

} // namespace nolk::desktop
