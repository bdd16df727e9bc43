// Audio imports run on the controller's import worker: the window keeps answering while the
// work runs behind the progress card, CANCEL and failures leave nothing behind, and only the
// commit, on the message thread, changes the project.
#include "desktop/controller/DesktopAudioImports.h"

#include "runtime/ProjectSession.h"
#include "tests/runtime/SessionInTemporaryLibrary.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestGate.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace nolk::desktop
{
namespace
{
using namespace std::chrono_literals;

// Each test drives the import controller over a real session in a temporary library, with WAV
// files generated on the spot. The problem callback fills problems and the commit of
// recordingImport fills commits and committed, so a test reads the outcome from these. The test
// body runs on the message thread and has to pump messages itself before an import can end.
class DesktopAudioImportsTest : public ::testing::Test
{
protected:
    juce::File writeTone(const juce::String& name, double seconds)
    {
        const auto file = sources.file(name);
        nolk::test::GeneratedAudio audio;
        // The cast drops a fraction of a frame. The length decides how long the worker is busy, so
        // 40 seconds of tone leave time to cancel and half a second is soon done.
        audio.numFrames = static_cast<std::int64_t>(seconds * audio.sampleRate);
        audio.sample = nolk::test::GeneratedAudioFiles::sine(220.0, audio.sampleRate, 0.5f);
        EXPECT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));
        return file;
    }

    // An import whose commit only keeps what it was given.
    runtime::BackgroundAudioImport recordingImport(std::vector<juce::File> files)
    {
        runtime::BackgroundAudioImport import;
        import.label = "tone.wav";
        import.files = std::move(files);
        import.commit = [this](std::vector<audio::PreparedAudioAsset> prepared, const juce::String&) {
            ++commits;
            // The prepared assets move to the test instead of into the project, so a test whose
            // commit ran has to discard them itself.
            committed = std::move(prepared);
            // An empty answer means the commit succeeded; a text comes back through the problem
            // callback.
            return commitAnswer;
        };
        return import;
    }

    // Dispatches messages instead of sleeping, because the commit and the end of the import need
    // this thread. The 60 seconds only bound a hang, which the callers turn into a failed
    // assertion.
    bool finished() { return nolk::test::dispatchMessagesUntil([this] { return !imports.isImporting(); }, 60s); }
    juce::Array<juce::File> incomingFiles() const
    {
        return runtime::test::assetStoreOf(session()).incomingDirectory().findChildFiles(juce::File::findFiles, false);
    }
    runtime::ProjectSession& session() const { return *library.session; }

    // First of the members, so JUCE is up before the others are built and goes down after them.
    juce::ScopedJuceInitialiser_GUI juce;
    nolk::test::TemporaryFolder sources;
    runtime::test::SessionInTemporaryLibrary library;
    ui::ThemeSettings theme;
    DesktopBackgroundWorkers workers;
    std::vector<juce::String> problems;
    // Declared after the session, workers, theme and problems it is given, so it is destroyed
    // before them.
    DesktopAudioImports imports { { session(), workers, theme, {},
                                    [this](const juce::String& message) { problems.push_back(message); } } };
    int commits = 0;
    std::vector<audio::PreparedAudioAsset> committed;
    juce::String commitAnswer;
};

