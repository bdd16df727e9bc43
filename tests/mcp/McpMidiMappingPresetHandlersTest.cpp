// The MIDI-mapping preset tools over a preset folder in a private configuration folder: file
// names made from preset names, the file format, the list, removal and loading as one undo step,
// and the refusals that touch no file and leave the project as it was.
#include "McpControllerUndoHooks.h"
#include "ToolErrorMessage.h"
#include "host/HeadlessMcpHost.h"
#include "mcp/McpJson.h"
#include "mcp/tools/McpMidiMappingPresetHandlers.h"
#include "project/MidiMappingPresetFiles.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "tests/support/HostilePaths.h"
#include "tests/support/ScopedConfigFolder.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <string>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
using Names = std::vector<juce::String>;

// Builds a mapping on the master target directly, without the tools. The source kind keeps its
// default and the parameter id doubles as the label, so two calls with equal arguments compare
// equal as whole mappings.
domain::MidiMapping controllerMapping(int number, const char* parameterId)
{
    domain::MidiMapping mapping;
    mapping.source.channel = 1;
    mapping.source.number = number;
    mapping.parameter.targetKind = domain::MidiMappedTargetKind::master;
    mapping.parameter.parameterId = parameterId;
    mapping.parameter.parameterLabel = parameterId;
    mapping.parameter.targetLabel = "MASTER";
    return mapping;
}

// Calls the preset tools directly on a headless host that starts with one mapping. The hooks are
// filled in after the host is built, because they take its session and sequencer while its
// callbacks lead back to them.
class McpMidiMappingPresetHandlersTest : public ::testing::Test
{
protected:
    McpMidiMappingPresetHandlersTest()
    {
        hooks = std::make_unique<McpControllerUndoHooks>(host.session(), host.sequencer());
        // Set on the session itself and not through a tool, so it leaves no hook call and no undo
        // step. The tests that compare exact undo names or expect no calls rely on this.
        host.session().setMidiMapping(controllerMapping(7, "mix.levelDecibels"));
    }

    juce::var save(const juce::var& arguments) { return handlers::saveMidiMappingPreset(host.service())(arguments); }
    juce::var removePreset(const juce::var& arguments)
    {
        return handlers::removeMidiMappingPreset(host.service())(arguments);
    }
    juce::var load(const juce::var& arguments) { return handlers::loadMidiMappingPreset(host.service())(arguments); }

    // Gives the path without making the folder, which is why a test can ask afterwards whether a
    // refused call created it.
    juce::File presets() const { return project::midiMappingPresetDirectory(); }
    // Looks at files directly in the preset folder, not at subfolders, and sorts them ignoring
    // case because a directory is read in no fixed order. A folder that does not exist gives an
    // empty list.
    juce::StringArray presetFileNames() const
    {
        juce::StringArray names;
        for (const auto& file : presets().findChildFiles(juce::File::findFiles, false))
            names.add(file.getFileName());
        names.sort(true);
        return names;
    }
    // A preset file written by hand, as another program or an older version might.
    void writeFile(const juce::File& file, const juce::String& text) const
    {
        // Makes missing parent folders too and succeeds when the folder is already there. A failed
        // ASSERT leaves this helper alone, not the test that called it.
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithText(text));
    }

    // Declared first, so the private configuration folder is in place before the host is built and
    // is still there while the host is torn down.
    nolk::test::ScopedConfigFolder config;
    // Holds the files given by "path", apart from the preset folder, so a test can tell a shared
    // file from the stored preset.
    nolk::test::TemporaryFolder elsewhere;
    // The undo history records only on the message thread: this thread becomes it.
    juce::MessageManager* const messageThread = juce::MessageManager::getInstance();
    // Stands before host so that the empty pointer exists when the installer below names it, and
    // so that the host goes first on destruction.
    std::unique_ptr<McpControllerUndoHooks> hooks;
    HeadlessMcpHost host { {}, [this](auto& callbacks) { McpControllerUndoHooks::install(callbacks, hooks); } };
};

