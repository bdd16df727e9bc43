/*
 * Checks and compares MIDI control sources; channels count from 1, so a default source fails on
 * its channel.
 */
#include "domain/MidiControlSource.h"

namespace nolk::domain
{

bool MidiControlSource::isValid() const noexcept
{
    if (channel < 1 || channel > 16)
        return false;

    switch (kind)
    {
        case MidiControlSourceKind::controller:
        case MidiControlSourceKind::notePressure:
            return number >= 0 && number <= 127;

        case MidiControlSourceKind::pitchWheel:
        case MidiControlSourceKind::channelPressure:
            // These messages carry no controller or note number. Refusing a stray one keeps equal
            // controls from comparing unequal in midiSourcesEqual.
            return number == 0;
    }

    return false;
}

bool midiSourcesEqual(const MidiControlSource& a, const MidiControlSource& b) noexcept
{
    return a.kind == b.kind && a.channel == b.channel && a.number == b.number;
}

} // namespace nolk::domain
