// The song render tools and the stem separation tools as the catalogue binds them: the renders
// answer what the service's operations answer, and the stem tools check their arguments and
// selection before they hand them, unchanged in meaning, to a recording double of the desktop's
// stem hooks. None of them touches the project or its undo history.
#include "McpControllerUndoHooks.h"
#include "ToolErrorMessage.h"
#include "host/HeadlessMcpHost.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpJson.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/WavFileCheck.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
// The desktop's three stem hooks, each call written down; every hook answers `reply` itself.
struct StemHookDouble
{
    // One line of text per hook call, so a test can compare every argument of a call in a single
    // string.
    std::vector<std::string> calls;
    // The hooks hand back this very value. Its object is shared and not copied, which lets the
    // tests check by pointer that a tool passes the answer through.
    juce::var reply = json::object({ { "ok", true }, { "jobId", "stem-job-1" }, { "status", "running" } });

    // The lambdas capture `this`, so the double has to stay where it is for as long as the
    // callbacks are in use.
    void install(desktop::DesktopMcpService::Callbacks& callbacks)
    {
        callbacks.requestTimelineStemSeparation = [this](const juce::String& stem,
                                                         const runtime::TimelineBounceRenderRequest& request,
                                                         bool importBackTrack, std::int32_t expectedGeneration) {
            // Every argument goes into the line, defaults included. A request for wind over ticks
            // 0 to 961 starts "separate wind ticks 0-961 clips", then lists the ids, the back
            // track choice and the generation.
            calls.push_back("separate " + stem.toStdString() + " " + describe(request) + " back "
                            + (importBackTrack ? "yes" : "no") + " generation " + std::to_string(expectedGeneration));
            return reply;
        };
        callbacks.timelineStemSeparationJob = [this](const juce::String& jobId) {
            // The brackets make an empty id and blanks around an id visible: no id reads "job []".
            calls.push_back("job [" + jobId.toStdString() + "]");
            return reply;
        };
        callbacks.cancelTimelineStemSeparation = [this](const juce::String& jobId) {
            calls.push_back("cancel [" + jobId.toStdString() + "]");
            return reply;
        };
    }

    static std::string describe(const runtime::TimelineBounceRenderRequest& request)
    {
        std::string text = "ticks " + std::to_string(request.startTick) + "-" + std::to_string(request.endTick)
                           + " clips";
        // The ids are written in the order of the request, so a test also pins down how the tool
        // sorted them.
        for (const auto id : request.audioClipIds)
            text += " " + std::to_string(id);
        // A selection meant for audio clips should hold nothing else. This marker makes the
        // comparison fail if other kinds of item slip in.
        if (! request.sequenceBlockIds.empty() || ! request.padClipIds.empty() || ! request.midiClipIds.empty())
            text += " and other items";
        return text;
    }
};

// A host whose project undo hooks are the controller's own, with or without the stem double.
class McpRenderStemHandlersTest : public ::testing::Test
{
protected:
    static constexpr double rate = 44100.0;

    // The first lambda keeps the address of the host's tool registry so that `call` can search it.
    // The second is given `undoHooks` while that pointer is still empty, so no tool may run before
    // the constructor body has filled it.
    explicit McpRenderStemHandlersTest(bool withStemHooks = true)
        : host([this](ToolRegistry& tools) { registry = &tools; },
               [this, withStemHooks](desktop::DesktopMcpService::Callbacks& callbacks) {
                   McpControllerUndoHooks::install(callbacks, undoHooks);
                   if (withStemHooks)
                       stemHooks.install(callbacks);
               })
    {
        // Needs the host's session and sequencer, so it cannot be made before the host exists.
        undoHooks = std::make_unique<McpControllerUndoHooks>(host.session(), host.sequencer());
    }

    // Finds the tool by name and runs its handler on the calling thread. What the handler throws
    // passes through to the caller, and `errorOf` relies on that. An unknown name fails the test
    // but returns an empty value, so the test body carries on.
    juce::var call(const juce::String& name, const juce::var& arguments)
    {
        for (const auto& tool : *registry)
            if (tool.name == name)
                return tool.handler(arguments);
        ADD_FAILURE() << "no tool " << name;
        return {};
    }

