/*
 * Provides the engine, fake device, recording plug-in host and MIDI callback that the pad and
 * track instrument tests share. Tests build playbacks and triggers with the static helpers, post
 * them as commands and call block() to let the engine act on them. The results are then read from
 * the host's recorded calls or from the sent MIDI notes. Tests that change the routing member must
 * publish it again.
 */
#pragma once

#include "tests/audio/PadAuditionEngineTestHelpers.h"
#include "tests/audio/RecordingInstrumentHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nolk::audio::test
{

// What the MIDI-instrument output callback was asked to send.
struct SentMidiNote
{
    // The fields follow the order of the callback's arguments, so one brace list fills them. The
    // defaults of -1 differ from any real note or velocity.
    std::string output;
    std::string padId;
    int reserved { -1 };
    int note { -1 };
    int velocity { -1 };
    bool noteOn { false };

    bool operator==(const SentMidiNote&) const = default;
};

// An engine on a 48 kHz stereo fake device with 256-sample blocks, a recording plug-in host
// and a recording MIDI output, and a routing where every pad feeds group 0 and track 7 plays
// instrument "inst-7".
class InstrumentEngineTest : public ::testing::Test
{
protected:
    static constexpr int blockSize = 256;
    static constexpr std::uint64_t trackId = 7;

    // The host, the callback and the routing are all in place before a test body runs. The default
    // of no inputs lets plain TEST_F cases use the class as it is.
    explicit InstrumentEngineTest(int inputChannels = 0)
        : clock(std::make_shared<nolk::test::SteppingAudioClock>()),
          engine(makeEngine(optionsWithClock(clock))),
          device(nolk::test::FakeAudioDeviceSetup { 48000.0, blockSize, 2, inputChannels }),
          driver(*engine, device, { 2, inputChannels, blockSize })
    {
        engine->setExternalPluginInsertProcessor(&host);
        engine->setMidiInstrumentOutputCallback([this](const domain::MidiInstrumentSource& source,
                                                       const domain::PadTrackId& pad, int reserved, int note,
                                                       int velocity, bool noteOn) {
            // Recording copies strings and grows a vector, which allocates. Tests that count heap
            // use switch it off and get only a counter.
            if (recordMidi)
                sentMidi.push_back({ source.midiOutputIdentifier, pad.value(), reserved, note, velocity, noteOn });
            else
                ++countedMidi;
        });
        driver.start();
        routing->audioTrackRoutes[0].trackId = trackId;
        routing->audioTrackRoutes[0].instrumentId = "inst-7";
        routing->audioTrackRouteCount = 1;
        publishRouting();
    }

    void publishRouting() { engine->publishMixerRoutingSnapshot(*routing, false); }

    // A description the engine accepts. Tests clear the identifier or the format name to get one
    // that it refuses.
    static domain::ExternalPluginInsertState pluginState()
    {
        domain::ExternalPluginInsertState state;
        state.name = "Synth";
        state.formatName = "VST3";
        state.identifier = "synth-1";
        return state;
    }

    static PreparedPadPlayback instrumentPad(const std::string& padId, const std::string& instrumentId)
    {
        PreparedPadPlayback playback;
        playback.valid = true;
        playback.padTrackId = domain::PadTrackId(padId);
        playback.hasInstrumentPlugin = true;
        playback.instrumentPlugin = pluginState();
        playback.instrumentId = instrumentId;
        return playback;
    }

    static PreparedPadPlayback midiPad(const std::string& padId, const std::string& output, int rootNote = 60)
    {
        PreparedPadPlayback playback;
        playback.valid = true;
        playback.padTrackId = domain::PadTrackId(padId);
        playback.hasMidiInstrument = true;
        playback.midiInstrument.midiOutputIdentifier = output;
        playback.midiInstrument.rootNoteMidi = rootNote;
        return playback;
    }

    // The trigger key identifies the held note: stopping the pad with that key ends it, and the
    // host sees it as the note key of the note-off.
    static PadTriggerRequest manualHit(int key, int triggerKey = 1, int velocity = 100)
    {
        PadTriggerRequest trigger;
        trigger.key = key;
        trigger.velocity = velocity;
        trigger.triggerKey = triggerKey;
        return trigger;
    }

    // Unlike a manual hit, it names the sequencer as its source and carries an event id and a
    // tick, but sets no trigger key.
    static PadTriggerRequest sequencerHit(int key, std::uint64_t eventId, std::int64_t tick, int velocity = 100)
    {
        PadTriggerRequest trigger;
        trigger.source = PadTriggerSource::sequencer;
        trigger.key = key;
        trigger.velocity = velocity;
        trigger.eventId = eventId;
        trigger.tick = tick;
        return trigger;
    }

    // Only queues the command; the host sees notes once block() runs. A failed assertion leaves
    // this helper, not the calling test.
    void post(const PreparedPadPlayback& playback, const PadTriggerRequest& trigger)
    {
        AudioCommand command;
        command.type = AudioCommandType::triggerPad;
        command.playback = playback;
        command.trigger = trigger;
        ASSERT_TRUE(engine->postAudioCommand(command));
    }

    // Renders one block of 256 samples, about 5.3 ms at 48 kHz, on the calling thread.
    void block() { driver.renderBlock(blockSize); }

    // Keeps the order of the calls but drops the instrument; use noteCalls() where the instrument
    // matters.
    std::vector<int> notesOf(RecordingInstrumentHost::Kind kind) const
    {
        std::vector<int> notes;
        for (const auto& call : host.callsOf(kind))
            notes.push_back(call.note);
        return notes;
    }

    // The kinds and notes of every note call, in order, as "on 60" / "off 60".
    std::vector<std::string> noteCalls() const
    {
        // The instrument's id stands between the two parts, as in "off old-synth 60", so one
        // comparison checks kind, order and target.
        std::vector<std::string> seen;
        for (const auto& call : host.calls)
            if (call.kind == RecordingInstrumentHost::Kind::noteOn || call.kind == RecordingInstrumentHost::Kind::noteOff)
                seen.push_back(std::string(call.kind == RecordingInstrumentHost::Kind::noteOn ? "on " : "off ")
                               + call.instrumentId + " " + std::to_string(call.note));
        return seen;
    }

    // Members are destroyed in reverse order, so the host and the MIDI records outlive the engine
    // that holds a pointer to the one and a callback into the others.
    RecordingInstrumentHost host;
    std::vector<SentMidiNote> sentMidi;
    bool recordMidi { true };
    std::size_t countedMidi { 0 };
    // Has to stand before the engine, because members are initialized in this order and the engine
    // is built from the clock.
    std::shared_ptr<nolk::test::SteppingAudioClock> clock;
    std::unique_ptr<PadAuditionEngine> engine;
    nolk::test::FakeAudioIODevice device;
    nolk::test::OfflineAudioDriver driver;
    std::unique_ptr<MixerRoutingSnapshot> routing { std::make_unique<MixerRoutingSnapshot>() };
};

} // namespace nolk::audio::test
