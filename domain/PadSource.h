#pragma once

#include "domain/AudioSampleSource.h"
#include "domain/ExternalPluginInsertState.h"
#include "domain/MidiInstrumentSource.h"

#include <cstdint>
#include <optional>

namespace nolk::domain
{

enum class PadSourceKind : std::uint32_t
{
    empty = 0,
    audioSample = 1,
    instrumentPlugin = 2,
    midiInstrument = 3,
};

// What a pad plays. The factories keep at most one payload present, the one matching `kind`.
// (The payload members are named after the kind because the factories own the longer names.)
struct PadSource
{
    PadSourceKind kind { PadSourceKind::empty };
    std::optional<AudioSampleSource> audioSample;
    std::optional<ExternalPluginInsertState> instrumentPlugin;
    std::optional<MidiInstrumentSource> midiInstrument;

    static PadSource empty();
    static PadSource audioSampleSource(AudioSampleSource sample);
    static PadSource instrumentPluginSource(ExternalPluginInsertState plugin);
    static PadSource midiInstrumentSource(MidiInstrumentSource instrument);

    bool operator==(const PadSource&) const = default;
};

} // namespace nolk::domain