    // Drops the answer and keeps only the message. A tool that wrongly accepts its arguments
    // therefore shows up as a text that differs from the expected refusal.
    std::string errorOf(const juce::String& name, const juce::var& arguments)
    {
        return messageOf([&] { call(name, arguments); });
    }

    // A quarter second of 440 Hz at `startTick` on a new track, or on `audioTrackId`.
    runtime::TimelineAudioImportResult importTone(std::int64_t startTick, std::uint64_t audioTrackId = 0)
    {
        // The counter goes up before it is used, giving tone1.wav, tone2.wav and so on, so that
        // several imports in one test never share a file.
        const auto file = sources.file("tone" + juce::String(++tonesMade) + ".wav");
        nolk::test::GeneratedAudio audio;
        audio.sampleRate = rate;
        // A quarter of 44100 is 11025 frames.
        audio.numFrames = static_cast<std::int64_t>(rate / 4);
        audio.sample = nolk::test::GeneratedAudioFiles::sine(440.0, rate, 0.5f);
        EXPECT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));
        auto imported =
            host.session().importAudioFileToSongTimeline(file, startTick, host.sequencer(), 0, audioTrackId, "TONE");
        // A function that returns a value cannot use the ASSERT macros, so a failed import is
        // reported here and the caller still gets the result.
        EXPECT_TRUE(imported.ok) << imported.message;
        return imported;
    }

    // Narrowed to int so that it can go into JSON arguments and be compared with the generation in
    // an answer.
    int generation() { return static_cast<int>(host.session().getModelGeneration()); }
    std::vector<juce::String> undoNames() { return undoHooks->undoService.visibleUndoNames(); }

    // The project as a refusal or a render must leave it: same generation, no undo step, no
    // gesture asked for.
    void expectUntouched(int generationBefore, const std::string& context)
    {
        EXPECT_EQ(generation(), generationBefore) << context;
        EXPECT_TRUE(undoNames().empty()) << context;
        EXPECT_TRUE(undoHooks->calls.empty()) << context;
    }

    // `getInstance` creates the message manager if there is none and ties it to the thread that
    // does so. Standing first, it makes the test's own thread the message thread before the host
    // is built.
    juce::MessageManager* messageManager = juce::MessageManager::getInstance();
    nolk::test::TemporaryFolder environmentRoot;
    // Comes after the folder it is given and before the host, so the host is both built and
    // destroyed while this environment is in force.
    nolk::test::IsolatedEnvironment environment { environmentRoot };
    nolk::test::TemporaryFolder sources;
    // Has to be declared before `host`. Initialisers run in order of declaration, so further down
    // the null would overwrite the address that the host's construction stored here.
    ToolRegistry* registry = nullptr;
    StemHookDouble stemHooks;
    std::unique_ptr<McpControllerUndoHooks> undoHooks;
    HeadlessMcpHost host;
    int tonesMade = 0;
};

class McpStemHandlersWithoutHooksTest : public McpRenderStemHandlersTest
{
protected:
    // TEST_F builds its fixture without arguments, so leaving out the stem hooks takes a class of
    // its own.
    McpStemHandlersWithoutHooksTest() : McpRenderStemHandlersTest(false) {}
};

// The callers cast their unsigned ids to a signed 64-bit number, because a braced list does not
// allow a narrowing conversion.
juce::var ids(std::initializer_list<juce::int64> values)
{
    juce::Array<juce::var> array;
    for (const auto value : values)
        array.add(value);
    return array;
}

// --- Renders ----------------------------------------------------------------------------------

