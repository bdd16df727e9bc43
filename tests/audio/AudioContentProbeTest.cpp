// Files handed in from outside are known by their content: the signed formats open under any
// extension, MP3 only under its own, and text never.
#include "audio/samples/AudioContentProbe.h"

#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace nolk::audio
{
namespace
{
using test::GeneratedAudio;
using test::GeneratedAudioFiles;

GeneratedAudio shortMonoSine()
{
    // The sine is generated at the same 44100 Hz the file declares, so its pitch stays at 440 Hz.
    return { 44100.0, 1, 2048, 16, GeneratedAudioFiles::sine(440.0, 44100.0, 0.5f) };
}

TEST(AudioContentProbeTest, SignedFormatsOpenWhateverTheirExtensionAndMp3OnlyByItsOwn)
{
    test::TemporaryFolder folder;
    // Each row pairs a file name with the format really written into it. The FLAC named tone.wav
    // must still open, so an extension that belongs to another format does not mislead the probe,
    // while the two MP3 rows differ only in their name.
    const struct
    {
        const char* name;
        bool (*write)(const juce::File&, const GeneratedAudio&);
        bool accepted;
    } cases[] = {
        { "x.txt", GeneratedAudioFiles::writeWav, true },
        { "tone", GeneratedAudioFiles::writeWav, true },
        { "tone.m4a", GeneratedAudioFiles::writeFlac, true },
        { "tone.caf", GeneratedAudioFiles::writeOggVorbis, true },
        { "tone.aiff.bin", GeneratedAudioFiles::writeAiff, true },
        { "tone.wav", GeneratedAudioFiles::writeFlac, true },
        { "tone.mp3", GeneratedAudioFiles::writeMp3, true },
        { "tone.bin", GeneratedAudioFiles::writeMp3, false },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.file(c.name);
        ASSERT_TRUE(c.write(file, shortMonoSine())) << c.name;
        const auto result = AudioContentProbe().probe(file);
        EXPECT_EQ(result.has_value(), c.accepted) << c.name;
        // A refused row leaves result empty, so the length may be read only behind this check.
        if (result)
        {
            EXPECT_EQ(result->lengthInSamples > 0, true) << c.name;
        }
        file.deleteFile();
    }
    const auto text = folder.file("notes.m4a");
    // The text spells out a marker word of M4A files, and neither that word nor the extension may
    // pass for audio.
    ASSERT_TRUE(text.replaceWithText("ftypM4A not really audio"));
    EXPECT_FALSE(AudioContentProbe().probe(text).has_value());
    EXPECT_FALSE(AudioContentProbe().probe(folder.file("missing.wav")).has_value());
}

} // namespace
} // namespace nolk::audio