TEST_F(McpMidiMappingPresetHandlersTest, SavingNamesTheFileAfterTheCleanedName)
{
    // Outer spaces are trimmed and characters such as "/", ":", "*" and "?" each become "_", so "
    // a/b:c " gives "a_b_c" while the space inside "Live *Rig?" stays. A blank name falls back to
    // a default, and an extension already there in capitals is neither doubled nor rewritten.
    const std::vector<std::pair<const char*, const char*>> cases {
        { " a/b:c ", "a_b_c.nolkmidimap" },
        { " \t", "MIDI Mapping Preset.nolkmidimap" },
        { "X.NOLKMIDIMAP", "X.NOLKMIDIMAP" },
        { "Live *Rig?", "Live _Rig_.nolkmidimap" },
    };
    for (const auto& [name, fileName] : cases)
    {
        save(json::object({ { "name", name } }));
        EXPECT_TRUE(presets().getChildFile(fileName).existsAsFile()) << name;
    }
    // The preset folder sits beside the discovery file, which ties it to the private configuration
    // folder and not to the user's own.
    EXPECT_EQ(presets().getParentDirectory(), config.discoveryFile().getParentDirectory());
    EXPECT_EQ(presets().getFileName(), "MIDI Mapping Presets");

    // UTF-8 without a byte-order mark, CR LF line ends, and the mappings read back.
    juce::MemoryBlock bytes;
    ASSERT_TRUE(presets().getChildFile("a_b_c.nolkmidimap").loadFileAsData(bytes));
    const auto written = bytes.toString();
    // A byte-order mark would come before the brace and fail this check.
    EXPECT_TRUE(written.startsWith("{"));
    EXPECT_TRUE(written.endsWith("\r\n"));
    // With the CR LF pairs taken out, any line feed still left would be a bare one.
    EXPECT_FALSE(written.replace("\r\n", "").containsChar('\n'));
    juce::String error;
    EXPECT_EQ(project::readMidiMappingPresetFile(presets().getChildFile("a_b_c.nolkmidimap"), error),
              host.session().midiMappings());
}

// A save with a path writes two files: the preset under its name in the preset folder and a copy
// at the path. The copy's extension is replaced when it is another one (kit.json becomes
// kit.nolkmidimap) and added when there is none.
TEST_F(McpMidiMappingPresetHandlersTest, ASharedCopyAlwaysEndsInThePresetExtension)
{
    const auto shared = elsewhere.file("share/kit.json");
    const auto answer = save(json::object({ { "name", "Kit" }, { "path", shared.getFullPathName() } }));
    EXPECT_FALSE(shared.exists());
    EXPECT_TRUE(elsewhere.file("share/kit.nolkmidimap").existsAsFile());
    save(json::object({ { "name", "Kit" }, { "path", elsewhere.file("plain").getFullPathName() } }));
    EXPECT_TRUE(elsewhere.file("plain.nolkmidimap").existsAsFile());
    // The answer lists the preset folder alone, so the shared copy is not in it.
    EXPECT_EQ(json::toOneLineText(answer),
              json::toOneLineText(json::object(
                  { { "ok", true },
                    { "presetDirectory", presets().getFullPathName() },
                    { "presets", json::array({ json::object({ { "name", "Kit" },
                                                              { "path", presets().getChildFile("Kit.nolkmidimap")
                                                                            .getFullPathName() } }) }) } })));

    // A path that is not absolute is refused before either copy is written.
    EXPECT_EQ(messageOf([&] { save(json::object({ { "name", "Other" }, { "path", "presets/x.nolkmidimap" } })); }),
              "path must be an absolute path");
    // "Kit" was saved twice and is still one file: saving under a used name overwrites it. "Other"
    // is absent although its name was valid, so the path is checked before the named preset is
    // written.
    EXPECT_EQ(presetFileNames(), juce::StringArray({ "Kit.nolkmidimap" }));
    // A relative path would have been resolved against the working directory, so that is where a
    // stray folder would turn up.
    EXPECT_FALSE(juce::File::getCurrentWorkingDirectory().getChildFile("presets").exists());
}

TEST_F(McpMidiMappingPresetHandlersTest, TheListIsSortedIgnoringCaseAndHoldsJsonPresets)
{
    // Listing before the first save is no error: the folder is missing, yet the answer has an
    // empty list and the folder's path.
    const auto empty = handlers::presetListResult(presets());
    EXPECT_EQ(empty["presets"].size(), 0);
    EXPECT_EQ(empty["presetDirectory"].toString(), presets().getFullPathName());

    // Saved out of order and in mixed case: a plain character comparison would put "Beta" before
    // "alpha", since capitals come first.
    save(json::object({ { "name", "Beta" } }));
    save(json::object({ { "name", "alpha" } }));
    writeFile(presets().getChildFile("kit.json"), R"({"midiMappings": []})");
    writeFile(presets().getChildFile("notes.txt"), "not a preset");
    // A folder with the preset extension must not be listed, so the name alone does not make a
    // preset.
    ASSERT_TRUE(presets().getChildFile("folder.nolkmidimap").createDirectory());

    Names names;
    const auto listed = handlers::presetListResult(presets());
    for (const auto& preset : *listed["presets"].getArray())
        names.push_back(preset["name"].toString());
    EXPECT_EQ(names, (Names { "alpha", "Beta", "kit" }));
    // The name is listed without its extension, so the path is what tells a .json preset from a
    // .nolkmidimap one.
    EXPECT_EQ(listed["presets"][2]["path"].toString(), presets().getChildFile("kit.json").getFullPathName());
}

