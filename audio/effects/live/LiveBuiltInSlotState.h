#pragma once

#include "audio/effects/live/LiveRamp.h"
#include "audio/effects/live/RhythmicSyncState.h"

#include <array>
#include <cstdint>

namespace nolk::audio::live
{

// What one slot keeps for the effects the rack computes itself (DUB DELAY, SPACE FREEZE,
// TRANCE GATE, PHASER, COMPRESSOR, CRUSHER). The delay lines live beside it in the rack.
struct LiveBuiltInSlotState
{
    std::int32_t dubWritePosition { 0 };
    std::int32_t dubFillCount { 0 };
    std::int32_t freezeWritePosition { 0 };
    std::int32_t freezeFillCount { 0 };
    LiveRamp dubTimeRamp;
    LiveRamp dubFeedbackRamp;
    float dubSyncedTime { 0.25f };
    RhythmicSyncState rhythmicSync;
    LiveRamp freezeSizeRamp;
    LiveRamp freezeFeedbackRamp;
    std::array<float, 2> freezeDamping {};
    double gatePhase { 0.0 };
    float gateGain { 0.0f };
    double phaserPhase { 0.0 };
    LiveRamp phaserRateRamp;
    LiveRamp phaserFeedbackRamp;
    std::array<std::array<float, 4>, 2> phaserAllPass {};
    std::array<float, 2> phaserFeedback {};
    std::array<float, 2> compressorEnvelope {};
    std::array<float, 2> crusherHeld {};
    std::array<std::int32_t, 2> crusherHold {};

    // The fast reset: every position, count, phase, envelope and memory to zero; the parameter
    // ramps keep where they are, so a slot that comes back to its effect glides on from there.
    void resetKeepingRamps() noexcept
    {
        dubWritePosition = 0;
        dubFillCount = 0;
        freezeWritePosition = 0;
        freezeFillCount = 0;
        dubSyncedTime = 0.25f;
        rhythmicSync = {};
        freezeDamping = {};
        gatePhase = 0.0;
        gateGain = 0.0f;
        phaserPhase = 0.0;
        phaserAllPass = {};
        phaserFeedback = {};
        compressorEnvelope = {};
        crusherHeld = {};
        crusherHold = {};
    }
};

} // namespace nolk::audio::live
