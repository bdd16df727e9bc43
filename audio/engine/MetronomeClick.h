#pragma once

#include "audio/engine/SequencerMetronomeSettings.h"

namespace nolk::audio
{

// The four kinds of metronome click, from the strongest accent to the weakest.
enum class MetronomeClickKind
{
    bar,
    beat,
    eighth,
    sixteenth
};

// The fixed sound of a click kind: a decaying sine burst of this pitch and length.
struct MetronomeClickSound
{
    float frequencyHz { 0.0f };
    float lengthSeconds { 0.0f };
};

MetronomeClickSound metronomeClickSound(MetronomeClickKind kind) noexcept;

// The level the settings give the kind.
float metronomeClickLevel(const SequencerMetronomeSettings& settings, MetronomeClickKind kind) noexcept;

} // namespace nolk::audio
