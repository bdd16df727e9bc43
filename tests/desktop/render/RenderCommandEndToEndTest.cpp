// RENDER, DESTINATION and EXPORT carried out by the real controller in a window of a private
// display, with real pointer events through the window's peer: the files on disk, the progress
// card, the folder shown through a stand-in xdg-open first on PATH, the problem card of a
// render that cannot start, a stop when the controller goes mid-render, and the package export
// with its save first. The library holds "RENDER SONG": group DRUMS with sample pads Kick and
// Snare, and an audio track BASS with a 2 s clip of a 55 Hz tone at 48000 Hz from tick 0, and
// "BEAT" (BeatSong.h).
// Screenshots go to $NOLK_RENDER_COMMAND_SHOTS when it is set.
#include "tests/desktop/render/RenderControllerTest.h"
#include "tests/desktop/XdgOpenStandIn.h"
#include "tests/desktop/render/BeatSong.h"
#include "tests/desktop/render/RenderSongPackage.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "audio/samples/AudioFormatRegistry.h"
#include "domain/ProjectModel.h"
#include "project/ProjectLibraryPaths.h"
#include "project/ProjectLibraryService.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"

#include "tests/runtime/SessionPadFixtures.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/DropdownMenuDriver.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/WavFileCheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace
{
using namespace nolk;
using desktop::DesktopPlayerComponentTestAccess;
using runtime::test::padId;

// Drives renders and exports from request to finished files and checks both what the user sees and
// what lands on disk. SetUp writes two packages into a scratch library, puts a recording xdg-open
// in front of PATH and only then starts the controller, so loading, rendering and revealing work
// on known data. File choosers are answered from a queue instead of a window. Tests load a song,
// start work through the dialog or by calling the render callback directly, then pump messages
// until a state is reached, because loading, rendering and exporting finish later than the call
// that starts them.
class RenderCommandEndToEndTest : public test::RenderControllerTest
{
protected:
    void SetUp() override
    {
        RenderControllerTest::SetUp();
        // The packages have to be in the library before the controller starts, and a fatal failure
        // in any of these steps ends SetUp there.
        ASSERT_NO_FATAL_FAILURE(test::writeRenderSongPackage(library, work, 32));
        ASSERT_NO_FATAL_FAILURE(test::writeBeatPackage(library, work));
        previousPath = juce::SystemStats::getEnvironmentVariable("PATH", {});
        // The stub's folder goes in front of the old PATH rather than replacing it, so xdg-open
        // resolves to the recorder while other programs are still found.
        test::writeXdgOpenStub(work.file("bin"), revealRecord);
        ::setenv("PATH", (work.file("bin").getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
        ASSERT_NO_FATAL_FAILURE(startController());
    }

    void TearDown() override
    {
        RenderControllerTest::TearDown();
        ::setenv("PATH", previousPath.toRawUTF8(), 1);
    }

    void startController()
    {
        desktop::DesktopControllerServices services;
        // Answers the chooser synchronously: the request is recorded first, then the front of the
        // queue is passed on and removed. With an empty queue the callback gets an empty
        // juce::File, which is how a cancelled chooser is played.
        services.chooseFile = [this](const desktop::DesktopFileChooserRequest& request,
                                     std::function<void(juce::File)> onChosen) {
            chooserRequests.push_back(request);
            onChosen(chooserAnswers.empty() ? juce::File() : chooserAnswers.front());
            if (! chooserAnswers.empty())
                chooserAnswers.erase(chooserAnswers.begin());
        };
        // Set far above the 30 seconds that the mid-render test accepts, so a controller that
        // merely waits out this limit fails that test instead of passing slowly.
        services.renderExportShutdownLimit = std::chrono::seconds(60);
        ASSERT_NO_FATAL_FAILURE(RenderControllerTest::startController(std::move(services)));
    }

    desktop::DesktopExternalPluginProblemOverlay& problem() { return Access::pluginProblemOverlay(impl()); }
    bool rendering() { return Access::settingsRender(impl())->isRendering(); }

    // Waits for the display name and for the end of the project operation together, since either
    // one alone could hold while loading is still under way. Settings are then closed, so later
    // visibility checks start from a closed dialog.
    void loadSong(const juce::String& name = "RENDER SONG")
    {
        ASSERT_NO_FATAL_FAILURE(clickLoadInProjectList(name));
        ASSERT_TRUE(pumpUntil([this, name] {
            return session().getCurrentProjectDisplayName() == name.toStdString()
                   && ! session().isProjectOperationInProgress();
        })) << "the package did not load";
        settings().close();
        pumpPendingMessages();
    }

    void openRenderDialog()
    {
        impl().openRenderModal();
        ASSERT_TRUE(pumpUntil([this] { return dialog().isShowing(); })) << "the render dialog did not open";
    }

    void shoot(const juce::String& name) { RenderControllerTest::shoot("NOLK_RENDER_COMMAND_SHOTS", name); }

    // Gives one element per non-empty line of the record. Passing false keeps lines made of
    // blanks, so a stray whitespace argument would show up in the comparison.
    juce::StringArray revealedArguments()
    {
        juce::StringArray lines;
        lines.addLines(revealRecord.loadFileAsString());
        lines.removeEmptyStrings(false);
        return lines;
    }

    // Initialised from work, which belongs to the base class and therefore exists before this
    // member does.
    juce::File revealRecord = work.file("revealed.txt");
    juce::String previousPath;
    std::vector<desktop::DesktopFileChooserRequest> chooserRequests;
    // Used from the front, one per chooser; empty means the next chooser is cancelled.
    std::vector<juce::File> chooserAnswers;
};

TEST_F(RenderCommandEndToEndTest, StemsGoToTheChosenFolderWhichIsShownWithItsNameIntact)
{
    ASSERT_NO_FATAL_FAILURE(loadSong());
    ASSERT_NO_FATAL_FAILURE(openRenderDialog());

    // DESTINATION: a file changes nothing, a folder is taken with its full path.
    const auto destination = work.file("out/a$(touch pwned)");
    // The folder name holds a shell command substitution. If the path reached a shell unquoted,
    // touch would run and leave a file named pwned, which the end of this test looks for.
    ASSERT_TRUE(destination.createDirectory());
    const auto notAFolder = work.file("out/plain.txt");
    ASSERT_TRUE(notAFolder.replaceWithText("x"));
    chooserAnswers = { notAFolder };
    click(dialog().destinationButton);
    ASSERT_EQ(chooserRequests.size(), 1u);
    EXPECT_EQ(chooserRequests[0].title, "Choose render destination");
    EXPECT_EQ(chooserRequests[0].initialLocation, library);
    EXPECT_TRUE(chooserRequests[0].patterns.isEmpty());
    // The flags are bit masks: the directory bit must be set and the file bit clear. The queue
    // hands back a file all the same, so the code receiving the answer has to reject it by itself.
    EXPECT_NE(chooserRequests[0].flags & juce::FileBrowserComponent::canSelectDirectories, 0);
    EXPECT_EQ(chooserRequests[0].flags & juce::FileBrowserComponent::canSelectFiles, 0);
    // Still the default below the library, so the plain file was ignored.
    EXPECT_EQ(dialog().destinationButton.value(), library.getChildFile("Renders").getFullPathName());
    chooserAnswers = { destination };
    click(dialog().destinationButton);
    EXPECT_EQ(dialog().destinationButton.value(), destination.getFullPathName());

    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(dialog().rangeButton, "ALL"));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(dialog().typeButton, "STEMS"));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(dialog().bitRateButton, "32 BIT FLOAT"));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(dialog().sampleRateButton, "48000 HZ"));

    // RENDER: the card shows at once, before the render thread reports anything.
    auto& progress = settings().renderProgress;
    ASSERT_TRUE(dialog().renderButton.isShowing());
    // No pumpUntil stands between this click and the next checks, so the card has to be up with
    // its first text and file count by the time the click returns.
    input.click(dialog().renderButton);
    ASSERT_TRUE(progress.isVisible());
    EXPECT_EQ(progress.statusText, "Preparing render");
    EXPECT_EQ(progress.totalFiles, 1) << "Kick and Snare have no clips; only BASS renders";
    shoot("01-rendering");

    // A second RENDER meanwhile changes nothing.
    if (rendering())
    {
        // Two seconds of audio may already be rendered once the screenshot is taken, so this part
        // runs only while a render is active. The callback is called directly, and an unchanged
        // status shows that the running render was not restarted.
        const auto status = progress.statusText;
        Access::renderSettingsProject(impl())(dialog().currentRequest());
        EXPECT_EQ(progress.statusText, status);
    }

    ASSERT_TRUE(pumpUntil([&] { return ! rendering(); })) << "the render did not finish";
    EXPECT_FALSE(settings().isVisible()) << "a finished render closes the dialog";
    EXPECT_FALSE(progress.isVisible());

    // Stems get a subfolder named after the project inside the chosen folder, and each file name
    // joins project and track.
    const auto stems = destination.getChildFile("RENDER SONG");
    const auto bass = stems.getChildFile("RENDER SONG - BASS.wav");
    // A card names the file: a file manager may show nothing.
    EXPECT_TRUE(problem().isVisible());
    EXPECT_EQ(problem().shownTitle(), "Render finished");
    EXPECT_EQ(problem().message, "Saved to " + bass.getFullPathName());
    ASSERT_TRUE(bass.existsAsFile());
    // Files and folders are both counted, so a leftover temporary file or a stem for Kick or Snare
    // would fail here.
    EXPECT_EQ(stems.findChildFiles(juce::File::findFilesAndDirectories, false).size(), 1);
    const auto wav = test::CheckedWav::read(bass);
    ASSERT_TRUE(wav.readable);
    EXPECT_TRUE(wav.floatingPoint);
    EXPECT_EQ(wav.bitsPerSample, 32);
    EXPECT_EQ(wav.sampleRate, test::renderSongSampleRate);
    // Two seconds at 48000 Hz are 96000 frames. The upper bound allows two more seconds of tail,
    // 192000 frames in all.
    ASSERT_GE(wav.numFrames, 96000);
    EXPECT_LE(wav.numFrames, 96000 + 2 * 48000) << "the tail of a clip that ends dead is short";
    // The track's own samples: the render ran at the file's rate, nothing was converted.
    const auto tone = test::renderSongTone(55.0, 2.0, 32);
    // Every eleventh frame of both channels is compared. The tolerance is tight: a single 16-bit
    // step, 1/32768 or about 0.00003, would already exceed it, so a gain change or resampling
    // shows. The last argument of the tone matches the 32 used to write the package.
    for (int channel = 0; channel < 2; ++channel)
        for (int frame = 0; frame < 96000; frame += 11)
            ASSERT_NEAR(wav.audio.getSample(channel, frame), tone.sample(channel, frame), 1.0e-6f) << frame;

    // The opener runs as its own process, so its record can appear some time after the render has
    // ended.
    ASSERT_TRUE(pumpUntil([&] { return revealRecord.existsAsFile(); })) << "xdg-open was not started";
    // One element with the full path means the name arrived unsplit and unexpanded. It is the
    // chosen folder, not the project's subfolder inside it.
    EXPECT_EQ(revealedArguments(), juce::StringArray(destination.getFullPathName()));
    // A relative touch writes to whatever directory its shell runs in, so the likely ones are all
    // searched.
    for (const auto& folder : { juce::File::getCurrentWorkingDirectory(), destination.getParentDirectory(),
                                destination, home.file({}) })
        EXPECT_FALSE(folder.getChildFile("pwned").exists()) << folder.getFullPathName();
}

