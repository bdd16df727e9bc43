#pragma once

#include "audio/engine/MixerRoutingSnapshot.h"
#include "audio/engine/PadAuditionEngine.h"
#include "audio/files/WavFileWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nolk::test
{

// A drum beat as a user would program one: pads of group 1 playing generated one-shots from
// one looping 16-step pattern at 120 BPM. "basic" is 4 pads with 13 hits a bar at gain 0.4;
// "heavy" is 16 pads on every step at gain 0.04, about 110 voices at once, and "heavyPitched"
// the same pads tuned from 12 semitones down to 12 up. The one-shots are 32-bit float WAV
// files (0.17 to 1.5 s) that start at full level, as a struck drum does, so that what plays
// can be compared with the files sample for sample. They are written at the render's rate
// unless a file rate is given (a 44.1 kHz kit on a 48 kHz device). Header-only, so benchmarks
// use it without linking the test helpers.
class DrumBeatScenario
{
public:
    static constexpr double tempoBpm = 120.0;
    static constexpr std::int64_t ticksPerStep = 24;
    static constexpr int stepsPerBar = 16;

    struct Pad
    {
        int globalPadIndex { 0 };
        double seconds { 0.0 };         // one-shot length
        std::vector<int> steps;         // steps of the bar it plays on
        int pitchSemitones { 0 };
        juce::File file;
        std::shared_ptr<juce::AudioBuffer<float>> audio; // what the file holds
    };

    static DrumBeatScenario basic(const juce::File& folder, double sampleRate, double fileSampleRate = 0.0)
    {
        DrumBeatScenario beat(folder, sampleRate, fileSampleRate, 0.4f);
        beat.addPad(0.5, { 0, 8, 10 });               // kick
        beat.addPad(0.35, { 4, 12 });                 // snare
        beat.addPad(0.17, { 0, 2, 4, 6, 8, 10, 12 }); // closed hat
        beat.addPad(0.6, { 14 });                     // open hat
        return beat;
    }

    static DrumBeatScenario heavy(const juce::File& folder, double sampleRate, double fileSampleRate = 0.0)
    {
        DrumBeatScenario beat(folder, sampleRate, fileSampleRate, 0.04f);
        std::vector<int> everyStep;
        for (int step = 0; step < stepsPerBar; ++step)
            everyStep.push_back(step);
        for (int pad = 0; pad < 16; ++pad)
            beat.addPad(0.17 + (1.5 - 0.17) * pad / 15.0, everyStep);
        return beat;
    }

    static DrumBeatScenario heavyPitched(const juce::File& folder, double sampleRate, double fileSampleRate = 0.0)
    {
        auto beat = heavy(folder, sampleRate, fileSampleRate);
        beat.tuneAcrossTwoOctaves();
        return beat;
    }

    // Tunes the pads evenly from 12 semitones down (the first) to 12 up (the last), rounded.
    void tuneAcrossTwoOctaves()
    {
        const auto last = static_cast<double>(std::max<std::size_t>(pads.size(), 2) - 1);
        for (auto& pad : pads)
            pad.pitchSemitones = static_cast<int>(std::lround(pad.globalPadIndex * 24.0 / last)) - 12;
    }

    // Region samples a voice of the pad reads per output frame.
    double readStep(const Pad& pad) const
    {
        return fileSampleRate / sampleRate * std::pow(2.0, pad.pitchSemitones / 12.0);
    }

    // The output frames one hit of the pad plays: its one-shot read at its step.
    double framesPerHit(const Pad& pad) const
    {
        return std::ceil(pad.audio->getNumSamples() / readStep(pad));
    }

    // The voices these pads can need at once: every hit plays its one-shot to the end.
    int voicesNeeded() const
    {
        int voices = 0;
        for (const auto& pad : pads)
            voices += static_cast<int>(std::ceil(framesPerHit(pad) / framesPerStep())) + 1;
        return voices;
    }

    // Writes the one-shots and sets the engine up: pads, mixer strips at the beat's gain, the
    // pattern, tempo and playback. The transport is left playing from tick 0. False with a
    // reason on failure.
    bool build(audio::PadAuditionEngine& engine, std::string& error)
    {
        if (! writeOneShots(error))
            return false;

        engine.setSequencerTempoBpm(tempoBpm);
        auto routing = std::make_unique<audio::MixerRoutingSnapshot>();
        for (const auto& pad : pads)
        {
            if (! engine.publishSequencerPad(pad.globalPadIndex, request(pad)))
                return fail(error, "could not prepare pad " + std::to_string(pad.globalPadIndex));
            routing->padRoutes[static_cast<std::size_t>(pad.globalPadIndex)].route.gain = gain;
        }
        engine.publishMixerRoutingSnapshot(*routing, false);

        auto& patterns = engine.sequencerPatternEngine();
        const auto patternId = patterns.createPattern(0, "Beat");
        if (patternId == 0 || ! patterns.setPatternBars(patternId, 1))
            return fail(error, "could not create the one-bar pattern");
        for (const auto& pad : pads)
            for (const int step : pad.steps)
            {
                sequencer::PadEventDefaults defaults;
                defaults.lengthTicks = ticksPerStep;
                if (patterns.addEvent(patternId, pad.globalPadIndex, step * ticksPerStep, defaults) == 0)
                    return fail(error, "could not add a hit");
            }
        if (! engine.setSequencerPlaybackPatternId(patternId))
            return fail(error, "could not play the pattern");
        engine.playSequencerTransportFromTick(0);
        return true;
    }

    // Writes each pad's one-shot into its file. False with a reason on failure.
    bool writeOneShots(std::string& error) const
    {
        for (const auto& pad : pads)
            if (! writeOneShot(pad))
                return fail(error, "could not write one-shot " + std::to_string(pad.globalPadIndex));
        return true;
    }

    // The first frame of step n counted from the start: ceil(n x frames per step).
    std::int64_t frameOfStep(std::int64_t step) const
    {
        return static_cast<std::int64_t>(std::ceil(static_cast<double>(step) * framesPerStep()));
    }

    double framesPerStep() const { return stepSeconds() * sampleRate; }
    static double stepSeconds() { return 60.0 / tempoBpm / 4.0; }

    // Frames of voice playback over the first totalFrames: each hit sounds its whole one-shot
    // or up to the end.
    double voiceFrames(std::int64_t totalFrames) const
    {
        double frames = 0.0;
        for (const auto& pad : pads)
            for (std::int64_t bar = 0; frameOfStep(bar * stepsPerBar) < totalFrames; ++bar)
                for (const int step : pad.steps)
                {
                    const auto start = frameOfStep(bar * stepsPerBar + step);
                    if (start < totalFrames)
                        frames += std::min(framesPerHit(pad), static_cast<double>(totalFrames - start));
                }
        return frames;
    }

    std::vector<Pad> pads;
    float gain;
    double sampleRate;     // the render's
    double fileSampleRate; // the one-shots'

private:
    DrumBeatScenario(const juce::File& outputFolder, double rate, double fileRate, float padGain)
        : gain(padGain), sampleRate(rate), fileSampleRate(fileRate > 0.0 ? fileRate : rate), folder(outputFolder)
    {
    }


    void addPad(double seconds, std::vector<int> steps)
    {
        Pad pad;
        pad.globalPadIndex = static_cast<int>(pads.size());
        pad.seconds = seconds;
        pad.steps = std::move(steps);
        pad.file = folder.getChildFile("beat-" + juce::String(pad.globalPadIndex) + ".wav");
        pad.audio = oneShot(seconds, pad.globalPadIndex);
        pads.push_back(std::move(pad));
    }

    static bool fail(std::string& error, const std::string& reason)
    {
        error = reason;
        return false;
    }

    // A decaying tone with a little noise that starts at its peak, different for every pad.
    std::shared_ptr<juce::AudioBuffer<float>> oneShot(double seconds, int seed) const
    {
        const int frames = static_cast<int>(std::lround(seconds * fileSampleRate));
        auto audio = std::make_shared<juce::AudioBuffer<float>>(2, frames);
        juce::Random random(seed + 11);
        const double frequency = 60.0 * (1 + seed % 9);
        for (int frame = 0; frame < frames; ++frame)
        {
            const double t = frame / fileSampleRate;
            const auto envelope = std::exp(-6.0 * t / seconds);
            const auto tone = std::cos(2.0 * juce::MathConstants<double>::pi * frequency * t);
            for (int channel = 0; channel < 2; ++channel)
                audio->setSample(channel, frame,
                                 static_cast<float>(envelope * (0.8 * tone + 0.2 * (random.nextDouble() - 0.5))));
        }
        return audio;
    }

    bool writeOneShot(const Pad& pad) const
    {
        pad.file.deleteFile();
        auto writer = audio::WavFileWriter::createFloat(std::make_unique<juce::FileOutputStream>(pad.file), fileSampleRate, 2);
        return writer != nullptr && writer->writeFromAudioSampleBuffer(*pad.audio, 0, pad.audio->getNumSamples());
    }

    audio::PadAuditionRequest request(const Pad& pad) const
    {
        audio::PadAuditionRequest made;
        made.padTrackId = domain::PadTrackId("pad-track-1-" + std::to_string(pad.globalPadIndex + 1));
        made.sampleFile = pad.file;
        made.sampleMetadata.lengthInSamples = pad.audio->getNumSamples();
        made.sampleMetadata.sampleRate = fileSampleRate;
        made.pitchSemitones = pad.pitchSemitones;
        made.voiceSettings.allocationMode = domain::VoiceAllocationMode::polyphonic;
        made.voiceSettings.maxVoices = 16;
        return made;
    }

    juce::File folder;
};

} // namespace nolk::test
