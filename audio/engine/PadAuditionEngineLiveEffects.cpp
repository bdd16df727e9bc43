// The master live effects: the message thread's controls, kept twice (in the rack, where the
// audio thread reads them, and in the engine's copy, which reads are answered from), and the
// rack's place in the block.

#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio
{

namespace
{
constexpr int liveSlotCount = live::LiveEffectsSnapshot::slotCount;
constexpr double ticksPerQuarterNote = 96.0;

bool isLiveSlot(int slot) noexcept
{
    return slot >= 0 && slot < liveSlotCount;
}

// Clamped to 0..1; NaN counts as 0.
float unitValue(float value) noexcept
{
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}
} // namespace

void PadAuditionEngine::setLiveEffectType(int slot, live::LiveEffectType type)
{
    if (! isLiveSlot(slot))
        return;
    const auto stored = live::sanitisedLiveEffectType(type);
    auto& settings = liveEffectControls.slots[static_cast<std::size_t>(slot)];
    if (settings.active)
        liveFx.provideMemory(slot, stored); // before the audio thread may switch to it
    liveFx.setSlotType(slot, stored);
    settings.type = stored;
}

void PadAuditionEngine::setLiveEffectValue(int slot, float x, float y)
{
    if (! isLiveSlot(slot))
        return;
    auto& settings = liveEffectControls.slots[static_cast<std::size_t>(slot)];
    settings.x = unitValue(x);
    settings.y = unitValue(y);
    liveFx.setSlotValues(slot, settings.x, settings.y);
}

void PadAuditionEngine::setLiveEffectActive(int slot, bool active)
{
    if (! isLiveSlot(slot))
        return;
    auto& settings = liveEffectControls.slots[static_cast<std::size_t>(slot)];
    if (active)
        liveFx.provideMemory(slot, settings.type); // before the slot can be heard
    liveFx.setSlotActive(slot, active);
    settings.active = active;
}

void PadAuditionEngine::setLiveDryWet(float dryWet)
{
    liveEffectControls.dryWet = unitValue(dryWet);
    liveFx.setDryWet(liveEffectControls.dryWet);
}

void PadAuditionEngine::resetLiveEffects()
{
    for (int slot = 0; slot < liveSlotCount; ++slot)
    {
        setLiveEffectActive(slot, false);
        setLiveEffectValue(slot, 0.5f, 0.5f);
    }
}

live::LiveEffectsSnapshot PadAuditionEngine::currentLiveEffectsSnapshot() const
{
    auto snapshot = liveEffectControls;
    for (auto& slot : snapshot.slots)
        slot.type = live::sanitisedLiveEffectType(slot.type);
    return snapshot;
}

// Preparing the rack restores its default slots, and a device stop once switched them off:
// either way what would be heard would differ from what the user set and sees. Called while no
// block renders. Only the slots that are on get their effect's memory now; the others get it
// when switched on.
void PadAuditionEngine::reapplyLiveEffectControls()
{
    liveFx.provideMemoryFor(liveEffectControls);
    liveFx.applyControls(liveEffectControls);
}

void PadAuditionEngine::processLiveEffects(juce::AudioBuffer<float>& buffer, int numSamples, int numChannels,
                                           const sequencer::TransportBlockInfo& block)
{
    if (numSamples < 1 || numChannels < 1 || sampleRate <= 0.0 || liveFx.isIdle())
        return;

    live::LiveTransportInfo info;
    info.bpm = block.bpm > 0.0 ? block.bpm : 120.0;
    info.beatPosition = block.startTickExact / ticksPerQuarterNote;
    info.playing = block.playing;
    info.synced = block.playing && block.ticksPerSample > 0.0 && std::isfinite(block.ticksPerSample);
    liveFx.process(buffer, numSamples, numChannels, info);
}

} // namespace nolk::audio