TEST_F(RenderCommandEndToEndTest, MasterMp3AndRendersThatCannotStart)
{
    ASSERT_NO_FATAL_FAILURE(loadSong());
    ASSERT_NO_FATAL_FAILURE(openRenderDialog());

    // Nothing selected: the reason under "Render failed", the dialog stays open.
    auto request = dialog().currentRequest();
    request.type = ui::SettingsRenderType::stems;
    for (auto& group : request.groups)
        for (auto& pad : group.pads)
            pad.selected = false;
    // The audio track has to be cleared as well as the pads: BASS alone is enough for a stem
    // render, as the test before shows.
    for (auto& track : request.audioTracks)
        track.selected = false;
    Access::renderSettingsProject(impl())(request);
    ASSERT_TRUE(pumpUntil([&] { return problem().isShowing(); }));
    EXPECT_EQ(problem().shownKicker(), "NOLK STUDIO");
    EXPECT_EQ(problem().shownTitle(), "Render failed");
    EXPECT_EQ(problem().message, "No stems are selected for render.");
    EXPECT_TRUE(settings().isVisible());
    EXPECT_FALSE(rendering());
    shoot("02-render-failed");
    // Hidden so that the card of the next render is not mistaken for this one. The failed request
    // was a copy, so the dialog's own selection is unchanged when it is read again below.
    problem().setVisible(false);

    // The next RENDER is taken: MASTER as MP3 at 192 kbit/s into library/Renders, twice.
    request = dialog().currentRequest();
    request.range = ui::SettingsRenderRange::all;
    request.type = ui::SettingsRenderType::master;
    request.name = "Bass Song";
    request.fileType = ui::SettingsRenderFileType::mp3;
    request.mp3BitRate = ui::SettingsRenderMp3BitRate::kbps192;
    request.sampleRate = ui::SettingsRenderSampleRate::hz44100;
    // The same request is sent twice. The first file stays in place and the second render takes a
    // numbered name, here with no space before the bracket.
    for (const char* name : { "Bass Song.mp3", "Bass Song(2).mp3" })
    {
        Access::renderSettingsProject(impl())(request);
        ASSERT_TRUE(pumpUntil([&] { return ! rendering(); }));
        const auto file = library.getChildFile("Renders").getChildFile(name);
        EXPECT_EQ(problem().shownTitle(), "Render finished");
        EXPECT_EQ(problem().message, "Saved to " + file.getFullPathName());
        problem().setVisible(false);
        ASSERT_TRUE(file.existsAsFile()) << name;
        const auto reader = audio::sharedAudioFormatRegistry().createReaderFor(file);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->sampleRate, 44100.0);
        EXPECT_EQ(reader->numChannels, 2u);
        // MP3 is lossy, so length is checked rather than samples. Two seconds at 44100 Hz are
        // 88200 samples; the upper bound adds two seconds of tail and 2304 samples, about 52 ms,
        // giving 178704.
        EXPECT_GE(reader->lengthInSamples, 88200);
        EXPECT_LE(reader->lengthInSamples, 88200 + 2 * 44100 + 2304);
    }
}

