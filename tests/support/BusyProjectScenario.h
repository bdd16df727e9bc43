#pragma once

#include "audio/engine/MixerInsertDescriptor.h"
#include "audio/engine/PadAuditionEngine.h"
#include "domain/InsertEffectType.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

namespace nolk::test
{

// A busy project for measuring and checking the engine under load: 8 groups x 16 pads playing
// generated stereo samples of 2 to 10 s on every sixteenth, 32 inserts (reverb, compressor
// and equaliser on every group, tape delay and equaliser on every track), four audio tracks
// playing timeline clips and four live effect slots switched on, all from the arrangement,
// looping over four bars, mixed as a musician would (`Mix`). Header-only, so
// benchmarks use it without linking the test helpers.
class BusyProjectScenario
{
public:
    static constexpr int groups = 8;
    static constexpr int padsPerGroup = 16;
    static constexpr int sampleFiles = 16; // shared by the pads, 2 to 10 s long
    static constexpr int tracks = 4;
    static constexpr std::int64_t loopTicks = 4 * 384;

    // Writes the files into folder and sets everything up on the engine, whose device has
    // started; the transport is left playing from tick 0. False with a reason on failure.
    static bool build(audio::PadAuditionEngine& engine, const juce::File& folder, double sampleRate,
                      std::string& error)
    {
        for (int file = 0; file < sampleFiles; ++file)
        {
            const double seconds = 2.0 + 8.0 * file / (sampleFiles - 1);
            if (! writeSample(sampleFile(folder, file), sampleRate, static_cast<int>(seconds * sampleRate), file))
                return fail(error, "could not write sample " + std::to_string(file));
        }

        for (int group = 0; group < groups; ++group)
        {
            const auto patternId = engine.sequencerPatternEngine().createPattern(group, "Busy");
            if (patternId == 0)
                return fail(error, "could not create a pattern");
            for (int pad = 0; pad < padsPerGroup; ++pad)
            {
                const int globalPad = group * padsPerGroup + pad;
                const int file = globalPad % sampleFiles;
                if (! engine.publishSequencerPad(globalPad, padRequest(folder, group, pad, file, sampleRate)))
                    return fail(error, "could not prepare pad " + std::to_string(globalPad));
                for (std::int64_t tick = 0; tick < 384; tick += 24)
                {
                    sequencer::PadEventDefaults defaults;
                    defaults.lengthTicks = 12;
                    if (engine.sequencerPatternEngine().addEvent(patternId, globalPad, tick, defaults) == 0)
                        return fail(error, "could not add an event");
                }
            }
            if (engine.createSequencerPatternClips(patternId, 0, loopTicks) == 0)
                return fail(error, "could not place a pattern clip");
        }

        auto& arrangement = engine.sequencerArrangement();
        for (int track = 0; track < tracks; ++track)
        {
            sequencer::AudioAssetMetadata metadata;
            metadata.audioAssetId = static_cast<std::uint64_t>(track + 1);
            metadata.sourceLengthSamples = static_cast<std::int64_t>(10.0 * sampleRate);
            metadata.sourceSampleRate = sampleRate;
            metadata.numChannels = 2;
            metadata.asset.packageRelativeAssetPath = sampleFile(folder, sampleFiles - 1 - track).getFileName().toStdString();
            if (! arrangement.registerAudioAssetMetadata(metadata))
                return fail(error, "could not register a clip asset");
            const auto lane = arrangement.createAudioLane(trackId(track), false);
            if (arrangement.createAudioClip(lane, metadata.audioAssetId, 0, loopTicks, 0, metadata.sourceLengthSamples) == 0)
                return fail(error, "could not place a timeline clip");
        }

        engine.publishMixerRoutingSnapshot(*routing(), true);
        engine.publishTimelineAudioClipSnapshot(
            [folder](const domain::AudioAssetReference& reference) {
                return folder.getChildFile(reference.packageRelativeAssetPath);
            });
        using audio::live::LiveEffectType;
        const LiveEffectType liveSlots[] = { LiveEffectType::Filter, LiveEffectType::DubDelay, LiveEffectType::Phaser,
                                             LiveEffectType::Compressor };
        for (int slot = 0; slot < 4; ++slot)
        {
            engine.setLiveEffectType(slot, liveSlots[slot]);
            engine.setLiveEffectValue(slot, 0.4f, 0.6f);
            engine.setLiveEffectActive(slot, true);
        }
        engine.setSequencerSongLoopRange(0, loopTicks);
        engine.setSequencerSongLoopEnabled(true);
        if (! engine.setSequencerPlaybackArrangementSong())
            return fail(error, "could not play the arrangement");
        engine.playSequencerTransportFromTick(0);
        return true;
    }

    static std::uint64_t trackId(int track) { return static_cast<std::uint64_t>(100 + track); }

    // The parts of the scenario, for benchmarks that arrange them differently.
    static juce::File sampleFile(const juce::File& folder, int file)
    {
        return folder.getChildFile("busy-" + juce::String(file) + ".wav");
    }

