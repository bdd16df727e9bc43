// Files dropped on the song timeline of the real controller, decoded on its import worker: a
// third one unreadable leaves the saved project byte for byte what it was, no undo step and no
// file, and the message names the file that failed; a good drop is one undo step whose file a
// save keeps while the undo history can bring it back, and leaves out once nothing names it.
#include "tests/desktop/undo/ProjectUndoControllerFixture.h"

#include "desktop/controller/DesktopControllerUi.h"
#include "project/ProjectLibraryService.h"
#include "runtime/EngineSessionSequencer.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/MessageLoop.h"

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

    desktop::DesktopControllerUi& ui() { return desktop::DesktopPlayerComponentTestAccess::ui(*controller); }
    desktop::TimelineTrackArea& trackArea()
    {
        controller->setSize(1280, 720);
        auto& area = ui().timelineWorkspace.trackArea();
        EXPECT_FALSE(area.canvasBounds().isEmpty()) << "the track area has no clip area to drop on";
        return area;
    }
    desktop::DesktopAudioImports& imports() { return *Access::audioImports(impl()); }
    bool importFinished()
    {
        return dispatchMessagesUntil([this] { return !imports().isImporting(); }, std::chrono::seconds(60));
    }
};

TEST_F(TimelineFileDropRestoreTest, ADropIsDecodedOnTheWorkerAndIsOneUndoStepWhoseFileTheSavesKeepWhileNamed)
{
    const auto package = openSavedPackage();
    auto& area = trackArea();
    const auto canvas = area.canvasBounds();
    area.filesDropped({ writeTone("loop.wav").getFullPathName() }, canvas.getX() + 100, canvas.getY() + 40);

    // The drop has returned, but the file is still being read on the worker: the project has
    // not changed yet and the card shows the work.
    EXPECT_TRUE(imports().isImporting());
    EXPECT_TRUE(imports().card().isVisible());
    EXPECT_EQ(sequencer().sequencerArrangement().getAudioClipCount(), 0);
    EXPECT_TRUE(undoNames().empty());
    EXPECT_FALSE(session().saveCurrentProject(&sequencer()).ok) << "a save waits for the import";

    ASSERT_TRUE(importFinished());
    EXPECT_FALSE(imports().card().isVisible());
    EXPECT_EQ(sequencer().sequencerArrangement().getAudioClipCount(), 1);
    EXPECT_EQ(undoNames(), std::vector<juce::String> { "Drop audio file on SONG timeline" });
    const auto assetFiles = [&] { return package.getChildFile("assets").findChildFiles(juce::File::findFiles, false); };
    ASSERT_EQ(assetFiles().size(), 1);
    const auto stored = assetFiles()[0];

    // Undone, the drop can still come back by redo: a save keeps its file.
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(sequencer().sequencerArrangement().getAudioClipCount(), 0);
    ASSERT_TRUE(session().saveCurrentProject(&sequencer()).ok);
    EXPECT_TRUE(stored.existsAsFile());
    ASSERT_TRUE(undo().redo());
    EXPECT_EQ(sequencer().sequencerArrangement().getAudioClipCount(), 1);
    ASSERT_TRUE(session().saveCurrentProject(&sequencer()).ok);
    EXPECT_TRUE(stored.existsAsFile());

    // Once neither the project nor any step names it, the next save leaves it out.
    ASSERT_TRUE(undo().undo());
    undo().clearHistory();
    ASSERT_TRUE(session().saveCurrentProject(&sequencer()).ok);
    EXPECT_FALSE(stored.exists());
    EXPECT_TRUE(assetFiles().isEmpty());
}

TEST_F(TimelineFileDropRestoreTest, AFailingThirdFileImportsNothingAndTheSavedProjectIsUnchanged)
{
    const auto package = openSavedPackage();
    ASSERT_TRUE(package.isDirectory());
    ASSERT_TRUE(session().saveCurrentProject(&sequencer()).ok);
    const auto projectFile = package.getChildFile("project.json");
    juce::MemoryBlock before;
    ASSERT_TRUE(projectFile.loadFileAsData(before));

    auto& area = trackArea();
    const auto corrupt = folder.file("corrupt.wav");
    ASSERT_TRUE(corrupt.replaceWithText("RIFF but nothing a decoder can read"));
    const auto canvas = area.canvasBounds();
    area.filesDropped({ writeTone("a.wav").getFullPathName(), writeTone("b.wav").getFullPathName(),
                        corrupt.getFullPathName() },
                      canvas.getX() + 100, canvas.getY() + 40);
    ASSERT_TRUE(importFinished());

    const auto& card = Access::pluginProblemOverlay(impl());
    EXPECT_TRUE(card.isVisible());
    EXPECT_EQ(card.shownTitle(), "Audio import failed");
    EXPECT_TRUE(card.message.endsWith(" (corrupt.wav)")) << card.message;
    EXPECT_TRUE(package.getChildFile("assets").findChildFiles(juce::File::findFiles, false).isEmpty());
    EXPECT_EQ(package.getChildFile("incoming").getNumberOfChildFiles(juce::File::findFiles), 0);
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