TEST_F(RenderCommandEndToEndTest, TheControllerGoingMidRenderStopsItAndLeavesNoPartialFile)
{
    ASSERT_NO_FATAL_FAILURE(loadSong());
    // A ten-minute loop over the song: 1200 beats at 120 BPM.
    auto& engine = DesktopPlayerComponentTestAccess::engine(*controller);
    // The end is tick 115200, at 96 ticks per beat. The loop runs far past the two-second clip,
    // which keeps the render busy long enough to be interrupted.
    engine.setSequencerSongLoopRange(0, 1200 * 96);
    ui::SettingsRenderRequest request;
    request.range = ui::SettingsRenderRange::loop;
    request.type = ui::SettingsRenderType::master;
    request.name = "Long";
    request.bitDepth = ui::SettingsRenderBitDepth::bits16;
    Access::renderSettingsProject(impl())(request);
    ASSERT_TRUE(rendering());
    // Waiting for this text gets past the preparing stage, so the controller is destroyed while
    // audio is really being rendered.
    ASSERT_TRUE(pumpUntil([&] { return settings().renderProgress.statusText == "Rendering master"; }));

    const auto started = std::chrono::steady_clock::now();
    // Destroys the controller, so impl(), settings() and the engine reference must not be used
    // after this. The remaining checks look at the disk alone.
    controller.reset();
    const auto took = std::chrono::steady_clock::now() - started;
    // The shutdown limit is 60 s: a render that did not stop would hold the controller that long.
    EXPECT_LT(took, std::chrono::seconds(30));
    const auto renders = library.getChildFile("Renders");
    // The search is recursive and takes any file name, so a partial file under a temporary name
    // counts too. A Renders folder that was never created also gives an empty list.
    EXPECT_TRUE(renders.findChildFiles(juce::File::findFiles, true).isEmpty());
    // Delivers messages still queued from the render now that the controller is gone, so a
    // callback that relied on it would fail inside this test.
    pumpPendingMessages();
}

