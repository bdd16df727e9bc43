#pragma once

// The mixer channel a tool means, read from its "target" object, and the same target written
// back for results: {"kind", "groupIndex" | "padIndex" | "audioTrackId", "label"}. What a
// result writes, handed back as input, addresses the same channel.
#include "runtime/MixerInsertTarget.h"

#include <juce_core/juce_core.h>

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::mcp
{

// arguments."target", checked member by member against the live project: a pad, group or
// audio track must exist; the sends and the master always do.
runtime::MixerInsertTarget requireMixerTarget(const runtime::ProjectSession& session, const juce::var& arguments);

// The same for a target held under another name ("sourceTarget"); past the presence check
// the refusals speak of "target".
runtime::MixerInsertTarget requireMixerTargetProperty(const runtime::ProjectSession& session,
                                                      const juce::var& arguments, const juce::String& name);

// requireMixerTarget, then only a pad, a group or an audio track: those carry automation.
runtime::MixerInsertTarget requireAutomationTarget(const runtime::ProjectSession& session,
                                                   const juce::var& arguments);

// The output form; an empty object for a kind outside the six.
juce::var mixerTargetVar(const runtime::MixerInsertTarget& target);

// "GROUP A PAD 3", "GROUP C", "AUDIO TRACK 42", "SEND A", "SEND B", "MASTER", else "MIXER".
juce::String targetLabel(const runtime::MixerInsertTarget& target);

} // namespace nolk::mcp
