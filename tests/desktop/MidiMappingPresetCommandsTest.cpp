// The MIDI page's mapping presets: names and files, and load, import, save and remove through
// the real controller with its preset folder in a folder of the test's own.
#include "DesktopControllerFixture.h"
#include "DesktopPlayerComponentTestAccess.h"

#include "desktop/controller/DesktopMidiMappingPresets.h"
#include "tests/support/ScopedConfigFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace nolk;
using namespace nolk::desktop;

// Checks the preset files on their own, then the commands that use them. The first two tests call
// the naming, writing and reading functions directly. The fixture's tests build a controller, put
// files in its preset folder, and run a command or one of the settings dialog's callbacks. They
// then compare the session's mappings, the undo step names, the footer text and the dialog's list.
// The file chooser is replaced by one that answers at once, so a test sets chooserAnswer before it
// triggers a save or an import.
domain::MidiMapping masterMapping(int controller, const char* parameterId, const char* parameterLabel)
{
    domain::MidiMapping mapping;
    mapping.source.channel = 1;
    mapping.source.number = controller;
    mapping.parameter.targetKind = domain::MidiMappedTargetKind::master;
    mapping.parameter.parameterId = parameterId;
    mapping.parameter.targetLabel = "MASTER";
    mapping.parameter.parameterLabel = parameterLabel;
    return mapping;
}

TEST(MidiMappingPresetFilesTest, NamesBecomeSafeFileNamesInThePresetFolder)
{
    const juce::File folder("/presets");
    struct NameCase
    {
        const char* name;
        const char* fileName;
    };
    // The first row is trimmed, then ':' and '?' each become '_'. The second row shows that a
    // cleaned name maps to itself, so a name taken from the list finds the same file again. Blank
    // names get the default, and an extension already there is recognised in capitals and not
    // added twice. In the last row the slash is replaced, so the dots stay part of a plain file
    // name instead of leading to the parent folder.
    for (const auto& c : std::vector<NameCase> {
             { " My:Set? ", "My_Set_.nolkmidimap" },
             { "My_Set_", "My_Set_.nolkmidimap" },
             { "   ", "MIDI Mapping Preset.nolkmidimap" },
             { "", "MIDI Mapping Preset.nolkmidimap" },
             { "Kit.NOLKMIDIMAP", "Kit.NOLKMIDIMAP" },
             { "a\\b/c*d\"e<f>g|h", "a_b_c_d_e_f_g_h.nolkmidimap" },
             { "../up", ".._up.nolkmidimap" },
         })
    {
        SCOPED_TRACE(c.name);
        const auto file = midiMappingPresetFileForName(folder, c.name);
        EXPECT_EQ(file.getFileName(), c.fileName);
        EXPECT_EQ(file.getParentDirectory(), folder) << "no name leaves the folder";
    }
}

TEST(MidiMappingPresetFilesTest, WrittenPresetsReadBackAndBrokenOnesReportWhy)
{
    nolk::test::TemporaryFolder folder;
    const auto file = folder.file("nested/Kit.nolkmidimap");
    const std::vector<domain::MidiMapping> mappings { masterMapping(7, "mix.levelDecibels", "LEVEL") };
    juce::String error;
    ASSERT_TRUE(writeMidiMappingPresetFile(file, mappings, error)) << error;
    const auto text = file.loadFileAsString();
    EXPECT_TRUE(text.endsWith("\r\n"));
    // Both spacings are accepted, so the check depends on the key and its value and not on how the
    // JSON is laid out.
    EXPECT_TRUE(text.contains("\"formatMajor\": 1") || text.contains("\"formatMajor\":1")) << text;
    EXPECT_TRUE(text.contains("\"midiMappings\"")) << text;
    EXPECT_FALSE(text.startsWithChar(static_cast<juce::juce_wchar>(0xfeff)));
    EXPECT_EQ(readMidiMappingPresetFile(file, error), mappings);

    EXPECT_FALSE(readMidiMappingPresetFile(folder.file("missing.nolkmidimap"), error));
    // The same error string is passed to each call, so every failing read has to replace the text
    // left by the one before.
    EXPECT_EQ(error, "MIDI mapping preset file does not exist");
    const auto broken = folder.file("broken.nolkmidimap");
    broken.replaceWithText("[not a preset");
    EXPECT_FALSE(readMidiMappingPresetFile(broken, error));
    EXPECT_EQ(error, "Invalid Nolk Studio MIDI mapping preset JSON.");
    const auto huge = folder.file("huge.nolkmidimap");
    // A space is one byte, so the file is exactly one byte over the limit. Its content is no valid
    // preset either, so the message also shows that the size is judged before the text is parsed.
    huge.replaceWithText(juce::String::repeatedString(" ", static_cast<int>(maximumMidiMappingPresetFileBytes) + 1));
    EXPECT_FALSE(readMidiMappingPresetFile(huge, error));
    EXPECT_EQ(error, "MIDI mapping preset file is too large");

    // A plain file stands where the preset's folder would have to be, so creating that folder
    // fails whatever rights the user running the test has.
    const auto blocked = folder.file("plain-file");
    blocked.replaceWithText("x");
    EXPECT_FALSE(writeMidiMappingPresetFile(blocked.getChildFile("Kit.nolkmidimap"), mappings, error));
    EXPECT_EQ(error, "Could not create preset folder");
}