// The operations' own refusals reach the agent word for word, and a stale generation is no
// reason to refuse: a render writes files and leaves the project alone.
TEST_F(McpRenderStemHandlersTest, RenderRefusalsAreTheOperationsOwnWithoutAFreshnessCheck)
{
    // With a tone in the song there is something to render, so the refusals below come from the
    // arguments and not from an empty timeline.
    importTone(0);
    const auto before = generation();
    const auto stale = before + 5;
    const auto stem = json::object({ { "name", "Tone" }, { "audioTrackIds", ids({ 1 }) } });

    // Several rows pair the fault with a generation that is out of date, and one with a generation
    // that is not even a number. The error still names the other argument, which shows that the
    // generation does not get in the way. Stems are counted from 1 in the messages, so the first
    // entry is "Stem 1".
    const struct
    {
        const char* tool;
        juce::var arguments;
        const char* error;
    } cases[] = {
        { "nolk_render_song_master", json::object({ { "sampleRate", 44800 }, { "expectedGeneration", stale } }),
          "sampleRate must be 44100 or 48000" },
        { "nolk_render_song_master", json::object({ { "expectedGeneration", "old" }, { "fileType", "ogg" } }),
          "fileType must be one of: wav, mp3" },
        { "nolk_render_song_master", json::object({ { "destinationDirectory", "renders" } }),
          "destinationDirectory must be an absolute folder path" },
        { "nolk_render_song_stems",
          json::object({ { "stems", juce::Array<juce::var>() }, { "expectedGeneration", stale } }),
          "stems must be a non-empty array" },
        { "nolk_render_song_stems", json::object({ { "stems", juce::Array<juce::var> { stem, stem } } }),
          "Render one stem per nolk_render_song_stems call; multi-stem renders can exceed the MCP message-thread "
          "timeout" },
        { "nolk_render_song_stems",
          json::object({ { "stems", juce::Array<juce::var> { json::object({ { "name", "None" } }) } } }),
          "Stem 1 must include globalPadIndices or audioTrackIds" },
    };
    for (const auto& [tool, arguments, error] : cases)
        EXPECT_EQ(errorOf(tool, arguments), error) << tool << " " << json::toOneLineText(arguments);
    expectUntouched(before, "after the refusals");
}

// A render refused at any point makes no folder: not for a song with nothing to render, nor for
// a path too long for the system (which once left thousands of nested folders behind).
TEST_F(McpRenderStemHandlersTest, ARefusedRenderLeavesNoFolderBehind)
{
    const nolk::test::TemporaryFolder destination;
    // None of the three levels exists yet, so even a single folder made too early would be counted
    // below.
    const auto nested = destination.file("a/b/c").getFullPathName();
    // 1500 times four characters adds 6000 characters to the path of the temporary folder.
    const auto tooLong = destination.folder().getFullPathName() + juce::String::repeatedString("/abc", 1500);

    EXPECT_EQ(errorOf("nolk_render_song_master", json::object({ { "destinationDirectory", nested } })),
              "There is no song timeline range to render");
    // From here on the song has a range, so the next two refusals are due to the path and the stem
    // list.
    importTone(0);
    EXPECT_EQ(errorOf("nolk_render_song_master", json::object({ { "destinationDirectory", tooLong } })),
              "destinationDirectory is longer than a folder path may be");
    EXPECT_EQ(errorOf("nolk_render_song_stems",
                      json::object({ { "destinationDirectory", nested },
                                     { "stems", juce::Array<juce::var> { json::object({ { "name", "None" } }) } } })),
              "Stem 1 must include globalPadIndices or audioTrackIds");
    // Folders count as well as files, so a leftover "a" without any content would already fail
    // this.
    EXPECT_EQ(destination.folder().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);

    // The same nested path now succeeds, which shows that a missing folder is no fault in itself:
    // it is created when there is something to write.
    const auto written = call("nolk_render_song_master", json::object({ { "destinationDirectory", nested } }));
    EXPECT_TRUE(juce::File(written["files"][0]["path"].toString()).existsAsFile()) << "made when written into";
}

