/*
 * Checks that a pad resample render prints active live effects into its file and leaves the sound
 * alone when the slots are off. Each test renders a generated tone through print, which reads the
 * file back as samples, and compares renders sample for sample. The expected effect comes from
 * running a separate rack over the plain print.
 */
#include "audio/engine/LiveEffectsResampleRack.h"
#include "audio/engine/PadResampleRenderer.h"
#include "tests/audio/PadAuditionEngineTestHelpers.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace nolk::audio::test
{
namespace
{

constexpr double resampleRate = 44100.0;
// Half a second at 44100 Hz, which is one quarter note at 120 beats per minute.
constexpr int frames = 22050;

class PadResampleLivePrint : public testing::Test
{
protected:
    PadResampleRenderRequest request()
    {
        const auto file = workspace.file("tone.wav");
        // The tone is written once per test and reused by later calls, so all renders start from
        // the same source.
        if (! file.existsAsFile())
        {
            nolk::test::GeneratedAudio audio;
            audio.sampleRate = resampleRate;
            audio.numChannels = 1;
            audio.numFrames = frames;
            audio.bitsPerSample = 32;
            audio.sample = nolk::test::GeneratedAudioFiles::sine(1000.0, resampleRate, 0.8f);
            EXPECT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));
        }
        PadResampleRenderRequest made;
        made.auditionRequest = sampleRequest(file, frames);
        made.auditionRequest.sampleMetadata.sampleRate = resampleRate;
        made.globalPadIndex = 0;
        made.sampleRate = resampleRate;
        return made;
    }

    // A failed render is reported but does not stop the test; without a reader the result is an
    // empty buffer.
    juce::AudioBuffer<float> print(const PadResampleRenderRequest& made)
    {
        const auto result = PadResampleRenderer(*engine, nullptr, PadResampleStages::standard(*engine),
                                                workspace.file("renders"))
                                .render(made);
        EXPECT_TRUE(result.ok) << result.message;
        juce::WavAudioFormat format;
        // The reader takes over the released stream, and true has the stream deleted if no reader
        // can be made.
        std::unique_ptr<juce::AudioFormatReader> reader(
            format.createReaderFor(result.file.createInputStream().release(), true));
        juce::AudioBuffer<float> read(2, reader != nullptr ? static_cast<int>(reader->lengthInSamples) : 0);
        if (reader != nullptr)
            reader->read(&read, 0, read.getNumSamples(), 0, true, true);
        result.file.deleteFile();
        return read;
    }

    // Works on its own copy, so the request passed in stays plain.
    static PadResampleRenderRequest withCrusher(PadResampleRenderRequest made)
    {
        auto& slot = made.liveEffects.slots[3];
        slot.type = live::LiveEffectType::Crusher;
        slot.x = 1.0f; // two bits
        slot.y = 0.0f; // a new value every sample
        slot.active = true;
        return made;
    }

    nolk::test::TemporaryFolder workspace;
    // Declared after workspace and therefore destroyed first, while the folder still exists.
    std::unique_ptr<PadAuditionEngine> engine { makeEngine() };
};

// The request's active CRUSHER slot is printed into the file: the print equals the plain print
// run through a rack with the same settings, block by block as the render runs it.
TEST_F(PadResampleLivePrint, AnActiveCrusherSlotIsPrintedIntoTheFile)
{
    const auto plain = print(request());
    const auto crushed = print(withCrusher(request()));
    ASSERT_GT(plain.getNumSamples(), frames / 2);
    ASSERT_GT(crushed.getNumSamples(), frames / 2);

    LiveEffectsResampleRack rack;
    rack.prepare(resampleRate, 512, 2);
    rack.setControls(withCrusher(request()).liveEffects);
    // A copy, because the rack writes in place and plain is needed again to count changed samples.
    auto expected = plain;
    const int compared = std::min(plain.getNumSamples(), crushed.getNumSamples());
    for (int start = 0; start < compared; start += 512)
    {
        const int n = std::min(512, compared - start);
        // The view refers to the samples of expected without copying them, so processing it
        // changes expected itself.
        juce::AudioBuffer<float> view(expected.getArrayOfWritePointers(), 2, start, n);
        PadResampleTransport transport;
        // Quarter notes at 120 beats per minute: the second block starts at 512 * 120 / (60 *
        // 44100), about 0.023.
        transport.positionQuarterNotes = start * 120.0 / (60.0 * resampleRate);
        rack.process(view, n, transport);
    }
    int differing = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < compared; ++i)
        {
            // The match is exact, so settings, block size and transport here must stay equal to
            // those of the render.
            ASSERT_EQ(crushed.getSample(c, i), expected.getSample(c, i)) << c << " " << i;
            differing += crushed.getSample(c, i) != plain.getSample(c, i) ? 1 : 0;
        }
    EXPECT_GT(differing, compared); // most samples of both channels changed

    // Two bits hold the sine on a few steps: once faded in, most neighbours are nearly equal.
    int held = 0;
    // Tests 10000 neighbouring pairs. An uncrushed 1 kHz sine of amplitude 0.8 moves up to about
    // 0.11 per sample and would stay under 0.01 in only some 6 percent of them.
    for (int i = 2000; i < 12000; ++i)
        held += std::abs(crushed.getSample(0, i) - crushed.getSample(0, i - 1)) < 0.01f ? 1 : 0;
    EXPECT_GT(held, 7000);
}

TEST_F(PadResampleLivePrint, SlotsThatAreOffLeaveThePrintUntouched)
{
    auto made = request();
    for (auto& slot : made.liveEffects.slots)
    {
        // Type and amount are set but active is not, so a slot that ran merely because it has a
        // type would show up.
        slot.type = live::LiveEffectType::Crusher;
        slot.x = 1.0f;
    }
    made.liveEffects.dryWet = 0.0f;
    const auto plain = print(request());
    const auto offSlots = print(made);
    // Both prints must also have the same length, which keeps the sample loop in range for
    // offSlots.
    ASSERT_EQ(plain.getNumSamples(), offSlots.getNumSamples());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < plain.getNumSamples(); ++i)
            ASSERT_EQ(offSlots.getSample(c, i), plain.getSample(c, i));
}

} // namespace
} // namespace nolk::audio::test
