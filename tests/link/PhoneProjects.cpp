/*
 * Builds a phone's project on disk for the link tests and helps them compare results.
 * savedPhoneProject writes two noise samples into a staging folder, points the first two pads of
 * the first group at them and has ProjectLibraryService save the package. filesBelow and
 * normalisedJson turn folders and JSON text into values that can be compared directly.
 */
#include "tests/link/PhoneProjects.h"

#include "project/ProjectDocument.h"
#include "project/ProjectLibraryService.h"
#include "project/library/FolderEntries.h"
#include "tests/link/ReceiveHarness.h"
#include "tests/support/PalloTestFiles.h"

#include <gtest/gtest.h>

namespace nolk::link::test
{

// Every file below a folder by its relative path, with its bytes.
std::map<std::string, std::string> filesBelow(const juce::File& folder)
{
    std::map<std::string, std::string> files;

    for (const auto& entry : project::folderEntries(folder))
    {
        const auto name = entry.getFileName().toStdString();

        if (entry.isDirectory())
        {
            // The inner paths are relative to the subfolder, so its name goes in front: kick.wav
            // in assets becomes assets/kick.wav. An empty folder leaves no entry.
            for (const auto& [path, bytes] : filesBelow(entry))
                files[name + "/" + path] = bytes;
        }
        else
        {
            files[name] = readWholeFile(entry);
        }
    }

    return files;
}

std::string normalisedJson(const std::string& text)
{
    // Parsing and printing on one line removes differences in whitespace; the order of properties
    // still counts.
    return juce::JSON::toString(juce::JSON::parse(juce::String(text)), true).toStdString();
}

PhoneProject savedPhoneProject(const nolk::test::TemporaryFolder& temporary, int framesPerSample)
{
    project::ProjectLibraryOptions options;
    options.libraryDirectory = temporary.file("phone/library");
    options.operationsDirectory = temporary.file("phone/operations");
    const project::ProjectLibraryService library(options);
    const auto staging = temporary.file("phone/operations/session");

    auto project = domain::createDefaultMobileProject();
    project.setName("Phone Song");
    const std::pair<const char*, std::uint32_t> samples[] { { "kick", 1 }, { "snare", 2 } };

    for (int pad = 0; pad < 2; ++pad)
    {
        const std::string name = samples[pad].first;
        // Noise does not compress, so the archive spans several chunks.
        const auto wav = nolk::test::pcmWavBytes(2, 48000, 16, framesPerSample, samples[pad].second);
        // ASSERT macros cannot be used in a function that returns a value, so a failed write is
        // reported and the code goes on.
        EXPECT_TRUE(writeWholeFile(staging.getChildFile("assets/" + name + ".wav"), wav));

        domain::AudioSampleSource sample;
        // The asset's path has to match the file's place below the staging folder.
        sample.asset = domain::AudioAssetReference { "asset-" + name, "assets/" + name + ".wav", name, "wav", "" };
        // The divisor is a double: 480 frames give 0.01 s, where integer division would give 0.
        sample.metadata = domain::AudioSampleMetadata { 48000.0, 2, framesPerSample, framesPerSample / 48000.0 };
        project.groups()[0].padTracks()[static_cast<std::size_t>(pad)].setAudioSampleSource(sample);
    }

    project.setSequencerStateJson(phonePatternJson);
    const auto package = options.libraryDirectory.getChildFile("Phone Song.nolkstudio");
    const auto saved = library.savePackage(project::ProjectDocument(project), package, staging, package);
    EXPECT_TRUE(saved.ok) << saved.code << ": " << saved.message;
    return { package, project };
}

} // namespace nolk::link::test