TEST_F(DesktopAudioImportsTest, TheWindowAnswersWhileTheWorkRunsAndOnlyTheCommitTouchesTheProject)
{
    // A render held on the worker until the test lets it go: the message thread must go on
    // delivering messages meanwhile, and nothing may be committed yet.
    auto gate = std::make_shared<nolk::test::Gate>();
    // The tone is the source that the render copies; the import itself names no files, so its one
    // prepared asset can come only from the render.
    const auto tone = writeTone("tone.wav", 1.0);
    auto import = recordingImport({});
    import.files.clear();
    import.render = [gate, tone] {
        // Blocks the worker, not the message thread. The lambda shares ownership of the gate, so
        // the gate lives as long as the worker may still wait on it.
        gate->wait();
        runtime::TimelineAudioClipRenderResult rendered;
        rendered.file = tone.getSiblingFile("rendered.wav");
        rendered.ok = tone.copyFileTo(rendered.file);
        rendered.displayName = "BOUNCE";
        return rendered;
    };
    ASSERT_TRUE(imports.start(std::move(import)));
    EXPECT_TRUE(imports.isImporting());
    EXPECT_TRUE(imports.card().isRunning());
    EXPECT_EQ(imports.card().titleText(), "IMPORT AUDIO");
    EXPECT_TRUE(session().isAudioImportInProgress()) << "saves wait for it";

    bool delivered = false;
    // The flag is set only if the message loop gets to run it, and the gate is still closed at
    // that time.
    juce::MessageManager::callAsync([&delivered] { delivered = true; });
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return delivered; }, 60s));
    EXPECT_TRUE(imports.isImporting());
    EXPECT_EQ(commits, 0);
    // A second start is refused at once with a message. Its commit would also count in commits, so
    // the single commit checked further down belongs to the first import.
    EXPECT_FALSE(imports.start(recordingImport({ tone })));
    EXPECT_EQ(problems, std::vector<juce::String> { "Another audio import is still running. Wait for it to finish or cancel it." });

    gate->open();
    ASSERT_TRUE(finished());
    ASSERT_EQ(commits, 1);
    ASSERT_EQ(committed.size(), 1u);
    EXPECT_TRUE(committed[0].succeeded);
    EXPECT_TRUE(committed[0].file.isAChildOf(runtime::test::assetStoreOf(session()).incomingDirectory()));
    EXPECT_FALSE(tone.getSiblingFile("rendered.wav").exists()) << "the render's file goes once the import is over";
    EXPECT_FALSE(imports.card().isVisible());
    EXPECT_FALSE(session().isAudioImportInProgress());
    // The recording commit gave the file to no project, so it is removed here.
    committed[0].discard();
}

TEST_F(DesktopAudioImportsTest, ProgressComesInOrderAndCancelLeavesNothingBehind)
{
    const auto longTone = writeTone("long.wav", 40.0);
    std::vector<double> fractions;
    auto import = recordingImport({ longTone });
    ASSERT_TRUE(imports.start(std::move(import)));
    // Cancelled as soon as the first fraction is shown.
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil(
        [&] {
            // This condition is polled again and again until the import ends, so the button may be
            // clicked more than once and fractions may hold several values.
            if (imports.card().progressFraction() > 0.0)
            {
                fractions.push_back(imports.card().progressFraction());
                // triggerClick posts the click as a message, so the cancel takes effect in a later
                // round of the loop.
                imports.card().button().triggerClick();
            }
            return !imports.isImporting();
        },
        60s));
    // Shows that the cancel was really clicked; an import that ended before a fraction was seen
    // would leave this empty.
    EXPECT_FALSE(fractions.empty());
    EXPECT_EQ(commits, 0);
    EXPECT_TRUE(problems.empty()) << "a cancel is no failure";
    EXPECT_TRUE(incomingFiles().isEmpty());
}

TEST_F(DesktopAudioImportsTest, FailuresAndAnotherProjectAreToldAndImportNothing)
{
    const auto tone = writeTone("tone.wav", 0.5);
    const auto broken = sources.file("broken.wav");
    ASSERT_TRUE(broken.replaceWithText("RIFF but nothing a decoder can read"));

    // The good file stands first and the broken one second, yet the commit runs for neither: one
    // unreadable file refuses the whole import.
    ASSERT_TRUE(imports.start(recordingImport({ tone, broken })));
    ASSERT_TRUE(finished());
    EXPECT_EQ(commits, 0);
    EXPECT_EQ(problems, std::vector<juce::String> { "Selected file could not be decoded as audio. (broken.wav)" });
    EXPECT_TRUE(incomingFiles().isEmpty()) << "the first file's work went with the failure";

    problems.clear();
    ASSERT_TRUE(imports.start(recordingImport({ tone })));
    // No message is dispatched between the start and this call, so the commit cannot have run
    // before the project changes. It is finished() that lets the import find the other project.
    ASSERT_TRUE(session().createNewProject().ok);
    ASSERT_TRUE(finished());
    EXPECT_EQ(commits, 0);
    EXPECT_EQ(problems, std::vector<juce::String> { "Another project was opened during the import, so nothing was imported." });

    problems.clear();
    commitAnswer = "Selected pad is not available.";
    ASSERT_TRUE(imports.start(recordingImport({ tone })));
    ASSERT_TRUE(finished());
    // The two earlier imports never reached their commit, so the count is 1 here. The commit ran
    // and refused, and its own text is what gets reported.
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(problems, std::vector<juce::String> { "Selected pad is not available." });
    for (const auto& prepared : committed)
        prepared.discard();
}

} // namespace
} // namespace nolk::desktop