TEST_F(McpMidiMappingPresetHandlersTest, RemovingFindsTheNamedPresetOrItsJsonFile)
{
    save(json::object({ { "name", "Drums" } }));
    writeFile(presets().getChildFile("kit.json"), R"({"midiMappings": []})");

    EXPECT_EQ(messageOf([&] { removePreset(json::object({ { "name", "Bass" } })); }),
              "MIDI mapping preset does not exist");
    // The name is trimmed as it is on saving. No kit.nolkmidimap exists, so the removal goes on to
    // kit.json.
    const auto answer = removePreset(json::object({ { "name", " kit " } }));
    EXPECT_EQ(presetFileNames(), juce::StringArray({ "Drums.nolkmidimap" }));
    EXPECT_EQ(answer["presets"].size(), 1);
    removePreset(json::object({ { "name", "Drums" } }));
    EXPECT_TRUE(presetFileNames().isEmpty());
}

TEST_F(McpMidiMappingPresetHandlersTest, LoadingReplacesTheMappingsAsOneStep)
{
    // Both keys: the file at "path" is read and stored under "name".
    const auto shared = elsewhere.file("rig.nolkmidimap");
    // Written with the file function and not with the save tool, so the preset folder is still
    // empty and whatever appears there comes from the load.
    ASSERT_EQ(project::writeMidiMappingPresetFile(shared, { controllerMapping(1, "mix.pan"),
                                                            controllerMapping(2, "mix.sendALevel") }),
              project::MidiMappingPresetWrite::written);
    const auto answer = load(json::object({ { "name", "Live Rig" }, { "path", shared.getFullPathName() } }));
    // The fixture's mapping on controller 7 is gone: a load replaces the whole list and does not
    // merge into it.
    EXPECT_EQ(host.session().midiMappings(),
              (std::vector<domain::MidiMapping> { controllerMapping(1, "mix.pan"),
                                                  controllerMapping(2, "mix.sendALevel") }));
    EXPECT_EQ(answer["mappings"].size(), 2);
    EXPECT_EQ(static_cast<int>(answer["modelGeneration"]), static_cast<int>(host.session().getModelGeneration()));
    EXPECT_EQ(presetFileNames(), juce::StringArray({ "Live Rig.nolkmidimap" }));

    // A ".json" preset loads by its name, and a file with neither list loads none.
    writeFile(presets().getChildFile("kit.json"), R"({"format": "nolk-midi-mapping-preset"})");
    load(json::object({ { "name", "kit" } }));
    EXPECT_TRUE(host.session().midiMappings().empty());
    // Loading by name reads the file where it lies: no kit.nolkmidimap was made next to kit.json.
    EXPECT_EQ(presetFileNames(), juce::StringArray({ "kit.json", "Live Rig.nolkmidimap" }));

    // By path alone the file's own name names the preset.
    load(json::object({ { "path", shared.getFullPathName() } }));
    EXPECT_TRUE(presets().getChildFile("rig.nolkmidimap").existsAsFile());

    // One step per load, however many mappings it brings: two, none and two here. The preset's
    // name is put in capitals for the step.
    EXPECT_EQ(hooks->undoService.visibleUndoNames(),
              (Names { "Load MIDI mapping preset LIVE RIG", "Load MIDI mapping preset KIT",
                       "Load MIDI mapping preset RIG" }));
}

// The generation, the hook calls and the preset folder are compared once after the whole table, so
// a single case that changed something would fail the test.
TEST_F(McpMidiMappingPresetHandlersTest, RefusedLoadsKeepTheMappingsAndRecordNothing)
{
    const auto notAnObject = elsewhere.file("broken.nolkmidimap");
    // Valid JSON, but an array: a preset must have an object at its root, and this is refused with
    // the same message as broken JSON.
    writeFile(notAnObject, "[1, 2]");
    const auto mappings = host.session().midiMappings();
    const auto generation = host.session().getModelGeneration();

    // No preset "x" exists, yet the last case answers with the stale generation, so that check
    // comes before the file is looked for.
    const std::vector<std::pair<juce::var, std::string>> cases {
        { json::object({}), "Provide name or path" },
        { json::object({ { "path", notAnObject.getFullPathName() } }), "Invalid Nolk Studio MIDI mapping preset JSON." },
        { json::object({ { "name", "Missing" } }), "MIDI mapping preset file does not exist" },
        { json::object({ { "path", elsewhere.file("missing.nolkmidimap").getFullPathName() } }),
          "MIDI mapping preset file does not exist" },
        { json::object({ { "path", "presets/x.nolkmidimap" } }), "path must be an absolute path" },
        { json::object({ { "name", 5 } }), "name must be a string" },
        { json::object({ { "name", "x" }, { "expectedGeneration", static_cast<int>(generation) + 1 } }),
          "Stale expectedGeneration: the project is now at generation " + std::to_string(generation)
              + ". Re-read state (nolk_get_project_state) and retry." },
    };
    // The init-capture is needed because a structured binding cannot be captured by a plain [&]
    // before C++20.
    for (const auto& [arguments, expected] : cases)
        EXPECT_EQ(messageOf([&, &arguments = arguments] { load(arguments); }), expected) << json::toOneLineText(arguments);

    EXPECT_EQ(host.session().midiMappings(), mappings);
    EXPECT_EQ(host.session().getModelGeneration(), generation);
    EXPECT_TRUE(hooks->calls.empty());
    // A load by path normally stores the preset as well, so a folder here would mean that a
    // refused file had been stored.
    EXPECT_FALSE(presets().exists());
}