// The members' order matters. The config folder is set up before the constructor's body makes the
// controller and asks for the preset directory. Members are destroyed in reverse, so the
// controller goes before the chooser fields its callback uses and before the config folder.
class MidiMappingPresetCommandsTest : public nolk::test::DesktopControllerFixture
{
protected:
    MidiMappingPresetCommandsTest()
    {
        DesktopControllerServices services;
        // The request is recorded before the answer is given, so a cancelled chooser is counted
        // too. The callback runs inside the call, so a test can check the result on its next line
        // without waiting. An empty juce::File, the field's initial value, stands for cancel.
        services.chooseFile = [this](const DesktopFileChooserRequest& request, std::function<void(juce::File)> done) {
            chooserRequests.push_back(request);
            done(chooserAnswer);
        };
        controller = makeController({ { "Fake device", {} } }, std::move(services));
        presets = midiMappingPresetDirectory();
    }

    using Access = DesktopPlayerComponentTestAccess;
    decltype(auto) impl() { return DesktopPlayerComponentTestAccess::controllerImpl(*controller); }
    DesktopMidiMappingPresetCommands& commands() { return Access::midiMappingPresetCommands(impl()); }
    runtime::ProjectSession& session() { return Access::core(impl()).session; }
    const std::vector<juce::String>& steps() { return Access::core(impl()).undoService.visibleUndoNames(); }
    juce::String footer() { return Access::ui(impl()).midiFooterMonitor.midiText(); }
    const std::vector<juce::String>& listed() { return Access::ui(impl()).settingsModal->midiMappingPresetNames; }
    // The index counts the leading NO entry, so the first real preset is at 1. It must name a
    // listed entry, because the lookup has no range check.
    juce::String selected()
    {
        auto& dialog = *Access::ui(impl()).settingsModal;
        return listed()[static_cast<std::size_t>(dialog.selectedMidiMappingPresetIndex)];
    }
    // A failed ASSERT_TRUE returns from this helper only; the calling test goes on and is still
    // marked as failed.
    void writePreset(const juce::String& fileName, const std::vector<domain::MidiMapping>& mappings)
    {
        juce::String error;
        ASSERT_TRUE(writeMidiMappingPresetFile(presets.getChildFile(fileName), mappings, error)) << error;
    }

    nolk::test::ScopedConfigFolder config;
    juce::File presets;
    juce::File chooserAnswer;
    std::vector<DesktopFileChooserRequest> chooserRequests;
    std::unique_ptr<DesktopPlayerComponent> controller;
    const std::vector<domain::MidiMapping> kit { masterMapping(7, "mix.levelDecibels", "LEVEL"),
                                                 masterMapping(10, "mix.pan", "PAN") };
};

TEST_F(MidiMappingPresetCommandsTest, LoadingIsOneStepThatUndoesToTheMappingsBefore)
{
    // The files are written after the controller was made and out of order, so the list expected
    // below proves both a fresh reading of the folder and the sorting.
    writePreset("My_Set_.nolkmidimap", kit);
    writePreset("alpha.nolkmidimap", {});
    writePreset("gamma.nolkmidimap", {});
    writePreset("Beta.nolkmidimap", {});
    const auto before = session().midiMappings();

    // The uncleaned name has to reach My_Set_.nolkmidimap. The undo step and the footer show the
    // name in capitals, while the list keeps the file's own spelling.
    commands().loadInternalMidiMappingPreset(" My:Set? ");
    EXPECT_EQ(session().midiMappings(), kit);
    EXPECT_EQ(steps(), (std::vector<juce::String> { "Load MIDI mapping preset MY_SET_" }));
    EXPECT_EQ(footer(), "LOADED MIDI PRESET MY_SET_");
    EXPECT_TRUE(Access::ui(impl()).modeBar.midiState()) << "the status switches the MIDI monitor on";
    // Sorting ignores case: by character code, Beta and My_Set_ would come before alpha. NO stays
    // first and is not sorted in.
    EXPECT_EQ(listed(), (std::vector<juce::String> { "NO", "alpha", "Beta", "gamma", "My_Set_" }));
    EXPECT_EQ(selected(), "My_Set_");
    EXPECT_EQ(Access::ui(impl()).settingsModal->midiMappings, kit) << "the mapping rows follow";

    // The same mappings again: a load that changes nothing is no failure and no step.
    commands().loadInternalMidiMappingPreset("My_Set_");
    // The footer already held this text, so the check is that no failure message has replaced it.
    EXPECT_EQ(footer(), "LOADED MIDI PRESET MY_SET_");
    EXPECT_EQ(steps().size(), 1u);

    // A single undo must bring back the whole earlier set, although the preset replaced it with
    // two mappings.
    ASSERT_TRUE(Access::core(impl()).undoService.undo());
    EXPECT_EQ(session().midiMappings(), before);
}