    // A decaying tone with a little noise, different for every file.
    static bool writeSample(const juce::File& file, double sampleRate, int frames, int seed)
    {
        file.deleteFile();
        std::unique_ptr<juce::FileOutputStream> stream(file.createOutputStream());
        if (stream == nullptr)
            return false;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(stream.get(), sampleRate, 2, 16, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns it now
        juce::AudioBuffer<float> audio(2, frames);
        juce::Random random(seed + 1);
        const double frequency = 55.0 * (1 + seed % 7);
        for (int frame = 0; frame < frames; ++frame)
        {
            const auto envelope = static_cast<float>(std::exp(-3.0 * frame / frames));
            const auto tone = static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * frequency * frame / sampleRate));
            audio.setSample(0, frame, envelope * (0.3f * tone + 0.05f * (random.nextFloat() - 0.5f)));
            audio.setSample(1, frame, envelope * (0.3f * tone - 0.05f * (random.nextFloat() - 0.5f)));
        }
        return writer->writeFromAudioSampleBuffer(audio, 0, frames);
    }

    static audio::PadAuditionRequest padRequest(const juce::File& folder, int group, int pad, int file,
                                                double sampleRate)
    {
        audio::PadAuditionRequest request;
        request.padTrackId = domain::PadTrackId("pad-track-" + std::to_string(group + 1) + "-" + std::to_string(pad + 1));
        request.sampleFile = sampleFile(folder, file);
        const double seconds = 2.0 + 8.0 * file / (sampleFiles - 1);
        request.sampleMetadata.lengthInSamples = static_cast<std::int64_t>(seconds * sampleRate);
        request.sampleMetadata.sampleRate = sampleRate;
        request.voiceSettings.allocationMode = domain::VoiceAllocationMode::polyphonic;
        request.voiceSettings.maxVoices = 4;
        return request;
    }

    static void addInsert(audio::MixerChannelRoute& route, int& processorIndex, domain::InsertEffectType type,
                          std::array<float, audio::MixerInsertDescriptor::paramCount> params)
    {
        auto& insert = route.inserts.inserts.at(static_cast<std::size_t>(route.inserts.count++));
        insert.active = 1;
        insert.externalPlugin = 0;
        insert.effectId = "busy-insert-" + std::to_string(processorIndex);
        insert.effectType = static_cast<std::uint8_t>(type);
        insert.params = params;
        insert.processorIndex = processorIndex++;
        insert.identityKey = audio::mixerInsertIdentityKey(insert.effectId, false, insert.pluginState);
    }

    // How the strips are set. `firstWritten` is the mix the scenario first had: every pad left
    // on group 0 (the default routing) at unity, so the other groups' inserts run on silence and
    // the in-phase pads plus the compressors' make-up go far over full scale. `musician` routes
    // every pad to its own group with the gains and pans a musician would set for a dense
    // arrangement: the mix peaks below full scale.
    enum class Mix
    {
        firstWritten,
        musician
    };

    static std::unique_ptr<audio::MixerRoutingSnapshot> routing(Mix mix = Mix::musician)
    {
        using domain::InsertEffectType;
        auto made = std::make_unique<audio::MixerRoutingSnapshot>();
        if (mix == Mix::musician)
            for (int pad = 0; pad < groups * padsPerGroup; ++pad)
            {
                auto& padRoute = made->padRoutes[static_cast<std::size_t>(pad)];
                padRoute.groupIndex = pad / padsPerGroup;
                padRoute.route.gain = padGain;
                padRoute.route.pan = static_cast<float>(pad % 5 - 2) * 0.25f;
            }
        int processorIndex = 0;
        for (int group = 0; group < groups; ++group)
        {
            auto& route = made->groupRoutes[static_cast<std::size_t>(group)];
            route.gain = mix == Mix::musician ? groupGain : 0.5f;
            addInsert(route, processorIndex, InsertEffectType::reverb, { 0.3f, 0.6f, 0.5f, 0.5f, 0.5f });
            addInsert(route, processorIndex, InsertEffectType::comp, { 0.6f, 0.4f, 0.5f, 0.5f, 0.5f });
            addInsert(route, processorIndex, InsertEffectType::eqMid, { 0.6f, 0.5f, 0.5f, 0.5f, 0.5f });
        }
        made->audioTrackRouteCount = tracks;
        for (int track = 0; track < tracks; ++track)
        {
            auto& trackRoute = made->audioTrackRoutes[static_cast<std::size_t>(track)];
            trackRoute.trackId = trackId(track);
            trackRoute.route.gain = mix == Mix::musician ? trackGain : 0.5f;
            addInsert(trackRoute.route, processorIndex, InsertEffectType::tapeDelay, { 0.4f, 0.3f, 0.4f, 0.5f, 0.5f });
            addInsert(trackRoute.route, processorIndex, InsertEffectType::eqLow, { 0.6f, 0.5f, 0.5f, 0.5f, 0.5f });
        }
        return made;
    }

private:
    // The musician's mix: pads at -18 dB into groups at -12 dB, tracks at -12 dB.
    static constexpr float padGain = 0.125f;
    static constexpr float groupGain = 0.25f;
    static constexpr float trackGain = 0.25f;

    static bool fail(std::string& error, const std::string& reason)
    {
        error = reason;
        return false;
    }
};

} // namespace nolk::test
