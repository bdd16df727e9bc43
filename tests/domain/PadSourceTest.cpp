/*
 * Pins the defaults, validity and equality of the things a pad can play: an audio sample, a
 * plug-in instrument or a MIDI instrument. Three builders supply one filled example of each. The
 * PadSource tests wrap them through its factories and check that kind and payload agree, that
 * assignment leaves nothing of the old source behind, and that copies do not share state.
 */
#include "domain/PadSource.h"

#include <gtest/gtest.h>

#include <utility>

using namespace nolk::domain;

namespace
{
AudioSampleSource kickSample()
{
    AudioSampleSource sample;
    sample.asset = { "asset-1", "assets/kick.wav", "Kick", "wav", "hash" };
    // The figures agree with each other: 24000 samples at 48000 per second last 0.5 seconds. The
    // same length is passed to sanitizeChopCuePoints below.
    sample.metadata = { 48000.0, 2, 24000, 0.5 };
    sample.playback.pitchSemitones = 3;
    // The optional has to hold a value before a field can be written through it.
    sample.analysis = AudioSampleAnalysis {};
    sample.analysis->analysisVersion = 1;
    sample.chop = sanitizeChopCuePoints({ 0.0, 0.5 }, 24000);
    return sample;
}

// Fills just the three strings that isValid requires; the rest stays at its defaults.
ExternalPluginInsertState synthPlugin()
{
    ExternalPluginInsertState plugin;
    plugin.name = "Synth";
    plugin.formatName = "VST3";
    plugin.identifier = "synth-id";
    return plugin;
}

MidiInstrumentSource hardwareSynth()
{
    MidiInstrumentSource instrument;
    instrument.midiOutputIdentifier = "out-1";
    instrument.midiOutputName = "Port 1";
    return instrument;
}

TEST(AudioSampleSourceTest, DefaultsAreEmpty)
{
    const AudioSampleSource sample;
    EXPECT_EQ(sample.asset, AudioAssetReference {});
    EXPECT_TRUE(sample.asset.assetId.empty());
    EXPECT_TRUE(sample.asset.contentHash.empty());
    EXPECT_EQ(sample.metadata, (AudioSampleMetadata { 0.0, 0, 0, 0.0 }));
    EXPECT_EQ(sample.playback, AudioSamplePlaybackSettings {});
    EXPECT_FALSE(sample.analysis.has_value());
    EXPECT_EQ(sample.chop, ChopCuePoints {});
}

TEST(AudioSampleSourceTest, EqualityComparesEveryPart)
{
    const auto original = kickSample();
    EXPECT_EQ(kickSample(), original);

    // Each block starts again from original and changes one thing, so an inequality can only come
    // from that field.
    auto other = original;
    other.asset.contentHash = "different";
    EXPECT_NE(other, original);

    other = original;
    other.metadata.lengthInSamples = 24001;
    EXPECT_NE(other, original);

    other = original;
    other.playback.loop.crossfadeSeconds = 0.01;
    EXPECT_NE(other, original);

    other = original;
    // An absent analysis differs from a present one; the next block shows that the contents of a
    // present one count too.
    other.analysis.reset();
    EXPECT_NE(other, original);

    other = original;
    other.analysis->assetContentHash = "x";
    EXPECT_NE(other, original);

    other = original;
    other.chop.creationMode = ChopCreationMode::detect;
    EXPECT_NE(other, original);
}

// The numbers and the four-byte size are part of the contract: inserting or reordering an
// enumerator fails here.
TEST(PadSourceTest, KindValuesAreFixed)
{
    EXPECT_EQ(static_cast<int>(PadSourceKind::empty), 0);
    EXPECT_EQ(static_cast<int>(PadSourceKind::audioSample), 1);
    EXPECT_EQ(static_cast<int>(PadSourceKind::instrumentPlugin), 2);
    EXPECT_EQ(static_cast<int>(PadSourceKind::midiInstrument), 3);
    EXPECT_EQ(sizeof(PadSourceKind), 4u);
}

TEST(PadSourceTest, FactoriesHoldOnlyTheMatchingPayload)
{
    const auto empty = PadSource::empty();
    EXPECT_EQ(empty.kind, PadSourceKind::empty);
    // An optional used as a condition tells whether a payload is present, not what it contains, so
    // this line checks that all three are absent.
    EXPECT_FALSE(empty.audioSample || empty.instrumentPlugin || empty.midiInstrument);
    EXPECT_EQ(empty, PadSource {});

    const auto sample = PadSource::audioSampleSource(kickSample());
    EXPECT_EQ(sample.kind, PadSourceKind::audioSample);
    // ASSERT rather than EXPECT, because dereferencing an empty optional on the next line would be
    // undefined behaviour.
    ASSERT_TRUE(sample.audioSample.has_value());
    EXPECT_EQ(*sample.audioSample, kickSample());
    EXPECT_FALSE(sample.instrumentPlugin || sample.midiInstrument);

    const auto plugin = PadSource::instrumentPluginSource(synthPlugin());
    EXPECT_EQ(plugin.kind, PadSourceKind::instrumentPlugin);
    ASSERT_TRUE(plugin.instrumentPlugin.has_value());
    EXPECT_EQ(*plugin.instrumentPlugin, synthPlugin());
    EXPECT_FALSE(plugin.audioSample || plugin.midiInstrument);

    const auto midi = PadSource::midiInstrumentSource(hardwareSynth());
    EXPECT_EQ(midi.kind, PadSourceKind::midiInstrument);
    ASSERT_TRUE(midi.midiInstrument.has_value());
    EXPECT_EQ(*midi.midiInstrument, hardwareSynth());
    EXPECT_FALSE(midi.audioSample || midi.instrumentPlugin);
}

TEST(PadSourceTest, AssigningAnotherSourceLeavesNoSampleBehind)
{
    auto source = PadSource::audioSampleSource(kickSample());
    // Assignment replaces kind and payloads together. A sample left behind would also break the
    // equality below, since payloads count whatever the kind says.
    source = PadSource::midiInstrumentSource(hardwareSynth());

    EXPECT_EQ(source.kind, PadSourceKind::midiInstrument);
    EXPECT_FALSE(source.audioSample.has_value());
    EXPECT_EQ(source, PadSource::midiInstrumentSource(hardwareSynth()));
}

TEST(PadSourceTest, CopiesAreIndependentAndEqualityComparesPayloads)
{
    const auto original = PadSource::audioSampleSource(kickSample());
    auto copy = original;
    EXPECT_EQ(copy, original);

    // The payload is held by value, so a change made through the copy does not reach the original.
    copy.audioSample->playback.reverse = true;
    EXPECT_NE(copy, original);
    EXPECT_FALSE(original.audioSample->playback.reverse);

    auto moved = std::move(copy);
    EXPECT_TRUE(moved.audioSample->playback.reverse);

    EXPECT_NE(PadSource::instrumentPluginSource(ExternalPluginInsertState {}),
              PadSource::instrumentPluginSource(synthPlugin()));
    // Neither side has a payload; the kind alone makes them differ.
    EXPECT_NE(PadSource::empty(), (PadSource { PadSourceKind::audioSample, std::nullopt, std::nullopt, std::nullopt }));
}

TEST(ExternalPluginInsertStateTest, DefaultsAndValidity)
{
    const ExternalPluginInsertState defaults;
    EXPECT_EQ(defaults.padNoteMidi, 60);
    EXPECT_EQ(defaults.uniqueId, 0);
    EXPECT_EQ(defaults.deprecatedUid, 0);
    EXPECT_TRUE(defaults.name.empty() && defaults.stateBase64.empty() && defaults.sharedInstanceId.empty());
    EXPECT_FALSE(defaults.isValid());

    // Name, format and identifier are each required. The steps below leave exactly one of them
    // empty at a time, which is why the name is restored before the identifier is cleared.
    auto plugin = ExternalPluginInsertState {};
    plugin.name = "Synth";
    plugin.identifier = "synth-id";
    EXPECT_FALSE(plugin.isValid()) << "format missing";

    plugin.formatName = "VST3";
    EXPECT_TRUE(plugin.isValid());

    plugin.name.clear();
    EXPECT_FALSE(plugin.isValid()) << "name missing";
    plugin.name = "Synth";
    plugin.identifier.clear();
    EXPECT_FALSE(plugin.isValid()) << "identifier missing";
}

// Fields that validity does not need, such as the saved state or the pad note, still count for
// equality.
TEST(ExternalPluginInsertStateTest, EqualityComparesEveryField)
{
    const auto original = synthPlugin();
    auto other = original;
    other.stateBase64 = "AAAA";
    EXPECT_NE(other, original);

    other = original;
    other.deprecatedUid = 7;
    EXPECT_NE(other, original);

    other = original;
    other.padNoteMidi = 61;
    EXPECT_NE(other, original);
}

TEST(MidiInstrumentSourceTest, DefaultsAndQueries)
{
    MidiInstrumentSource instrument;
    EXPECT_EQ(instrument.rootNoteMidi, 60);
    EXPECT_EQ(instrument.audioInputFirstChannel, -1);
    EXPECT_EQ(instrument.latencyCompensationMs, 0);
    EXPECT_FALSE(instrument.hasMidiOutput());
    EXPECT_FALSE(instrument.hasAudioInput());

    // Only the identifier decides whether there is an output; a name without one does not count.
    instrument.midiOutputName = "Named but no identifier";
    EXPECT_FALSE(instrument.hasMidiOutput());
    instrument.midiOutputIdentifier = "out-1";
    EXPECT_TRUE(instrument.hasMidiOutput());

    // Channel 0 is a real input, so the test for "no input" must look for a negative value and not
    // for zero.
    instrument.audioInputFirstChannel = 0;
    EXPECT_TRUE(instrument.hasAudioInput());
    instrument.audioInputFirstChannel = -1;
    EXPECT_FALSE(instrument.hasAudioInput());
}
} // namespace
