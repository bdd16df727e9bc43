#pragma once

#include <optional>

namespace nolk::audio
{
struct MixerInsertChainSnapshot;
struct MixerInsertDescriptor;
} // namespace nolk::audio

namespace nolk::domain
{
struct AutomationState;
struct ExternalPluginInsertState;
struct InsertEffectChain;
} // namespace nolk::domain

namespace nolk::runtime
{

// Fills `snapshot` (reset first) with the chain's valid, non-bypassed inserts in chain order.
// Each takes the next insert slot from the running `slotCounter`, shared by a whole routing
// build; once the chain holds 32 or the counter reaches 32 the rest is left out. With `lanes`
// and a `beat`, the inserts' bypass and parameter lanes are applied at that beat; either
// missing, the stored values are used.
void appendInsertChainSnapshot(const domain::InsertEffectChain& chain, int& slotCounter,
                               audio::MixerInsertChainSnapshot& snapshot, const domain::AutomationState* lanes,
                               std::optional<double> beat);

// Back to the default values, keeping the strings' storage, so rebuilding a held snapshot in
// place does not allocate them again.
void resetInsertChainSnapshot(audio::MixerInsertChainSnapshot& snapshot);
void resetExternalPluginInsertState(domain::ExternalPluginInsertState& plugin);

} // namespace nolk::runtime
