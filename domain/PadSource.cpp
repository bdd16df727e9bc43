/*
 * Builds pad sources whose kind and payload agree: a fresh PadSource starts out empty, then gets
 * its kind and the one payload that goes with it. Payloads are moved in unchecked, so judging them
 * is left to the caller.
 */
#include "domain/PadSource.h"

#include <utility>

namespace nolk::domain
{

PadSource PadSource::empty()
{
    return {};
}

PadSource PadSource::audioSampleSource(AudioSampleSource sample)
{
    PadSource source;
    source.kind = PadSourceKind::audioSample;
    source.audioSample = std::move(sample);
    return source;
}

PadSource PadSource::instrumentPluginSource(ExternalPluginInsertState plugin)
{
    PadSource source;
    source.kind = PadSourceKind::instrumentPlugin;
    source.instrumentPlugin = std::move(plugin);
    return source;
}

PadSource PadSource::midiInstrumentSource(MidiInstrumentSource instrument)
{
    PadSource source;
    source.kind = PadSourceKind::midiInstrument;
    source.midiInstrument = std::move(instrument);
    return source;
}

} // namespace nolk::domain
