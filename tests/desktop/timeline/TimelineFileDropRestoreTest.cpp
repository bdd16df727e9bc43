// Three files dropped on the song timeline of the real controller, the third one unreadable:
// the two imported before it go again, so the saved project is byte for byte what it was, no
// undo step stays, and the message names the file that failed.
#include "tests/desktop/undo/ProjectUndoControllerFixture.h"

#include "desktop/controller/DesktopControllerUi.h"
#include "project/ProjectLibraryService.h"
#include "runtime/EngineSessionSequencer.h"
#include "tests/support/GeneratedAudioFiles.h"

#include <gtest/gtest.h>

namespace nolk::test
{
namespace
{

class TimelineFileDropRestoreTest : public ProjectUndoControllerFixture
{
protected:
    juce::File writeTone(const juce::String& name)
    {
        const auto file = folder.file(name);
        GeneratedAudio audio;
        audio.numFrames = 22050;
        audio.sample = GeneratedAudioFiles::constant(0.25f);
        EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, audio));
        return file;
    }

    // An empty song saved in a library of the test's own, opened by the controller.
    juce::File openSavedPackage()
    {
        project::ProjectLibraryOptions options;
        options.libraryDirectory = folder.file("library");
        options.operationsDirectory = folder.file("operations");
        auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
        runtime::EngineSessionSequencer writerSequencer { *engine };
        runtime::ProjectSession writer { domain::createDefaultDesktopProject(), project::ProjectLibraryService { options } };
        EXPECT_TRUE(writer.saveCurrentProjectAs("Drops", &writerSequencer).ok);
        const auto package = writer.getCurrentProjectLocation();
        EXPECT_TRUE(session().loadProjectFromLocation(package, &sequencer()).ok);
        return package;
    }
};

TEST_F(TimelineFileDropRestoreTest, AFailingThirdFileTakesTheFirstTwoBackAndTheSavedProjectIsUnchanged)
{
    const auto package = openSavedPackage();
    ASSERT_TRUE(package.isDirectory());
    ASSERT_TRUE(session().saveCurrentProject(&sequencer()).ok);
    const auto projectFile = package.getChildFile("project.json");
    juce::MemoryBlock before;
    ASSERT_TRUE(projectFile.loadFileAsData(before));

    controller->setSize(1280, 720);
    auto& area = desktop::DesktopPlayerComponentTestAccess::ui(*controller).timelineWorkspace.trackArea();
    ASSERT_FALSE(area.canvasBounds().isEmpty()) << "the track area has no clip area to drop on";
    // The message still reaches the controller's own hook; the test listens in on it.
    std::vector<juce::String> messages;
    auto shown = area.onShowMessage;
    area.onShowMessage = [&](const juce::String& message) {
        messages.push_back(message);
        if (shown)
            shown(message);
    };
    const auto corrupt = folder.file("corrupt.wav");
    ASSERT_TRUE(corrupt.replaceWithText("RIFF but nothing a decoder can read"));
    const auto canvas = area.canvasBounds();
    area.filesDropped({ writeTone("a.wav").getFullPathName(), writeTone("b.wav").getFullPathName(),
                        corrupt.getFullPathName() },
                      canvas.getX() + 100, canvas.getY() + 40);

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages.front().endsWith(" (corrupt.wav)")) << messages.front();
    EXPECT_TRUE(undoNames().empty()) << undoNames().front();
    EXPECT_TRUE(session().getProject().audioTracks().empty());
    EXPECT_EQ(sequencer().sequencerArrangement().getAudioClipCount(), 0);
    EXPECT_TRUE(area.getRows().empty());

    ASSERT_TRUE(session().saveCurrentProject(&sequencer()).ok);
    juce::MemoryBlock after;
    ASSERT_TRUE(projectFile.loadFileAsData(after));
    EXPECT_TRUE(after == before) << "project.json changed:\n" << after.toString() << "\nwas\n" << before.toString();
}

} // namespace
} // namespace nolk::test
