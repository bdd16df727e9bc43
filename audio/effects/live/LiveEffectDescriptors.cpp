/*
 * Holds the constant table of effect names and pad captions for display and hands it out by
 * reference.
 */
#include "audio/effects/live/LiveEffectType.h"

namespace nolk::audio::live
{

// Rows stand in the order of the enum values, so a type's value is also its row: GrainScatter is 6
// and sits at index 6. A new effect needs its row at the matching place and a higher
// liveEffectTypeCount; a row left out at the end would become a NO EFFECT entry with empty texts.
const std::array<LiveEffectDescriptor, liveEffectTypeCount>& getLiveEffectDescriptors() noexcept
{
    static constexpr std::array<LiveEffectDescriptor, liveEffectTypeCount> descriptors { {
        { LiveEffectType::NoEffect, "NO EFFECT", "-", "-" },
        { LiveEffectType::TapeStop, "TAPE STOP", "TIME", "DEPTH" },
        { LiveEffectType::Filter, "FILTER", "CUTOFF", "RESONANCE" },
        { LiveEffectType::Compressor, "COMPRESSOR", "AMOUNT", "PUNCH" },
        { LiveEffectType::BeatRepeat, "BEAT REPEAT", "SIZE", "MIX" },
        { LiveEffectType::Isolator, "ISOLATOR", "TONE", "DRIVE" },
        { LiveEffectType::GrainScatter, "GRAIN SCATTER", "SIZE", "SCATTER" },
        { LiveEffectType::VinylWarp, "VINYL WARP", "RATE", "DEPTH" },
        { LiveEffectType::Crusher, "CRUSHER", "BITS", "RATE" },
        { LiveEffectType::DubDelay, "DUB DELAY", "TIME", "FEEDBACK" },
        { LiveEffectType::SpaceFreeze, "SPACE FREEZE", "SIZE", "FREEZE" },
        { LiveEffectType::TranceGate, "TRANCE GATE", "RATE", "WIDTH" },
        { LiveEffectType::Phaser, "PHASER", "RATE", "FEEDBACK" },
        { LiveEffectType::Resonator, "RESONATOR", "PITCH", "DECAY" },
        { LiveEffectType::RingMod, "RING MOD", "FREQUENCY", "MIX" },
        { LiveEffectType::PitchDive, "PITCH DIVE", "PITCH", "GLIDE" },
        { LiveEffectType::StereoSpin, "STEREO SPIN", "WIDTH", "SPEED" },
    } };
    // The table is static, so the reference stays valid after the call.
    return descriptors;
}

} // namespace nolk::audio::live
