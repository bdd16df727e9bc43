#include "audio/engine/SampleFileDecoder.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace nolk::audio
{
namespace
{

// A float file can carry values that are not numbers; a pad playing one would leave them in
// every filter and line after it. They decode as silence, every other sample as it was.
TEST(SampleFileDecoderTest, AFloatFileWithNaNAndInfinityDecodesThemAsSilence)
{
    nolk::test::TemporaryFolder folder;
    const auto file = folder.file("broken.wav");
    nolk::test::GeneratedAudio audio;
    audio.numChannels = 2;
    audio.numFrames = 64;
    audio.bitsPerSample = 32;
    audio.sample = [](int channel, std::int64_t frame) {
        if (frame == 5)
            return channel == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
        if (frame == 6)
            return -std::numeric_limits<float>::infinity();
        return 0.25f;
    };
    ASSERT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));

    const auto decoded = decodeWholeSampleFile(file, 1000);
    ASSERT_NE(decoded.audio, nullptr);
    ASSERT_EQ(decoded.audio->getNumSamples(), 64);
    for (int channel = 0; channel < 2; ++channel)
        for (int frame = 0; frame < 64; ++frame)
            EXPECT_EQ(decoded.audio->getSample(channel, frame), frame == 5 || frame == 6 ? 0.0f : 0.25f)
                << channel << "/" << frame;
}

} // namespace
} // namespace nolk::audio
