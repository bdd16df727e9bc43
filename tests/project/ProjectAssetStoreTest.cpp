/*
 * Checks how audio files enter a project's storage, how stored references are turned back into
 * files, and how staged files reach the saved package. Imports go to a private staging folder
 * until a package has been saved and straight into the package after that, so many tests look at
 * both places. Stores are created anew for each call, which means that what one step passes to the
 * next is on disk or in the returned reference. Symbolic links are placed at several points to
 * check that neither writing nor lookup leaves the managed folder. Other tests drive the audio
 * importer on top of the store, in one step or as prepare followed by adopt.
 */
#include "audio/samples/AudioAssetImporter.h"
#include "project/ProjectAssetStore.h"
#include "project/ProjectLibraryService.h"
#include "tests/project/LibraryTestSupport.h"
#include "tests/support/GeneratedAudioFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

using namespace nolk::project;
using namespace nolk::project::test;
using nolk::domain::AudioAssetReference;

namespace
{
struct ExtensionCase
{
    juce::String input;
    juce::String expected;
};

// The quotes make an empty or blank-padded input visible in a failure.
void PrintTo(const ExtensionCase& c, std::ostream* out) { *out << '"' << c.input << '"'; }

class NormalizedExtensionTest : public testing::TestWithParam<ExtensionCase> {};

TEST_P(NormalizedExtensionTest, KeepsLowerCaseLettersAndDigits)
{
    EXPECT_EQ(ProjectAssetStore::normalizedExtension(GetParam().input), GetParam().expected);
}

// Surrounding blanks, leading dots and symbols are dropped and letters are lowered: "  .WAV "
// gives "wav" and "aif?" gives "aif". Input without a letter or digit gives an empty string, which
// the import tests below expect to be refused.
INSTANTIATE_TEST_SUITE_P(Cases, NormalizedExtensionTest,
                         testing::Values(ExtensionCase { ".WAV", "wav" }, ExtensionCase { "  .WAV ", "wav" },
                                         ExtensionCase { "..mp3", "mp3" }, ExtensionCase { "aif?", "aif" },
                                         ExtensionCase { "FLAC", "flac" }, ExtensionCase { ".m4a", "m4a" },
                                         ExtensionCase { "?!*", "" }, ExtensionCase { ".", "" }, ExtensionCase { "", "" }));

// Turns an expected exception into a value that can be compared. If nothing is thrown, the
// placeholder text fails the comparison and says why. An exception that is not a runtime_error
// passes through and fails the test itself.
std::string thrownMessage(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const std::runtime_error& error)
    {
        return error.what();
    }

    return "(nothing thrown)";
}

class ProjectAssetStoreTest : public LibraryFixture
{
protected:
    juce::File package() const { return packageNamed("Demo"); }
    // Builds a new store over the same two folders at each call, so a test cannot come to depend
    // on anything held in a store object.
    ProjectAssetStore store() const { return ProjectAssetStore(stagingRoot(), package()); }

    // Puts the source in a folder of its own, apart from staging and package, so that counting
    // stored files does not count sources.
    juce::File sourceFile(const juce::String& name, const std::string& bytes = "RIFF audio") const
    {
        const auto file = temporary.file("sources").getChildFile(name);
        writeBytes(file, bytes);
        return file;
    }
};

struct ImportRefusalCase
{
    std::string name;
    juce::String sourceName; // empty: no source file at all
    juce::String preferredExtension;
    std::string message;
};

void PrintTo(const ImportRefusalCase& c, std::ostream* out) { *out << c.name; }

class AssetImportRefusalTest : public ProjectAssetStoreTest, public testing::WithParamInterface<ImportRefusalCase> {};

// The folder checked at the end is the staging root's assets folder, where an import would land as
// no package exists yet.
TEST_P(AssetImportRefusalTest, ThrowsItsSentenceAndWritesNoFile)
{
    const auto& c = GetParam();
    // An empty source name selects a path that is not created, to test a missing file.
    const auto source = c.sourceName.isEmpty() ? temporary.file("sources/none.wav") : sourceFile(c.sourceName);

    EXPECT_EQ(thrownMessage([&] { store().importAudioAsset(source, c.preferredExtension); }), c.message);
    EXPECT_TRUE(temporary.files("operations/session-1/assets").isEmpty());
}

