#pragma once

#include "domain/ExternalPluginInsertState.h"
#include "domain/InsertEffectChain.h"

#include <juce_core/juce_core.h>

namespace nolk::project
{

// Insert chains and hosted plug-in states as project.json stores them: the three
// project-level chains, every channel's "insertChain", and the plug-in of an instrument
// track or plug-in pad.

// An array of insert objects in chain order. Built-in effects carry "type" and their five
// parameters clamped to 0..1; hosted plug-ins "kind" "externalPlugin" and "plugin".
juce::var serializeInsertChain(const domain::InsertEffectChain& chain);

// Lenient: anything but an array gives an empty chain, and an element that is not an
// object, marks an empty slot, names an unknown or unusable type, or ends up invalid is
// dropped alone. Inserts without an id get "insert-<n>-<type id>" (or
// "insert-<n>-external-plugin"), counting generated ids per chain from 1.
domain::InsertEffectChain deserializeInsertChain(const juce::var& value);

juce::var serializeExternalPlugin(const domain::ExternalPluginInsertState& plugin);

// Never fails: a value that is not an object gives the empty state. A valid state without
// a shared instance id gets a fresh one, so it shares its instance with no other.
domain::ExternalPluginInsertState deserializeExternalPlugin(const juce::var& value);

} // namespace nolk::project
