/*
 * Takes a normalised control value and a parameter description and writes the matching project
 * setting through the session. The parameter id picks the route: insert ids, mix ids, and for pad
 * targets the playback settings. Each route finds its target anew for every value, so the
 * "current" kinds follow the selection. The mix and pad routes copy the present state, change the
 * addressed field and pass the copy to a setter, which leaves neighbouring fields as they were. A
 * false result means the id or target did not fit or nothing was changed, and callers use it to
 * drop an undo step.
 */
#include "desktop/controller/DesktopMidiMappedParameters.h"

#include "domain/AutomationParameterDescriptors.h"
#include "domain/MixerChannelState.h"
#include "platform/UnicodeText.h"
#include "runtime/ProjectSession.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

namespace
{
using TargetKind = domain::MidiMappedTargetKind;
// The least distance between a start and an end, as a fraction of the whole: with the end at 0.5,
// the start stops at 0.4995.
constexpr double minimumRegionGap = 0.0005;

int roundedHalfAway(double value)
{
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return static_cast<int>(std::round(value));
}

// A pad's mix holds the channel fields plus its route; the route stays as it is.
template <typename From, typename To>
void copyMixFields(const From& from, To& to)
{
    to.levelDecibels = from.levelDecibels;
    to.pan = from.pan;
    to.sendALevel = from.sendALevel;
    to.sendBLevel = from.sendBLevel;
    to.muted = from.muted;
    to.soloed = from.soloed;
}
} // namespace

DesktopMidiMappedParameters::DesktopMidiMappedParameters(runtime::ProjectSession& sessionToUse) : session(sessionToUse)
{
}

// A target "Kick" with parameter "Pitch" gives "PITCH for KICK". A blank target becomes "TARGET",
// while a blank parameter name falls back to the id in its own letter case.
juce::String DesktopMidiMappedParameters::midiMappedParameterLabel(const domain::MidiMappedParameter& parameter)
{
    auto target = platform::upperCaseText(juce::String(parameter.targetLabel).trim());
    if (target.isEmpty())
        target = "TARGET";
    auto name = platform::upperCaseText(juce::String(parameter.parameterLabel).trim());
    if (name.isEmpty())
        name = juce::String(parameter.parameterId);
    return name + " for " + target;
}

bool DesktopMidiMappedParameters::applyMidiMappedParameterValue(const domain::MidiMappedParameter& parameter,
                                                                double value)
{
    const auto& id = parameter.parameterId;
    // Finding the prefix at position 0 is a starts-with test. The prefixes are tried before the
    // target kind, because insert and mix ids also apply to pads and would otherwise end up in the
    // pad route.
    if (id.rfind("insert:", 0) == 0)
        return applyMidiInsertMapping(parameter, value);
    if (id.rfind("mix.", 0) == 0)
        return applyMidiMixMapping(parameter, value);
    if (parameter.targetKind == TargetKind::pad || parameter.targetKind == TargetKind::currentPad)
        return applyMidiPadDetailMapping(parameter, value);
    return false;
}