TEST_F(McpRenderStemHandlersTest, AMasterRenderWritesTheSongIntoTheLibraryRendersFolder)
{
    importTone(0);
    const auto before = generation();

    // No destination is given, so the answer must fall back to the Renders folder in the library.
    // The generation of -3, which the separation tool would refuse as out of range, does not
    // matter to a render.
    const auto answer = call("nolk_render_song_master",
                             json::object({ { "name", "Mix" }, { "range", "all" }, { "expectedGeneration", -3 } }));

    EXPECT_EQ(answer["type"].toString(), "master");
    EXPECT_EQ(static_cast<int>(answer["modelGeneration"]), before);
    const auto rendersFolder = host.session().libraryService().libraryDirectory().getChildFile("Renders");
    EXPECT_EQ(answer["directory"].toString(), rendersFolder.getFullPathName());
    ASSERT_EQ(answer["files"].size(), 1);
    const juce::File written(answer["files"][0]["path"].toString());
    EXPECT_EQ(written.getParentDirectory(), rendersFolder);
    EXPECT_EQ(written.getFileName(), "Mix.wav");
    // Reading the file back checks what was really written and not just what the answer claims.
    // The peak tells a rendered tone from a file that is well formed but silent.
    const auto wav = nolk::test::CheckedWav::read(written);
    ASSERT_TRUE(wav.readable);
    EXPECT_EQ(wav.bitsPerSample, 24);
    EXPECT_GT(wav.peak, 0.1f) << "the tone is in the file";
    expectUntouched(before, "after the render");
}

// The render tools come in two parts: on the message thread they only read the arguments and
// copy what the render needs; the stage renders and converts wherever it is called. Here the
// message thread itself waits for the worker, so a stage that needed it would never end.
TEST_F(McpRenderStemHandlersTest, TheRendersRenderAndConvertOffTheMessageThread)
{
    const auto tone = importTone(0);
    const auto before = generation();
    const auto rendersFolder = host.session().libraryService().libraryDirectory().getChildFile("Renders");
    // Uses the track id from the import, so the stem has audio behind it.
    const auto stem = json::object({ { "name", "Tone" }, { "audioTrackIds", ids({ (juce::int64) tone.audioTrackId }) } });

    // The first row asks for mp3, so it covers the conversion too. The second names no type and
    // gets wav, and its file name joins the render's name and the stem's: "Apart - Tone.wav".
    const struct
    {
        const char* tool;
        juce::var arguments;
        const char* fileName;
    } cases[] = {
        { "nolk_render_song_master", json::object({ { "name", "Apart" }, { "fileType", "mp3" } }), "Apart.mp3" },
        { "nolk_render_song_stems", json::object({ { "name", "Apart" }, { "stems", juce::Array<juce::var> { stem } } }),
          "Apart - Tone.wav" },
    };
    for (const auto& [tool, arguments, fileName] : cases)
    {
        const StagedToolHandler* staged = nullptr;
        // The handler is a `std::function`, and `target` gives the address of the callable inside
        // it, or null if that has another type. This reaches the two parts separately, where a
        // plain call would run them together.
        for (const auto& definition : *registry)
            if (definition.name == tool)
                staged = definition.handler.target<StagedToolHandler>();
        // Stops here if the tool was not bound in two parts, since the next step uses the pointer.
        ASSERT_NE(staged, nullptr) << tool;

        // The first part runs on this thread, which is the message thread. What it returns is
        // handed to the worker.
        const auto stage = staged->prepare(arguments);
        // The search goes through subfolders too. A Renders folder that does not exist yet also
        // counts as zero.
        EXPECT_EQ(rendersFolder.findChildFiles(juce::File::findFiles, true).size(), 0)
            << tool << ": nothing is rendered on the message thread";

        juce::var answer;
        // Starts as true, the failing value, so the check below passes only if the worker really
        // wrote its finding.
        bool ranOnMessageThread = true;
        std::thread worker([&] {
            ranOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            answer = runWithoutStop(stage);
        });
        // The join blocks the message thread for the whole render and also makes it correct to
        // read `answer` and the flag afterwards, as the worker writes both by reference.
        worker.join();

        EXPECT_FALSE(ranOnMessageThread);
        ASSERT_EQ(answer["files"].size(), 1) << tool;
        const juce::File written(answer["files"][0]["path"].toString());
        EXPECT_EQ(written.getFileName(), fileName);
        // The size rules out a file that holds little more than a header, and the peak in the
        // answer rules out silence.
        EXPECT_GT(written.getSize(), 1000) << tool;
        EXPECT_GT(static_cast<double>(answer["files"][0]["peak"]), 0.1) << tool;
        EXPECT_EQ(static_cast<int>(answer["modelGeneration"]), before);
        // The next row again expects an empty folder after its first part, so this row's file has
        // to go.
        rendersFolder.deleteRecursively();
    }
    expectUntouched(before, "after the renders");
}

