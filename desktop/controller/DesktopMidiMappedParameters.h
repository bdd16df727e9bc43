#pragma once

#include "domain/MidiMappedParameter.h"
#include "runtime/MixerInsertTarget.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <utility>

namespace nolk::domain
{
struct MixerChannelState;
}

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::desktop
{

// Turns a mapped MIDI control value (0..1) into a change of the project: an internal insert's
// parameter ("insert:<effect>:param:<0..4>"), a mix value ("mix.levelDecibels", "mix.pan",
// "mix.sendA", "mix.sendB", "mix.mute", "mix.solo") or a sample pad's playback setting
// ("pad.pitch", "pad.start", ...). Every change goes through the session's setters, which
// keep their own ranges. Message thread only.
class DesktopMidiMappedParameters
{
public:
    explicit DesktopMidiMappedParameters(runtime::ProjectSession& session);

    // True when the parameter changed.
    bool applyMidiMappedParameterValue(const domain::MidiMappedParameter& parameter, double value);
    bool applyMidiInsertMapping(const domain::MidiMappedParameter& parameter, double value);
    bool applyMidiMixMapping(const domain::MidiMappedParameter& parameter, double value);
    bool applyMidiPadDetailMapping(const domain::MidiMappedParameter& parameter, double value);
    std::optional<runtime::MixerInsertTarget> midiInsertTargetFor(const domain::MidiMappedParameter& parameter) const;

    // Effect id and parameter index 0..4, or none.
    static std::optional<std::pair<std::string, int>> parseInsertMidiParameterId(const std::string& parameterId);
    // False when the id is not one of the six mix ids.
    static bool applyMidiValueToMix(domain::MixerChannelState& state, const std::string& parameterId, double value);
    // "<PARAMETER> for <TARGET>", as undo steps and the monitor name it.
    static juce::String midiMappedParameterLabel(const domain::MidiMappedParameter& parameter);

private:
    runtime::ProjectSession& session;
};

} // namespace nolk::desktop
