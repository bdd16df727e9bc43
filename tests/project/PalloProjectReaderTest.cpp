/*
 * Feeds XML text to parsePalloProject and checks the PalloDecodedProject that comes back. A test
 * edits the elements of a PalloProjectFile through the references it hands out and only then takes
 * its text, so edits have to come before decoded is called. The tests cover how numbers are held
 * to their ranges, which attribute wins when two set the same value, what stands in for absent
 * ones, and which texts are refused with an exception.
 */
#include "project/importers/ForeignImportLimits.h"
#include "project/importers/PalloProjectReader.h"
#include "tests/support/PalloTestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

using namespace nolk::project;
using nolk::test::PalloProjectFile;

namespace
{
PalloDecodedProject decoded(const PalloProjectFile& file)
{
    return parsePalloProject(file.text(), ForeignImportLimits {});
}

// Turns the outcome into a string for one EXPECT_EQ: the exception's message, or "no failure" when
// parsing succeeds, which matches none of the expected messages. An exception that is no
// std::runtime_error passes through and fails the test.
std::string failureOf(const std::string& text)
{
    try
    {
        parsePalloProject(text, ForeignImportLimits {});
    }
    catch (const std::runtime_error& error)
    {
        return error.what();
    }

    return "no failure";
}

TEST(PalloProjectReaderTest, PatternAndSongValuesAreLimited)
{
    // A row sets one attribute but states both results, so the value left alone shows its default:
    // 16 steps or 50 percent swing.
    struct Case
    {
        juce::String attribute;
        juce::String value;
        int steps;
        int swing;
    };

    // Steps are held to 1 to 64 and swing to 50 to 75: 100 steps become 64 and a swing of 10
    // becomes 50, while 20 and 60 pass unchanged.
    const Case cases[] = {
        { "patternStepCount", "0", 1, 50 },      { "patternStepCount", "100", 64, 50 },
        { "patternStepCount", "20", 20, 50 },    { "patternSwingPercent", "10", 16, 50 },
        { "patternSwingPercent", "90", 16, 75 }, { "patternSwingPercent", "60", 16, 60 },
    };

    for (const auto& c : cases)
    {
        PalloProjectFile file;
        file.addPattern(0).setAttribute(c.attribute, c.value);

        const auto project = decoded(file);
        ASSERT_EQ(project.patterns.size(), 1u);
        EXPECT_EQ(project.patterns[0].stepCount, c.steps) << c.attribute << "=" << c.value;
        EXPECT_EQ(project.patterns[0].swingPercent, c.swing) << c.attribute << "=" << c.value;
    }

    PalloProjectFile file;
    // Repeat counts below 1 are raised to 1, so 0 and -4 both end as 1 while 5 stays.
    file.addSongEntry(3, 0);
    file.addSongEntry(1, -4);
    file.addSongEntry(2, 5);
    // An entry without attributes is not dropped: it reads as pattern 0 played once, hence the
    // four entries.
    file.projectState().getChildByName("Song")->createNewChildElement("SongEntry");

    const auto song = decoded(file).song;
    ASSERT_EQ(song.size(), 4u);
    EXPECT_EQ(song[0].patternIndex, 3);
    EXPECT_EQ(song[0].repeatCount, 1);
    EXPECT_EQ(song[1].repeatCount, 1);
    EXPECT_EQ(song[2].repeatCount, 5);
    EXPECT_EQ(song[3].patternIndex, 0);
    EXPECT_EQ(song[3].repeatCount, 1);
}

TEST(PalloProjectReaderTest, TempoComesFromTheLastManualBpmWithinTheRange)
{
    struct Case
    {
        std::vector<juce::String> values;
        double tempo;
    };

    // Tempo is held to 20 to 320. Both comparisons of a range check are false for NaN, so that row
    // makes sure it ends at the default 120, as with no tempo at all.
    const Case cases[] = {
        { { "500" }, 320.0 }, { { "5" }, 20.0 }, { {}, 120.0 }, { { "90", "140.5" }, 140.5 }, { { "nan" }, 120.0 }
    };

    for (const auto& c : cases)
    {
        PalloProjectFile file;

        for (const auto& value : c.values)
            file.setTempo(value);

        EXPECT_DOUBLE_EQ(decoded(file).tempo, c.tempo) << c.values.size();
    }
}

TEST(PalloProjectReaderTest, PadEffectControlsAndSlots)
{
    PalloProjectFile file;
    auto& pitch = file.pad(0);
    // Both attributes set control 0; pitchControl wins, so 0.25 is expected and not 0.9.
    pitch.setAttribute("effectPageControl0", 0.9);
    pitch.setAttribute("pitchControl", 0.25);

    auto& enabled = file.pad(1);
    // The effect type picks the entry of effectControls that takes effectControl: with type 2, the
    // 1.7 lands in entry 2, cut to 1.0.
    enabled.setAttribute("insertEffectType", 2);
    enabled.setAttribute("effectType", 5);
    enabled.setAttribute("effectEnabled", 1);
    enabled.setAttribute("effectControl", 1.7);

    auto& disabled = file.pad(2);
    disabled.setAttribute("insertEffectType", 2);
    // With the effect off, effectControl is not carried into entry 2, so the 0.3 of
    // effectPageControl2 stays.
    disabled.setAttribute("effectEnabled", 0);
    disabled.setAttribute("effectControl", 1.7);
    disabled.setAttribute("effectPageControl2", 0.3);

    auto& slots = file.pad(3);
    // Slot types are held to 0 to 19, so 25 gives 19 and -4 gives 0; slots without an attribute
    // keep their defaults 2, 3 and 4. Controls are held to 0.0 to 1.0, and timeControl sets entry
    // 1.
    slots.setAttribute("effectSlotType0", 25);
    slots.setAttribute("effectSlotType1", -4);
    slots.setAttribute("effectSlotType5", 11);
    slots.setAttribute("effectPageControl7", 3.5);
    slots.setAttribute("timeControl", -1.0);

    auto& olderType = file.pad(4);
    olderType.setAttribute("effectType", 6);
    olderType.setAttribute("effectEnabled", 1);
    olderType.setAttribute("effectControl", 0.4);
    // Both positions exceed a 32-bit integer, so reading them through an int would break the
    // checks below.
    olderType.setAttribute("trimStartSample", "5000000000");
    olderType.setAttribute("lengthInSamples", "9000000000");

    const auto pads = decoded(file).pads;

    EXPECT_FLOAT_EQ(pads[0].effect.effectControls[0], 0.25f);
    EXPECT_FLOAT_EQ(pads[1].effect.effectControls[2], 1.0f);
    EXPECT_EQ(pads[1].effect.effectType, 2) << "the insert type wins over the older name";
    EXPECT_FLOAT_EQ(pads[1].effect.effectControl, 1.7f) << "the single effect's own control is kept as read";
    EXPECT_FLOAT_EQ(pads[2].effect.effectControls[2], 0.3f);
    EXPECT_EQ(pads[3].effect.effectSlots, (PalloEffectSlots { 19, 0, 2, 3, 4, 11 }));
    EXPECT_FLOAT_EQ(pads[3].effect.effectControls[7], 1.0f);
    EXPECT_FLOAT_EQ(pads[3].effect.effectControls[1], 0.0f);
    EXPECT_EQ(pads[4].effect.effectType, 6);
    EXPECT_FLOAT_EQ(pads[4].effect.effectControls[6], 0.4f);
    EXPECT_EQ(pads[4].trimStartSample, 5000000000);
    EXPECT_EQ(pads[4].trimEndSample, 9000000000) << "the trim end defaults to the pad's length";

    const PalloPad defaults;
    EXPECT_EQ(pads[5].effect.effectSlots, defaults.effect.effectSlots);
    EXPECT_EQ(pads[5].effect.effectControls, palloDefaultEffectControls);
    EXPECT_DOUBLE_EQ(pads[5].pitchControl, 0.5);
    EXPECT_EQ(pads[5].qualityMode, 1);
    EXPECT_EQ(pads[5].channelMode, 1);
}

TEST(PalloProjectReaderTest, BankAndMasterEffectsAndChokes)
{
    PalloProjectFile file;
    auto& ui = file.uiState();
    ui.setAttribute("bankAChokeEnabled", 1);
    // A 2 counts as enabled just as 1 does; banks B and D have no attribute and stay off.
    ui.setAttribute("bankCChokeEnabled", 2);
    ui.setAttribute("bankBEffectType", 1);
    ui.setAttribute("bankBEffectEnabled", 1);
    ui.setAttribute("bankBEffectControl", 0.8);
    ui.setAttribute("bankDSlotType2", 14);
    ui.setAttribute("bankDControl14", 0.6);
    // The insert type 16 wins over 2, so 0.3 lands in entry 16. Slot type 40 is cut to 19.
    ui.setAttribute("masterInsertEffectType", 16);
    ui.setAttribute("masterEffectType", 2);
    ui.setAttribute("masterEffectEnabled", 1);
    ui.setAttribute("masterEffectControl", 0.3);
    ui.setAttribute("masterSlotType0", 40);

    const auto project = decoded(file);

    EXPECT_EQ(project.chokeEnabled, (std::array<bool, 4> { true, false, true, false }));
    EXPECT_FLOAT_EQ(project.banks[1].effectControls[1], 0.8f);
    EXPECT_TRUE(project.banks[1].effectEnabled);
    EXPECT_EQ(project.banks[3].effectSlots, (PalloEffectSlots { 6, 3, 14, 8, 9, 10 }));
    EXPECT_FLOAT_EQ(project.banks[3].effectControls[14], 0.6f);
    EXPECT_EQ(project.master.effectType, 16);
    EXPECT_FLOAT_EQ(project.master.effectControls[16], 0.3f);
    EXPECT_EQ(project.master.effectSlots, (PalloEffectSlots { 19, 6, 3, 8, 9, 10 }));

    const auto withoutUi = decoded(PalloProjectFile {});
    EXPECT_EQ(withoutUi.chokeEnabled, (std::array<bool, 4> {}));
    EXPECT_EQ(withoutUi.banks[0].effectSlots, palloDefaultBankEffectSlots);
    EXPECT_EQ(withoutUi.master.effectSlots, palloDefaultMasterEffectSlots);
}

TEST(PalloProjectReaderTest, PatternRowsDecodeOrStayEmpty)
{
    PalloProjectFile file;
    auto& pattern = file.addPattern(16);
    // The explicit length keeps the zero byte; built from the literal alone, the string would end
    // after one byte.
    PalloProjectFile::setRow(pattern, "patternRowMask", 0, std::string("\x01\x00\x01", 3));
    PalloProjectFile::setRow(pattern, "patternRowVelocities", 31, "\x7f\xff");
    // These two are written raw, not through setRow: the first promises 3 bytes but carries too
    // little text, the second has no count. Both rows end empty without failing the project.
    pattern.setAttribute("patternRowMask1", "3.AB");
    pattern.setAttribute("patternRowMask2", "no dot here");
    PalloProjectFile::setRow(pattern, "patternRowPans", 2, "");

    const auto rows = decoded(file).patterns.at(0);

    EXPECT_EQ(rows.rowMask[0], std::string("\x01\x00\x01", 3));
    EXPECT_EQ(rows.rowVelocities[31], "\x7f\xff");
    EXPECT_EQ(rows.rowMask[1], "") << "a text shorter than its count decodes to nothing";
    EXPECT_EQ(rows.rowMask[2], "");
    EXPECT_EQ(rows.rowPans[2], "");
    EXPECT_EQ(rows.rowGateLengths[0], "");
}

TEST(PalloProjectReaderTest, WhatIsNoPalloProjectFails)
{
    // 32 pads are a minimum: 31 fail, while 33 decode to 33.
    PalloProjectFile thirtyOne(31);
    PalloProjectFile thirtyThree(33);
    PalloProjectFile withoutState;
    withoutState.root().removeChildElement(&withoutState.projectState(), true);
    PalloProjectFile withoutPads;
    withoutPads.projectState().removeChildElement(withoutPads.projectState().getChildByName("Pads"), true);
    PalloProjectFile strayPads;
    strayPads.projectState().getChildByName("Pads")->createNewChildElement("Note");

    EXPECT_EQ(failureOf(thirtyOne.text()), "PALLO project must contain 32 pad slots.");
    EXPECT_EQ(failureOf(withoutPads.text()), "PALLO project must contain 32 pad slots.");
    EXPECT_EQ(failureOf(withoutState.text()), "PALLO project is missing ProjectState.");
    // The root's own tag is checked, so a ProjectState inside another root does not help. Text
    // that is no XML gets the same message.
    EXPECT_EQ(failureOf("<OtherState><ProjectState/></OtherState>"), "Selected file is not a PALLO project.");
    EXPECT_EQ(failureOf("not xml at all"), "Selected file is not a PALLO project.");
    EXPECT_EQ(failureOf(""), "Selected file is not a PALLO project.");
    EXPECT_EQ(decoded(thirtyThree).pads.size(), 33u);
    EXPECT_EQ(decoded(strayPads).pads.size(), 32u) << "elements of another tag are skipped";
}
} // namespace