TEST_F(MidiMappingPresetCommandsTest, OpeningTheSettingsDialogListsPresetsWrittenMeanwhile)
{
    writePreset("Beta.nolkmidimap", {});
    impl().openSettingsModal();
    EXPECT_EQ(listed(), (std::vector<juce::String> { "NO", "Beta" }));

    // Another writer (an agent's preset tools) adds one and removes one while the dialog is away.
    writePreset("Drums.nolkmidimap", kit);
    ASSERT_TRUE(presets.getChildFile("Beta.nolkmidimap").deleteFile());
    impl().openSettingsModal();
    EXPECT_EQ(listed(), (std::vector<juce::String> { "NO", "Drums" }));
}

TEST_F(MidiMappingPresetCommandsTest, FailedLoadsChangeNothingAndSayWhy)
{
    commands().loadInternalMidiMappingPreset("Nowhere");
    EXPECT_EQ(footer(), "MIDI PRESET LOAD FAILED: MIDI mapping preset file does not exist");
    // The next file is written directly and not through the preset writer, so its folder has to
    // exist first.
    presets.createDirectory();
    // The JSON stops after the key, so the file exists but cannot be parsed. That gives a
    // different message from the missing file above.
    presets.getChildFile("Broken.nolkmidimap").replaceWithText("{\"midiMappings\": ");
    commands().loadInternalMidiMappingPreset("Broken");
    EXPECT_EQ(footer(), "MIDI PRESET LOAD FAILED: Invalid Nolk Studio MIDI mapping preset JSON.");
    EXPECT_TRUE(session().midiMappings().empty());
    EXPECT_TRUE(steps().empty());

    // An imported file that cannot be read is not copied in.
    chooserAnswer = presets.getChildFile("Broken.nolkmidimap");
    Access::ui(impl()).settingsModal->onLoadMidiMappingPresetFile();
    EXPECT_EQ(footer(), "MIDI PRESET LOAD FAILED: Invalid Nolk Studio MIDI mapping preset JSON.");
    EXPECT_TRUE(steps().empty());
}

TEST_F(MidiMappingPresetCommandsTest, AJsonEntryLoadsAndRemovesTheFileItWasListedFrom)
{
    // The list shows this file as "kit", without its extension. Turning that name into a file name
    // by the usual rule would give kit.nolkmidimap, which does not exist, so loading and removing
    // must both go back to the file that was listed.
    writePreset("kit.json", kit);
    Access::ui(impl()).settingsModal->onMidiMappingPresetChosen("kit");
    EXPECT_EQ(session().midiMappings(), kit);
    EXPECT_EQ(footer(), "LOADED MIDI PRESET KIT");

    Access::ui(impl()).settingsModal->onRemoveMidiMappingPreset("kit");
    EXPECT_FALSE(presets.getChildFile("kit.json").exists());
    EXPECT_EQ(footer(), "REMOVED MIDI PRESET KIT");
    EXPECT_EQ(listed(), (std::vector<juce::String> { "NO" }));
    // Removing the preset that was loaded also clears the current name.
    EXPECT_TRUE(commands().currentPresetName().isEmpty());

    // The file is already gone, so a second removal is reported as a failure.
    commands().removeInternalMidiMappingPreset("kit");
    EXPECT_EQ(footer(), "MIDI PRESET REMOVE FAILED");
}