// --- Stem separation --------------------------------------------------------------------------

TEST_F(McpRenderStemHandlersTest, TheStemIsNormalisedAndTheSelectionReachesTheHookWithTheDefaults)
{
    // Both clips share one track with a gap between them, which the ranges below use to pick one
    // clip or both.
    const auto first = importTone(960);
    const auto second = importTone(4000, first.audioTrackId);
    importTone(0); // on a track of its own, overlapping every range below
    const auto before = generation();
    const auto clips = std::to_string(first.audioClipId) + " " + std::to_string(second.audioClipId);
    const auto& arrangement = host.sequencer().sequencerArrangement();
    // The clip's length in ticks is read from the arrangement instead of being written down as a
    // number. The pointer is used unchecked, so only ids of imported clips may be passed in.
    const auto endOf = [&](std::uint64_t audioClipId) {
        const auto* clip = arrangement.findAudioClip(audioClipId);
        return clip->timelineStartTick + clip->timelineLengthTicks;
    };
    const auto firstEnd = endOf(first.audioClipId);
    const auto secondEnd = endOf(second.audioClipId);
    // The second row needs the first clip to be over before tick 4000, where the second begins.
    ASSERT_LT(firstEnd, 4000);
    // With clip ids alone the range is that of the selection: from the start of the earliest clip,
    // 960, to the end of the last one.
    const auto wholeRange = "ticks 960-" + std::to_string(secondEnd) + " clips " + clips;

    // In the first row " Vocals " arrives trimmed and in lower case, and the ids second, first,
    // first arrive as first, second. The other rows work at the edges: from firstEnd - 1 to 4001
    // the range holds one tick of each clip, and 0 to 961 holds just tick 960 of the first. The
    // range reaches the hook as asked, not trimmed to the clips, and without a generation the hook
    // gets -1.
    const struct
    {
        const char* description;
        juce::var arguments;
        std::string hookCall;
    } cases[] = {
        { "clip ids, defaults",
          json::object({ { "stem", " Vocals " },
                         { "audioClipIds",
                           ids({ (juce::int64) second.audioClipId, (juce::int64) first.audioClipId,
                                 (juce::int64) first.audioClipId }) } }),
          "separate vocals " + wholeRange + " back yes generation -1" },
        { "a track and a range object, every option",
          json::object({ { "stem", "ELECTRIC_GUITAR" },
                         { "audioTrackId", (juce::int64) first.audioTrackId },
                         { "range",
                           json::object({ { "startTick", (juce::int64) (firstEnd - 1) }, { "endTick", 4001 } }) },
                         { "importBackTrack", false },
                         { "expectedGeneration", before } }),
          "separate electric_guitar ticks " + std::to_string(firstEnd - 1) + "-4001 clips " + clips
              + " back no generation " + std::to_string(before) },
        { "a track and top-level ticks that reach only the first clip",
          json::object({ { "stem", "wind" },
                         { "audioTrackId", (juce::int64) first.audioTrackId },
                         { "startTick", 0 },
                         { "endTick", 961 },
                         { "importBackTrack", true } }),
          "separate wind ticks 0-961 clips " + std::to_string(first.audioClipId) + " back yes generation -1" },
    };
    for (const auto& [description, arguments, hookCall] : cases)
    {
        // Cleared per row, so that the comparison below also proves there was exactly one call.
        stemHooks.calls.clear();
        const auto answer = call("nolk_separate_timeline_stem", arguments);
        // Compares the addresses of the two objects. An equal copy would not pass.
        EXPECT_EQ(answer.getDynamicObject(), stemHooks.reply.getDynamicObject())
            << description << ": the hook's answer comes back as it is";
        EXPECT_EQ(stemHooks.calls, std::vector<std::string> { hookCall }) << description;
    }
    expectUntouched(before, "the host's job changes the project, not the tool");
}

