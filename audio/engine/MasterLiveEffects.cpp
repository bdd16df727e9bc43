#include "audio/engine/MasterLiveEffects.h"

#include "sequencer/realtime/TransportBlockInfo.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio
{

namespace
{
constexpr int masterLiveSlotCount = live::LiveEffectsSnapshot::slotCount;
constexpr double liveTicksPerQuarterNote = 96.0;

bool isMasterLiveSlot(int slot) noexcept
{
    return slot >= 0 && slot < masterLiveSlotCount;
}

// Clamped to 0..1; NaN counts as 0.
float liveUnitValue(float value) noexcept
{
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}
} // namespace

void MasterLiveEffects::setType(int slot, live::LiveEffectType type)
{
    if (! isMasterLiveSlot(slot))
        return;
    const auto stored = live::sanitisedLiveEffectType(type);
    auto& settings = userControls.slots[static_cast<std::size_t>(slot)];
    if (settings.active)
        rack.provideMemory(slot, stored); // before the audio thread may switch to it
    rack.setSlotType(slot, stored);
    settings.type = stored;
}

void MasterLiveEffects::setValue(int slot, float x, float y)
{
    if (! isMasterLiveSlot(slot))
        return;
    auto& settings = userControls.slots[static_cast<std::size_t>(slot)];
    settings.x = liveUnitValue(x);
    settings.y = liveUnitValue(y);
    rack.setSlotValues(slot, settings.x, settings.y);
}

void MasterLiveEffects::setActive(int slot, bool active)
{
    if (! isMasterLiveSlot(slot))
        return;
    auto& settings = userControls.slots[static_cast<std::size_t>(slot)];
    if (active)
        rack.provideMemory(slot, settings.type); // before the slot can be heard
    rack.setSlotActive(slot, active);
    settings.active = active;
}

void MasterLiveEffects::setDryWet(float dryWet)
{
    userControls.dryWet = liveUnitValue(dryWet);
    rack.setDryWet(userControls.dryWet);
}

void MasterLiveEffects::reset()
{
    for (int slot = 0; slot < masterLiveSlotCount; ++slot)
    {
        setActive(slot, false);
        setValue(slot, 0.5f, 0.5f);
    }
}

live::LiveEffectsSnapshot MasterLiveEffects::controls() const
{
    auto snapshot = userControls;
    for (auto& slot : snapshot.slots)
        slot.type = live::sanitisedLiveEffectType(slot.type);
    return snapshot;
}

void MasterLiveEffects::prepare(double sampleRate, int blockSize, int channels)
{
    rack.prepare(sampleRate, blockSize, channels);
    reapplyControls();
}

// Preparing the rack restores its default slots, and a device stop once switched them off:
// either way what would be heard would differ from what the user set and sees. Only the slots
// that are on get their effect's memory now; the others get it when switched on.
void MasterLiveEffects::reapplyControls()
{
    rack.provideMemoryFor(userControls);
    rack.applyControls(userControls);
}

void MasterLiveEffects::process(juce::AudioBuffer<float>& buffer, int numSamples, int numChannels,
                                const sequencer::TransportBlockInfo& block, double sampleRate)
{
    if (numSamples < 1 || numChannels < 1 || sampleRate <= 0.0 || rack.isIdle())
        return;

    live::LiveTransportInfo info;
    info.bpm = block.bpm > 0.0 ? block.bpm : 120.0;
    info.beatPosition = block.startTickExact / liveTicksPerQuarterNote;
    info.playing = block.playing;
    info.synced = block.playing && block.ticksPerSample > 0.0 && std::isfinite(block.ticksPerSample);
    rack.process(buffer, numSamples, numChannels, info);
}

} // namespace nolk::audio