// The second case shows that a preferred extension is not quietly replaced: "?!" reduces to
// nothing, and the import is refused although the file itself ends in .wav. In the last two the
// preference is empty, so the file's own ending is tried and found unusable.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssetImportRefusalTest,
    testing::Values(ImportRefusalCase { "missing source", "", "wav", "Selected audio file is not available." },
                    ImportRefusalCase { "symbols only", "kick.wav", "?!", "Selected audio file has no usable extension." },
                    ImportRefusalCase { "no extension anywhere", "kick", "", "Selected audio file has no usable extension." },
                    ImportRefusalCase { "symbol-only own extension", "kick.???", "", "Selected audio file has no usable extension." }),
    [](const testing::TestParamInfo<ImportRefusalCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(ProjectAssetStoreTest, BeforeTheFirstSaveAnImportLandsInThePrivateStagingRoot)
{
    const auto source = sourceFile("Kick Drum.WAV", "KICK");

    const auto stored = store().importAudioAsset(source, {});

    EXPECT_FALSE(store().hasSavedPackage());
    EXPECT_EQ(store().managedRoot(), stagingRoot());
    const auto& id = stored.reference.assetId;
    // The id is two runs of lower-case hex digits around a dash. Because the part after the first
    // dash must be hex too, a second dash would fail.
    const auto dash = id.find('-');
    ASSERT_NE(dash, std::string::npos) << id;
    EXPECT_TRUE(isLowerCaseHex(id.substr(0, dash)) && isLowerCaseHex(id.substr(dash + 1))) << id;
    EXPECT_EQ(stored.reference.packageRelativeAssetPath, "assets/" + stored.reference.assetId + ".wav");
    EXPECT_EQ(stored.reference.fileExtension, "wav");
    // The plain store leaves the name and hash empty. The importer fills in the display name, as a
    // later test shows.
    EXPECT_EQ(stored.reference.displayName, "");
    EXPECT_EQ(stored.reference.contentHash, "");
    EXPECT_EQ(stored.storedFile, stagingRoot().getChildFile(stored.reference.packageRelativeAssetPath));
    EXPECT_EQ(readBytes(stored.storedFile), "KICK");
    // A different store object resolves the reference, so the reference and the files on disk are
    // enough to find the asset again.
    EXPECT_EQ(store().resolveAsset(stored.reference), stored.storedFile);

    struct stat status {};
    // Masking with 0777 drops the file type bits. 0700 means that only the owner can read, write
    // or enter the folder.
    ASSERT_EQ(::stat(stagingRoot().getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u) << "the staging root is a work folder";
}

TEST_F(ProjectAssetStoreTest, AfterTheFirstSaveImportsGoIntoThePackageAndSurviveTheNextSave)
{
    // The first asset is staged, and saving has to carry it into the package. Its reference is not
    // put into the document, so the copy does not depend on the project using it.
    const auto staged = store().importAudioAsset(sourceFile("kick.wav", "KICK"), {});
    const auto first = service().savePackage(ProjectDocument(projectNamed("Demo")), package(), stagingRoot(), package());
    ASSERT_TRUE(first.ok) << first.message;
    EXPECT_EQ(readBytes(package().getChildFile(staged.reference.packageRelativeAssetPath)), "KICK");

    const auto direct = store().importAudioAsset(sourceFile("snare.aif", "SNARE"), "AIF");

    EXPECT_TRUE(store().hasSavedPackage());
    EXPECT_EQ(direct.storedFile, package().getChildFile(direct.reference.packageRelativeAssetPath));
    EXPECT_EQ(direct.reference.fileExtension, "aif");
    // Confirms that the second import went directly to the package and was not staged as well.
    EXPECT_FALSE(stagingRoot().getChildFile(direct.reference.packageRelativeAssetPath).exists());

    // Saves over the package that already holds the direct import. The file exists only there, so
    // a save that rebuilt the package from staging alone would lose it.
    const auto second = service().savePackage(ProjectDocument(projectNamed("Demo")), package(), stagingRoot(), package());
    ASSERT_TRUE(second.ok) << second.message;
    EXPECT_EQ(readBytes(package().getChildFile(direct.reference.packageRelativeAssetPath)), "SNARE");
}

TEST_F(ProjectAssetStoreTest, AFailedCopyLeavesNothingBehind)
{
    // Reading this file fails at its first byte.
    const juce::File unreadable("/proc/self/mem");
    // Makes sure the failure comes from reading, since a path that did not exist would be refused
    // earlier with a different sentence.
    ASSERT_TRUE(unreadable.existsAsFile());

    EXPECT_EQ(thrownMessage([&] { store().importAudioAsset(unreadable, "wav"); }), "Could not copy audio into project asset storage.");
    // The assets folder was created, so the import got as far as copying, and no partial file
    // remains in it.
    EXPECT_TRUE(stagingRoot().getChildFile("assets").isDirectory());
    EXPECT_TRUE(temporary.files("operations/session-1/assets").isEmpty());
}

TEST_F(ProjectAssetStoreTest, AnAssetsFolderThatIsALinkIsNotWrittenThrough)
{
    // The link's target must exist and be writable. Otherwise the import could fail for that
    // reason and the test would show nothing about links.
    ASSERT_TRUE(outside().createDirectory().wasOk());
    ASSERT_TRUE(package().createDirectory().wasOk());
    ASSERT_TRUE(makeLink(package().getChildFile("assets"), outside()));

    EXPECT_EQ(thrownMessage([&] { store().importAudioAsset(sourceFile("kick.wav"), {}); }), "Could not create project asset storage.");
    // Searches recursively, so a file in a subfolder of the target would be noticed too.
    EXPECT_TRUE(outside().findChildFiles(juce::File::findFilesAndDirectories, true).isEmpty());
}

TEST_F(ProjectAssetStoreTest, AStagingRootThatIsALinkIsNotWrittenThrough)
{
    ASSERT_TRUE(outside().createDirectory().wasOk());
    // The same rule one level higher: here the staging root itself is the link, and its assets
    // folder would be created inside the target.
    ASSERT_TRUE(makeLink(stagingRoot(), outside()));

    EXPECT_EQ(thrownMessage([&] { store().importAudioAsset(sourceFile("kick.wav"), {}); }), "Could not create project asset storage.");
    EXPECT_TRUE(outside().findChildFiles(juce::File::findFilesAndDirectories, true).isEmpty());
}

TEST_F(ProjectAssetStoreTest, TheAudioImporterStoresThroughTheProjectStore)
{
    const auto source = temporary.file("sources/Tone.wav");
    nolk::test::GeneratedAudio audio;
    audio.sample = nolk::test::GeneratedAudioFiles::sine(440.0, audio.sampleRate, 0.5f);
    ASSERT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(source, audio));

    // The default options ask for no conversion, so the stored bytes must equal the source, as the
    // last check states.
    const auto result = nolk::audio::AudioAssetImporter().import(source, store(), {});

    ASSERT_TRUE(result.succeeded) << result.errorMessage;
    EXPECT_TRUE(result.storedFile.isAChildOf(stagingRoot().getChildFile("assets")));
    // The name shown to the user is the source file's name without its ending, while the stored
    // file is named by the store.
    EXPECT_EQ(result.sampleSource.asset.displayName, "Tone");
    EXPECT_EQ(store().resolveAsset(result.sampleSource.asset), result.storedFile);
    EXPECT_EQ(readBytes(result.storedFile), readBytes(source));
}

// One stored copy per content: identical bytes share the file named after their hash, a
// moved-in work file is renamed into place, and whatever is not ours falls back to a copy.
TEST_F(ProjectAssetStoreTest, IdenticalContentSharesOneFileNamedByItsHash)
{
    // Made-up hashes of the right form, 64 hex digits. The store takes the hash it is given and
    // names the file after it, so the test does not need the real hash of the contents.
    const std::string hash(64, 'a');
    const std::string other(64, 'b');

    const auto first = store().storeAudioAssetByContent(sourceFile("Kick.WAV", "KICK"), "WAV", hash, false);
    // Another source name and another spelling of the extension, but the same hash, so the first
    // file is returned and nothing new is written.
    const auto again = store().storeAudioAssetByContent(sourceFile("kick copy.wav", "KICK"), "wav", hash, false);
    const auto work = sourceFile("work.wav", "SNARE");
    // The last argument lets the store take over the source file. The calls that pass false keep
    // theirs.
    const auto moved = store().storeAudioAssetByContent(work, "wav", other, true);

    EXPECT_EQ(first.reference.packageRelativeAssetPath, "assets/" + hash + ".wav");
    EXPECT_EQ(first.reference.assetId, hash);
    EXPECT_FALSE(first.sharedExistingFile);
    EXPECT_EQ(again.reference, first.reference);
    EXPECT_EQ(again.storedFile, first.storedFile);
    EXPECT_TRUE(again.sharedExistingFile);
    EXPECT_FALSE(moved.sharedExistingFile);
    EXPECT_FALSE(work.exists()) << "the work file was moved in, not copied";
    EXPECT_EQ(readBytes(moved.storedFile), "SNARE");
    // Three calls, two files: the second call added none.
    EXPECT_EQ(temporary.files("operations/session-1/assets").size(), 2);

    // The copy is known without a source: the preparation found it already stored.
    const auto known = store().storeAudioAssetByContent(juce::File(), "wav", hash, false);
    EXPECT_TRUE(known.sharedExistingFile);
    // With neither a stored copy nor a source there is nothing to take the bytes from, so the call
    // throws.
    EXPECT_EQ(thrownMessage([&] { store().storeAudioAssetByContent(juce::File(), "wav", std::string(64, 'c'), false); }),
              "Imported audio is no longer available; drop the file again.");

    // A file of that name but another size is not the content: a copy of its own is made.
    const auto differing = store().storeAudioAssetByContent(sourceFile("long.wav", "KICK AND MORE"), "wav", hash, false);
    EXPECT_FALSE(differing.sharedExistingFile);
    EXPECT_NE(differing.storedFile, first.storedFile);
    EXPECT_EQ(readBytes(differing.storedFile), "KICK AND MORE");
    EXPECT_EQ(readBytes(first.storedFile), "KICK");

    // A text that is no content hash never names a file: a new asset as before.
    const auto unhashed = store().storeAudioAssetByContent(sourceFile("hat.wav", "HAT"), "wav", "../../x", false);
    // The dash shows that the id is of the ordinary random form, as a content hash has none.
    EXPECT_NE(unhashed.reference.assetId.find('-'), std::string::npos) << unhashed.reference.assetId;
    EXPECT_TRUE(unhashed.storedFile.isAChildOf(stagingRoot().getChildFile("assets")));
}

TEST_F(ProjectAssetStoreTest, TheImporterSharesTheStoredCopyOfIdenticalAudio)
{
    const auto source = temporary.file("sources/Tone.wav");
    nolk::test::GeneratedAudio audio;
    audio.sample = nolk::test::GeneratedAudioFiles::sine(440.0, audio.sampleRate, 0.5f);
    ASSERT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(source, audio));
    const auto copy = temporary.file("sources/Tone again.wav");
    ASSERT_TRUE(source.copyFileTo(copy));
    const nolk::audio::AudioAssetImporter importer;

    const auto first = importer.importSharingIdenticalFiles(source, store(), {});
    // Prepared into the store's work folder as a worker does it, then adopted.
    const auto alreadyStored = [this](const std::string& hash, const juce::String& extension) {
        AudioAssetReference reference;
        reference.packageRelativeAssetPath = "assets/" + hash + "." + extension.toStdString();
        // resolveAsset also returns a path for a file that is missing, so its answer alone does
        // not mean that the audio is stored. existsAsFile settles that.
        return store().resolveAsset(reference).existsAsFile();
    };
    const auto prepared = importer.prepare(copy, {}, store().prepareIncomingDirectory(), {}, alreadyStored);
    ASSERT_TRUE(prepared.succeeded) << prepared.errorMessage;
    EXPECT_EQ(prepared.file, juce::File()) << "the bytes are stored already: nothing was copied";
    // The preparation holds a hash and no file, so adopting it depends on the stored copy still
    // being there.
    const auto second = importer.adopt(prepared, store());

    ASSERT_TRUE(first.succeeded && second.succeeded) << first.errorMessage << second.errorMessage;
    EXPECT_FALSE(first.sharedExistingFile);
    EXPECT_TRUE(second.sharedExistingFile);
    EXPECT_EQ(second.storedFile, first.storedFile);
    // Sharing a file does not merge the imports: each keeps its own display name and metadata
    // while both point at the same stored bytes.
    EXPECT_EQ(first.sampleSource.asset.displayName, "Tone");
    EXPECT_EQ(second.sampleSource.asset.displayName, "Tone again");
    EXPECT_EQ(second.sampleSource.metadata.lengthInSamples, audio.numFrames);
    EXPECT_EQ(temporary.files("operations/session-1/assets").size(), 1);
    EXPECT_TRUE(temporary.files("operations/session-1/incoming").isEmpty());

    // Converted audio is written into the work folder and moved in; its hash names the result.
    nolk::audio::AudioAssetImportOptions converted;
    // Converting changes the bytes, so the result has a hash of its own and is not matched with
    // the copies stored above.
    converted.sampleRate = 22050.0;
    converted.bitDepth = 1;
    const auto resampled = importer.prepare(source, converted, store().prepareIncomingDirectory());
    ASSERT_TRUE(resampled.succeeded) << resampled.errorMessage;
    EXPECT_TRUE(resampled.file.isAChildOf(store().incomingDirectory()));
    const auto third = importer.adopt(resampled, store());
    ASSERT_TRUE(third.succeeded) << third.errorMessage;
    EXPECT_EQ(third.sampleSource.asset.packageRelativeAssetPath, "assets/" + resampled.contentHash + ".wav");
    EXPECT_EQ(third.sampleSource.metadata.sampleRate, 22050.0);
    // Adopting moved the work file into the assets folder, so the incoming folder ends up empty
    // without a separate clean-up.
    EXPECT_FALSE(resampled.file.exists());
    EXPECT_TRUE(temporary.files("operations/session-1/incoming").isEmpty());
}

