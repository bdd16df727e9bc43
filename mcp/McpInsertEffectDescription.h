#pragma once

// How agents see an insert effect: its id, kind, type, label, bypass flag and parameters, the
// built-in ones with readouts in musical units (the texts the insert editors show).
#include "domain/InsertEffectChain.h"
#include "domain/InsertEffectState.h"

#include <juce_core/juce_core.h>

#include <string_view>

namespace nolk::mcp
{

// {"effectId", "kind", "type", "displayName", "bypassed", "params"}: a built-in effect lists
// the slots its type names, a hosted plug-in always five generic entries with the values as
// stored.
juce::var insertEffectVar(const domain::InsertEffectState& state);

// One built-in parameter: {"index", "paramId", "name", "normalized" (clamped to 0..1),
// "defaultNormalized", "readout"}.
juce::var insertParamInfoVar(domain::InsertEffectType type, int index, float value);

// A plug-in's descriptive name, else its name, else its identifier, else "External Plugin";
// a built-in effect's type display name.
juce::String insertEffectDisplayLabel(const domain::InsertEffectState& state);

// Lower case, letters and digits kept, each run of anything else one "-", none at either end:
// "  Low Cut (Hz) " gives "low-cut-hz". Agents' parameter names are matched through it too.
juce::String normalizedParamId(std::string_view name);

// Every insert of the chain in order, bypassed ones included.
juce::var insertChainVar(const domain::InsertEffectChain& chain);

} // namespace nolk::mcp