std::optional<std::pair<std::string, int>> DesktopMidiMappedParameters::parseInsertMidiParameterId(
    const std::string& parameterId)
{
    const std::string prefix = "insert:";
    const std::string separator = ":param:";
    if (parameterId.rfind(prefix, 0) != 0 || parameterId.size() <= 13)
        return std::nullopt;
    // The search starts behind the prefix. In "insert:delay:param:3" the separator is found at 12,
    // so the effect id is "delay" and the index text begins at 19. A separator directly at 7 would
    // mean an empty effect id.
    const auto split = parameterId.find(separator, prefix.size());
    if (split == std::string::npos || split == prefix.size())
        return std::nullopt;
    const auto indexText = parameterId.substr(split + separator.size());
    // At most three characters, all digits, keep std::stoi from throwing or overflowing. Leading
    // zeros pass, so "004" is 4, while "12" is refused by the range check below.
    if (indexText.empty() || indexText.size() > 3
        || !std::all_of(indexText.begin(), indexText.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const auto index = std::stoi(indexText);
    if (index > 4)
        return std::nullopt;
    return std::make_pair(parameterId.substr(prefix.size(), split - prefix.size()), index);
}

std::optional<runtime::MixerInsertTarget> DesktopMidiMappedParameters::midiInsertTargetFor(
    const domain::MidiMappedParameter& parameter) const
{
    using Target = runtime::MixerInsertTarget;
    Target target;
    // Stored ids are passed on without a lookup, so a target that no longer exists is left to the
    // session call. The current kinds yield none when nothing is selected.
    switch (parameter.targetKind)
    {
        case TargetKind::pad: return Target::pad(parameter.padTrackId);
        case TargetKind::currentPad:
            if (const auto* pad = session.selectedPadTrack())
                return Target::pad(pad->id());
            return std::nullopt;
        case TargetKind::group:
            target.kind = Target::Kind::Group;
            target.groupId = parameter.groupId;
            return target;
        case TargetKind::currentGroup:
            if (const auto* group = session.selectedGroup())
            {
                target.kind = Target::Kind::Group;
                target.groupId = group->id();
                return target;
            }
            return std::nullopt;
        case TargetKind::audioTrack:
            target.kind = Target::Kind::AudioTrack;
            target.audioTrackId = parameter.audioTrackId;
            return target;
        case TargetKind::sendA: target.kind = Target::Kind::SendA; return target;
        case TargetKind::sendB: target.kind = Target::Kind::SendB; return target;
        case TargetKind::master: return Target::master();
    }
    return std::nullopt;
}

bool DesktopMidiMappedParameters::applyMidiInsertMapping(const domain::MidiMappedParameter& parameter, double value)
{
    const auto parsed = parseInsertMidiParameterId(parameter.parameterId);
    const auto target = midiInsertTargetFor(parameter);
    // Both the id and the target must resolve before the session is touched.
    if (!parsed || !target)
        return false;
    return session.setInsertEffectParam(*target, parsed->first, parsed->second,
                                        static_cast<float>(std::clamp(value, 0.0, 1.0)));
}

bool DesktopMidiMappedParameters::applyMidiValueToMix(domain::MixerChannelState& state, const std::string& id,
                                                      double x)
{
    // Only the upper end is limited here; each continuous field below handles negative values with
    // its own minimum.
    const auto v = std::min(x, 1.0);
    if (id == "mix.levelDecibels")
        state.levelDecibels = x < 0.0 ? -96.0 : v * 108.0 - 96.0;
    else if (id == "mix.pan")
        state.pan = x < 0.0 ? -1.0 : v * 2.0 - 1.0;
    else if (id == "mix.sendA")
        state.sendALevel = x < 0.0 ? 0.0 : v;
    else if (id == "mix.sendB")
        state.sendBLevel = x < 0.0 ? 0.0 : v;
    else if (id == "mix.mute")
        state.muted = x >= 0.5;
    else if (id == "mix.solo")
        state.soloed = x >= 0.5;
    else
        return false;
    return true;
}

bool DesktopMidiMappedParameters::applyMidiMixMapping(const domain::MidiMappedParameter& parameter, double value)
{
    domain::MixerChannelState mix;
    // True only when the value moves the channel: some setters report an unchanged state as
    // stored, and an unchanged value must not become an undo step.
    const auto change = [&](const auto& current) {
        // All fields are loaded from the channel first, so the setter later writes back the ones
        // this id does not name unchanged. The second copy stays untouched for the comparison.
        copyMixFields(current, mix);
        domain::MixerChannelState before;
        copyMixFields(current, before);
        return applyMidiValueToMix(mix, parameter.parameterId, value) && !(mix == before);
    };
    switch (parameter.targetKind)
    {
        case TargetKind::pad:
        case TargetKind::currentPad:
        {
            const auto* pad = parameter.targetKind == TargetKind::pad ? session.findPadTrack(parameter.padTrackId)
                                                                : session.selectedPadTrack();
            // The null test must come first, since the call after it reads the pad. On success
            // that call has also filled the mix used below.
            if (pad == nullptr || !change(pad->mixState()))
                return false;
            // Starting from the pad's own state keeps its route; the channel fields are then laid
            // over it.
            auto padMix = pad->mixState();
            copyMixFields(mix, padMix);
            return session.setPadMixState(pad->id(), padMix);
        }
        case TargetKind::group:
        case TargetKind::currentGroup:
        {
            const auto* group = parameter.targetKind == TargetKind::group ? session.findGroup(parameter.groupId)
                                                                    : session.selectedGroup();
            if (group == nullptr || !change(group->mixState()))
                return false;
            return session.setGroupMixState(group->id(), mix);
        }
        case TargetKind::audioTrack:
        {
            const auto* track = session.findAudioTrack(parameter.audioTrackId);
            if (track == nullptr || !change(track->mixState()))
                return false;
            return session.setAudioTrackMixState(track->id(), mix);
        }
        case TargetKind::sendA:
        case TargetKind::sendB:
        {
            // Sends are addressed by index, with A as 0 and B as 1.
            const int index = parameter.targetKind == TargetKind::sendA ? 0 : 1;
            if (!change(session.sendMixState(index)))
                return false;
            return session.setSendMixState(index, mix);
        }
        case TargetKind::master:
        {
            if (!change(session.getProject().masterMixState()))
                return false;
            return session.setMasterMixState(mix);
        }
    }
    return false;
}

// Works only on a pad that holds an audio sample. The checks run in order: pad, sample, then a
// descriptor for the id, which supplies the value range. After that each id edits a local copy of
// the playback settings and hands the affected group to its setter.
bool DesktopMidiMappedParameters::applyMidiPadDetailMapping(const domain::MidiMappedParameter& parameter, double value)
{
    const auto* pad = parameter.targetKind == TargetKind::currentPad ? session.selectedPadTrack()
                                                                : session.findPadTrack(parameter.padTrackId);
    if (pad == nullptr || pad->audioSampleSource() == nullptr)
        return false;
    const auto& id = parameter.parameterId;
    const auto descriptor = domain::padAutomationParameterDescriptorFor(pad->insertChain(), id);
    if (!descriptor)
        return false;

    const auto padId = pad->id();
    const auto& source = *pad->audioSampleSource();
    // This is a copy, so nothing in the project moves until a setter is called, and an unmatched
    // id leaves no trace.
    auto playback = source.playback;
    const auto t = std::clamp(value, 0.0, 1.0);
    // Linear scaling into the descriptor's range: for -24 to 24, a value of 0.75 gives 12. The
    // switches use the raw value with a threshold of 0.5, and the stepped settings use the rounded
    // result.
    const auto u = descriptor->minimumValue + (descriptor->maximumValue - descriptor->minimumValue) * t;
    const bool on = value >= 0.5;
    const auto r = roundedHalfAway(u);

    if (id == "pad.type")
        return session.setPadTriggerMode(padId,
                                         on ? domain::SampleTriggerMode::gate : domain::SampleTriggerMode::oneShot);
    if (id == "pad.poly")
    {
        // The upper half of the control selects monophonic, the lower half polyphonic.
        playback.voice.allocationMode = on ? domain::VoiceAllocationMode::monophonic
                                           : domain::VoiceAllocationMode::polyphonic;
        return session.setPadVoiceSettings(padId, playback.voice);
    }
    if (id == "pad.pitch")
        return session.setPadPitch(padId, domain::PitchSemitones { std::clamp(r, -24, 24) });
    if (id == "pad.loop" || id == "pad.loopActive")
    {
        playback.loop.loopActive = on;
        bool changed = session.setPadLoopSettings(padId, playback.loop);
        // Switching the loop on also puts the pad in gate mode; switching it off leaves the mode
        // alone. The setter stands before "|| changed" so that it still runs when the loop setting
        // has already reported a change.
        if (on && playback.triggerMode != domain::SampleTriggerMode::gate)
            changed = session.setPadTriggerMode(padId, domain::SampleTriggerMode::gate) || changed;
        return changed;
    }
    if (id == "pad.muteGroup")
        return session.setPadMuteGroup(padId, r);
    if (id == "pad.panMode")
    {
        // The clamp comes before the cast, so the enum only receives 0 to 3.
        playback.voice.channelMode = static_cast<domain::AudioChannelMode>(std::clamp(r, 0, 3));
        return session.setPadVoiceSettings(padId, playback.voice);
    }
    if (id == "pad.reverse")
        return session.setPadReverse(padId, on);

    // A reference into the local copy: the branches below edit it, and the lambda then sends the
    // whole character state at once.
    auto& character = playback.character;
    const auto setCharacter = [&] { return session.setPadCharacterEngineState(padId, character); };
    if (id == "pad.character")
    {
        // Rounded values of 2 and above choose pallo, 1 chooses tessik, and anything lower chooses
        // clean.
        character.activeEngine = r >= 2 ? domain::CharacterEngine::pallo
                                 : r == 1 ? domain::CharacterEngine::tessik
                                          : domain::CharacterEngine::clean;
        return setCharacter();
    }
    if (id == "pad.rate")
    {
        // The active engine decides what the control moves. With pallo the descriptor's range is
        // bypassed and the value is spread over 0 to 3: 0.5 becomes 1.5 and rounds to 2. Otherwise
        // the rounded descriptor value is used.
        if (character.activeEngine == domain::CharacterEngine::pallo)
            character.palloRateMode = static_cast<domain::PalloRateMode>(std::clamp(roundedHalfAway(t * 3.0), 0, 3));
        else
            character.tessik.rate = r;
        return setCharacter();
    }
    if (id == "pad.filter" || id == "pad.aa" || id == "pad.gain" || id == "pad.output")
    {
        // The nested conditional yields the field itself, not its value, so the assignment writes
        // to the one that the id names.
        auto& tessik = character.tessik;
        (id == "pad.filter" ? tessik.filter : id == "pad.aa" ? tessik.aaFilter : id == "pad.gain" ? tessik.gain
                                                                                              : tessik.output) = r;
        return setCharacter();
    }

    auto& region = playback.region;
    if (id == "pad.start")
    {
        // The start cannot pass the end: with the end at 0.5, a request for 0.9 is stored as
        // 0.4995. The outer limit keeps the result from going negative when the end lies closer to
        // 0 than the gap.
        region.startNormalized = std::max(0.0, std::min(u, region.endNormalized - minimumRegionGap));
        return session.setPadSampleRegion(padId, region);
    }
    if (id == "pad.end")
    {
        // The mirror case: with the start at 0.5, a request for 0.2 becomes 0.5005, and the result
        // never exceeds 1.
        region.endNormalized = std::min(1.0, std::max(u, region.startNormalized + minimumRegionGap));
        return session.setPadSampleRegion(padId, region);
    }

    auto& adsr = playback.adsr;
    // The combined decay and sustain control sets the sustain level.
    if (id == "pad.adsrAttack" || id == "pad.adsrDecaySustain" || id == "pad.adsrRelease")
    {
        (id == "pad.adsrAttack" ? adsr.attackFraction : id == "pad.adsrRelease" ? adsr.releaseFraction
                                                                                : adsr.sustainLevel) = u;
        return session.setPadAdsr(padId, adsr);
    }

    auto& loop = playback.loop;
    // The loop points hold the same gap between each other as the region does. This chain only
    // edits the copy; the shared test after it stores the result, and other ids pass through to
    // the cue points.
    if (id == "pad.loopStart")
        loop.loopStartNormalized = std::max(0.0, std::min(u, loop.loopEndNormalized - minimumRegionGap));
    else if (id == "pad.loopEnd")
        loop.loopEndNormalized = std::min(1.0, std::max(u, loop.loopStartNormalized + minimumRegionGap));
    else if (id == "pad.loopRelease")
        loop.loopReleaseNormalized = u;
    else if (id == "pad.loopCrossfade")
        loop.crossfadeSeconds = u;
    if (id == "pad.loopStart" || id == "pad.loopEnd" || id == "pad.loopRelease" || id == "pad.loopCrossfade")
        return session.setPadLoopSettings(padId, loop);

    const std::string cuePrefix = "pad.chopCue";
    if (id.rfind(cuePrefix, 0) == 0)
    {
        const auto numberText = id.substr(cuePrefix.size());
        // One or two digits are required, which rejects the bare prefix and keeps std::stoi within
        // range.
        if (numberText.empty() || numberText.size() > 2
            || !std::all_of(numberText.begin(), numberText.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        const auto number = std::stoi(numberText);
        // Cue numbers in ids count from 1 and the session counts from 0, so "pad.chopCue3" moves
        // index 2. Zero and numbers above the sample's cue count are refused.
        if (number < 1 || number > source.chop.cueCount)
            return false;
        return session.moveChopCuePoint(padId, number - 1, std::clamp(u, 0.0, 1.0));
    }
    // Reached by an id that has a descriptor but no branch above.
    return false;
}

} // namespace nolk::desktop