TEST_F(ProjectAssetStoreTest, ACancelledPreparationLeavesNoWorkFile)
{
    const auto source = temporary.file("sources/Tone.wav");
    nolk::test::GeneratedAudio audio;
    // 192000 frames make the work long enough for several progress calls, so the cancel arrives in
    // the middle.
    audio.numFrames = 48000 * 4;
    audio.sample = nolk::test::GeneratedAudioFiles::sine(440.0, audio.sampleRate, 0.5f);
    ASSERT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(source, audio));
    nolk::audio::AudioAssetImportOptions converted;
    converted.sampleRate = 22050.0;

    // Plain copying and converting are both tried, and each has to stop on request and remove its
    // partial file.
    for (const auto options : { nolk::audio::AudioAssetImportOptions {}, converted })
    {
        std::vector<double> fractions;
        const auto prepared = nolk::audio::AudioAssetImporter().prepare(
            source, options, store().prepareIncomingDirectory(), [&fractions](double fraction) {
                fractions.push_back(fraction);
                // Returning false asks for cancellation, here at the first report of 0.3 or more.
                return fraction < 0.3;
            });
        EXPECT_FALSE(prepared.succeeded);
        EXPECT_TRUE(prepared.cancelled) << prepared.errorMessage;
        // More than one report means that work was under way before the cancel. The order check
        // allows equal neighbours but no step backwards.
        EXPECT_GT(fractions.size(), 1u);
        EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
        EXPECT_TRUE(temporary.files("operations/session-1/incoming").isEmpty());
        EXPECT_TRUE(temporary.files("operations/session-1/assets").isEmpty());
    }
}

