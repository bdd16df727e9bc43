/*
 * Runs whole imports of generated audio files against a store that copies into a scratch folder,
 * then compares the result with the files on disk, the store's record and the log. Two tables
 * supply the accepted and the refused imports, one test body for each. A filtered part of the
 * refusals runs again through the preparation step, which gets a work folder instead of a store.
 * The fixture redirects the process's temporary folder so that leftovers of a conversion show up.
 * The tests after the tables cover a missing temporary folder and the levels, channel order and
 * length of converted audio.
 */
#include "audio/samples/AudioAssetImporter.h"

#include "audio/samples/AudioAssetStore.h"
#include "audio/samples/AudioFormatRegistry.h"
#include "audio/engine/SampleFileDecoder.h"
#include "audio/waveform/WaveformPeakDecoder.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/DamagedAudioFiles.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace nolk::audio
{
namespace
{

using test::DamagedAudioFiles;
using test::GeneratedAudio;
using test::GeneratedAudioFiles;

// Serves both to pick the importer's lines out of the captured log and to build the expected ones;
// the tables leave it out of their texts.
const juce::String logPrefix = "Nolk Studio audio import: ";

// Stands in for the project's asset store: copies into a folder under numbered ids, and can
// be told to throw or to store content that no decoder accepts.
class FolderAudioAssetStore final : public AudioAssetStore
{
public:
    // One call to the store as it arrived. The file tells whether the importer handed over the
    // source itself or a converted temporary file.
    struct Received
    {
        juce::File file;
        juce::String preferredExtension;
    };

    // Does not create the folder; the first import that gets past the failure switch does.
    explicit FolderAudioAssetStore(juce::File folder) : assetsFolder(std::move(folder)) {}

    // Const because the interface is, so the record and the counter are mutable. The order
    // matters: record the call, throw if told to, and only then take a number, so a call that
    // throws this way uses up no id and writes nothing.
    StoredAudioAsset importAudioAsset(const juce::File& file, const juce::String& preferredExtension) const override
    {
        // Recorded before the store can throw, so that the failure test can still check that a
        // temporary file handed over was deleted.
        received.push_back({ file, preferredExtension });
        if (failure.has_value())
            throw std::runtime_error(*failure);

        // Counts from 1: the first "Snare Hit.WAV" with the preferred extension "wav" becomes
        // asset-1.wav, and nothing of the source's name survives here.
        const auto assetId = "asset-" + juce::String(++assetsStored);
        const auto fileName = assetId + "." + preferredExtension;
        const auto destination = assetsFolder.getChildFile(fileName);
        // An existing folder counts as success, so a test may import more than once into the same
        // store.
        if (! assetsFolder.createDirectory())
            throw std::runtime_error("Could not create project asset storage.");

        // The bad content goes under the normal name and extension and counts as a successful
        // copy, so the problem can only surface when the importer reads the stored file back.
        const bool copied = storesUndecodableContent ? destination.replaceWithText("RIFF but not really audio")
                                                     : file.copyFileTo(destination);
        if (! copied)
            throw std::runtime_error("Could not copy audio into project asset storage.");

        StoredAudioAsset stored;
        // The display name is not set here. The success test expects one all the same, so it has
        // to come from the importer.
        stored.reference.assetId = assetId.toStdString();
        stored.reference.packageRelativeAssetPath = ("assets/" + fileName).toStdString();
        stored.reference.fileExtension = preferredExtension.toStdString();
        stored.storedFile = destination;
        return stored;
    }

    // When set, each import throws this text, and the importer is expected to pass it on word for
    // word as its error message.
    std::optional<std::string> failure;
    bool storesUndecodableContent { false };
    // Holds one entry per call, in call order, including calls that ended in an exception.
    mutable std::vector<Received> received;

private:
    juce::File assetsFolder;
    mutable int assetsStored { 0 };
};

// A 441 Hz tone at half of full scale: at 44100 Hz one period is exactly 100 frames, and its RMS
// is 0.5 / sqrt(2), about 0.354, which the level checks below rely on.
GeneratedAudio sineAudio(double rate, int channels, std::int64_t frames, int bits = 16)
{
    GeneratedAudio audio;
    audio.sampleRate = rate;
    audio.numChannels = channels;
    audio.numFrames = frames;
    audio.bitsPerSample = bits;
    audio.sample = GeneratedAudioFiles::sine(441.0, rate, 0.5f);
    return audio;
}

// Gives each test its own workspace with separate folders for sources, assets and temporary files,
// so that a file found in one of them tells which step put it there.
class AudioAssetImporterFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temporaryFiles.createDirectory());
        // Copied into a string at once, since setenv may invalidate the pointer getenv returned.
        // Left empty when the variable was not set, which TearDown needs to tell apart from an
        // empty value.
        if (const char* tmpdir = std::getenv("TMPDIR"))
            previousTmpdir = tmpdir;
        // Converted files go to the system's temporary folder: keep ours apart to see them.
        setenv("TMPDIR", temporaryFiles.getFullPathName().toRawUTF8(), 1);
    }

    // The environment belongs to the whole process, so without this later tests would be pointed
    // at a folder of this test's workspace. A variable that was unset before is removed again
    // rather than set to an empty text.
    void TearDown() override
    {
        if (previousTmpdir.has_value())
            setenv("TMPDIR", previousTmpdir->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

    // Writes the audio under the given name, whose extension need not match the format the writer
    // produces: the "take.snd" row holds WAV data.
    juce::File writeSource(const juce::String& name,
                           const std::function<bool(const juce::File&, const GeneratedAudio&)>& write,
                           const GeneratedAudio& audio)
    {
        const auto file = workspace.file("sources").getChildFile(name);
        file.getParentDirectory().createDirectory();
        // EXPECT rather than ASSERT, because an ASSERT returns without a value and cannot be used
        // in a function that returns one. A failed write is reported and the test goes on.
        EXPECT_TRUE(write(file, audio));
        return file;
    }

    // Lines without the prefix are dropped, so messages from other code do not disturb the exact
    // comparisons.
    std::vector<juce::String> importLog() const { return logger.linesStartingWith(logPrefix); }

    juce::Array<juce::File> assetFiles() const { return workspace.files("assets"); }
    // Converted files are made in a private folder inside the temporary folder: search it too.
    juce::Array<juce::File> leftoverTemporaryFiles() const
    {
        // Looks for files only, at any depth; folders are not reported, and links are not followed
        // out of the temporary folder.
        return temporaryFiles.findChildFiles(juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
    }

    // Must stay above temporaryFiles and store: members are initialised in the order of their
    // declaration, and both of those take their paths from it.
    test::TemporaryFolder workspace;
    juce::File temporaryFiles { workspace.file("tmp") };
    FolderAudioAssetStore store { workspace.file("assets") };
    test::CapturingLogger logger;
    AudioAssetImporter importer;

private:
    std::optional<std::string> previousTmpdir;
};

// ---------------------------------------------------------------------------------------------

struct SuccessCase
{
    const char* label;
    const char* sourceName;
    std::function<bool(const juce::File&, const GeneratedAudio&)> write;
    GeneratedAudio audio;
    // Sample rate first, then bit depth as a code. The rows show the codes: 1 stores 16 bit, 2
    // stores 24 bit, 3 stores 32-bit float, and 0 keeps the source's format unless a rate forces a
    // conversion, which then stores 24 bit.
    AudioAssetImportOptions options;
    // Stated by the row rather than derived from the options, since they don't map one to one: a
    // rate of -48000 alone converts nothing, while 44100 for a 44100 Hz source with a depth code
    // does.
    bool converted;
    // The rate in effect, which differs from the requested one where that is out of range or not a
    // number.
    double storedRate;
    int storedChannels;
    int storedBits;       // converted files only
    bool storedFloat;     // converted files only
    // Lower case and without the dot, as the store receives it; "wav" for every converted row,
    // whatever the source was.
    const char* storedExtension;
    // The source's name without its last extension only: "take.1.wav" gives "take.1". The case of
    // the letters is kept.
    const char* displayName;
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as the
// struct. Without it a failing row would be printed as raw bytes.
void PrintTo(const SuccessCase& testCase, std::ostream* stream)
{
    *stream << testCase.label;
}

class AudioAssetImporterSuccessTest : public AudioAssetImporterFixture,
                                      public testing::WithParamInterface<SuccessCase>
{
};

// One body for kept and converted rows. The result is checked against independent witnesses: the
// asset folder, the store's record and a fresh probe of the stored file. Only then do the two
// kinds part, for the format, the file handed over and the log.
TEST_P(AudioAssetImporterSuccessTest, StoresACopyInTheRequestedFormat)
{
    const auto& testCase = GetParam();
    const auto source = writeSource(testCase.sourceName, testCase.write, testCase.audio);
    // The expected length is based on this probe and not on the number of frames the row asked
    // for, so for compressed sources the length the decoder reports is what counts.
    const auto sourceProbe = AudioFileProbe().probe(source);
    ASSERT_TRUE(sourceProbe.has_value());

    const auto result = importer.import(source, store, testCase.options);

    ASSERT_TRUE(result.succeeded) << result.errorMessage;
    EXPECT_TRUE(result.errorMessage.isEmpty());

    // Exactly one new asset, the one the result names, with the store's reference.
    ASSERT_EQ(assetFiles().size(), 1);
    EXPECT_EQ(assetFiles()[0], result.storedFile);
    // Has to be an ASSERT: the next lines read element 0, which would be out of bounds if the
    // store had not been called.
    ASSERT_EQ(store.received.size(), 1u);
    EXPECT_EQ(store.received[0].preferredExtension, testCase.storedExtension);
    const auto& asset = result.sampleSource.asset;
    EXPECT_EQ(asset.assetId, "asset-1");
    EXPECT_EQ(asset.packageRelativeAssetPath, "assets/asset-1." + std::string(testCase.storedExtension));
    EXPECT_EQ(asset.fileExtension, testCase.storedExtension);
    EXPECT_EQ(asset.displayName, testCase.displayName);
    EXPECT_TRUE(asset.contentHash.empty());

    // The metadata describes the stored copy.
    const auto storedProbe = AudioFileProbe().probe(result.storedFile);
    ASSERT_TRUE(storedProbe.has_value());
    // Compared exactly, without a tolerance, because the rates in the table are whole numbers that
    // a double holds exactly.
    EXPECT_EQ(storedProbe->sampleRate, testCase.storedRate);
    EXPECT_EQ(storedProbe->numChannels, testCase.storedChannels);
    // A conversion scales the length by the ratio of the rates and rounds to the nearest frame:
    // 10000 frames from 44100 to 48000 Hz are 10884.35, so 10884, and 100000 become 108844. At an
    // unchanged rate the length stays as it is, and a result below one frame counts as one. The
    // type is spelled out because llround returns long long, which need not be the same type as
    // int64_t.
    const auto expectedLength = testCase.converted
        ? std::max<std::int64_t>(1, std::llround(static_cast<double>(sourceProbe->lengthInSamples)
                                                 * testCase.storedRate / sourceProbe->sampleRate))
        : sourceProbe->lengthInSamples;
    EXPECT_EQ(storedProbe->lengthInSamples, expectedLength);
    // Has to equal the probe of the stored copy in each field, so metadata taken from the source
    // would fail here as soon as the rate changes.
    const auto& metadata = result.sampleSource.metadata;
    EXPECT_EQ(metadata.sampleRate, storedProbe->sampleRate);
    EXPECT_EQ(metadata.numChannels, storedProbe->numChannels);
    EXPECT_EQ(metadata.lengthInSamples, storedProbe->lengthInSamples);
    EXPECT_EQ(metadata.durationSeconds, storedProbe->durationSeconds);

    // Nothing but the asset and the metadata is filled in.
    EXPECT_EQ(result.sampleSource.playback, domain::AudioSamplePlaybackSettings {});
    EXPECT_FALSE(result.sampleSource.analysis.has_value());
    EXPECT_EQ(result.sampleSource.chop, domain::ChopCuePoints {});

    // The log is built in full and compared as a whole further down, so an extra, missing or
    // misplaced line fails. For "Snare Hit.WAV" this line ends in "name=Snare Hit.WAV ext=wav":
    // the name keeps its case, the extension loses its dot and its capitals.
    std::vector<juce::String> expectedLog { logPrefix + "candidate validation started name="
                                            + juce::String(testCase.sourceName) + " ext="
                                            + source.getFileExtension().substring(1).toLowerCase() };
    if (testCase.converted)
    {
        // Opened directly because the probe's values used above say nothing about the container,
        // the bit depth or the sample type.
        const auto reader = sharedAudioFormatRegistry().createReaderFor(result.storedFile);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->getFormatName(), "WAV file");
        EXPECT_EQ(static_cast<int>(reader->bitsPerSample), testCase.storedBits);
        EXPECT_EQ(reader->usesFloatingPointData, testCase.storedFloat);

        // The store was handed a temporary WAV, which is gone now.
        EXPECT_NE(store.received[0].file, source);
        EXPECT_FALSE(store.received[0].file.exists());

        // Names the values in effect, not those asked for: a request for 4000 Hz at depth code 1
        // logs 8000 and 16.
        expectedLog.push_back(logPrefix + "converted managed copy name=" + juce::String(testCase.sourceName)
                              + " targetSampleRate=" + juce::String(testCase.storedRate)
                              + " targetBitDepth=" + juce::String(testCase.storedBits));
    }
    else
    {
        // Without a conversion the store gets the user's own file, so no temporary copy is made,
        // and the asset has to match it byte for byte.
        EXPECT_EQ(store.received[0].file, source);
        EXPECT_TRUE(result.storedFile.hasIdenticalContentTo(source));
    }
    EXPECT_EQ(importLog(), expectedLog);
    EXPECT_TRUE(leftoverTemporaryFiles().isEmpty());
    // An import copies. The source belongs to the user and has to survive in both cases.
    EXPECT_TRUE(source.existsAsFile());
}

// Each channel holds one constant level, 0.01 for the first up to 0.80 for the last, so that a
// single frame is enough to tell which source channel ended up where.
GeneratedAudio eightyChannels()
{
    auto audio = sineAudio(44100, 80, 1000);
    audio.sample = [](int channel, std::int64_t) { return static_cast<float>(channel + 1) / 100.0f; };
    return audio;
}

// Used as a requested rate; the row pairs it with a depth code, so the conversion still happens,
// at the source's own rate.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The rows that keep the source come first, then the conversions. Out-of-range rates are moved to
// the nearest limit: 4000 becomes 8000 and 384000 becomes 192000. An empty WAV is accepted only
// because nothing is converted; the same file with a rate or a depth is in the failure table.
const SuccessCase successCases[] = {
    { "keepEverything", "Snare Hit.WAV", GeneratedAudioFiles::writeWav, sineAudio(44100, 2, 10000), { 0, 0 }, false,
      44100, 2, 0, false, "wav", "Snare Hit" },
    { "keepFlac", "loop.flac", GeneratedAudioFiles::writeFlac, sineAudio(44100, 2, 10000), { 0, 0 }, false, 44100, 2,
      0, false, "flac", "loop" },
    { "keepZeroFrames", "empty.wav", GeneratedAudioFiles::writeWav, sineAudio(44100, 2, 0), { 0, 0 }, false, 44100, 2,
      0, false, "wav", "empty" },
    { "negativeRateKeepsSource", "Kick.wav", GeneratedAudioFiles::writeWav, sineAudio(44100, 2, 10000),
      { -48000, 0 }, false, 44100, 2, 0, false, "wav", "Kick" },
    // Longer than one conversion block, so the blocks must join up to the exact length.
    { "to48kKeepsDepthAs24Bit", "Kick.wav", GeneratedAudioFiles::writeWav, sineAudio(44100, 2, 100000),
      { 48000, 0 }, true, 48000, 2, 24, false, "wav", "Kick" },
    { "floatAtTheSameRate", "Kick.wav", GeneratedAudioFiles::writeWav, sineAudio(44100, 2, 100000), { 44100, 3 },
      true, 44100, 2, 32, true, "wav", "Kick" },
    { "sixteenBitAt48k", "take.1.wav", GeneratedAudioFiles::writeWav, sineAudio(44100, 2, 10000), { 48000, 1 }, true,
      48000, 2, 16, false, "wav", "take.1" },
    { "rateBelowRangeBecomes8k", "Kick.wav", GeneratedAudioFiles::writeWav, sineAudio(44100, 2, 10000), { 4000, 1 },
      true, 8000, 2, 16, false, "wav", "Kick" },
    { "rateAboveRangeBecomes192k", "Kick.wav", GeneratedAudioFiles::writeWav, sineAudio(44100, 2, 10000),
      { 384000, 0 }, true, 192000, 2, 24, false, "wav", "Kick" },
    { "nanRateKeepsSourceRate", "Kick.wav", GeneratedAudioFiles::writeWav, sineAudio(44100, 2, 10000),
      { notANumber, 2 }, true, 44100, 2, 24, false, "wav", "Kick" },
    { "eightyChannelsBecome64", "wide.wav", GeneratedAudioFiles::writeWav, eightyChannels(), { 0, 2 }, true, 44100,
      64, 24, false, "wav", "wide" },
    { "monoAiffTo16Bit", "vox.aif", GeneratedAudioFiles::writeAiff, sineAudio(44100, 1, 10000), { 44100, 1 }, true,
      44100, 1, 16, false, "wav", "vox" },
    { "flacTo48k", "loop.flac", GeneratedAudioFiles::writeFlac, sineAudio(44100, 2, 10000, 24), { 48000, 2 }, true,
      48000, 2, 24, false, "wav", "loop" },
    { "oggToFloat", "pad.ogg", GeneratedAudioFiles::writeOggVorbis, sineAudio(48000, 2, 10000), { 44100, 3 }, true,
      44100, 2, 32, true, "wav", "pad" },
    { "mp3To48k", "song.mp3", GeneratedAudioFiles::writeMp3, sineAudio(44100, 2, 10000), { 48000, 2 }, true, 48000, 2,
      24, false, "wav", "song" },
};

// The label becomes the end of the test's name, as in
// Imports/AudioAssetImporterSuccessTest.StoresACopyInTheRequestedFormat/keepFlac, so labels must
// be unique within a table and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Imports, AudioAssetImporterSuccessTest, testing::ValuesIn(successCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------

enum class StoreBehaviour
{
    // Also the setting of the rows that are refused before the store is ever called.
    copies,
    // Throws before anything is written to the asset folder.
    throwsPathExists,
    // Leaves a file in the asset folder and reports success, so cleaning up falls to the importer.
    storesUndecodableContent
};

// One refused import: the source to write, what the store does with it, and the exact message and
// log lines expected.
struct FailureCase
{
    const char* label;
    const char* sourceName;
    std::function<bool(const juce::File&, const GeneratedAudio&)> write; // null: no source file
    GeneratedAudio audio;
    AudioAssetImportOptions options;
    StoreBehaviour storeBehaviour;
    // Compared word for word. In the rows where the store throws it has to repeat the text the
    // test gives the store.
    const char* errorMessage;
    // Empty means that the candidate line is the only one logged, as for an empty source that
    // cannot be converted.
    std::vector<const char*> logAfterCandidate; // each after the prefix
};

void PrintTo(const FailureCase& testCase, std::ostream* stream)
{
    *stream << testCase.label;
}

class AudioAssetImporterFailureTest : public AudioAssetImporterFixture,
                                      public testing::WithParamInterface<FailureCase>
{
};

// Whatever step refuses the file, the same end state is demanded: the row's message and log, no
// asset, no temporary file, and an untouched source.
TEST_P(AudioAssetImporterFailureTest, ReportsTheFailureAndLeavesNoFileBehind)
{
    const auto& testCase = GetParam();
    // Without a writer the path points into a folder that was never created, so the source is
    // truly missing.
    const auto source = testCase.write ? writeSource(testCase.sourceName, testCase.write, testCase.audio)
                                       : workspace.file("sources").getChildFile(testCase.sourceName);
    if (testCase.storeBehaviour == StoreBehaviour::throwsPathExists)
        store.failure = "Generated project asset path already exists.";
    store.storesUndecodableContent = testCase.storeBehaviour == StoreBehaviour::storesUndecodableContent;

    const auto result = importer.import(source, store, testCase.options);

    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.errorMessage, testCase.errorMessage);

    // This line is expected for each row, even for a missing file: the attempt is logged before
    // the file is judged.
    std::vector<juce::String> expectedLog { logPrefix + "candidate validation started name="
                                            + juce::String(testCase.sourceName) + " ext="
                                            + source.getFileExtension().substring(1).toLowerCase() };
    for (const auto* line : testCase.logAfterCandidate)
        expectedLog.push_back(logPrefix + juce::String(line));
    EXPECT_EQ(importLog(), expectedLog);

    // Says most for the undecodable rows: there the store did write asset-1.wav, and it has to be
    // gone again after the failed check.
    EXPECT_TRUE(assetFiles().isEmpty());
    EXPECT_TRUE(leftoverTemporaryFiles().isEmpty());
    // Does nothing for sources refused before the store was called. A file other than the source
    // was a converted temporary one, which must be deleted even when the store threw.
    for (const auto& received : store.received)
    {
        if (received.file != source)
        {
            EXPECT_FALSE(received.file.exists());
        }
    }
    // Skipped for the missing source, which has no file to keep.
    if (testCase.write)
    {
        EXPECT_TRUE(source.existsAsFile());
    }
}

// The rows follow the path of an import: sources that are refused outright, empty sources that
// cannot be converted, a store that throws, and a stored copy that cannot be read back. "take.snd"
// holds good WAV data, so it is refused for its extension alone. The FLAC rows declare 1048576
// frames or more where 4410 were written. In the last two groups a conversion that succeeded still
// logs its line before the failure.
const FailureCase failureCases[] = {
    { "missingSource", "gone.wav", nullptr, {}, { 0, 0 }, StoreBehaviour::copies,
      "Selected file could not be decoded as audio.", { "no registered decoder accepted file name=gone.wav" } },
    { "unclaimedExtension", "take.snd", GeneratedAudioFiles::writeWav, sineAudio(44100, 2, 1000), { 0, 0 },
      StoreBehaviour::copies, "Selected file could not be decoded as audio.",
      { "no registered decoder accepted file name=take.snd" } },
    { "truncatedWav", "cut.wav", GeneratedAudioFiles::writeTruncatedWav, sineAudio(48000, 2, 12000), { 0, 0 },
      StoreBehaviour::copies, "The audio file is damaged: it ends before the audio its header announces.",
      { "truncated file refused name=cut.wav" } },
    // Headers that announce more audio than the file holds, under the default settings (every
    // import converts) and without conversion: refused before anything is written.
    { "mp3Declaring2To31Frames", "liar.mp3",
      [](const juce::File& f, const GeneratedAudio& a) { return DamagedAudioFiles::writeMp3DeclaringFrames(f, a, 0x80000000u); },
      sineAudio(22050, 1, 4410), { 0, 0 }, StoreBehaviour::copies,
      "The audio file is damaged: it ends before the audio its header announces.",
      { "truncated file refused name=liar.mp3" } },
    { "mp3DeclaringMoreFramesConverted", "liar.mp3",
      [](const juce::File& f, const GeneratedAudio& a) { return DamagedAudioFiles::writeMp3DeclaringFrames(f, a, 4000); },
      sineAudio(22050, 1, 4410), { 48000, 2 }, StoreBehaviour::copies,
      "The audio file is damaged: it ends before the audio its header announces.",
      { "truncated file refused name=liar.mp3" } },
    { "truncatedMp3", "cut.mp3", DamagedAudioFiles::writeTruncatedMp3, sineAudio(44100, 2, 44100), { 48000, 2 },
      StoreBehaviour::copies, "The audio file is damaged: it ends before the audio its header announces.",
      { "truncated file refused name=cut.mp3" } },
    { "flacDeclaringMoreFrames", "liar.flac",
      [](const juce::File& f, const GeneratedAudio& a) { return DamagedAudioFiles::writeFlacDeclaringFrames(f, a, 1 << 20); },
      sineAudio(44100, 2, 4410), { 48000, 2 }, StoreBehaviour::copies,
      "The audio file is damaged: it ends before the audio its header announces.",
      { "truncated file refused name=liar.flac" } },
    { "flacDeclaringHugeLength", "liar.flac",
      [](const juce::File& f, const GeneratedAudio& a) { return DamagedAudioFiles::writeFlacDeclaringFrames(f, a, 1ull << 35); },
      sineAudio(44100, 2, 4410), { 0, 0 }, StoreBehaviour::copies,
      "The audio file is damaged: it ends before the audio its header announces.",
      { "truncated file refused name=liar.flac" } },
    { "truncatedFlac", "cut.flac", DamagedAudioFiles::writeTruncatedFlac, sineAudio(44100, 2, 44100), { 48000, 2 },
      StoreBehaviour::copies, "The audio file is damaged: it ends before the audio its header announces.",
      { "truncated file refused name=cut.flac" } },
    { "oggDeclaringMoreFrames", "liar.ogg",
      [](const juce::File& f, const GeneratedAudio& a) { return DamagedAudioFiles::writeOggVorbisDeclaringFrames(f, a, 1 << 22); },
      sineAudio(44100, 2, 100000), { 48000, 2 }, StoreBehaviour::copies,
      "The audio file is damaged: it ends before the audio its header announces.",
      { "truncated file refused name=liar.ogg" } },
    { "zeroFramesWithConversion", "empty.wav", GeneratedAudioFiles::writeWav, sineAudio(44100, 2, 0), { 48000, 0 },
      StoreBehaviour::copies, "Source sample could not be read for conversion.", {} },
    { "zeroFramesWithDepthOnly", "empty.wav", GeneratedAudioFiles::writeWav, sineAudio(44100, 2, 0), { 0, 1 },
      StoreBehaviour::copies, "Source sample could not be read for conversion.", {} },
    { "storeThrows", "Kick.wav", GeneratedAudioFiles::writeWav, sineAudio(44100, 2, 1000), { 0, 0 },
      StoreBehaviour::throwsPathExists, "Generated project asset path already exists.",
      { "managed copy failed name=Kick.wav" } },
    { "storeThrowsAfterConversion", "Kick.wav", GeneratedAudioFiles::writeWav, sineAudio(44100, 2, 1000),
      { 48000, 0 }, StoreBehaviour::throwsPathExists, "Generated project asset path already exists.",
      { "converted managed copy name=Kick.wav targetSampleRate=48000 targetBitDepth=24",
        "managed copy failed name=Kick.wav" } },
    { "storedCopyUndecodable", "Kick.wav", GeneratedAudioFiles::writeWav, sineAudio(44100, 2, 1000), { 0, 0 },
      StoreBehaviour::storesUndecodableContent, "Imported audio file could not be decoded after copying.",
      { "post-copy decoder validation failed name=Kick.wav" } },
    { "storedConversionUndecodable", "Kick.wav", GeneratedAudioFiles::writeWav, sineAudio(44100, 2, 1000),
      { 44100, 3 }, StoreBehaviour::storesUndecodableContent,
      "Imported audio file could not be decoded after copying.",
      { "converted managed copy name=Kick.wav targetSampleRate=44100 targetBitDepth=32",
        "post-copy decoder validation failed name=Kick.wav" } },
};

INSTANTIATE_TEST_SUITE_P(Imports, AudioAssetImporterFailureTest, testing::ValuesIn(failureCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The import worker's preparation refuses the sources an import refuses, with the same words, and
// writes nothing into its work folder.
using AudioAssetPreparationFailureTest = AudioAssetImporterFailureTest;

// The alias gives the same fixture a second suite name. Under the first name this body would also
// run for each row of the whole failure table, including those whose failure needs a store.
TEST_P(AudioAssetPreparationFailureTest, RefusesTheSourceAsAnImportDoes)
{
    const auto& testCase = GetParam();
    const auto source = testCase.write ? writeSource(testCase.sourceName, testCase.write, testCase.audio)
                                       : workspace.file("sources").getChildFile(testCase.sourceName);
    // Created up front and used for nothing else, so a file found in it afterwards can only come
    // from the preparation.
    const auto work = workspace.file("incoming");
    ASSERT_TRUE(work.createDirectory());

    const auto prepared = importer.prepare(source, testCase.options, work, {}, {});

    EXPECT_FALSE(prepared.succeeded);
    EXPECT_EQ(prepared.errorMessage, testCase.errorMessage);
    EXPECT_TRUE(workspace.files("incoming").isEmpty());
}

// The failures of the source itself: neither a store nor a conversion is involved.
std::vector<FailureCase> sourceFailureCases()
{
    // Five rows pass the filter: missingSource, unclaimedExtension, truncatedWav,
    // mp3Declaring2To31Frames and flacDeclaringHugeLength. A new row with a copying store and
    // options { 0, 0 } joins both suites by itself, so its message has to hold for an import and
    // for a preparation.
    std::vector<FailureCase> cases;
    std::copy_if(std::begin(failureCases), std::end(failureCases), std::back_inserter(cases), [](const auto& c) {
        return c.storeBehaviour == StoreBehaviour::copies && c.options.sampleRate == 0.0 && c.options.bitDepth == 0;
    });
    return cases;
}

// ValuesIn copies the elements, so the vector returned here may be a temporary.
INSTANTIATE_TEST_SUITE_P(Preparations, AudioAssetPreparationFailureTest, testing::ValuesIn(sourceFailureCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------

using AudioAssetImporterTest = AudioAssetImporterFixture;

TEST_F(AudioAssetImporterTest, ConversionWithoutATemporaryFolderFailsCleanly)
{
    const auto source = writeSource("Kick.wav", GeneratedAudioFiles::writeWav, sineAudio(44100, 2, 1000));
    // Replaces the folder set in SetUp with one that does not exist. Nothing needs restoring here,
    // as TearDown puts back the value from before the test.
    setenv("TMPDIR", workspace.file("no-such-folder").getFullPathName().toRawUTF8(), 1);

    // The options have to ask for a conversion, since a plain copy goes to the store without a
    // temporary file.
    const auto result = importer.import(source, store, { 48000, 2 });

    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.errorMessage, "Could not create a temporary file for converted audio.");
    // The failure comes before the store is reached, so no asset has to be taken back.
    EXPECT_TRUE(store.received.empty());
    EXPECT_TRUE(assetFiles().isEmpty());
}

TEST_F(AudioAssetImporterTest, ConvertedAudioKeepsTheSoundAndItsChannels)
{
    auto audio = sineAudio(44100, 2, 44100);
    // Both channels carry the same tone at different levels, so the RMS values tell them apart:
    // about 0.354 and 0.177. Swapped channels would exchange the two, and a mix of both would give
    // about 0.265 twice.
    audio.sample = [](int channel, std::int64_t frame) {
        const auto phase = juce::MathConstants<double>::twoPi * 441.0 * static_cast<double>(frame) / 44100.0;
        return static_cast<float>(channel == 0 ? 0.5 * std::sin(phase) : 0.25 * std::sin(phase));
    };
    const auto source = writeSource("tone.wav", GeneratedAudioFiles::writeWav, audio);

    const auto result = importer.import(source, store, { 48000, 3 });
    ASSERT_TRUE(result.succeeded) << result.errorMessage;

    const auto reader = sharedAudioFormatRegistry().createReaderFor(result.storedFile);
    ASSERT_NE(reader, nullptr);
    juce::AudioBuffer<float> converted(2, 24000);
    // Reads half a second from the middle, frames 12000 to 35999 of 48000, away from the edges
    // where resampling may disturb the level. That is 220.5 periods of the tone, a whole number of
    // half periods, so the RMS is not skewed by a partial one.
    ASSERT_TRUE(reader->read(&converted, 0, 24000, 12000, true, true));

    // A sine's RMS is its amplitude over the square root of two.
    EXPECT_NEAR(converted.getRMSLevel(0, 0, 24000), 0.5 / std::sqrt(2.0), 0.01);
    EXPECT_NEAR(converted.getRMSLevel(1, 0, 24000), 0.25 / std::sqrt(2.0), 0.01);
}

TEST_F(AudioAssetImporterTest, DroppedChannelsAreTheLastOnes)
{
    const auto source = writeSource("wide.wav", GeneratedAudioFiles::writeWav, eightyChannels());

    // Only a depth is requested, so the rate stays the same and the levels pass through without
    // resampling.
    const auto result = importer.import(source, store, { 0, 3 });
    ASSERT_TRUE(result.succeeded) << result.errorMessage;

    const auto reader = sharedAudioFormatRegistry().createReaderFor(result.storedFile);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->numChannels, 64u);
    juce::AudioBuffer<float> converted(64, 1);
    // Any one frame would do, since the levels are constant.
    ASSERT_TRUE(reader->read(converted.getArrayOfWritePointers(), 64, 500, 1));
    // Channel 0 has to read 0.01 and channel 63 0.64. Had the first 16 been dropped, channel 0
    // would read 0.17. The levels are 0.01 apart, so a tolerance of 0.002 cannot confuse
    // neighbours.
    for (int channel = 0; channel < 64; ++channel)
        EXPECT_NEAR(converted.getSample(channel, 0), static_cast<float>(channel + 1) / 100.0f, 0.002)
            << "channel " << channel;
}

// The framework's MP3 reader counted 1152 samples for every frame, where an MPEG-2 frame (below
// 32 kHz) holds 576: such a file imported at twice its length, and its second half neither
// played nor drew. It imports at its real length, plays and draws to its end.
TEST_F(AudioAssetImporterTest, A22050HzMp3ImportsAtItsRealLengthAndPlaysAndDraws)
{
    // 22050 frames at 22050 Hz make exactly one second, so a doubled length would show as 44100
    // frames when kept and 96000 after conversion to 48 kHz.
    const auto source = writeSource("memo.mp3", GeneratedAudioFiles::writeMp3, sineAudio(22050, 2, 22050));

    const auto kept = importer.import(source, store, {});
    ASSERT_TRUE(kept.succeeded) << kept.errorMessage;
    EXPECT_EQ(kept.sampleSource.metadata.lengthInSamples, 22050);

    const auto result = importer.import(source, store, { 48000, 2 });
    ASSERT_TRUE(result.succeeded) << result.errorMessage;
    EXPECT_EQ(result.sampleSource.metadata.sampleRate, 48000.0);
    EXPECT_EQ(result.sampleSource.metadata.lengthInSamples, 48000);
    EXPECT_DOUBLE_EQ(result.sampleSource.metadata.durationSeconds, 1.0);

    const auto played = decodeWholeSampleFile(result.storedFile, 1 << 20);
    ASSERT_NE(played.audio, nullptr);
    ASSERT_EQ(played.audio->getNumSamples(), 48000);
    // Nine windows of 4000 frames, starting at 4800 and ending at 47200, each have to carry the
    // tone; a silent second half would fail from the fifth on. The first tenth is left out, and
    // the tolerance is wider than for the WAV test because MP3 is lossy.
    for (int tenth = 1; tenth < 10; ++tenth)
        EXPECT_NEAR(played.audio->getRMSLevel(1, tenth * 4800, 4000), 0.5 / std::sqrt(2.0), 0.05) << tenth;

    // With 100 peaks over 48000 frames each covers 480, more than four periods of the tone, so its
    // maximum has to come close to the amplitude of 0.5.
    const auto drawn = WaveformPeakDecoder::decode(result.storedFile, 100, {});
    ASSERT_TRUE(drawn.errorReason.isEmpty()) << drawn.errorReason;
    EXPECT_EQ(drawn.sourceLengthSamples, 48000);
    ASSERT_EQ(drawn.levels.front().size(), 100u);
    // Starts at 1, leaving the beginning of the file unchecked, and goes up to the last peak, so
    // the drawing has to reach the end.
    for (std::size_t peak = 1; peak < 100; ++peak)
        EXPECT_NEAR(drawn.levels.front()[peak].max, 0.5f, 0.05f) << peak;
}

// Ten frames written have to be reported as ten, which shows that the probe handed out works
// without any import having run.
TEST_F(AudioAssetImporterTest, ProbeAccessorIsTheImportersProbe)
{
    const auto source = writeSource("a.wav", GeneratedAudioFiles::writeWav, sineAudio(44100, 1, 10));
    const auto probed = importer.probe().probe(source);
    ASSERT_TRUE(probed.has_value());
    EXPECT_EQ(probed->lengthInSamples, 10);
}

} // namespace
} // namespace nolk::audio