TEST_F(McpRenderStemHandlersTest, TheAliasMakesTheSameHookCallAsTheTool)
{
    const auto tone = importTone(0);
    // One set relies on the defaults and the other gives every option, so the two names must agree
    // on the defaults as well as on what is passed in.
    const juce::var argumentSets[] = {
        json::object({ { "stem", "drum" }, { "audioClipIds", ids({ (juce::int64) tone.audioClipId }) } }),
        json::object({ { "stem", " Piano" },
                       { "audioTrackId", (juce::int64) tone.audioTrackId },
                       { "range", json::object({ { "startTick", 0 }, { "endTick", 96 } }) },
                       { "importBackTrack", false },
                       { "expectedGeneration", generation() } }),
    };
    for (const auto& arguments : argumentSets)
    {
        stemHooks.calls.clear();
        call("nolk_separate_timeline_stem", arguments);
        call("nolk_request_stem_separation", arguments);
        // Both calls must have reached the hook before the entries are indexed.
        ASSERT_EQ(stemHooks.calls.size(), 2u) << json::toOneLineText(arguments);
        EXPECT_EQ(stemHooks.calls[0], stemHooks.calls[1]);
        // A starts-with test: `rfind` from position 0 can match only at the very beginning. It
        // makes sure that the two equal lines are separation calls.
        EXPECT_EQ(stemHooks.calls[0].rfind("separate ", 0), 0u);
    }
}