// resolveAsset: only paths that stay inside the managed root, links included.
struct ResolveCase
{
    std::string name;
    // A std::string and not a C string, because one case contains a NUL character.
    std::string path;
    // Says whether the path must be accepted, not whether a file exists there.
    bool resolves;
};

void PrintTo(const ResolveCase& c, std::ostream* out) { *out << c.name; }

class ResolveAssetTest : public ProjectAssetStoreTest, public testing::WithParamInterface<ResolveCase>
{
protected:
    // Lays out real files and links for the table below. A failed ASSERT here keeps the test body
    // from running, so a link that could not be made does not show up as a wrong lookup.
    void SetUp() override
    {
        ASSERT_TRUE(writeBytes(package().getChildFile("assets/kick.wav"), "KICK"));
        ASSERT_TRUE(writeBytes(package().getChildFile("manifest.json"), "{}"));
        ASSERT_TRUE(writeBytes(outside().getChildFile("secret.wav"), "SECRET"));
        ASSERT_TRUE(makeLink(package().getChildFile("assets/root"), juce::File("/")));
        ASSERT_TRUE(makeLink(package().getChildFile("assets/outside.wav"), outside().getChildFile("secret.wav")));
        ASSERT_TRUE(makeLink(package().getChildFile("assets/outside"), outside()));
        ASSERT_TRUE(makeLink(package().getChildFile("assets/alias.wav"), package().getChildFile("assets/kick.wav")));
        // Two harmless links, alias.wav and up, stay inside the package. The others lead out of
        // it, and the target of dangling.wav does not exist at all.
        ASSERT_TRUE(makeLink(package().getChildFile("assets/up"), package()));
        ASSERT_TRUE(makeLink(package().getChildFile("assets/dangling.wav"), outside().getChildFile("new.wav")));
    }
};

