/*
 * Exercises a private temporary folder and a WAV writer against the real file system. Each fixture
 * gives a test its own workspace, and the folder under test points at a path inside it that does
 * not exist yet, so a test can first put a directory or a link there. Results are checked on disk
 * as well as by return value: permission bits, link targets and the contents of files that must
 * survive. The WAV tests write samples, read them back through JUCE's reader, and check that a
 * refused stream is deleted.
 */
#include "audio/files/PrivateTemporaryFolder.h"
#include "audio/files/WavFileWriter.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace nolk::audio
{
namespace
{

// Uses lstat so that a symbolic link would report its own mode and not its target's. The mask
// drops the file type and the set-id and sticky bits, so a regular file with mode 0100600 gives
// 0600.
mode_t permissionsOf(const juce::File& file)
{
    // Zeroed because a failed lstat does not end the test; the result is then 0, which matches
    // neither 0600 nor 0700.
    struct stat status {};
    EXPECT_EQ(::lstat(file.getFullPathName().toRawUTF8(), &status), 0);
    return status.st_mode & 0777;
}

class PrivateTemporaryFolderTest : public testing::Test
{
protected:
    // Declared first because members are initialised in declaration order and both of the others
    // depend on the workspace path.
    nolk::test::TemporaryFolder workspace;
    juce::File privateLocation { workspace.file("private") };
    PrivateTemporaryFolder folder { privateLocation };
};

TEST_F(PrivateTemporaryFolderTest, UniqueFilesAreMadeInsideAFolderOnlyTheUserCanEnter)
{
    const auto first = folder.createUniqueFile("wav");
    // The extension is passed once without and once with its dot, and both forms must give a
    // single dot in the name.
    const auto second = folder.createUniqueFile(".wav");
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());

    EXPECT_EQ(first->getParentDirectory(), privateLocation);
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(first->hasFileExtension("wav"));
    EXPECT_TRUE(second->hasFileExtension("wav"));
    EXPECT_FALSE(second->getFileName().contains(".."));
    EXPECT_EQ(permissionsOf(privateLocation), 0700u);
    EXPECT_EQ(permissionsOf(*first), 0600u);
    // The file is already on disk and empty when the call returns, so the name is reserved and not
    // merely suggested.
    EXPECT_EQ(first->getSize(), 0);
}

TEST_F(PrivateTemporaryFolderTest, AnOwnFolderThatOthersCouldEnterIsTightened)
{
    // The directory is made before the folder object is first used, so the call below meets an
    // existing one instead of creating it.
    ASSERT_TRUE(privateLocation.createDirectory());
    // An explicit chmod is not subject to the umask, so the starting mode is exactly 0777.
    ASSERT_EQ(::chmod(privateLocation.getFullPathName().toRawUTF8(), 0777), 0);

    // There is no ensureExists call before this, so creating a file has to tighten the folder by
    // itself.
    ASSERT_TRUE(folder.createUniqueFile("wav").has_value());
    EXPECT_EQ(permissionsOf(privateLocation), 0700u);
}

TEST_F(PrivateTemporaryFolderTest, ALinkPlantedAtTheChosenNameIsRefusedAndLeftUntouched)
{
    // The folder has to exist before links can be planted in it.
    ASSERT_TRUE(folder.ensureExists());
    const auto target = workspace.file("victim.txt");
    ASSERT_TRUE(target.replaceWithText("keep me"));
    const auto planted = privateLocation.getChildFile("render.wav");
    ASSERT_EQ(::symlink(target.getFullPathName().toRawUTF8(), planted.getFullPathName().toRawUTF8()), 0);
    // A dangling link is the harder case: a check that follows links reports nothing there, and a
    // plain create would make the missing target.
    const auto dangling = privateLocation.getChildFile("dangling.wav");
    ASSERT_EQ(::symlink(workspace.file("nowhere").getFullPathName().toRawUTF8(),
                        dangling.getFullPathName().toRawUTF8()),
              0);

    EXPECT_FALSE(folder.createExclusiveFile("render.wav").has_value());
    EXPECT_FALSE(folder.createExclusiveFile("dangling.wav").has_value());

    // Refusal must not remove or replace the link either, so the link, its target path and the
    // target's text are all checked.
    EXPECT_TRUE(planted.isSymbolicLink());
    EXPECT_EQ(planted.getLinkedTarget(), target);
    EXPECT_EQ(target.loadFileAsString(), "keep me");
    // Creating through the dangling link would have made this file outside the private folder.
    EXPECT_FALSE(workspace.file("nowhere").exists());
}

TEST_F(PrivateTemporaryFolderTest, AnExistingFileIsNeverReused)
{
    ASSERT_TRUE(folder.createExclusiveFile("render.wav").has_value());
    // Text is put in the file so that a second creation that truncated it would show, even if that
    // call then reported failure.
    ASSERT_TRUE(privateLocation.getChildFile("render.wav").replaceWithText("first"));
    EXPECT_FALSE(folder.createExclusiveFile("render.wav").has_value());
    EXPECT_EQ(privateLocation.getChildFile("render.wav").loadFileAsString(), "first");
}

TEST_F(PrivateTemporaryFolderTest, NamesThatLeaveTheFolderAreRefused)
{
    // The dot names stand for the folder itself and its parent, and a slash would place the file
    // in another directory.
    for (const juce::String name : { "", ".", "..", "../escape.wav", "sub/dir.wav" })
        EXPECT_FALSE(folder.createExclusiveFile(name).has_value()) << name;
    // This is where "../escape.wav" resolves to, one level above the private folder.
    EXPECT_FALSE(workspace.file("escape.wav").exists());
}

TEST_F(PrivateTemporaryFolderTest, AFolderThatIsALinkIsRefused)
{
    const auto elsewhere = workspace.file("elsewhere");
    ASSERT_TRUE(elsewhere.createDirectory());
    // The link takes the folder's own path before any call creates it. It leads to a usable
    // directory, so only a check of the link itself can refuse it.
    ASSERT_EQ(::symlink(elsewhere.getFullPathName().toRawUTF8(), privateLocation.getFullPathName().toRawUTF8()), 0);

    EXPECT_FALSE(folder.ensureExists());
    EXPECT_FALSE(folder.createUniqueFile("wav").has_value());
    // The search is recursive and shows that nothing was written through the link before the
    // refusal.
    EXPECT_TRUE(elsewhere.findChildFiles(juce::File::findFiles, true).isEmpty());
}

TEST_F(PrivateTemporaryFolderTest, NumberedFilesTakeTheNextFreeBracketedName)
{
    // The first file takes the plain name and numbering starts at 2, so the number tells how many
    // names were tried: the fifth candidate is "(5)".
    const auto first = folder.createExclusiveNumberedFile("timeline-bounce", "wav");
    const auto second = folder.createExclusiveNumberedFile("timeline-bounce", ".wav");
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(first->getFileName(), "timeline-bounce.wav");
    EXPECT_EQ(second->getFileName(), "timeline-bounce(2).wav");

    // Whatever holds a name, a link or a folder included, is passed over and left alone.
    const auto target = workspace.file("victim.txt");
    ASSERT_TRUE(target.replaceWithText("keep me"));
    ASSERT_EQ(::symlink(target.getFullPathName().toRawUTF8(),
                        privateLocation.getChildFile("timeline-bounce(3).wav").getFullPathName().toRawUTF8()),
              0);
    // A directory with the wanted name cannot be opened as a new file, yet the search has to move
    // on to 5 and not stop with a failure.
    ASSERT_TRUE(privateLocation.getChildFile("timeline-bounce(4).wav").createDirectory());
    const auto fifth = folder.createExclusiveNumberedFile("timeline-bounce", "wav");
    ASSERT_TRUE(fifth.has_value());
    EXPECT_EQ(fifth->getFileName(), "timeline-bounce(5).wav");
    EXPECT_EQ(target.loadFileAsString(), "keep me");
    EXPECT_EQ(permissionsOf(*fifth), 0600u);
}

TEST_F(PrivateTemporaryFolderTest, WritersAskingAtOnceNeverShareANumberedFile)
{
    constexpr int writers = 8;
    // Sized before the threads start, so each one writes only its own element and the vector never
    // reallocates under them. That is why no lock is needed.
    std::vector<std::optional<juce::File>> made(writers);
    std::vector<std::thread> threads;
    for (int writer = 0; writer < writers; ++writer)
        threads.emplace_back([&, writer] { made[static_cast<std::size_t>(writer)] = folder.createExclusiveNumberedFile("timeline-render", "wav"); });
    // Joining makes each thread's result visible here, so the vector may be read only after this
    // loop.
    for (auto& thread : threads)
        thread.join();

    std::set<juce::String> names;
    for (const auto& file : made)
    {
        ASSERT_TRUE(file.has_value());
        names.insert(file->getFileName());
    }
    // The set drops duplicates, so a size of 8 means that no two writers got the same name.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(writers));
    EXPECT_EQ(names.count("timeline-render.wav"), 1u);
    // Eight distinct names starting with the plain one run up to "(8)" when no number is skipped.
    EXPECT_EQ(names.count("timeline-render(8).wav"), 1u);
}

TEST_F(PrivateTemporaryFolderTest, NoNumberedFileWhereTheFolderCannotBeUsed)
{
    // The same linked folder as above, reached through the numbered search. An unusable folder
    // must end that search with no value, not be taken for a name that is in use.
    ASSERT_TRUE(workspace.file("elsewhere").createDirectory());
    ASSERT_EQ(::symlink(workspace.file("elsewhere").getFullPathName().toRawUTF8(),
                        privateLocation.getFullPathName().toRawUTF8()),
              0);
    EXPECT_FALSE(folder.createExclusiveNumberedFile("timeline-bounce", "wav").has_value());
    EXPECT_TRUE(workspace.file("elsewhere").findChildFiles(juce::File::findFiles, true).isEmpty());
}

TEST(PrivateTemporaryFolderLocation, IsTheUsersOwnFolderInsideTheSystemTemporaryFolder)
{
    // Only the path is examined here. The effective user id keeps users apart in a shared
    // temporary directory; for id 1000 the name is "nolk-1000".
    const auto folder = PrivateTemporaryFolder::forCurrentUser().folder();
    EXPECT_EQ(folder.getParentDirectory(), juce::File::getSpecialLocation(juce::File::tempDirectory));
    EXPECT_EQ(folder.getFileName(), "nolk-" + juce::String(static_cast<juce::int64>(::geteuid())));
}

class WavFileWriterTest : public testing::Test
{
protected:
    nolk::test::TemporaryFolder workspace;
};

TEST_F(WavFileWriterTest, ThirtyTwoBitFilesAreFloatAndKeepValuesBeyondFullScale)
{
    const auto file = workspace.file("float.wav");
    {
        // The writer lives in this inner scope because its destruction completes the header and
        // closes the stream, which must happen before the file is read.
        auto writer = WavFileWriter::createFloat(std::make_unique<juce::FileOutputStream>(file), 48000.0, 2);
        ASSERT_NE(writer, nullptr);
        juce::AudioBuffer<float> audio(2, 3);
        // Values of -1.5 and 2.0 would be clipped in an integer format, and 1.0e-6 is below one
        // 16-bit step of about 0.00003. Float storage keeps the bits, so the exact comparisons
        // below are valid.
        const float left[] = { 0.25f, -1.5f, 2.0f };
        const float right[] = { -0.125f, 0.0f, 1.0e-6f };
        audio.copyFrom(0, 0, left, 3);
        audio.copyFrom(1, 0, right, 3);
        ASSERT_TRUE(writer->writeFromAudioSampleBuffer(audio, 0, 3));
    }

    juce::WavAudioFormat format;
    // Release hands the stream to the reader; the true argument has the format delete it if no
    // reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(file.createInputStream().release(), true));
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->usesFloatingPointData);
    EXPECT_EQ(reader->bitsPerSample, 32u);
    EXPECT_EQ(reader->numChannels, 2u);
    EXPECT_EQ(reader->sampleRate, 48000.0);
    EXPECT_EQ(reader->lengthInSamples, 3);
    juce::AudioBuffer<float> back(2, 3);
    ASSERT_TRUE(reader->read(&back, 0, 3, 0, true, true));
    EXPECT_EQ(back.getSample(0, 1), -1.5f);
    EXPECT_EQ(back.getSample(0, 2), 2.0f);
    EXPECT_EQ(back.getSample(1, 2), 1.0e-6f);
}

