/*
 * Checks a mapping's target and decides whether two targets are the same parameter. Both functions
 * switch on the target kind and look only at the id that kind uses, so a new kind needs a case in
 * each; without one it is invalid and equal to nothing.
 */
#include "domain/MidiMappedParameter.h"

namespace nolk::domain
{

bool MidiMappedParameter::isValid() const noexcept
{
    if (parameterId.empty() || targetLabel.empty() || parameterLabel.empty())
        return false;

    switch (targetKind)
    {
        case MidiMappedTargetKind::pad:
            return padTrackId.isValid();

        case MidiMappedTargetKind::group:
            return groupId.value != 0;

        case MidiMappedTargetKind::audioTrack:
            return audioTrackId != 0;

        case MidiMappedTargetKind::currentPad:
        case MidiMappedTargetKind::currentGroup:
        case MidiMappedTargetKind::sendA:
        case MidiMappedTargetKind::sendB:
        case MidiMappedTargetKind::master:
            return true;
    }

    return false;
}

bool midiMappedParametersEqual(const MidiMappedParameter& a, const MidiMappedParameter& b) noexcept
{
    if (a.targetKind != b.targetKind || a.parameterId != b.parameterId)
        return false;

    // The kinds are known to match here, so switching on one of them serves both.
    switch (a.targetKind)
    {
        case MidiMappedTargetKind::pad:
            return a.padTrackId.value() == b.padTrackId.value();

        case MidiMappedTargetKind::group:
            return a.groupId == b.groupId;

        case MidiMappedTargetKind::audioTrack:
            return a.audioTrackId == b.audioTrackId;

        case MidiMappedTargetKind::currentPad:
        case MidiMappedTargetKind::currentGroup:
        case MidiMappedTargetKind::sendA:
        case MidiMappedTargetKind::sendB:
        case MidiMappedTargetKind::master:
            return true;
    }

    // A kind outside the enum does not even equal itself here, unlike with operator==.
    return false;
}

} // namespace nolk::domain