TEST_P(ResolveAssetTest, NamesOnlyFilesInsideThePackage)
{
    AudioAssetReference reference;
    reference.packageRelativeAssetPath = GetParam().path;
    const auto resolved = store().resolveAsset(reference);

    // An accepted path comes back as it was written and not as the link's target: assets/alias.wav
    // gives alias.wav, not kick.wav. A refused one gives an empty File.
    if (GetParam().resolves)
        EXPECT_EQ(resolved, package().getChildFile(juce::String::fromUTF8(GetParam().path.c_str())));
    else
        EXPECT_EQ(resolved, juce::File());
}

// What counts is where a path leads, so a missing file inside the package is accepted and one
// behind an outside link is not. Some spellings are refused outright: "assets/../manifest.json"
// would stay inside the package, and "kick..wav" is merely an odd name. The NUL case passes its
// length, 15 characters, the NUL and 8 more, making 24; without it the string would end at the NUL
// and become the valid assets/kick.wav.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveAssetTest,
    testing::Values(ResolveCase { "a stored file", "assets/kick.wav", true },
                    ResolveCase { "a missing file still resolves", "assets/none.wav", true },
                    ResolveCase { "a missing file in a missing folder", "assets/takes/none.wav", true },
                    ResolveCase { "a link to a file inside", "assets/alias.wav", true },
                    ResolveCase { "a link to the package itself", "assets/up/manifest.json", true },
                    ResolveCase { "capitalised folder", "Assets/kick.wav", false },
                    ResolveCase { "another folder", "renders/kick.wav", false },
                    ResolveCase { "parent step", "assets/../manifest.json", false },
                    ResolveCase { "two dots in a name", "assets/kick..wav", false },
                    ResolveCase { "backslash", "assets\\kick.wav", false },
                    ResolveCase { "absolute", "/etc/passwd", false },
                    ResolveCase { "NUL", std::string("assets/kick.wav\0/../../x", 24), false },
                    ResolveCase { "empty", "", false },
                    ResolveCase { "through a link to the root", "assets/root/etc/passwd", false },
                    ResolveCase { "a link to an outside file", "assets/outside.wav", false },
                    ResolveCase { "a missing file behind an outside link", "assets/outside/new.wav", false },
                    ResolveCase { "a dangling link", "assets/dangling.wav", false }),
    [](const testing::TestParamInfo<ResolveCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(ProjectAssetStoreTest, CopyingStagedAssetsWithNothingStagedCreatesNothing)
{
    ASSERT_TRUE(package().createDirectory().wasOk());

    // Having nothing to copy counts as success, and no empty assets folder is created in the
    // package.
    EXPECT_TRUE(store().copyStagedAssetsToPackage(package()));
    EXPECT_TRUE(entryNames(package()).empty());
}

TEST_F(ProjectAssetStoreTest, CopyingStagedAssetsTakesOnlyNewRegularFiles)
{
    // One staged entry for each rule: a name the package already has, a hidden file, a file in a
    // subfolder and a link to an outside file.
    ASSERT_TRUE(writeBytes(stagingRoot().getChildFile("assets/kick.wav"), "NEW KICK"));
    ASSERT_TRUE(writeBytes(stagingRoot().getChildFile("assets/.hidden.wav"), "HIDDEN"));
    ASSERT_TRUE(writeBytes(stagingRoot().getChildFile("assets/sub/deep.wav"), "DEEP"));
    ASSERT_TRUE(writeBytes(outside().getChildFile("secret.wav"), "SECRET"));
    ASSERT_TRUE(makeLink(stagingRoot().getChildFile("assets/link.wav"), outside().getChildFile("secret.wav")));
    ASSERT_TRUE(writeBytes(package().getChildFile("assets/kick.wav"), "OLD KICK"));

    // Skipped entries are not failures, so the result is still true. Only the hidden file is new
    // in the package.
    EXPECT_TRUE(store().copyStagedAssetsToPackage(package()));
    EXPECT_EQ(entryNames(package().getChildFile("assets")), (std::vector<std::string> { ".hidden.wav", "kick.wav" }));
    // The package's own copy wins over a staged file of the same name, so copying again cannot
    // overwrite stored audio.
    EXPECT_EQ(readBytes(package().getChildFile("assets/kick.wav")), "OLD KICK");
    EXPECT_EQ(readBytes(package().getChildFile("assets/.hidden.wav")), "HIDDEN");
}
} // namespace