// A path that is no regular file is refused without waiting on it or reading without end: a FIFO
// once froze the application until something wrote to it, /dev/zero was read at 85 MB/s.
TEST_F(McpMidiMappingPresetHandlersTest, APathThatIsNoRegularFileIsRefusedAtOnce)
{
    const nolk::test::HostilePaths hostile(elsewhere, ".nolkmidimap");
    const auto mappings = host.session().midiMappings();

    for (const auto& path : hostile.all())
    {
        // Names the path in any failure below, since the loop runs the same checks for each of
        // them.
        SCOPED_TRACE(path.label);
        std::string message;
        EXPECT_TRUE(hostile.returnsPromptly([&] {
            message = messageOf([&] { load(json::object({ { "path", path.file.getFullPathName() } })); });
        }));
        // Which of the two refusals comes depends on the path, so either is accepted; an empty
        // message, meaning that the load went through, is not.
        EXPECT_TRUE(message == "MIDI mapping preset path is not a regular file"
                    || message == "MIDI mapping preset file does not exist")
            << message;
    }

    EXPECT_EQ(host.session().midiMappings(), mappings);
    EXPECT_FALSE(presets().exists());
}

// A path longer than the system allows is refused before any folder is made on its way.
TEST_F(McpMidiMappingPresetHandlersTest, ASaveRefusedForItsPathMakesNoFolder)
{
    // 1500 times "/abc" makes 6000 characters, beyond the usual 4096 on Linux and 1024 on macOS.
    // The single folder names are short, so the total length is what gets refused.
    const auto tooLong = elsewhere.folder().getFullPathName() + juce::String::repeatedString("/abc", 1500) + "/x";
    EXPECT_EQ(messageOf([&] { save(json::object({ { "name", "Kit" }, { "path", tooLong } })); }),
              "path is longer than a file path may be");
    // Creating a folder with its parents works from the top down, so a late failure would leave a
    // chain of "abc" folders here.
    EXPECT_EQ(elsewhere.folder().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    EXPECT_FALSE(presets().exists());

    // The file function is called without the tool's own path check in front and has to refuse as
    // well, again with nothing left behind.
    EXPECT_EQ(project::writeMidiMappingPresetFile(juce::File(tooLong + ".nolkmidimap"), host.session().midiMappings()),
              project::MidiMappingPresetWrite::folderNotCreated);
    EXPECT_EQ(elsewhere.folder().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

TEST_F(McpMidiMappingPresetHandlersTest, AWriteFailingHalfWayLeavesTheOldPresetReadable)
{
    const auto preset = presets().getChildFile("Drums.nolkmidimap");
    const std::vector<domain::MidiMapping> old { controllerMapping(7, "mix.levelDecibels") };
    ASSERT_EQ(project::writeMidiMappingPresetFile(preset, old), project::MidiMappingPresetWrite::written);

    // Takes the place of the function that writes the text into the stream: it puts out the first
    // half and returns false to report failure. The byte count is taken from the half itself,
    // since characters and UTF-8 bytes can differ in number.
    const auto halfThenFail = [](juce::OutputStream& stream, const juce::String& text) {
        const auto half = text.substring(0, text.length() / 2);
        stream.write(half.toRawUTF8(), half.getNumBytesAsUTF8());
        return false;
    };
    EXPECT_EQ(project::writeMidiMappingPresetFile(preset, { controllerMapping(1, "mix.pan") }, halfThenFail),
              project::MidiMappingPresetWrite::fileNotWritten);

    juce::String error;
    // The new text holds a different mapping, so reading back the old list shows that the failed
    // write never reached the preset file itself.
    EXPECT_EQ(project::readMidiMappingPresetFile(preset, error), old) << error;
    // Hidden files are listed too, so a temporary file left beside the preset would show up here.
    EXPECT_EQ(presetFileNames(), juce::StringArray({ "Drums.nolkmidimap" })) << "no half-written file is left";
}

} // namespace
} // namespace nolk::mcp::test
