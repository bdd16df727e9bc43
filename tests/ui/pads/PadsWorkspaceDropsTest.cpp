// Drops onto the pads page: audio files by content, not extension; instrument plug-ins from
// the browser; timeline clips and bounces rendered to a temporary file that never stays.
#include "audio/engine/PadAuditionEngine.h"
#include "tests/support/GeneratedSampleFiles.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/ui/pads/PadsSessionFixture.h"
#include "ui/pads/PadsWorkspaceComponent.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace
{
using namespace nolk;
using Page = ui::PadsWorkspaceComponent;
using Kind = ui::FileDropTarget::Kind;

// Drops files, plug-ins and timeline items onto a real pads page and records what reaches its host
// callbacks. SetUp installs two recorders, one for sample replacements and one for failure
// messages, and the tests compare those lists after the drops. Drag descriptions are built as
// nested property objects by the small helpers, and drop points come mostly from cell or waveform
// centres in page coordinates. Without an import worker a timeline drop goes from render to
// replacement to deletion within the call; with one, the page hands over a job whose render and
// commit the test runs itself.
juce::var object(std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto o = std::make_unique<juce::DynamicObject>();
    for (const auto& [key, value] : members)
        o->setProperty(key, value);
    // The object is reference counted and the var takes its own reference, so the unique_ptr has
    // to give it up here or both would manage its lifetime.
    return juce::var(o.release());
}

// An empty list still yields an array, not a void var, so a bounce description can carry id lists
// with nothing in them. Ids travel as text, such as "9", and arrive as numbers.
juce::var texts(std::initializer_list<const char*> values)
{
    juce::Array<juce::var> list;
    for (const auto* v : values)
        list.add(juce::String(v));
    return juce::var(list);
}

// The type text has to match exactly: the same type with one trailing space is among the refused
// descriptions below.
juce::var pluginDescription(juce::var plugin)
{
    return object({ { "type", "nolkstudio.browserInstrumentPlugin" }, { "plugin", plugin } });
}

juce::var validPlugin(juce::var padNote = {})
{
    return object({ { "name", "Synth" }, { "formatName", "VST3" }, { "identifier", "vst3:synth" },
                    { "padNoteMidi", padNote } });
}

class PadsWorkspaceDropsTest : public test::PadsSessionFixture
{
protected:
    void SetUp() override
    {
        PadsSessionFixture::SetUp();
        page = std::make_unique<Page>(theme, *session, Page::LayoutMode::desktop, true);
        page->setBounds(window->getLocalBounds());
        window->addAndMakeVisible(*page);
        // Notes at the time of the call whether the file exists, since a rendered file is gone
        // once the drop returns. It returns replaceResult as it stands then, so a test can switch
        // to failure between drops.
        page->onReplacePadSample = [this](domain::PadTrackId id, const juce::File& file, juce::String label) {
            replacements.push_back({ id.value(), file.getFileName().toStdString(), label.toStdString(),
                                     file.existsAsFile() });
            return replaceResult;
        };
        page->onAudioImportFailed = [this](juce::String message) { failures.push_back(message.toStdString()); };
        ASSERT_TRUE(test::GeneratedSampleFiles::writeSineWav(wav, 48000.0, 1, 4800));
        ASSERT_TRUE(wav.copyFileTo(renamedWav));
        ASSERT_TRUE(text.replaceWithText("not audio"));
    }

    void TearDown() override
    {
        // The order matters: the page lets go of the engine, then goes itself, and the base then
        // destroys the window and session it was using.
        page->setAuditionEngine(nullptr);
        page.reset();
        PadsSessionFixture::TearDown();
    }

    juce::Point<int> cellPoint(std::size_t cell)
    {
        auto& c = page->getPadGrid().cell(cell);
        // Drop callbacks take positions in the page's own coordinates, so the cell's local centre
        // has to be converted first.
        return page->getLocalPoint(&c, c.getLocalBounds().getCentre());
    }

    juce::Point<int> waveformPoint()
    {
        auto& waveform = page->getPadDetails()->getWaveform();
        return page->getLocalPoint(&waveform, waveform.getLocalBounds().getCentre());
    }

    Page::SourceDetails details(juce::var description, juce::Point<int> at)
    {
        return Page::SourceDetails(description, page.get(), at);
    }

    struct Replacement
    {
        std::string pad, file, label;
        bool fileExisted;
    };

    // Declared before the files because members are initialised in this order and the paths are
    // taken from it; for the same reason it is destroyed after them.
    test::TemporaryFolder folder;
    juce::File wav = folder.file("tone.wav");
    juce::File renamedWav = folder.file("x.txt");
    juce::File text = folder.file("notes.txt");
    std::unique_ptr<Page> page;
    std::unique_ptr<audio::PadAuditionEngine> engine
        = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    runtime::PadSampleReplacementResult replaceResult { true, {} };
    std::vector<Replacement> replacements;
    std::vector<std::string> failures;
};

TEST_F(PadsWorkspaceDropsTest, AudioIsKnownByItsContentAndOnlyTheFirstReadableFileDrops)
{
    EXPECT_TRUE(page->isInterestedInFileDrag({ renamedWav.getFullPathName() })) << "a WAV named .txt";
    // Any file is taken, so that one which is not audio is refused with a word.
    EXPECT_TRUE(page->isInterestedInFileDrag({ text.getFullPathName() }));
    EXPECT_FALSE(page->isInterestedInFileDrag({ folder.folder().getFullPathName() }));
    EXPECT_TRUE(page->isInterestedInFileDrag({ text.getFullPathName(), wav.getFullPathName() }));

    // Cell 5 is slot 6 of group 1, as cells count from 0 and slots from 1. The text file is
    // skipped, x.txt is the first that decodes, and tone.wav behind it is ignored.
    const auto at = cellPoint(5);
    page->filesDropped({ text.getFullPathName(), renamedWav.getFullPathName(), wav.getFullPathName() }, at.x, at.y);
    ASSERT_EQ(replacements.size(), 1u);
    EXPECT_EQ(replacements[0].pad, "pad-track-1-6");
    EXPECT_EQ(replacements[0].file, "x.txt");
    EXPECT_EQ(replacements[0].label, "");

    EXPECT_TRUE(failures.empty());
    page->filesDropped({ text.getFullPathName() }, at.x, at.y);
    EXPECT_EQ(replacements.size(), 1u) << "a text file alone drops nothing";
    EXPECT_EQ(failures, std::vector<std::string> { "The dropped file could not be decoded as audio." });
    // Two unreadable files change the wording but still give a single message, so the count goes
    // from 1 to 2.
    page->filesDropped({ text.getFullPathName(), text.getFullPathName() }, at.x, at.y);
    EXPECT_EQ(failures.back(), "None of the dropped files could be decoded as audio.");
    // Off the pads nothing is said: the drop was not meant for one.
    page->filesDropped({ text.getFullPathName() }, 1, 1);
    EXPECT_EQ(failures.size(), 2u);
}

TEST_F(PadsWorkspaceDropsTest, AFifoAheadOfAWavNeitherBlocksNorCountsAndOnlySixteenPathsAreProbed)
{
    const auto fifo = folder.file("pipe.wav");
    // Opening a pipe for reading normally waits until someone opens it for writing, and nobody
    // does here, so a probe that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ(page->firstSupportedAudioFile({ fifo.getFullPathName(), wav.getFullPathName() }), wav);
    EXPECT_EQ(page->firstSupportedAudioFile({ "/dev/zero", wav.getFullPathName() }), wav);

    // Sixteen unreadable paths put the WAV in 17th place, beyond the limit. Taking one away moves
    // it to 16th, the last place that is still probed.
    juce::StringArray many;
    for (int i = 0; i < 16; ++i)
        many.add(text.getFullPathName());
    many.add(wav.getFullPathName());
    EXPECT_EQ(page->firstSupportedAudioFile(many), juce::File()) << "the 17th path is not looked at";
    many.remove(0);
    EXPECT_EQ(page->firstSupportedAudioFile(many), wav);
}

TEST_F(PadsWorkspaceDropsTest, TheWaveformIsTestedBeforeTheGridAndTheChordLevelAndSliceModesTakeNothing)
{
    // The waveform stands for the selected pad, so a drop on it goes to slot 3 and not to a cell
    // of the grid.
    session->selectPadTrack(pad(1, 3));
    auto& waveform = page->getPadDetails()->getWaveform();
    ASSERT_FALSE(waveform.getBounds().isEmpty());
    auto target = page->resolveFileDropTarget(waveformPoint());
    EXPECT_EQ(target.kind, Kind::padEditorWaveform);
    EXPECT_EQ(target.padTrackId.value(), "pad-track-1-3");

    page->fileDragEnter({ wav.getFullPathName() }, waveformPoint().x, waveformPoint().y);
    EXPECT_TRUE(waveform.isFileDropTarget());
    // Moving on to the grid has to clear the waveform's highlight as it sets the cell's, so that
    // the two are not lit together.
    page->fileDragMove({ wav.getFullPathName() }, cellPoint(0).x, cellPoint(0).y);
    EXPECT_FALSE(waveform.isFileDropTarget());
    EXPECT_TRUE(page->getPadGrid().cell(0).isFileDropTarget());
    page->fileDragExit({ wav.getFullPathName() });
    EXPECT_FALSE(page->getPadGrid().cell(0).isFileDropTarget());

    page->filesDropped({ wav.getFullPathName() }, waveformPoint().x, waveformPoint().y);
    ASSERT_EQ(replacements.size(), 1u);
    EXPECT_EQ(replacements[0].pad, "pad-track-1-3");

    // In these modes both routes are closed, the grid cell and the waveform. Going back to PADS at
    // the end of a pass starts the next one from the same mode.
    for (const auto mode : { ui::PadMode::chords, ui::PadMode::levels })
    {
        page->setPadMode(mode);
        page->fileDragEnter({ wav.getFullPathName() }, cellPoint(0).x, cellPoint(0).y);
        EXPECT_FALSE(page->getPadGrid().cell(0).isFileDropTarget());
        page->filesDropped({ wav.getFullPathName() }, cellPoint(0).x, cellPoint(0).y);
        page->filesDropped({ wav.getFullPathName() }, waveformPoint().x, waveformPoint().y);
        EXPECT_EQ(replacements.size(), 1u) << ui::padModeLabel(mode);
        page->setPadMode(ui::PadMode::pads);
    }
    // The pad gets a sample first so that there is something to slice; the assertion then makes
    // sure that the refusal is tested in SLICES and not in PADS.
    giveSample(pad(1, 3));
    page->activateSlicesMode(pad(1, 3));
    ASSERT_EQ(page->getPadMode(), ui::PadMode::slices);
    page->filesDropped({ wav.getFullPathName() }, cellPoint(0).x, cellPoint(0).y);
    EXPECT_EQ(replacements.size(), 1u) << "SLICES";
}

TEST_F(PadsWorkspaceDropsTest, AFailedReplacementReportsItsMessage)
{
    replaceResult = { false, "Dropped file is not available." };
    EXPECT_FALSE(page->handleDroppedAudioFile(cellPoint(2), wav));
    EXPECT_EQ(failures, std::vector<std::string> { "Dropped file is not available." });
    EXPECT_FALSE(page->handleDroppedAudioFile({ 1, 1 }, wav)) << "nothing under the pointer";
    EXPECT_EQ(failures.size(), 1u);
}

TEST_F(PadsWorkspaceDropsTest, InstrumentPluginDescriptionsAreReadWithClampedNotesAndCheckedFields)
{
    // Notes are held to 36..96: 12 becomes 36 and 120 becomes 96. Zero is the exception and gives
    // the default 60, as do text and a void value, and 48.9 is cut to 48, not rounded to 49.
    const struct
    {
        juce::var note;
        int expected;
    } notes[] = { { 0, 60 }, { 12, 36 }, { 120, 96 }, { 48.9, 48 }, { juce::var(juce::int64(72)), 72 },
                  { "50", 60 }, { {}, 60 } };
    for (const auto& n : notes)
    {
        const auto plugin = Page::instrumentPluginFromDescription(pluginDescription(validPlugin(n.note)));
        ASSERT_TRUE(plugin.has_value()) << n.note.toString();
        EXPECT_EQ(plugin->padNoteMidi, n.expected) << n.note.toString();
    }
    // In order: no plugin object, a format name that is a number, no format name, and a type with
    // a trailing space.
    const juce::var refused[] = {
        object({ { "type", "nolkstudio.browserInstrumentPlugin" } }),
        pluginDescription(object({ { "name", "Synth" }, { "formatName", 3 }, { "identifier", "x" } })),
        pluginDescription(object({ { "name", "Synth" }, { "identifier", "x" } })),
        object({ { "type", "nolkstudio.browserInstrumentPlugin " }, { "plugin", validPlugin() } }),
    };
    for (const auto& description : refused)
        EXPECT_FALSE(Page::instrumentPluginFromDescription(description).has_value()) << juce::JSON::toString(description);
}

TEST_F(PadsWorkspaceDropsTest, PluginDropsNeedTheHostAndAFailedLoadIsReported)
{
    const auto description = pluginDescription(validPlugin(12));
    EXPECT_FALSE(page->isInterestedInDragSource(details(description, cellPoint(1)))) << "no host callback";

    std::vector<std::pair<std::string, int>> loads;
    bool loadResult = true;
    page->onLoadInstrumentPlugin = [&](domain::PadTrackId id, domain::ExternalPluginInsertState state) {
        loads.push_back({ id.value(), state.padNoteMidi });
        return loadResult;
    };
    EXPECT_TRUE(page->isInterestedInDragSource(details(description, cellPoint(1)))) << "also without an engine";
    page->itemDropped(details(description, cellPoint(1)));
    EXPECT_EQ(loads, (std::vector<std::pair<std::string, int>> { { "pad-track-1-2", 36 } }));

    // The host is still called for cell 4, which brings loads to 2; its false becomes the message.
    // The drop off the pads then adds no third load.
    loadResult = false;
    page->itemDropped(details(description, cellPoint(4)));
    EXPECT_EQ(failures, std::vector<std::string> { "INSTRUMENT ASSIGN FAILED" });
    page->itemDropped(details(description, { 1, 1 }));
    EXPECT_EQ(loads.size(), 2u) << "nothing under the pointer";
}

TEST_F(PadsWorkspaceDropsTest, TimelineDropsNeedAnEngineRenderAndLeaveNoTemporaryFile)
{
    const auto clip = object({ { "type", "nolkstudio.timeline.audio-clip" }, { "audioClipId", "7" }, { "label", "TONE" } });
    const auto bounce = object({ { "type", "nolkstudio.timeline.bounce" }, { "startTick", "0" }, { "endTick", "3840" },
                                 { "sequenceBlockIds", texts({}) }, { "padClipIds", texts({}) },
                                 { "audioClipIds", texts({}) }, { "midiClipIds", texts({ "9" }) },
                                 { "label", "BOUNCE" } });
    // Without an engine both timeline kinds are refused during the drag, and a clip dropped anyway
    // replaces nothing.
    EXPECT_FALSE(page->isInterestedInDragSource(details(clip, cellPoint(0))));
    EXPECT_FALSE(page->isInterestedInDragSource(details(bounce, cellPoint(0))));
    page->itemDropped(details(clip, cellPoint(0)));
    EXPECT_TRUE(replacements.empty());

    page->setAuditionEngine(engine.get());
    EXPECT_TRUE(page->isInterestedInDragSource(details(clip, cellPoint(0))));
    EXPECT_TRUE(page->isInterestedInDragSource(details(bounce, cellPoint(0))));

    // The session's own render: no such clip.
    page->itemDropped(details(clip, cellPoint(0)));
    EXPECT_EQ(failures, std::vector<std::string> { "Selected audio clip is not available." });
    EXPECT_TRUE(replacements.empty());

    std::vector<runtime::TimelineBounceRenderRequest> bounces;
    std::vector<juce::File> rendered;
    // Stands in for a render by copying the test WAV to a new file, and keeps the path so that the
    // deletion can be checked later.
    const auto renderTo = [&](const char* name, const char* label) {
        runtime::TimelineAudioClipRenderResult result;
        result.file = folder.file(name);
        result.ok = wav.copyFileTo(result.file);
        result.displayName = label;
        rendered.push_back(result.file);
        return result;
    };
    // Holds the clip render first and the bounce render second. The id in the drag is the text "7"
    // and comes in as the number 7.
    page->setTimelineDropRenders({ [&](std::uint64_t id) {
                                      EXPECT_EQ(id, 7u);
                                      return renderTo("clip.wav", "CLIP LABEL");
                                  },
                                   [&](const runtime::TimelineBounceRenderRequest& request) {
                                       bounces.push_back(request);
                                       return renderTo("bounce.wav", "RENDER LABEL");
                                   } });
    page->itemDropped(details(clip, cellPoint(0)));
    page->itemDropped(details(bounce, cellPoint(1)));
    ASSERT_EQ(replacements.size(), 2u);
    EXPECT_EQ(replacements[0].pad, "pad-track-1-1");
    EXPECT_EQ(replacements[0].label, "CLIP LABEL") << "the render's label";
    EXPECT_TRUE(replacements[0].fileExisted);
    EXPECT_EQ(replacements[1].pad, "pad-track-1-2");
    EXPECT_EQ(replacements[1].label, "BOUNCE") << "the drag's label wins";
    ASSERT_EQ(bounces.size(), 1u);
    EXPECT_EQ(bounces[0].midiClipIds, (std::set<std::uint64_t> { 9 })) << "MIDI clips are rendered too";
    EXPECT_EQ(bounces[0].endTick, 3840);

    // This third render succeeds and the replacement fails, so the loop below also proves that a
    // failed drop removes its file: clip.wav was written anew for it.
    replaceResult = { false, "Selected pad is not available." };
    page->itemDropped(details(clip, cellPoint(2)));
    EXPECT_EQ(failures.back(), "Selected pad is not available.");
    for (const auto& file : rendered)
        EXPECT_FALSE(file.exists()) << file.getFileName() << " outlived its drop";
    EXPECT_FALSE(page->getPadGrid().cell(2).isFileDropTarget());
}

// With an import worker the drop renders and reads nothing itself: it hands the work over,
// and only the commit, back on the message thread, replaces the pad's sample.
TEST_F(PadsWorkspaceDropsTest, WithAnImportWorkerTheDropOnlyHandsTheRenderAndFilesOver)
{
    page->setAuditionEngine(engine.get());
    int renders = 0;
    page->setTimelineDropRenders({ {},
                                   [&](const runtime::TimelineBounceRenderRequest&) {
                                       ++renders;
                                       runtime::TimelineAudioClipRenderResult result;
                                       result.file = folder.file("bounce.wav");
                                       result.ok = wav.copyFileTo(result.file);
                                       result.displayName = "BOUNCE";
                                       return result;
                                   } });
    std::vector<runtime::BackgroundAudioImport> handed;
    // Keeps the jobs instead of running them, so that the test can tell the drop's part from the
    // worker's.
    page->onStartAudioImport = [&](runtime::BackgroundAudioImport import) {
        handed.push_back(std::move(import));
        return true;
    };
    std::vector<std::string> preparedReplacements;
    page->onReplacePadSampleFromPreparedAudio = [&](domain::PadTrackId id, const audio::PreparedAudioAsset& prepared,
                                                    juce::String label) {
        preparedReplacements.push_back(id.value() + " " + prepared.sourceName.toStdString() + " " + label.toStdString());
        return runtime::PadSampleReplacementResult { true, {} };
    };

    const auto bounce = object({ { "type", "nolkstudio.timeline.bounce" }, { "startTick", "0" }, { "endTick", "3840" },
                                 { "sequenceBlockIds", texts({}) }, { "padClipIds", texts({}) },
                                 { "audioClipIds", texts({ "4" }) }, { "midiClipIds", texts({}) },
                                 { "label", "" } });
    page->itemDropped(details(bounce, cellPoint(3)));
    const auto at = cellPoint(5);
    page->filesDropped({ wav.getFullPathName() }, at.x, at.y);

    EXPECT_EQ(renders, 0) << "the bounce renders on the worker, not in the drop";
    EXPECT_TRUE(replacements.empty());
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0].label, "BOUNCE");
    // A timeline job carries a render function and no files, a file drop carries its files. The
    // render has to be set, as it is called below.
    ASSERT_TRUE(static_cast<bool>(handed[0].render));
    EXPECT_TRUE(handed[0].files.empty());
    EXPECT_EQ(handed[1].files, std::vector<juce::File> { wav });
    EXPECT_FALSE(page->getPadGrid().cell(3).isFileDropTarget());

    // What the worker would do, then the commits.
    const auto rendered = handed[0].render();
    EXPECT_EQ(renders, 1);
    // Commits take prepared audio and not a path, so a made-up asset will do. The pad is fixed by
    // the drop: cell 3 gives slot 4 and cell 5 gives slot 6, without being passed again.
    audio::PreparedAudioAsset prepared;
    prepared.succeeded = true;
    prepared.sourceName = "bounce.wav";
    EXPECT_EQ(handed[0].commit({ prepared }, rendered.displayName), "");
    prepared.sourceName = "tone.wav";
    EXPECT_EQ(handed[1].commit({ prepared }, {}), "");
    EXPECT_EQ(preparedReplacements,
              (std::vector<std::string> { "pad-track-1-4 bounce.wav BOUNCE", "pad-track-1-6 tone.wav " }));
    // The test ran the render in the worker's place, so it also removes the file.
    rendered.file.deleteFile();
}

} // namespace
