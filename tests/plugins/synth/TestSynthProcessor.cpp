// "Test Synth": an instrument with two outputs that plays one sine per held note, with a level
// and a simple attack and release, for the host tests of hosted instruments.
#include "TestPluginProcessor.h"

namespace nolk::testplugin
{
namespace
{

// A marker without data: one instance answers for every note on every channel.
struct SineSound final : juce::SynthesiserSound
{
    bool appliesToNote(int) override { return true; }
    bool appliesToChannel(int) override { return true; }
};

// Plays one note at a time. Level, attack and release are read when the note starts, so moving a
// parameter affects later notes, not one already sounding.
class SineVoice final : public juce::SynthesiserVoice
{
public:
    SineVoice(juce::AudioParameterFloat& levelParameter, juce::AudioParameterFloat& attackParameter,
              juce::AudioParameterFloat& releaseParameter)
        : level(levelParameter), attack(attackParameter), release(releaseParameter)
    {
    }

    bool canPlaySound(juce::SynthesiserSound* sound) override { return dynamic_cast<SineSound*>(sound) != nullptr; }

    void startNote(int note, float velocity, juce::SynthesiserSound*, int) override
    {
        phase = 0.0;
        // The phase advance per sample in radians: note 69 is 440 Hz, which at 48000 Hz gives
        // about 0.0576.
        phaseStep = juce::MathConstants<double>::twoPi * juce::MidiMessage::getMidiNoteInHertz(note)
                  / getSampleRate();
        // Velocity runs from 0 to 1, so velocity 0.5 at level 0.5 gives a peak of 0.25.
        gain = velocity * level.get();
        // The sample rate must be set before the parameters, because setParameters derives the
        // envelope's per-sample steps from it. A decay of 0 and a sustain of 1 hold the note at
        // full level until its release.
        envelope.setSampleRate(getSampleRate());
        envelope.setParameters({ attack.get(), 0.0f, 1.0f, release.get() });
        envelope.noteOn();
    }

    void stopNote(float, bool allowTailOff) override
    {
        if (allowTailOff)
        {
            // The voice stays active here; renderNextBlock frees it once the envelope has run out.
            envelope.noteOff();
            return;
        }
        // Without a tail the voice must be free on return, so the envelope and the note are
        // dropped at once.
        envelope.reset();
        clearCurrentNote();
    }

    void pitchWheelMoved(int) override {}
    void controllerMoved(int, int) override {}

    void renderNextBlock(juce::AudioBuffer<float>& output, int startSample, int numSamples) override
    {
        if (!isVoiceActive())
            return;
        for (int sample = startSample; sample < startSample + numSamples; ++sample)
        {
            // Samples are added, not stored, because all voices share the output buffer.
            const auto value = static_cast<float>(std::sin(phase)) * gain * envelope.getNextSample();
            phase += phaseStep;
            for (int channel = 0; channel < output.getNumChannels(); ++channel)
                output.addSample(channel, sample, value);
            // Ends the note on the sample where the envelope finishes. With a release of 0 this is
            // the first sample rendered after the note off, and it is silent.
            if (!envelope.isActive())
            {
                clearCurrentNote();
                return;
            }
        }
    }

private:
    juce::AudioParameterFloat& level;
    juce::AudioParameterFloat& attack;
    juce::AudioParameterFloat& release;
    juce::ADSR envelope;
    double phase { 0.0 };
    double phaseStep { 0.0 };
    float gain { 0.0f };
};

class TestSynthProcessor final : public TestPluginProcessor
{
public:
    TestSynthProcessor()
        : TestPluginProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
        addParameter(level = new juce::AudioParameterFloat(juce::ParameterID { "level", 1 }, "Level", 0.0f, 1.0f, 0.5f));
        addParameter(attack
                     = new juce::AudioParameterFloat(juce::ParameterID { "attack", 1 }, "Attack", 0.0f, 1.0f, 0.0f));
        addParameter(release
                     = new juce::AudioParameterFloat(juce::ParameterID { "release", 1 }, "Release", 0.0f, 1.0f, 0.0f));
        // The parameters must exist by now, since each voice keeps references to them. The base
        // class owns them and is destroyed after synth, so they outlive the voices.
        for (int i = 0; i < voiceCount; ++i)
            synth.addVoice(new SineVoice(*level, *attack, *release));
        // The synthesiser starts a voice only for a sound that accepts the note, so without this
        // it would stay silent.
        synth.addSound(new SineSound());
    }

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override
    {
        // Accepts a stereo output with no input, as fits an instrument.
        return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
            && layouts.getMainInputChannelSet().isDisabled();
    }

    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }

private:
    static constexpr int voiceCount = 16;

    // The voices take their sample rate from the synthesiser, and startNote divides by it, so this
    // must run before the first note.
    void preparePlugin(double sampleRate, int) override { synth.setCurrentPlaybackSampleRate(sampleRate); }

    void processPlugin(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // The voices only add to the buffer, so whatever the host left in it would otherwise be
        // heard.
        buffer.clear();
        synth.renderNextBlock(buffer, midi, 0, buffer.getNumSamples());
    }

    juce::Synthesiser synth;
    juce::AudioParameterFloat* level = nullptr;
    juce::AudioParameterFloat* attack = nullptr;
    juce::AudioParameterFloat* release = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TestSynthProcessor)
};

} // namespace
} // namespace nolk::testplugin

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new nolk::testplugin::TestSynthProcessor();
}