TEST_F(MidiMappingPresetCommandsTest, SavingWritesTheChosenFileAndAnEqualInternalCopyWithoutAStep)
{
    ASSERT_TRUE(session().setMidiMappings(kit));
    // Setting the mappings up may leave a step of its own; with the history cleared, any step
    // found later comes from the save.
    Access::core(impl()).undoService.clearHistory();
    nolk::test::TemporaryFolder elsewhere;
    // The name has no extension and holds characters that the preset folder's rule replaces. The
    // chosen file keeps them and only gains the extension, while the internal copy gets the
    // cleaned name My_Set_.
    chooserAnswer = elsewhere.file("My:Set?");
    Access::ui(impl()).settingsModal->onSaveMidiMappingPresetFile();

    ASSERT_EQ(chooserRequests.size(), 1u);
    EXPECT_EQ(chooserRequests[0].title, "Save MIDI mapping preset");
    EXPECT_EQ(chooserRequests[0].patterns, "*.nolkmidimap");
    EXPECT_TRUE(chooserRequests[0].initialLocation.getFileName().endsWith(" MIDI Mapping.nolkmidimap"))
        << chooserRequests[0].initialLocation.getFullPathName();
    const auto chosen = elsewhere.file("My:Set?.nolkmidimap");
    const auto internal = presets.getChildFile("My_Set_.nolkmidimap");
    ASSERT_TRUE(chosen.existsAsFile());
    ASSERT_TRUE(internal.existsAsFile());
    EXPECT_EQ(chosen.loadFileAsString(), internal.loadFileAsString());
    EXPECT_EQ(footer(), "SAVED MIDI PRESET MY_SET_");
    EXPECT_EQ(selected(), "My_Set_");
    EXPECT_TRUE(steps().empty());

    // The next save proposes the current preset.
    chooserAnswer = juce::File();
    Access::ui(impl()).settingsModal->onSaveMidiMappingPresetFile();
    // The proposal is the cleaned internal name, not the name typed into the chooser before.
    EXPECT_EQ(chooserRequests.back().initialLocation.getFileName(), "My_Set_.nolkmidimap");
}

TEST_F(MidiMappingPresetCommandsTest, AnImportIsCopiedInUnderItsCleanedNameAppliedAndSelected)
{
    nolk::test::TemporaryFolder elsewhere;
    juce::String error;
    // The '?' becomes '_', the space stays, and .json gives way to the preset extension, so the
    // copy is named Live Rig_.nolkmidimap.
    chooserAnswer = elsewhere.file("Live Rig?.json");
    ASSERT_TRUE(writeMidiMappingPresetFile(chooserAnswer, kit, error));
    Access::ui(impl()).settingsModal->onLoadMidiMappingPresetFile();

    ASSERT_EQ(chooserRequests.size(), 1u);
    EXPECT_EQ(chooserRequests[0].title, "Load MIDI mapping preset");
    EXPECT_EQ(chooserRequests[0].patterns, "*.nolkmidimap;*.json");
    EXPECT_EQ(readMidiMappingPresetFile(presets.getChildFile("Live Rig_.nolkmidimap"), error), kit);
    EXPECT_EQ(session().midiMappings(), kit);
    EXPECT_EQ(steps(), (std::vector<juce::String> { "Load MIDI mapping preset LIVE RIG_" }));
    EXPECT_EQ(selected(), "Live Rig_");

    // A cancelled chooser does nothing.
    chooserAnswer = juce::File();
    Access::ui(impl()).settingsModal->onLoadMidiMappingPresetFile();
    EXPECT_EQ(steps().size(), 1u);
}

TEST_F(MidiMappingPresetCommandsTest, AMappingRowsRemoveIsOneNamedStep)
{
    ASSERT_TRUE(session().setMidiMappings(kit));
    Access::core(impl()).undoService.clearHistory();
    Access::ui(impl()).settingsModal->onMidiMappingRemoved(kit[1].parameter);
    // The label comes from the same function the application can use, so the checks below fix the
    // wording around it and not the label itself.
    const auto label = DesktopMidiMappedParameters::midiMappedParameterLabel(kit[1].parameter);
    EXPECT_EQ(steps(), (std::vector<juce::String> { "Remove MIDI map for " + label }));
    EXPECT_EQ(footer(), "REMOVED MIDI MAP FOR " + label);
    // Only the PAN mapping goes; the LEVEL mapping on the same channel and target stays as it was.
    EXPECT_EQ(session().midiMappings(), (std::vector<domain::MidiMapping> { kit[0] }));
    Access::ui(impl()).settingsModal->onMidiMappingRemoved(kit[1].parameter);
    EXPECT_EQ(steps().size(), 1u) << "nothing left to remove: no empty step";
}

} // namespace
