/*
 * Turns the difference between two pad snapshots into the text of an undo step. The functions run
 * as a chain of tests, and the first difference found gives the name, so the order of the tests is
 * the order of importance when one edit changes several things. The source is looked at before mix
 * and inserts, and within a source the kind of payload before its settings. An empty string from
 * the inner functions means "no name here" and lets the caller go on to its next test.
 */
#include "desktop/controller/undo/PadUndoStepNames.h"

#include "desktop/controller/undo/DesktopUndoTargetLabels.h"
#include "platform/UnicodeText.h"

#include <cmath>

namespace nolk::desktop
{

namespace
{
juce::String onOff(bool on)
{
    return on ? "ON" : "OFF";
}

// The form for values short enough to show on both sides, as in "Change MUTE GROUP OFF to 2 for
// GROUP A PAD 01".
juce::String change(const juce::String& field, const juce::String& before, const juce::String& after,
                    const juce::String& label)
{
    return "Change " + field + " " + before + " to " + after + " for " + label;
}

// Two-way choice: a mode other than gate reads as "SHOT".
juce::String triggerModeName(domain::SampleTriggerMode mode)
{
    return mode == domain::SampleTriggerMode::gate ? "GATE" : "SHOT";
}

juce::String allocationModeName(domain::VoiceAllocationMode mode)
{
    return mode == domain::VoiceAllocationMode::monophonic ? "MONO" : "POLY";
}

// No choke group reads as "OFF"; a stored number is shown as it is, 0 included.
juce::String chokeName(const std::optional<std::int32_t>& chokeGroup)
{
    return chokeGroup.has_value() ? juce::String(*chokeGroup) : juce::String("OFF");
}

juce::String channelModeName(domain::AudioChannelMode mode)
{
    // There is no default case, so a compiler can warn when an enumerator is added without a name.
    // A value outside the enumeration gets the general word after the switch.
    switch (mode)
    {
        case domain::AudioChannelMode::stereo: return "STEREO";
        case domain::AudioChannelMode::monoLeft: return "LEFT";
        case domain::AudioChannelMode::monoRight: return "RIGHT";
        case domain::AudioChannelMode::mono: return "MONO";
    }
    return "CHANNEL";
}

juce::String characterEngineName(domain::CharacterEngine engine)
{
    switch (engine)
    {
        case domain::CharacterEngine::clean: return "CLEAN";
        case domain::CharacterEngine::tessik: return "Tessik";
        case domain::CharacterEngine::pallo: return "Pallo";
    }
    return "CHARACTER";
}

juce::String chopModeName(domain::ChopCreationMode mode)
{
    switch (mode)
    {
        case domain::ChopCreationMode::split: return "SPLIT";
        case domain::ChopCreationMode::detect: return "DETECT";
        // Leaves the switch for the shared return, so manual and a value outside the enumeration
        // give the same word.
        case domain::ChopCreationMode::manual: break;
    }
    return "MANUAL";
}

// Called when both sources hold a MIDI instrument that differs. A change of output together with a
// new root note is named after the output. The last line covers differences in fields that are not
// tested here.
juce::String midiInstrumentChangeName(const domain::MidiInstrumentSource& before,
                                      const domain::MidiInstrumentSource& after, const juce::String& label)
{
    if (before.midiOutputIdentifier != after.midiOutputIdentifier || before.midiOutputName != after.midiOutputName)
        return "Change MIDI OUT for " + label;
    if (before.rootNoteMidi != after.rootNoteMidi)
        return "Change ROOT NOTE for " + label;
    if (before.audioInputFirstChannel != after.audioInputFirstChannel || before.audioInputName != after.audioInputName)
        return "Change AUDIO IN for " + label;
    // The new latency alone is shown, unlike the from-and-to form that change() gives.
    if (before.latencyCompensationMs != after.latencyCompensationMs)
        return "Change LATENCY to " + juce::String(after.latencyCompensationMs) + " ms for " + label;
    return "Change MIDI instrument for " + label;
}

juce::String instrumentChangeName(const domain::ExternalPluginInsertState& before,
                                  const domain::ExternalPluginInsertState& after, const juce::String& pluginName,
                                  const juce::String& label)
{
    // A different pad note counts as a note change only within the same shared instance. With a
    // new instance id the step is named after the instrument, even if the note changed too.
    if (before.sharedInstanceId == after.sharedInstanceId && before.padNoteMidi != after.padNoteMidi)
        return "Change PAD NOTE for " + pluginName + " on " + label;
    if (before.sharedInstanceId != after.sharedInstanceId)
        return "Change INSTRUMENT to " + pluginName + " for " + label;
    return "Replace instrument with " + pluginName + " for " + label;
}

// Empty when only what the sample table does not name changed (the metadata).
juce::String sampleChangeName(const domain::AudioSampleSource& before, const domain::AudioSampleSource& after,
                              const juce::String& label)
{
    const auto& from = before.playback;
    const auto& to = after.playback;
    // A different asset wins over the playback tests below, so settings that change along with a
    // new sample do not show in the name.
    if (before.asset != after.asset)
        return "Replace sample with " + padSampleName(after) + " for " + label;
    // From here to the mute group the playback fields are tested one by one. An edit that moves
    // the region and also alters the pitch is therefore called "Change START/END".
    if (from.region != to.region)
        return "Change START/END for " + label;
    if (from.triggerMode != to.triggerMode)
        return change("TYPE", triggerModeName(from.triggerMode), triggerModeName(to.triggerMode), label);
    if (from.pitchSemitones != to.pitchSemitones)
        return change("PITCH", pitchName({ from.pitchSemitones }), pitchName({ to.pitchSemitones }), label);
    if (from.adsr != to.adsr)
        return "Change ADSR for " + label;
    // Loop, voice and character are groups of settings; their own functions find the field that
    // changed.
    if (from.loop != to.loop)
        return loopUndoTransactionName(from.loop, to.loop, label);
    if (from.reverse != to.reverse)
        return "Change REVERSE to " + onOff(to.reverse) + " for " + label;
    if (from.voice != to.voice)
        return voiceUndoTransactionName(from.voice, to.voice, label);
    if (from.character != to.character)
        return characterUndoTransactionName(from.character, to.character, label);
    if (from.muteGroup != to.muteGroup)
        return change("MUTE GROUP", muteGroupName(from.muteGroup), muteGroupName(to.muteGroup), label);
    // Uses the same comparison as the snapshots, so a difference in slots beyond the cue count
    // does not lead to a chop name.
    if (!chopCuePointsEqual(before.chop, after.chop))
        return chopCueUndoTransactionName(before.chop, after.chop, label);
    if (before.analysis != after.analysis)
    {
        // Both sides need an analysis before their tempo can be compared. A change in confidence
        // alone also takes the BPM name, with the tempo shown as it is now.
        if (before.analysis && after.analysis
            && (before.analysis->bpm != after.analysis->bpm
                || before.analysis->bpmConfidence != after.analysis->bpmConfidence))
            return "Change BPM to " + sampleBpmName(after.analysis->bpm) + " for " + label;
        return "Analyze sample for " + label;
    }
    return {};
}

// Empty when the source counts as unchanged or only its kind differs.
juce::String sourceChangeName(const domain::PadSource& before, const domain::PadSource& after,
                              const juce::String& label)
{
    // Must come first: the tests below look at which payloads are present and would name a step
    // even for two equal plugin or MIDI sources.
    if (padSourcesEqual(before, after))
        return {};
    // Both lambdas read the new source when called and cope with a missing payload, so they can be
    // written before the tests that prove one is there. The plugin name is put in upper case, the
    // sample name is left as written.
    const auto pluginName = [&after] {
        return after.instrumentPlugin ? platform::upperCaseText(externalPluginDisplayName(*after.instrumentPlugin)) : juce::String();
    };
    const auto sampleName = [&after] {
        return after.audioSample ? padSampleName(*after.audioSample) : juce::String("sample");
    };

    // MIDI is tested ahead of the other payloads: going from a sample to a MIDI instrument is
    // named as loading the instrument, and going back as removing it. Past these three tests
    // neither side holds a MIDI instrument.
    if (!before.midiInstrument && after.midiInstrument)
        return "Load MIDI instrument to " + label;
    if (before.midiInstrument && !after.midiInstrument)
        return "Remove MIDI instrument from " + label;
    if (before.midiInstrument && after.midiInstrument)
        return midiInstrumentChangeName(*before.midiInstrument, *after.midiInstrument, label);
    // The two replacements must precede the plain load and remove tests, which would also match
    // them: from sample to plugin, "Load instrument" is true as well.
    if (before.audioSample && after.instrumentPlugin)
        return "Replace sample with instrument " + pluginName() + " for " + label;
    if (before.instrumentPlugin && after.audioSample)
        return "Replace instrument with " + sampleName() + " for " + label;
    if (!before.instrumentPlugin && after.instrumentPlugin)
        return "Load instrument " + pluginName() + " to " + label;
    if (before.instrumentPlugin && !after.instrumentPlugin)
        return "Remove instrument from " + label;
    if (before.instrumentPlugin && after.instrumentPlugin)
        return instrumentChangeName(*before.instrumentPlugin, *after.instrumentPlugin, pluginName(), label);
    if (!before.audioSample && after.audioSample)
        return "Load " + sampleName() + " to " + label;
    if (before.audioSample && !after.audioSample)
        return "Remove sample from " + label;
    // The sample name may come back empty, for a change in metadata alone. The caller then tries
    // mix and inserts.
    if (before.audioSample && after.audioSample)
        return sampleChangeName(*before.audioSample, *after.audioSample, label);
    return {};
}
} // namespace

juce::String padUndoTransactionName(const juce::String& label, const PadTrackUndoSnapshot& before,
                                    const PadTrackUndoSnapshot& after)
{
    // An empty source name falls through, so a metadata change made together with a mix change is
    // named "Change PAD MIX". If no test matches, the last line still gives the step a name.
    if (auto name = sourceChangeName(before.source, after.source, label); name.isNotEmpty())
        return name;
    if (before.mixState != after.mixState)
        return "Change PAD MIX for " + label;
    if (before.insertChain != after.insertChain)
        return "Change PAD INSERTS for " + label;
    return "Change PAD for " + label;
}

juce::String loopUndoTransactionName(const domain::LoopSettings& before, const domain::LoopSettings& after,
                                     const juce::String& label)
{
    // Switching the loop on or off outranks its positions. Start and end share one name because
    // either may move, while release and crossfade have their own.
    if (before.loopActive != after.loopActive)
        return "Change LOOP to " + onOff(after.loopActive) + " for " + label;
    if (before.loopStartNormalized != after.loopStartNormalized || before.loopEndNormalized != after.loopEndNormalized)
        return "Change LOOP START/END for " + label;
    if (before.loopReleaseNormalized != after.loopReleaseNormalized)
        return "Change LOOP RELEASE for " + label;
    if (before.crossfadeSeconds != after.crossfadeSeconds)
        return "Change LOOP XFADE for " + label;
    return "Change LOOP for " + label;
}

juce::String voiceUndoTransactionName(const domain::VoiceSettings& before, const domain::VoiceSettings& after,
                                      const juce::String& label)
{
    // The mode change shows without a field name, as in "Change POLY to MONO for GROUP A PAD 01".
    // It also hides a voice count that changed in the same edit.
    if (before.allocationMode != after.allocationMode)
        return "Change " + allocationModeName(before.allocationMode) + " to " + allocationModeName(after.allocationMode)
               + " for " + label;
    if (before.maxVoices != after.maxVoices)
        return change("VOICES", juce::String(before.maxVoices), juce::String(after.maxVoices), label);
    // The optionals are compared whole, so going from no group to a group counts as a change and
    // reads "OFF" on the empty side.
    if (before.chokeGroup != after.chokeGroup)
        return change("CHOKE", chokeName(before.chokeGroup), chokeName(after.chokeGroup), label);
    if (before.channelMode != after.channelMode)
        return change("CHANNEL", channelModeName(before.channelMode), channelModeName(after.channelMode), label);
    return "Change VOICE SETTINGS for " + label;
}

juce::String characterUndoTransactionName(const domain::CharacterEngineState& before,
                                          const domain::CharacterEngineState& after, const juce::String& label)
{
    const auto& from = before.tessik;
    const auto& to = after.tessik;
    // The active engine is tested first, then the nested settings, whichever engine is active. A
    // setting of an engine that is not selected can thus still name the step.
    if (before.activeEngine != after.activeEngine)
        return change("CHARACTER", characterEngineName(before.activeEngine), characterEngineName(after.activeEngine),
                      label);
    if (from.rate != to.rate)
        return change("Tessik RATE", juce::String(from.rate), juce::String(to.rate), label);
    if (from.filter != to.filter)
        return change("Tessik FILTER", juce::String(from.filter), juce::String(to.filter), label);
    if (from.aaFilter != to.aaFilter)
        return change("Tessik AA FILTER", juce::String(from.aaFilter), juce::String(to.aaFilter), label);
    if (from.gain != to.gain)
        return change("Tessik GAIN", juce::String(from.gain), juce::String(to.gain), label);
    if (from.output != to.output)
        return change("Tessik OUTPUT", juce::String(from.output), juce::String(to.output), label);
    // This mode lies in the state itself and not in the nested settings compared above.
    if (before.palloRateMode != after.palloRateMode)
        return change("Pallo RATE", palloRateModeName(before.palloRateMode), palloRateModeName(after.palloRateMode),
                      label);
    return "Change CHARACTER for " + label;
}

juce::String chopCueUndoTransactionName(const domain::ChopCuePoints& before, const domain::ChopCuePoints& after,
                                        const juce::String& label)
{
    if (before.creationMode != after.creationMode)
        return change("CHOP TYPE", chopModeName(before.creationMode), chopModeName(after.creationMode), label);
    // A single cue can only be said to have moved when the count is unchanged; otherwise the slots
    // do not line up. With 4 cues before and after, one differing slot gives "Move CHOP cue", and
    // two give "Set CHOP to 4 slices".
    if (before.cueCount == after.cueCount && after.cueCount > 0)
    {
        // Capped as in chopCuePointsEqual, so a count above the maximum does not index past it.
        const int count = std::min(after.cueCount, domain::ChopCuePoints::maximumCueCount);
        int moved = 0;
        for (int index = 0; index < count; ++index)
        {
            const auto slot = static_cast<std::size_t>(index);
            // != is true for a NaN on either side, which counts as moved.
            if (before.cuePositionsNormalized[slot] != after.cuePositionsNormalized[slot])
                ++moved;
        }
        if (moved == 1)
            return "Move CHOP cue for " + label;
    }
    // Tested after the mode, so a change of mode that also empties the cues is named as a change
    // of type.
    if (after.cueCount <= 0)
        return "Clear CHOP cues for " + label;
    return "Set CHOP to " + juce::String(after.cueCount) + " slices for " + label;
}

// Tries the display name, then the file name from the package path, then a general word, so the
// result is never empty.
juce::String padSampleName(const domain::AudioSampleSource& sample)
{
    if (!sample.asset.displayName.empty())
        return juce::String(sample.asset.displayName);
    const auto path = juce::String(sample.asset.packageRelativeAssetPath);
    if (path.isNotEmpty())
    {
        // "audio/kick.wav" gives "kick.wav", and a path without a slash is kept whole. A path that
        // ends in a slash leaves nothing and falls to the general word.
        const auto fileName = path.fromLastOccurrenceOf("/", false, false);
        if (fileName.isNotEmpty())
            return fileName;
    }
    return "sample";
}

// A rise gets a plus sign to set it apart from a fall, whose minus comes with the number. Zero has
// no sign.
juce::String pitchName(domain::PitchSemitones pitch)
{
    return pitch.value > 0 ? "+" + juce::String(pitch.value) : juce::String(pitch.value);
}

// Zero and negative numbers mean no group.
juce::String muteGroupName(int muteGroup)
{
    return muteGroup <= 0 ? juce::String("OFF") : juce::String(muteGroup);
}

juce::String sampleBpmName(double bpm)
{
    const double rounded = std::round(bpm);
    // A tempo within 0.05 of a whole number drops its decimals: 119.97 rounds to 120, the gap is
    // 0.03, and the text is "120". At 127.5 the gap is 0.5, so one decimal stays: "127.5".
    if (std::abs(bpm - rounded) < 0.05)
        return juce::String(static_cast<long long>(rounded));
    return juce::String(bpm, 1);
}

juce::String palloRateModeName(domain::PalloRateMode mode)
{
    switch (mode)
    {
        case domain::PalloRateMode::hifi: return "HIFI";
        case domain::PalloRateMode::standard: return "STANDARD";
        case domain::PalloRateMode::lofi: return "LOFI";
        case domain::PalloRateMode::lofi2: return "LOFI2";
    }
    // Reached for a value outside the enumeration, so the step name still has a word there.
    return "RATE";
}

} // namespace nolk::desktop