// Each refusal names the first bad argument in the tool's order and leaves the hook uncalled
// and the project as it was.
TEST_F(McpRenderStemHandlersTest, SeparationRefusalsComeInArgumentOrderBeforeTheHook)
{
    const auto tone = importTone(0);
    const auto clip = (juce::int64) tone.audioClipId;
    const auto track = (juce::int64) tone.audioTrackId;
    const auto before = generation();
    // Starts from a call that would be accepted and lays the extra members over it. An extra
    // "stem" replaces "bass" while the clip id stays, so the refusal can come only from the extra.
    // `extra` must be an object, as its pointer is used unchecked.
    const auto clipOnly = [&](juce::var extra) {
        auto arguments = json::object({ { "stem", "bass" }, { "audioClipIds", ids({ clip }) } });
        for (const auto& member : extra.getDynamicObject()->getProperties())
            arguments.getDynamicObject()->setProperty(member.name, member.value);
        return arguments;
    };
    // Both tool names must give this text, with the project's real generation in it.
    const auto stale = "Stale expectedGeneration: the project is now at generation " + std::to_string(before)
                       + ". Re-read state (nolk_get_project_state) and retry.";

    // Rows with two faults show which one is found first: with the stem "VOCAL", both an outdated
    // generation and one beyond 32 bits are reported ahead of the stem. 2147483648 is one more
    // than the largest signed 32-bit value, and each argument that meets it names its own limit.
    // Since `tone` is the only import, adding 100 to its ids gives ids that nothing has. Ticks 96
    // to 96 hold nothing, as the end is exclusive.
    const struct
    {
        const char* description;
        juce::var arguments;
        std::string error;
    } cases[] = {
        { "no stem", json::object({ { "audioClipIds", ids({ clip }) } }), "Missing required argument: stem" },
        { "a stem that is no text", clipOnly(json::object({ { "stem", 3 } })), "stem must be a string" },
        { "a stem not listed", clipOnly(json::object({ { "stem", "VOCAL" } })),
          "stem must be one of: vocals, drum, bass, piano, electric_guitar, acoustic_guitar, synthesizer, strings, "
          "wind" },
        { "a stale generation before a bad stem",
          clipOnly(json::object({ { "stem", "VOCAL" }, { "expectedGeneration", before + 1 } })), stale },
        { "a generation beyond 32 bits is named by its range, not as stale",
          clipOnly(json::object({ { "stem", "VOCAL" }, { "expectedGeneration", (juce::int64) 2147483648LL } })),
          "expectedGeneration must be between 0 and 2147483647" },
        { "a negative generation", clipOnly(json::object({ { "expectedGeneration", -1 } })),
          "expectedGeneration must be between 0 and 2147483647" },
        { "a generation as text", clipOnly(json::object({ { "expectedGeneration", "7" } })),
          "expectedGeneration must be an integer" },
        { "a null generation passes the freshness check but is no integer",
          clipOnly(json::object({ { "expectedGeneration", juce::var() } })), "expectedGeneration must be an integer" },
        { "no clips", json::object({ { "stem", "vocals" } }), "Provide audioClipIds or audioTrackId with range" },
        { "an empty clip list", json::object({ { "stem", "vocals" }, { "audioClipIds", ids({}) } }),
          "Provide at least one of sequenceBlockIds, padClipIds, audioClipIds or midiClipIds" },
        { "an unknown clip", json::object({ { "stem", "vocals" }, { "audioClipIds", ids({ clip + 100 }) } }),
          "Unknown audioClipId " + std::to_string(clip + 100) },
        { "a clip id beyond 32 bits",
          json::object({ { "stem", "vocals" }, { "audioClipIds", ids({ clip, 2147483648LL }) } }),
          "audioClipIds ids must be at most 2147483647" },
        { "a track id beyond 32 bits",
          json::object({ { "stem", "vocals" }, { "audioTrackId", (juce::int64) 2147483648LL } }),
          "audioTrackId must be between 1 and 2147483647" },
        { "an unknown track",
          json::object(
              { { "stem", "vocals" }, { "audioTrackId", track + 100 }, { "startTick", 0 }, { "endTick", 96 } }),
          "Unknown audioTrackId" },
        { "a range tick beyond 32 bits",
          json::object({ { "stem", "vocals" },
                         { "audioTrackId", track },
                         { "range",
                           json::object({ { "startTick", 0 }, { "endTick", (juce::int64) 2147483648LL } }) } }),
          "endTick must be between 0 and 2147483647" },
        { "an empty range",
          json::object({ { "stem", "vocals" }, { "audioTrackId", track }, { "startTick", 96 }, { "endTick", 96 } }),
          "range endTick must be greater than startTick" },
        { "a range past the clips",
          json::object({ { "stem", "vocals" },
                         { "audioTrackId", track },
                         { "startTick", 1000000 },
                         { "endTick", 1000096 } }),
          "No audio clips on audioTrackId overlap the requested range" },
        { "a back track flag as text", clipOnly(json::object({ { "importBackTrack", "yes" } })),
          "importBackTrack must be a boolean" },
        { "a back track flag as a number", clipOnly(json::object({ { "importBackTrack", 1 } })),
          "importBackTrack must be a boolean" },
    };
    for (const auto& [description, arguments, error] : cases)
    {
        EXPECT_EQ(errorOf("nolk_separate_timeline_stem", arguments), error) << description;
        // The alias must give the same text, so neither name can drift from the other in its
        // checks.
        EXPECT_EQ(errorOf("nolk_request_stem_separation", arguments), error) << description << " (alias)";
    }
    // Looked at once after all rows, so a single hook call from either name would be seen.
    EXPECT_TRUE(stemHooks.calls.empty());
    expectUntouched(before, "after the refusals");
}

