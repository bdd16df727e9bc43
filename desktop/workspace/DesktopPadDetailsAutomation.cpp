/*
 * Maps an editor label to a parameter id and that id to a number read from a pad's sample. Labels
 * are normalised, then matched against a table or parsed as a numbered chop cue; the resulting id
 * string drives a chain of comparisons in valueOf. The lane builder puts that value into two equal
 * points and picks the curve from a second table. The id strings are the only link between these
 * steps, so a new parameter needs a table row, a branch in valueOf and, if it should step, an
 * entry in the stepped list.
 */
#include "desktop/workspace/DesktopPadDetailsAutomation.h"

#include "platform/UnicodeText.h"

#include <array>

namespace nolk::desktop
{
namespace
{
// The trailing space is part of the prefix: digits must follow it directly, so a second space
// before the number makes the label unknown.
constexpr const char* chopCueLabelPrefix = "CHOP CUE ";
constexpr const char* chopCueIdPrefix = "pad.chopCue";
// Highest cue number accepted, both when a label becomes an id and when an id is read back.
constexpr int chopCueCount = 64;

struct LabelledParameter
{
    const char* label;
    const char* parameterId;
};

// Labels are compared whole, so "LOOP" cannot catch "LOOP START" and row order is free. Several
// rows may share an id, as "LS" and "LOOP START" do. Labels must be in upper case, because the
// lookup upper-cases its input first.
constexpr std::array<LabelledParameter, 30> labelledParameters { {
    { "TYPE", "pad.type" },
    { "POLY", "pad.poly" },
    { "PITCH", "pad.pitch" },
    { "LOOP", "pad.loop" },
    { "ADSR", "pad.adsr" },
    { "MUTE", "pad.muteGroup" },
    { "PAN", "pad.panMode" },
    { "REVERSE", "pad.reverse" },
    { "CHAR", "pad.character" },
    { "RATE", "pad.rate" },
    { "FILTER", "pad.filter" },
    { "AA", "pad.aa" },
    { "GAIN", "pad.gain" },
    { "OUTPUT", "pad.output" },
    { "START", "pad.start" },
    { "END", "pad.end" },
    { "ATTACK", "pad.adsrAttack" },
    { "DECAY SUSTAIN", "pad.adsrDecaySustain" },
    { "RELEASE", "pad.adsrRelease" },
    { "LOOP START", "pad.loopStart" },
    { "LS", "pad.loopStart" },
    { "LOOP END", "pad.loopEnd" },
    { "LE", "pad.loopEnd" },
    { "LOOP RELEASE", "pad.loopRelease" },
    { "LR", "pad.loopRelease" },
    { "LOOP CROSSFADE", "pad.loopCrossfade" },
    { "XFADE", "pad.loopCrossfade" },
    { "LOOP ACTIVE", "pad.loopActive" },
    { "SLICES", "pad.slices" },
    { "SENS", "pad.sensitivity" },
} };

// Ids whose lanes jump between values; an id missing here gets a linear curve.
constexpr std::array<const char*, 6> steppedParameterIds { "pad.type", "pad.poly", "pad.loop",
                                                           "pad.adsr", "pad.reverse", "pad.loopActive" };

double flag(bool value)
{
    return value ? 1.0 : 0.0;
}

// The leading digits of the text as a number (0 without any).
int leadingNumber(const juce::String& text)
{
    return text.initialSectionContainingOnly("0123456789").getIntValue();
}

// Converts switches to 1 or 0 and enums to their numeric value, and passes other fields through in
// their stored units. Ids are matched exactly, including case.
double valueOf(const domain::AudioSampleSource& sample, const std::string& parameterId)
{
    const auto& playback = sample.playback;
    const auto& tessik = playback.character.tessik;
    const auto engine = playback.character.activeEngine;

    // Gate is 1 and any other trigger mode 0; likewise monophonic is 1 for the next id.
    if (parameterId == "pad.type")
        return flag(playback.triggerMode == domain::SampleTriggerMode::gate);
    if (parameterId == "pad.poly")
        return flag(playback.voice.allocationMode == domain::VoiceAllocationMode::monophonic);
    if (parameterId == "pad.pitch")
        return playback.pitchSemitones;
    // Two ids read the same switch, so the LOOP and LOOP ACTIVE controls report the same value.
    if (parameterId == "pad.loop" || parameterId == "pad.loopActive")
        return flag(playback.loop.loopActive);
    // No field is consulted here: the envelope reads as on for every sample.
    if (parameterId == "pad.adsr")
        return 1.0;
    if (parameterId == "pad.muteGroup")
        return playback.muteGroup;
    if (parameterId == "pad.panMode")
        return static_cast<double>(playback.voice.channelMode);
    if (parameterId == "pad.reverse")
        return flag(playback.reverse);
    // Engines other than these two read as 0 instead of exposing their enum number.
    if (parameterId == "pad.character")
        return engine == domain::CharacterEngine::tessik || engine == domain::CharacterEngine::pallo
                   ? static_cast<double>(engine)
                   : 0.0;
    // The rate counts only while its engine is active; the filter, aa, gain and output values
    // below are read whichever engine is selected.
    if (parameterId == "pad.rate")
        return engine == domain::CharacterEngine::tessik ? tessik.rate : 0.0;
    if (parameterId == "pad.filter")
        return tessik.filter;
    if (parameterId == "pad.aa")
        return tessik.aaFilter;
    if (parameterId == "pad.gain")
        return tessik.gain;
    if (parameterId == "pad.output")
        return tessik.output;
    if (parameterId == "pad.start")
        return playback.region.startNormalized;
    if (parameterId == "pad.end")
        return playback.region.endNormalized;
    if (parameterId == "pad.adsrAttack")
        return playback.adsr.attackFraction;
    if (parameterId == "pad.adsrDecaySustain")
        return playback.adsr.sustainLevel;
    if (parameterId == "pad.adsrRelease")
        return playback.adsr.releaseFraction;
    if (parameterId == "pad.loopStart")
        return playback.loop.loopStartNormalized;
    if (parameterId == "pad.loopEnd")
        return playback.loop.loopEndNormalized;
    if (parameterId == "pad.loopRelease")
        return playback.loop.loopReleaseNormalized;
    if (parameterId == "pad.loopCrossfade")
        return playback.loop.crossfadeSeconds;
    if (parameterId == "pad.slices")
        return sample.chop.cueCount;

    const juce::String id(parameterId);
    if (id.startsWith(chopCueIdPrefix))
    {
        // Cue numbers start at 1 and the array at 0, so "pad.chopCue7" reads element 6. With a
        // cueCount of 5 the same id falls through to 0, as does cue 0 or an id without digits.
        const auto cue = leadingNumber(id.fromFirstOccurrenceOf(chopCueIdPrefix, false, false));
        if (cue >= 1 && cue <= chopCueCount && cue <= sample.chop.cueCount)
            return sample.chop.cuePositionsNormalized[static_cast<std::size_t>(cue - 1)];
    }
    // The sensitivity has no stored value; every other id is unknown.
    return 0.0;
}
} // namespace

juce::String normalisedPadDetailsLabel(const juce::String& label)
{
    return platform::upperCaseText(label.trim());
}

std::string padDetailsAutomationParameterId(const juce::String& label)
{
    const auto text = normalisedPadDetailsLabel(label);
    if (text.isEmpty())
        return {};
    // An exact match wins before the chop cue pattern is tried.
    for (const auto& entry : labelledParameters)
        if (text == entry.label)
            return entry.parameterId;

    if (text.startsWith(chopCueLabelPrefix))
    {
        // Text after the digits is ignored and leading zeros vanish: "CHOP CUE 07" gives
        // "pad.chopCue7". Numbers 0 and 65 give an empty id.
        const auto cue = leadingNumber(text.fromFirstOccurrenceOf(chopCueLabelPrefix, false, false));
        if (cue >= 1 && cue <= chopCueCount)
            return chopCueIdPrefix + std::to_string(cue);
    }
    return {};
}

double padDetailsAutomationValue(const domain::PadTrackModel& pad, const std::string& parameterId)
{
    const auto& sample = pad.source().audioSample;
    return sample.has_value() ? valueOf(*sample, parameterId) : 0.0;
}

domain::AutomationLane defaultPadDetailsAutomationLane(const domain::PadTrackModel& pad,
                                                       const std::string& parameterId)
{
    domain::AutomationLane lane;
    lane.parameterId = parameterId;
    lane.curve = domain::AutomationCurve::linear;
    // Linear is the default, replaced when the id is in the stepped list. A reversed sample thus
    // gives "pad.reverse" a step lane with value 1 at both ends.
    for (const auto* stepped : steppedParameterIds)
        if (parameterId == stepped)
            lane.curve = domain::AutomationCurve::step;
    lane.enabled = true;
    const auto value = padDetailsAutomationValue(pad, parameterId);
    lane.points = { { 0.0, value }, { 384.0, value } };
    return lane;
}

// Tests exclusions alone, without consulting the label table. The empty check turns away the
// result of an unrecognised label.
bool isMidiMappablePadDetailsParameterId(const std::string& parameterId)
{
    return !parameterId.empty() && parameterId != "pad.adsr" && parameterId != "pad.slices"
           && parameterId != "pad.sensitivity";
}

} // namespace nolk::desktop