TEST_F(RenderCommandEndToEndTest, ExportSavesFirstThenOffersAFreeNameAndAFailedDeleteSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(loadSong());
    // The rename makes the session dirty; without it, the later check that a save came first would
    // prove nothing.
    ASSERT_TRUE(session().renamePadTrack(padId(1, 1), "Kick 2"));
    ASSERT_TRUE(session().isDirty());
    const auto exports = project::ProjectLibraryPaths::exportDirectory();
    ASSERT_TRUE(exports.createDirectory());
    // Occupies the default export name, so the chooser has to suggest the next free one. Exports
    // number with a space, as in "RENDER SONG (2)", unlike rendered files.
    ASSERT_TRUE(exports.getChildFile("RENDER SONG.nolkstudio").replaceWithText("taken"));
    const auto target = work.file("exported.nolkstudio");
    chooserAnswers = { target };

    impl().openSettingsModal();
    ASSERT_TRUE(pumpUntil([this] { return settings().isShowing(); }));
    click(settings().exportButton);
    // The save runs between the click and the chooser, so the request does not have to be there as
    // soon as the click returns.
    ASSERT_TRUE(pumpUntil([&] { return ! chooserRequests.empty(); }));
    EXPECT_FALSE(session().isDirty()) << "the save ran before the chooser";
    EXPECT_EQ(chooserRequests[0].title, "Export Nolk Studio project");
    EXPECT_EQ(chooserRequests[0].patterns, "*.nolkstudio");
    EXPECT_EQ(chooserRequests[0].initialLocation, exports.getChildFile("RENDER SONG (2).nolkstudio"));
    EXPECT_NE(chooserRequests[0].flags & juce::FileBrowserComponent::saveMode, 0);
    EXPECT_NE(chooserRequests[0].flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
    // The chooser was answered at once, but the package is written afterwards. The file can exist
    // before it is complete, hence the wait for the operation to end as well.
    ASSERT_TRUE(pumpUntil([&] { return target.existsAsFile() && ! session().isProjectOperationInProgress(); }));
    EXPECT_GT(target.getSize(), 0);

    // A cancelled chooser exports nothing.
    click(settings().exportButton);
    // The single answer was used up by the first export, so this second request receives an empty
    // file.
    ASSERT_TRUE(pumpUntil([&] { return chooserRequests.size() == 2u; }));

    // A project folder that cannot go: the message under its own heading.
    impl().beginDeleteRecentProject(work.file("not in the library"));
    ASSERT_TRUE(pumpUntil([&] { return problem().isShowing(); }));
    EXPECT_EQ(problem().shownTitle(), "Delete failed");
    EXPECT_EQ(problem().message, "Could not delete the selected project.");
}

TEST_F(RenderCommandEndToEndTest, TheBeatRendersAsItsOwnMixAndAsMp3)
{
    ASSERT_NO_FATAL_FAILURE(loadSong("BEAT"));
    ASSERT_NO_FATAL_FAILURE(openRenderDialog());
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(dialog().rangeButton, "ALL"));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(dialog().typeButton, "MASTER"));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(dialog().fileTypeButton, "WAV"));
    // Float output avoids rounding to integer steps, which keeps the sample comparison below
    // strict.
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(dialog().bitRateButton, "32 BIT FLOAT"));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(dialog().sampleRateButton, "44100 HZ"));
    dialog().nameEditor.setText("Beat", true);
    click(dialog().renderButton);
    ASSERT_TRUE(pumpUntil([&] { return ! rendering(); }));
    const auto renders = library.getChildFile("Renders");
    EXPECT_EQ(problem().shownTitle(), "Render finished") << problem().message;
    problem().setVisible(false);
    ASSERT_TRUE(pumpUntil([&] { return revealRecord.existsAsFile(); })) << "xdg-open was not started";
    EXPECT_EQ(revealedArguments(), juce::StringArray(renders.getFullPathName()));

    const auto wav = test::CheckedWav::read(renders.getChildFile("Beat.wav"));
    ASSERT_TRUE(wav.readable);
    EXPECT_TRUE(wav.floatingPoint);
    EXPECT_EQ(wav.sampleRate, 44100.0);
    EXPECT_EQ(wav.numChannels, 2);
    // Four times 88200 frames is eight seconds at 44100 Hz, the least the render may contain.
    ASSERT_GE(wav.numFrames, 4 * 88200);
    // The expected mix is built to the length of the rendered file, so the tail is compared too.
    // It has one channel, and both rendered channels must match it.
    const auto mix = test::beatMix(work, wav.numFrames);
    int mismatches = 0;
    float largest = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (std::int64_t frame = 0; frame < wav.numFrames; ++frame)
        {
            const auto error = std::abs(wav.audio.getSample(channel, static_cast<int>(frame))
                                        - mix[static_cast<std::size_t>(frame)]);
            largest = std::max(largest, error);
            // Mismatches are counted instead of asserted per frame, so a wrong mix gives one
            // message with the largest error rather than thousands of failures.
            mismatches += error > 1.0e-4f ? 1 : 0;
        }
    EXPECT_EQ(mismatches, 0) << "largest difference " << largest;

    // The same as MP3 at 192 kbit/s, decoded by the project's own registry.
    impl().openRenderModal();
    // The finished WAV render closed the dialog, so it is opened again before its request is read.
    ASSERT_TRUE(pumpUntil([this] { return dialog().isShowing(); }));
    auto request = dialog().currentRequest();
    request.range = ui::SettingsRenderRange::all;
    request.name = "Beat";
    request.fileType = ui::SettingsRenderFileType::mp3;
    request.mp3BitRate = ui::SettingsRenderMp3BitRate::kbps192;
    request.sampleRate = ui::SettingsRenderSampleRate::hz44100;
    Access::renderSettingsProject(impl())(request);
    ASSERT_TRUE(pumpUntil([&] { return ! rendering(); }));
    // No number is added although Beat.wav is already there, because the extension makes it a
    // different file name.
    EXPECT_EQ(problem().message, "Saved to " + renders.getChildFile("Beat.mp3").getFullPathName());
    const auto reader = audio::sharedAudioFormatRegistry().createReaderFor(renders.getChildFile("Beat.mp3"));
    ASSERT_NE(reader, nullptr);
    // The decoded length may differ from the WAV by up to 2304 samples either way, about 52 ms,
    // since an MP3 need not keep the exact sample count.
    EXPECT_NEAR(static_cast<double>(reader->lengthInSamples), static_cast<double>(wav.numFrames), 2304.0);
}

} // namespace