// The job tools pass the job id (or "" for the host's current job) and answer the hook's
// reply as it is, a refusal of the host included.
TEST_F(McpRenderStemHandlersTest, JobToolsPassTheJobIdAndTheHostsAnswerThrough)
{
    // The hook refuses here on purpose. The tools must return this as an ordinary answer and not
    // turn it into an error.
    stemHooks.reply = json::object({ { "ok", false }, { "error", "No stem separation job" } });
    // The first two tools pass an id on exactly as given, blanks included.
    // `nolk_cancel_stem_separation` pays no attention to its arguments: a proper id, an unknown
    // member or the number 5 all end up as an empty id.
    const struct
    {
        const char* tool;
        juce::var arguments;
        const char* hookCall;
    } cases[] = {
        { "nolk_get_stem_separation_job", json::object({}), "job []" },
        { "nolk_get_stem_separation_job", json::object({ { "jobId", " stem-job-2 " } }), "job [ stem-job-2 ]" },
        { "nolk_cancel_stem_separation_job", json::object({}), "cancel []" },
        { "nolk_cancel_stem_separation_job", json::object({ { "jobId", "stem-job-2" } }), "cancel [stem-job-2]" },
        { "nolk_cancel_stem_separation", json::object({}), "cancel []" },
        { "nolk_cancel_stem_separation", json::object({ { "jobId", "stem-job-2" }, { "x", 1 } }), "cancel []" },
        { "nolk_cancel_stem_separation", json::object({ { "jobId", 5 } }), "cancel []" },
    };
    for (const auto& [tool, arguments, hookCall] : cases)
    {
        stemHooks.calls.clear();
        const auto answer = call(tool, arguments);
        EXPECT_EQ(answer.getDynamicObject(), stemHooks.reply.getDynamicObject()) << tool;
        EXPECT_EQ(stemHooks.calls, std::vector<std::string> { hookCall })
            << tool << " " << json::toOneLineText(arguments);
    }

    // The last row left its call in the list, which would spoil the check at the end.
    stemHooks.calls.clear();
    // Only the tools that read the id are tried here. A null id counts as given and of the wrong
    // type, so it is refused and does not stand for the current job as a missing one does.
    for (const auto* tool : { "nolk_get_stem_separation_job", "nolk_cancel_stem_separation_job" })
    {
        EXPECT_EQ(errorOf(tool, json::object({ { "jobId", 5 } })), "jobId must be a string") << tool;
        EXPECT_EQ(errorOf(tool, json::object({ { "jobId", juce::var() } })), "jobId must be a string") << tool;
    }
    EXPECT_TRUE(stemHooks.calls.empty());
}

// Without the hooks, a separation still reports what is wrong with its arguments first; only a
// call that would start a job learns that the host cannot.
TEST_F(McpStemHandlersWithoutHooksTest, ArgumentsAreJudgedBeforeTheMissingHook)
{
    const auto tone = importTone(0);
    const auto before = generation();
    // The separation rows go from faulty to faultless arguments, and only the faultless ones get
    // the message about the host. The job rows run the other way round: a jobId of 5, which is
    // refused as no string when the hook exists, is not mentioned here.
    const struct
    {
        const char* tool;
        juce::var arguments;
        const char* error;
    } cases[] = {
        { "nolk_separate_timeline_stem", json::object({ { "stem", "vocals" } }),
          "Provide audioClipIds or audioTrackId with range" },
        { "nolk_request_stem_separation", json::object({ { "stem", "VOCAL" } }),
          "stem must be one of: vocals, drum, bass, piano, electric_guitar, acoustic_guitar, synthesizer, strings, "
          "wind" },
        { "nolk_separate_timeline_stem",
          json::object({ { "stem", "vocals" },
                         { "audioClipIds", ids({ (juce::int64) tone.audioClipId }) },
                         { "importBackTrack", "yes" } }),
          "importBackTrack must be a boolean" },
        { "nolk_separate_timeline_stem",
          json::object({ { "stem", "vocals" }, { "audioClipIds", ids({ (juce::int64) tone.audioClipId }) } }),
          "Stem separation is not available in this host" },
        { "nolk_request_stem_separation",
          json::object({ { "stem", "strings" },
                         { "audioTrackId", (juce::int64) tone.audioTrackId },
                         { "startTick", 0 },
                         { "endTick", 96 },
                         { "expectedGeneration", before } }),
          "Stem separation is not available in this host" },
        // The job tools test their hook before their argument.
        { "nolk_get_stem_separation_job", json::object({}),
          "Stem separation job status is not available in this host" },
        { "nolk_get_stem_separation_job", json::object({ { "jobId", 5 } }),
          "Stem separation job status is not available in this host" },
        { "nolk_cancel_stem_separation_job", json::object({ { "jobId", 5 } }),
          "Stem separation cancellation is not available in this host" },
        { "nolk_cancel_stem_separation", json::object({}),
          "Stem separation cancellation is not available in this host" },
    };
    for (const auto& [tool, arguments, error] : cases)
        EXPECT_EQ(errorOf(tool, arguments), error) << tool << " " << json::toOneLineText(arguments);
    // The undo hooks are installed in this fixture too, so the check for undo steps means as much
    // here as with the stem hooks present.
    expectUntouched(before, "after the refusals");
}

} // namespace
} // namespace nolk::mcp::test
