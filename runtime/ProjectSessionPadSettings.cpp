// Thin writes of a pad's playback settings, chop cues, name, colours and mix states. The
// domain setters validate and clamp; the session compares where the operation says so,
// marks the change and tells the listeners.
#include "runtime/ProjectSession.h"

#include "runtime/NameLengthLimit.h"

#include <algorithm>

namespace nolk::runtime
{
namespace
{
// Each setter looks up its pad, group or audio track and returns false if it is missing or the
// value is refused; a refusal sends no notice. Several setters also return true without a notice
// when the value is already in place, so true does not prove a change. Pad settings are announced
// for that pad, mix states as mixer parameters, and group and track colours as a change of the
// project model.
constexpr int lowestStepPitch = -24;
// These bounds limit stepSelectedPadPitch only; setPadPitch passes its value to the pad as given.
constexpr int highestStepPitch = 24;
} // namespace

bool ProjectSession::setPadTriggerMode(domain::PadTrackId padTrackId, domain::SampleTriggerMode mode)
{
    auto* pad = findMutablePadTrack(padTrackId);
    // A missing pad and a pad without a sample both end up as a null pointer, so one test covers
    // them. The other sample setters use the same pattern.
    const auto* sample = pad != nullptr ? pad->audioSampleSource() : nullptr;
    if (sample == nullptr)
        return false;

    // A looping pad sounds only while held.
    if (mode == domain::SampleTriggerMode::oneShot && sample->playback.loop.loopActive)
        return false;

    // Compared after the loop rule, so asking for one-shot on a pad with an active loop fails even
    // if that mode is already set.
    if (sample->playback.triggerMode == mode)
        return true;

    // The sample is read through a const pointer, so the change is made on a copy and the whole
    // source is written back.
    auto changed = *sample;
    changed.playback.triggerMode = mode;
    pad->setAudioSampleSource(std::move(changed));
    markDirtyAndNotifyPad(padTrackId);
    return true;
}

bool ProjectSession::renamePadTrack(domain::PadTrackId padTrackId, juce::String name)
{
    auto* pad = findMutablePadTrack(padTrackId);
    const auto trimmed = name.trim();
    // The length is measured after trimming, so spaces around the name do not count against the
    // limit.
    if (pad == nullptr || trimmed.isEmpty() || isTooLongAName(trimmed))
        return false;

    auto text = trimmed.toStdString();
    // Returning here also keeps setCustomName from being called for a name the pad already shows.
    if (pad->name() == text)
        return true;

    pad->setCustomName(std::move(text));
    markDirtyAndNotifyPad(padTrackId);
    return true;
}

// Works on any kind of pad; no sample is needed.
bool ProjectSession::setPadPitch(domain::PadTrackId padTrackId, domain::PitchSemitones pitch)
{
    auto* pad = findMutablePadTrack(padTrackId);
    if (pad == nullptr)
        return false;

    // An equal pitch counts as success but leaves the project unmarked.
    if (pad->pitch() == pitch)
        return true;

    pad->setPitch(pitch);
    markDirtyAndNotifyPad(padTrackId);
    return true;
}

bool ProjectSession::setPadSampleRegion(domain::PadTrackId padTrackId, domain::SampleRegion region)
{
    auto* pad = findMutablePadTrack(padTrackId);
    const auto* sample = pad != nullptr ? pad->audioSampleSource() : nullptr;
    // An invalid region is refused before the comparison, so it cannot pass as unchanged.
    if (sample == nullptr || ! region.isValid())
        return false;

    if (sample->playback.region == region)
        return true;

    // The pad has the last word and may still refuse a region that is valid in itself; then nobody
    // is told.
    if (! pad->setSampleRegion(region))
        return false;

    markDirtyAndNotifyPad(padTrackId);
    return true;
}

// Same order as setPadSampleRegion: sample and validity, then equality, then the pad's own
// decision.
bool ProjectSession::setPadAdsr(domain::PadTrackId padTrackId, domain::AdsrEnvelope envelope)
{
    auto* pad = findMutablePadTrack(padTrackId);
    const auto* sample = pad != nullptr ? pad->audioSampleSource() : nullptr;
    if (sample == nullptr || ! envelope.isValid())
        return false;

    if (sample->playback.adsr == envelope)
        return true;

    if (! pad->setAdsr(envelope))
        return false;

    markDirtyAndNotifyPad(padTrackId);
    return true;
}

bool ProjectSession::setPadLoopSettings(domain::PadTrackId padTrackId, domain::LoopSettings loop)
{
    auto* pad = findMutablePadTrack(padTrackId);
    // There is no sample test here; the pad's setter decides whether the settings apply.
    if (pad == nullptr || ! pad->setLoopSettings(loop))
        return false;

    // Written and told even when unchanged: the loop editor relies on the echo.
    markDirtyAndNotifyPad(padTrackId);
    return true;
}

// Can be called repeatedly: once the pad has a cue, it returns true and writes nothing.
bool ProjectSession::ensureChopCuePoint1(domain::PadTrackId padTrackId)
{
    auto* pad = findMutablePadTrack(padTrackId);
    const auto* sample = pad != nullptr ? pad->audioSampleSource() : nullptr;
    if (sample == nullptr)
        return false;

    if (sample->chop.cueCount >= 1)
        return true;

    // Replaces the whole cue set, which loses nothing because the count was below one. The cue
    // keeps the default position of a new set.
    domain::ChopCuePoints first;
    first.cueCount = 1;
    first.creationMode = domain::ChopCreationMode::manual;
    if (! pad->setChopCuePoints(first))
        return false;

    markDirtyAndNotifyPad(padTrackId);
    return true;
}

bool ProjectSession::createNextChopCuePoint(domain::PadTrackId padTrackId, double position)
{
    auto* pad = findMutablePadTrack(padTrackId);
    const auto* sample = pad != nullptr ? pad->audioSampleSource() : nullptr;
    if (sample == nullptr)
        return false;

    // Works on the side and gives back a new set, or nothing if the cue cannot be added. The pad
    // stays as it was until its setter accepts the result.
    const auto appended = domain::appendChopCuePoint(sample->chop, position, sample->metadata.lengthInSamples);
    if (! appended.has_value() || ! pad->setChopCuePoints(*appended))
        return false;

    markDirtyAndNotifyPad(padTrackId);
    return true;
}

bool ProjectSession::moveChopCuePoint(domain::PadTrackId padTrackId, int cueIndex, double position)
{
    auto* pad = findMutablePadTrack(padTrackId);
    const auto* sample = pad != nullptr ? pad->audioSampleSource() : nullptr;
    if (sample == nullptr)
        return false;

    // The result is a complete cue set, which may equal the old one; the sample length goes along
    // as context for the new position.
    const auto moved = domain::moveChopCuePoint(sample->chop, cueIndex, position, sample->metadata.lengthInSamples);
    if (! pad->setChopCuePoints(moved))
        return false;

    // Told even when the cue could not move, so a dragged marker snaps back into place.
    markDirtyAndNotifyPad(padTrackId);
    return true;
}

bool ProjectSession::setPadChopCuePoints(domain::PadTrackId padTrackId, domain::ChopCuePoints cues)
{
    auto* pad = findMutablePadTrack(padTrackId);
    // The null test has to come first, as the later conditions use the pad. The given set replaces
    // all cues, and an equal set is announced again.
    if (pad == nullptr || pad->audioSampleSource() == nullptr || ! cues.isValid() || ! pad->setChopCuePoints(cues))
        return false;

    markDirtyAndNotifyPad(padTrackId);
    return true;
}

bool ProjectSession::setPadReverse(domain::PadTrackId padTrackId, bool reverse)
{
    auto* pad = findMutablePadTrack(padTrackId);
    if (pad == nullptr || pad->audioSampleSource() == nullptr)
        return false;

    // Not compared with the present value, so setting the same direction again still marks and
    // announces the pad.
    pad->setReverse(reverse);
    markDirtyAndNotifyPad(padTrackId);
    return true;
}

bool ProjectSession::setPadMuteGroup(domain::PadTrackId padTrackId, int muteGroup)
{
    auto* pad = findMutablePadTrack(padTrackId);
    if (pad == nullptr || pad->audioSampleSource() == nullptr)
        return false;

    // As with reverse, writing the group the pad already has still sends a notice.
    pad->setMuteGroup(muteGroup);
    markDirtyAndNotifyPad(padTrackId);
    return true;
}

bool ProjectSession::setPadVoiceSettings(domain::PadTrackId padTrackId, domain::VoiceSettings voice)
{
    auto* pad = findMutablePadTrack(padTrackId);
    // The sample requirement, if any, is left to the pad's setter, unlike in setPadReverse.
    if (pad == nullptr || ! pad->setVoiceSettings(std::move(voice)))
        return false;

    markDirtyAndNotifyPad(padTrackId);
    return true;
}

bool ProjectSession::setPadCharacterEngineState(domain::PadTrackId padTrackId, domain::CharacterEngineState character)
{
    auto* pad = findMutablePadTrack(padTrackId);
    if (pad == nullptr || pad->audioSampleSource() == nullptr)
        return false;

    // Written without a comparison, so the listeners hear of every accepted call.
    pad->setCharacterEngineState(character);
    markDirtyAndNotifyPad(padTrackId);
    return true;
}

// Sends the mixer parameter notice instead of the pad notice that the playback settings use.
bool ProjectSession::setPadMixState(domain::PadTrackId padTrackId, domain::PadTrackMixState mixState)
{
    auto* pad = findMutablePadTrack(padTrackId);
    if (pad == nullptr || ! pad->setMixState(mixState))
        return false;

    markChanged();
    notifyMixerParametersChanged();
    return true;
}

// Follows setPadMixState, but with the channel mix type that groups share with audio tracks.
bool ProjectSession::setGroupMixState(domain::GroupId groupId, domain::MixerChannelState mixState)
{
    auto* group = findMutableGroup(groupId);
    if (group == nullptr || ! group->setMixState(mixState))
        return false;

    markChanged();
    notifyMixerParametersChanged();
    return true;
}

// Tracks are found by their numeric id, not by their position in the list.
bool ProjectSession::setAudioTrackMixState(std::uint64_t trackId, domain::MixerChannelState mixState)
{
    auto* track = findMutableAudioTrack(trackId);
    if (track == nullptr || ! track->setMixState(mixState))
        return false;

    markChanged();
    notifyMixerParametersChanged();
    return true;
}

bool ProjectSession::setPadTrackColour(domain::PadTrackId padTrackId, domain::TrackColour colour)
{
    auto* pad = findMutablePadTrack(padTrackId);
    // The colour already being set gives false here, whereas setPadPitch returns true for an
    // unchanged value. A caller cannot tell that case from a refusal.
    if (pad == nullptr || pad->trackColour() == colour || ! pad->setTrackColour(colour))
        return false;

    markDirtyAndNotifyPad(padTrackId);
    return true;
}

bool ProjectSession::setGroupTrackColour(domain::GroupId groupId, domain::TrackColour colour)
{
    auto* group = findMutableGroup(groupId);
    if (group == nullptr || group->trackColour() == colour || ! group->setTrackColour(colour))
        return false;

    // Marked before the listeners run, so one that looks at the session in its callback finds the
    // change recorded.
    markChanged();
    callListeners([this](Listener& l) { l.projectModelChanged(*this); });
    return true;
}

// Reports an unchanged colour as false, like the two colour setters above.
bool ProjectSession::setAudioTrackColour(std::uint64_t trackId, domain::TrackColour colour)
{
    auto* track = findMutableAudioTrack(trackId);
    if (track == nullptr || track->trackColour() == colour || ! track->setTrackColour(colour))
        return false;

    markChanged();
    callListeners([this](Listener& l) { l.projectModelChanged(*this); });
    return true;
}

bool ProjectSession::stepSelectedPadPitch(int delta)
{
    // Read-only access is enough, since the write goes through setPadPitch.
    const auto* pad = selectedPadTrack();
    if (pad == nullptr)
        return false;

    // Widened so that a huge delta cannot overflow before the clamp.
    const auto stepped = static_cast<long long>(pad->pitch().value) + delta;
    // From pitch 23 a delta of 5 gives 28, clamped to 24. A further step up gives 24 again, which
    // setPadPitch accepts as unchanged: the result is true, with no notice.
    const auto clamped = static_cast<std::int32_t>(std::clamp<long long>(stepped, lowestStepPitch, highestStepPitch));
    return setPadPitch(pad->id(), domain::PitchSemitones { clamped });
}

} // namespace nolk::runtime
