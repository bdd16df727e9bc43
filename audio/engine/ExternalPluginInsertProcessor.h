#pragma once

#include "audio/engine/ExternalPluginProcessMetrics.h"
#include "domain/ExternalPluginInsertState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nolk::audio
{

// How the engine uses hosted plug-ins, as mixer inserts and as instruments. The plug-in host
// implements it; the engine keeps a non-owning pointer and never loads a plug-in itself.
//
// An insert instance is addressed by (bank, position, effect id). The position is the insert's
// processor index 0..31. The bank is 0, 1 or 2 when the engine prepares the inserts of routing
// slot 0..2 on the publishing thread, 0 when the audio thread processes or measures the current
// routing's inserts, and -1 for the offline bank of a pad resample. An implementation finds an
// instance by (bank, position) when that matches and otherwise by the effect id: an insert
// prepared under bank 1 or 2 must be found when processed with bank 0 and the same effect id.
// Instruments are addressed by their instrument id alone.
//
// Threads: processExternalPluginInsert, externalPluginLatencySamples,
// externalPluginLatencyRevision and the instrument note and process calls run on the audio
// thread, while prepare, retain, capture and release may run at the same time elsewhere; the
// audio-thread calls must be safe against those without ever blocking. The desktop host takes
// no lock there at all: it reads its published slots through atomics, and a change on another
// thread first takes the slot off the audio path, then waits until no call is inside it. The
// engine never calls the two prepare operations on the audio thread.
//
// Offline runs (a pad resample, a render) never use the live processor's instances: they ask
// createOfflineRenderHost for one of their own, which goes with the run.
//
// Order: an insert is prepared before it is processed or measured; an instrument is prepared
// before notes are queued or it is rendered; device stop releases every insert and the next
// start prepares them again; the statistics are reset whenever the processing graph is prepared.
class ExternalPluginInsertProcessor
{
public:
    virtual ~ExternalPluginInsertProcessor() = default;

    // Publishing thread, processing-graph preparation or the pad resample job; may block while
    // the plug-in loads. Called again for every active hosted insert on every structural
    // publication, with the same identity key while the insert is unchanged. After true the
    // insert can be processed and measured; after false it is processed as missing.
    virtual bool prepareExternalPluginInsert(int bank, int position, const std::string& effectId,
                                             const domain::ExternalPluginInsertState& pluginState,
                                             std::uint64_t identityKey, double sampleRate, int blockSize,
                                             int outputChannels) = 0;

    // Message thread, before a structural publication: keep only the inserts listed.
    virtual void retainExternalPluginInserts(const std::vector<std::string>& effectIds) = 0;

    // Audio thread (bank 0) or an offline run's own processor (bank -1): processes the buffer
    // in place, at most 8 channels. Never blocks or allocates. A missing, unready or failed
    // instance leaves the buffer unchanged; a buffer larger than the prepared block, or a
    // plug-in that throws, takes the insert off the audio path until it is prepared again.
    // Returns whether the plug-in processed the buffer; the engine does not rely on it.
    virtual bool processExternalPluginInsert(int bank, int position, const std::string& effectId,
                                             juce::AudioBuffer<float>& buffer) = 0;

    // Publishing and audio thread, never blocks: the insert's latency in samples, 0 when the
    // host has no instance for it. The engine treats negative values as 0 and caps at 32768.
    virtual int externalPluginLatencySamples(int bank, int position, const std::string& effectId) = 0;

    // Audio thread once per block and every latency-map build: moves whenever any insert's
    // reported latency changes.
    virtual std::uint64_t externalPluginLatencyRevision() const = 0;

    // Message thread: a consistent copy of the statistics.
    virtual ExternalPluginProcessMetrics externalPluginProcessMetrics() const = 0;

    // The thread that prepares the processing graph: every statistic starts again from zero.
    virtual void resetExternalPluginProcessMetrics() = 0;

    // Message thread: the loaded insert's current state, empty when the host has none.
    virtual std::optional<domain::ExternalPluginInsertState> captureStateForEffectId(const std::string& effectId) = 0;

    // Message thread: what a save writes for the insert whose stored state is `stored`. A host
    // that keeps the states of plug-ins a device stop released answers for those too.
    virtual std::optional<domain::ExternalPluginInsertState>
    captureStateForSave(const std::string& effectId, const domain::ExternalPluginInsertState& stored)
    {
        (void) stored;
        return captureStateForEffectId(effectId);
    }

    // Publishing or message thread; may block while loading. Afterwards notes can be queued
    // and the instrument rendered.
    virtual void prepareExternalInstrument(const std::string& instrumentId,
                                           const domain::ExternalPluginInsertState& pluginState, double sampleRate,
                                           int blockSize, int outputChannels) = 0;

    // Audio thread, never blocks: queues a note-on on MIDI channel 1 for the next render, note
    // clamped to 0..127 and velocity to 1..127. The note key is the engine's pairing key.
    virtual void noteOnExternalInstrument(const std::string& instrumentId, int note, int velocity, int noteKey) = 0;

    // Audio thread, never blocks: queues a note-off on MIDI channel 1.
    virtual void noteOffExternalInstrument(const std::string& instrumentId, int note, int noteKey) = 0;

    // Audio thread: renders the instrument with its queued notes into the range of the buffer;
    // an instrument not loaded or not ready leaves the buffer unchanged.
    // Returns whether the instrument rendered; the engine does not rely on it.
    virtual bool processExternalInstrument(const std::string& instrumentId, juce::AudioBuffer<float>& buffer,
                                           int startSample, int sampleCount) = 0;

    // The thread that stops the device: every hosted insert released; later preparations load
    // them again.
    virtual void releaseExternalPluginInserts() = 0;

    // The thread of an offline render (bounce, export, pad render), before it builds its
    // private engine: a host of that render's own. Its inserts and instruments are separate
    // instances, loaded from the saved states the render prepares them with, and it lives only
    // as long as the render. So a render never processes, prepares or releases an instance the
    // live engine plays, and may run as fast as it can beside it. Nothing when this host
    // cannot make one: the renders then refuse to start rather than print without plug-ins.
    virtual std::unique_ptr<ExternalPluginInsertProcessor> createOfflineRenderHost() { return nullptr; }
};

} // namespace nolk::audio
