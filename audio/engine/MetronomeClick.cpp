/*
 * Gives a click kind its fixed pitch and length and looks up its level in the settings, which
 * together are what a click voice is triggered with.
 */
#include "audio/engine/MetronomeClick.h"

namespace nolk::audio
{

MetronomeClickSound metronomeClickSound(MetronomeClickKind kind) noexcept
{
    switch (kind)
    {
        case MetronomeClickKind::bar: return { 1760.0f, 0.05f };
        case MetronomeClickKind::beat: return { 1320.0f, 0.035f };
        case MetronomeClickKind::eighth: return { 1120.0f, 0.03f };
        case MetronomeClickKind::sixteenth: return { 990.0f, 0.026f };
    }
    // Reached only by a value outside the four kinds, which then sounds like a beat.
    return { 1320.0f, 0.035f };
}

float metronomeClickLevel(const SequencerMetronomeSettings& settings, MetronomeClickKind kind) noexcept
{
    switch (kind)
    {
        case MetronomeClickKind::bar: return settings.barAccent;
        case MetronomeClickKind::beat: return settings.quarterAccent;
        case MetronomeClickKind::eighth: return settings.eighthAccent;
        case MetronomeClickKind::sixteenth: return settings.sixteenthAccent;
    }
    // With level 0, MetronomeClickVoices::trigger returns before it takes a voice.
    return 0.0f;
}

} // namespace nolk::audio