TEST_F(WavFileWriterTest, RefusedFormatsGiveNoWriterAndDeleteTheStream)
{
    // A stream that reports its own deletion shows who owns it when no writer results.
    struct WatchedStream : juce::MemoryOutputStream
    {
        // Holds a reference, so the flag must outlive the stream. The loop below declares it
        // outside the call for that reason.
        explicit WatchedStream(bool& deletedFlag) : deleted(deletedFlag) {}
        ~WatchedStream() override { deleted = true; }
        bool& deleted;
    };

    struct Case
    {
        double rate;
        int channels;
        int bits;
    };
    // Each case spoils one value and keeps the others valid: a rate of 0, then no channels, then
    // 12 bits.
    for (const auto& refused : { Case { 0.0, 2, 32 }, Case { 48000.0, 0, 32 }, Case { 48000.0, 2, 12 } })
    {
        bool deleted = false;
        EXPECT_EQ(WavFileWriter::create(std::make_unique<WatchedStream>(deleted), refused.rate, refused.channels,
                                        refused.bits),
                  nullptr);
        EXPECT_TRUE(deleted) << refused.rate << " " << refused.channels << " " << refused.bits;
    }
    // A missing stream gives no writer, just like a refused format.
    EXPECT_EQ(WavFileWriter::createFloat(nullptr, 48000.0, 2), nullptr);
}

} // namespace
} // namespace nolk::audio
