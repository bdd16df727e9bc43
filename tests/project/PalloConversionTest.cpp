/*
 * Checks how a Pallo project file becomes a project package. The fixture writes a built file to
 * disk, imports it through the library service and keeps the result, so a test can compare the
 * returned model with its input and also look at the asset files in the new package. Pads,
 * samples, playback settings, mute groups and effects are covered this way. The final two tests
 * skip the import and call the effect conversion directly, first for single effects and then for a
 * whole chain.
 */
#include "domain/InsertEffectParamLayout.h"
#include "project/importers/PalloProjectConversion.h"
#include "tests/project/LibraryTestSupport.h"
#include "tests/support/PalloTestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace nolk;
using namespace nolk::project;
using namespace nolk::project::test;
using nolk::test::PalloProjectFile;
using nolk::test::pcmWavBytes;

namespace
{
// A test calls imported() before it uses assetFiles() or result, since both depend on the package
// that the import creates.
class PalloConversionTest : public LibraryFixture
{
protected:
    // Imports the file and hands back the project read from the new package.
    domain::ProjectModel imported(const PalloProjectFile& file)
    {
        const auto source = temporary.file("incoming/Beat.pallo");
        file.writeTo(source);
        result = service().importProject(source);
        // EXPECT_TRUE rather than ASSERT_TRUE, because GoogleTest's fatal assertions cannot be
        // used in a function that returns a value.
        EXPECT_TRUE(result.ok) << result.code << ": " << result.message;
        // Returned by value, so the test's project does not depend on result afterwards.
        return result.document.model();
    }

    // Group and slot count from zero here, while slotIndex() in the model counts from one. at()
    // throws on a wrong index. The reference points into project, which has to outlive it.
    static const domain::PadTrackModel& padOf(const domain::ProjectModel& project, int group, int slot)
    {
        return project.groups().at(static_cast<std::size_t>(group)).padTracks().at(static_cast<std::size_t>(slot));
    }

    // The sample of Pallo pad p, which lands on group p / 8, slot p % 8.
    static const domain::AudioSampleSource& sampleOf(const domain::ProjectModel& project, int p)
    {
        const auto* sample = padOf(project, p / 8, p % 8).audioSampleSource();
        EXPECT_NE(sample, nullptr) << "pallo pad " << p;
        // Static because a reference is returned: a missing sample is reported above, and the test
        // can go on with this empty one instead of following a null pointer.
        static const domain::AudioSampleSource none;
        return sample != nullptr ? *sample : none;
    }

    std::vector<std::string> assetFiles() const { return entryNames(result.packageLocation.getChildFile("assets")); }

    ProjectOperationResult result;
};

TEST_F(PalloConversionTest, PadsLandOnTheFirstEightSlotsOfGroupsAToD)
{
    PalloProjectFile file;
    // Pad 9 goes to group 9 / 8 = 1 and slot 9 % 8 = 1, whose slotIndex() is 2. Pad 31, the last
    // of the four banks, goes to group 3 and slot 7.
    file.setSample(9, "snare", pcmWavBytes(1, 44100, 16, 100), 100);
    file.setSample(31, "hat", pcmWavBytes(1, 44100, 16, 100), 100);

    const auto project = imported(file);

    EXPECT_EQ(project.activePlaybackTarget(), domain::PlaybackTarget::song());
    EXPECT_EQ(sampleOf(project, 9).asset.displayName, "snare");
    EXPECT_EQ(padOf(project, 1, 1).name(), "snare");
    EXPECT_EQ(padOf(project, 1, 1).slotIndex(), 2);
    EXPECT_EQ(sampleOf(project, 31).asset.assetId, "hat");
    EXPECT_EQ(padOf(project, 3, 7).slotIndex(), 8);

    // Counts over every group and slot, including those past the eighth, so a sample that also
    // landed elsewhere would be noticed.
    int sampled = 0;
    for (const auto& group : project.groups())
        for (const auto& pad : group.padTracks())
            sampled += pad.audioSampleSource() != nullptr ? 1 : 0;

    EXPECT_EQ(sampled, 2);
}

TEST_F(PalloConversionTest, EachDistinctSampleIsWrittenOnceUnderItsCleanedName)
{
    const auto kick = pcmWavBytes(2, 48000, 16, 480, 1);
    const auto longerKick = pcmWavBytes(2, 48000, 16, 960, 2);

    PalloProjectFile file;
    // Pads 0 and 1 share name and bytes and so share one file. Pad 2 has the same name with other
    // bytes and gets the suffix -2.
    file.setSample(0, "kick", kick, 480);
    file.setSample(1, "kick", kick, 480);
    file.setSample(2, "kick", longerKick, 960);
    // Nothing of "###" survives the cleaning, so the file is named after the pad, counted from
    // one: index 4 gives pallo-pad-5. Its bytes equal those of kick, but a different name still
    // gets its own file.
    file.setSample(4, "###", kick, 480);
    // Only the trailing dot goes; the space and the capital letter stay.
    file.setSample(6, "Snare v2.", kick, 480);
    // Gives pad 3 a name and a length but no sample data, which must not be enough to create a
    // sample.
    file.pad(3).setAttribute("sampleName", "empty");
    file.pad(3).setAttribute("lengthInSamples", 480);

    const auto project = imported(file);

    // The names are in byte order, with capitals before small letters and "-" before ".".
    EXPECT_EQ(assetFiles(), (std::vector<std::string> { "Snare v2.wav", "kick-2.wav", "kick.wav", "pallo-pad-5.wav" }));
    EXPECT_EQ(readBytes(result.packageLocation.getChildFile("assets/kick.wav")), kick);
    EXPECT_EQ(readBytes(result.packageLocation.getChildFile("assets/kick-2.wav")), longerKick);
    // Equal as a whole, so both pads refer to the same file under the same id.
    EXPECT_EQ(sampleOf(project, 0).asset, sampleOf(project, 1).asset);
    EXPECT_EQ(sampleOf(project, 2).asset.assetId, "kick-2");
    EXPECT_EQ(sampleOf(project, 2).asset.packageRelativeAssetPath, "assets/kick-2.wav");
    EXPECT_EQ(sampleOf(project, 2).asset.displayName, "kick");
    EXPECT_EQ(sampleOf(project, 2).asset.fileExtension, "wav");
    // The import leaves the hash empty.
    EXPECT_EQ(sampleOf(project, 2).asset.contentHash, "");
    EXPECT_EQ(sampleOf(project, 4).asset.assetId, "pallo-pad-5");
    EXPECT_EQ(sampleOf(project, 4).asset.displayName, "###") << "the display name is the sample's own name";
    EXPECT_EQ(sampleOf(project, 6).asset.packageRelativeAssetPath, "assets/Snare v2.wav");
    EXPECT_EQ(padOf(project, 0, 3).audioSampleSource(), nullptr) << "a pad without data stays empty";
}

TEST_F(PalloConversionTest, ANamelessSampleIsNamedAfterItsPad)
{
    PalloProjectFile file;
    file.setSample(4, "", pcmWavBytes(1, 44100, 16, 10), 10);

    const auto project = imported(file);

    // With no name at all the pad's name also becomes the display name, unlike "###", which is
    // kept for display.
    EXPECT_EQ(sampleOf(project, 4).asset.assetId, "pallo-pad-5");
    EXPECT_EQ(sampleOf(project, 4).asset.displayName, "pallo-pad-5");
}

TEST_F(PalloConversionTest, MetadataComesFromTheWavHeaderOrThePad)
{
    PalloProjectFile file;
    // The pad claims 999 samples, but the readable header wins: 2205 frames at 22050 Hz last 0.1
    // seconds.
    file.setSample(0, "real", pcmWavBytes(1, 22050, 16, 2205), 999);
    file.setSample(1, "raw", "not a wav file at all", 44100);
    // With no header to read, the rate follows from the pad: 44100 samples over 2.0 seconds give
    // 22050 Hz.
    file.pad(1).setAttribute("durationSeconds", 2.0);

    const auto project = imported(file);

    EXPECT_EQ(sampleOf(project, 0).metadata, (domain::AudioSampleMetadata { 22050.0, 1, 2205, 0.1 }));
    EXPECT_EQ(sampleOf(project, 1).metadata, (domain::AudioSampleMetadata { 22050.0, 2, 44100, 2.0 }));
}

TEST_F(PalloConversionTest, PlaybackSettingsOfEachPad)
{
    const auto wav = pcmWavBytes(2, 44100, 16, 441);
    PalloProjectFile file;

    // One row per pad, with the row's index as the pad number; the expectations below refer to
    // rows by that number.
    struct PadCase
    {
        std::vector<std::pair<juce::String, juce::var>> attributes;
    };

    // Trim points are fractions of the pad's length of 44100: 11025 gives 0.25 and 33075 gives
    // 0.75. An end of 500 before a start of 1000 falls back to the whole sample. The pitch control
    // centres on 0.5 and spans 12 semitones each way. In the fifth row the type 11 effect replaces
    // the pad's 0.1 with its own control, so (0.75 - 0.5) * 24 gives 6.
    const std::vector<PadCase> pads {
        { { { "trimStartSample", 1000 }, { "trimEndSample", 500 } } },
        { { { "trimStartSample", 11025 }, { "trimEndSample", 33075 } } },
        { { { "pitchControl", 1.0 } } },
        { { { "pitchControl", 0.0 } } },
        { { { "pitchControl", 0.1 }, { "effectSlotType3", 11 }, { "effectPageControl11", 0.75 } } },
        { { { "gainDb", -120.0 }, { "qualityMode", 7 }, { "channelMode", 0 }, { "directionMode", 1 } } },
        { { { "gainDb", 20.0 }, { "qualityMode", 3 }, { "pitchControl", 40.0 } } },
    };

    for (std::size_t p = 0; p < pads.size(); ++p)
    {
        // The file holds 441 frames but the pad declares 44100, so the trim fractions show that
        // the pad's length is the divisor.
        file.setSample(static_cast<int>(p), "s" + juce::String(p), wav, 44100);

        for (const auto& [name, value] : pads[p].attributes)
            file.pad(static_cast<int>(p)).setAttribute(name, value.toString());
    }

    const auto project = imported(file);

    EXPECT_EQ(sampleOf(project, 0).playback.region, (domain::SampleRegion { 0.0, 1.0 }));
    EXPECT_EQ(sampleOf(project, 1).playback.region, (domain::SampleRegion { 0.25, 0.75 }));
    EXPECT_EQ(sampleOf(project, 2).playback.pitchSemitones, 12);
    EXPECT_EQ(sampleOf(project, 3).playback.pitchSemitones, -12);
    EXPECT_EQ(sampleOf(project, 4).playback.pitchSemitones, 6);
    // A control of 40 is limited to 24 semitones, beyond the 12 that the normal range reaches.
    EXPECT_EQ(sampleOf(project, 6).playback.pitchSemitones, 24);

    const auto& quiet = sampleOf(project, 5).playback;
    // Levels are limited at both ends: -120 dB becomes -96 and 20 dB becomes 12.
    EXPECT_EQ(padOf(project, 0, 5).mixState().levelDecibels, -96.0);
    EXPECT_EQ(padOf(project, 0, 6).mixState().levelDecibels, 12.0);
    // A quality mode of 7 is not a known one and falls back to standard.
    EXPECT_EQ(quiet.character.palloRateMode, domain::PalloRateMode::standard);
    EXPECT_EQ(sampleOf(project, 6).playback.character.palloRateMode, domain::PalloRateMode::lofi2);
    EXPECT_EQ(quiet.voice.channelMode, domain::AudioChannelMode::mono);
    EXPECT_TRUE(quiet.reverse);

    // Everything the table does not set is the fixed Pallo voice.
    const auto& plain = sampleOf(project, 2).playback;
    // Comparing the whole struct catches a field that the import changed unexpectedly, which
    // single checks would miss.
    domain::AudioSamplePlaybackSettings expected;
    expected.pitchSemitones = 12;
    expected.character.activeEngine = domain::CharacterEngine::pallo;
    expected.character.palloRateMode = domain::PalloRateMode::standard;
    EXPECT_EQ(plain, expected);
    EXPECT_FALSE(sampleOf(project, 2).analysis.has_value());
    EXPECT_EQ(sampleOf(project, 2).chop, domain::ChopCuePoints {});
}

TEST_F(PalloConversionTest, ChokedBanksBecomeMuteGroupsInBankOrder)
{
    const auto wav = pcmWavBytes(1, 44100, 16, 10);
    PalloProjectFile file;

    // The first pad of each of the four banks, enough to read the bank's mute group.
    for (int p : { 0, 8, 16, 24 })
        file.setSample(p, "s" + juce::String(p), wav, 10);

    file.uiState().setAttribute("bankAChokeEnabled", 1);
    file.uiState().setAttribute("bankCChokeEnabled", 1);

    const auto project = imported(file);

    // Numbers go to choked banks only, in order: A gets 1 and C gets 2, not 3. Banks without choke
    // keep 0, meaning no group.
    EXPECT_EQ(sampleOf(project, 0).playback.muteGroup, 1);
    EXPECT_EQ(sampleOf(project, 8).playback.muteGroup, 0);
    EXPECT_EQ(sampleOf(project, 16).playback.muteGroup, 2);
    EXPECT_EQ(sampleOf(project, 24).playback.muteGroup, 0);
}

TEST_F(PalloConversionTest, PadBankAndMasterEffectsBecomeInsertChains)
{
    PalloProjectFile file;
    file.setSample(0, "kick", pcmWavBytes(1, 44100, 16, 10), 10);
    auto& pad = file.pad(0);
    pad.setAttribute("effectSlotType0", 6);
    pad.setAttribute("effectPageControl6", 0.5);
    pad.setAttribute("effectPageControl2", 0.5); // the third slot holds a delay
    // The single effect has the type that the first slot already added, so it must not appear
    // again.
    pad.setAttribute("effectType", 6);
    pad.setAttribute("effectEnabled", 1);
    pad.setAttribute("effectControl", 0.5);
    file.uiState().setAttribute("bankBEffectType", 14);
    file.uiState().setAttribute("bankBEffectEnabled", 1);
    file.uiState().setAttribute("bankBEffectControl", 0.25);
    file.uiState().setAttribute("masterControl7", 0.5);

    const auto project = imported(file);

    const auto& padChain = padOf(project, 0, 0).insertChain().effects;
    ASSERT_EQ(padChain.size(), 2u) << "the single comp effect does not double the comp slot";
    EXPECT_EQ(padChain[0].id, "pallo-pad-1-slot-1");
    EXPECT_EQ(padChain[0].type, domain::InsertEffectType::comp);
    EXPECT_EQ(padChain[1].id, "pallo-pad-1-slot-3");
    EXPECT_EQ(padChain[1].type, domain::InsertEffectType::delay);
    // The same value as the table row for type 2 at control 0.5 and tempo 120 in the test further
    // down.
    EXPECT_FLOAT_EQ(padChain[1].params[1], 0.28125f);

    const auto& bank = project.groups()[1].insertChain().effects;
    ASSERT_EQ(bank.size(), 1u);
    // The group number in the id counts from one, so the second bank reads group-2. The suffix
    // tells the single effect from one in a slot.
    EXPECT_EQ(bank[0].id, "pallo-group-2-legacy");
    EXPECT_EQ(bank[0].type, domain::InsertEffectType::flanger);
    EXPECT_TRUE(project.groups()[0].insertChain().effects.empty());

    const auto& master = project.masterInsertChain().effects;
    ASSERT_EQ(master.size(), 1u);
    EXPECT_EQ(master[0].id, "pallo-master-slot-1");
    EXPECT_EQ(master[0].type, domain::InsertEffectType::limit);
}

// Parameters are pairs of index and expected value. A row lists just the ones to check, so an
// index left out may hold anything.
struct InsertCase
{
    int type;
    float control;
    double tempo;
    std::vector<std::pair<int, float>> parameters; // empty: no insert
};

// Each type has its own resting point, where no insert is added: 0.0 for type 2, but 0.5 for types
// 1 and 8 and 1.0 for type 3. Type 19 still adds nothing at 0.55. Type 3 at -0.5 does add an
// insert, with parameter 0 at 0.0, while type 6 at the same control does not. Types 0, 11, 12, 18
// and 25 give none even at 0.9.
TEST(PalloInsertEffectTest, OneControlStandsForTheInsertsParameters)
{
    const InsertCase cases[] = {
        { 2, 0.0f, 120.0, {} },
        { 2, 0.5f, 120.0, { { 0, (0.18f + 0.15f) / 0.7f }, { 1, 0.28125f }, { 2, (0.28f + 0.22f) / 0.9f } } },
        { 2, 1.0f, 10.0, { { 1, 1.0f } } },
        { 1, 0.5f, 120.0, {} },
        { 1, 1.0f, 120.0, { { 0, 0.8666667f }, { 1, 1.0f }, { 2, 0.275f }, { 3, 1.0f } } },
        { 3, 1.0f, 120.0, {} },
        { 3, -0.5f, 120.0, { { 0, 0.0f }, { 2, 0.3f } } },
        { 6, -0.5f, 120.0, {} },
        { 12, 0.9f, 120.0, {} },
        { 18, 0.9f, 120.0, {} },
        { 0, 0.9f, 120.0, {} },
        { 11, 0.9f, 120.0, {} },
        { 19, 0.55f, 120.0, {} },
        { 19, 0.9f, 120.0, { { 0, 0.9f }, { 1, 0.0923077f }, { 4, 0.35f } } },
        { 8, 0.5f, 120.0, {} },
        { 8, 0.7f, 120.0, { { 0, 0.7f }, { 1, 0.5f }, { 2, 0.24f } } },
        { 5, 0.3f, 120.0, { { 0, 0.3f }, { 1, 1.0f } } },
        { 7, 1.0f, 120.0, { { 0, 0.5f }, { 1, 0.3157895f }, { 2, 0.0f } } },
        { 14, 0.5f, 120.0, { { 0, 0.5f }, { 1, 0.4f } } },
        { 16, 1.0f, 60.0, { { 0, 0.8666667f }, { 1, 0.75f }, { 2, 0.9176471f }, { 3, 0.6190476f }, { 4, 1.0f } } },
        { 17, 0.4f, 120.0, { { 0, 0.4f }, { 1, 0.4f }, { 2, 0.4f }, { 3, 0.4f }, { 4, 0.0f } } },
        { 25, 0.9f, 120.0, {} },
    };

    for (const auto& c : cases)
    {
        // A new chain for each row, so the count below covers one call only.
        domain::InsertEffectChain chain;
        appendPalloInsertEffect(chain, c.type, "fx", c.control, c.tempo);

        SCOPED_TRACE("type " + std::to_string(c.type) + " control " + std::to_string(c.control));

        if (c.parameters.empty())
        {
            EXPECT_TRUE(chain.effects.empty());
            continue;
        }

        // Fatal on purpose, as the next line reads the first element.
        ASSERT_EQ(chain.effects.size(), 1u);
        const auto& insert = chain.effects[0];
        EXPECT_EQ(insert.id, "fx");
        EXPECT_TRUE(insert.isInternal());
        EXPECT_FALSE(insert.bypassed);
        // The insert type's numeric value must match the Pallo type number, so reordering the enum
        // would break the conversion.
        EXPECT_EQ(static_cast<int>(insert.type), c.type);
        EXPECT_TRUE(insert.isValid());

        for (const auto& [index, value] : c.parameters)
            EXPECT_NEAR(insert.params[static_cast<std::size_t>(index)], value, 1.0e-6f) << "parameter " << index;
    }
}

TEST(PalloInsertEffectTest, TheSingleEffectComesAfterTheSlotsUnlessASlotAddedItsType)
{
    PalloEffect effect;
    // Type 6 appears twice and both slots count, since repeats between slots are allowed. Types 18
    // and 12 add nothing, and neither does type 3 at its default control.
    effect.effectSlots = { 6, 6, 18, 3, 2, 12 };
    effect.effectControls[6] = 0.5f;
    // At 0.0 the type 2 slot adds nothing, so it does not block the single effect of the same
    // type.
    effect.effectControls[2] = 0.0f;
    effect.effectType = 2;
    effect.effectEnabled = true;
    effect.effectControl = 0.5f;

    const auto chain = makePalloInsertChain(effect, "pallo-group-3", 120.0);

    std::vector<std::string> ids;
    for (const auto& insert : chain.effects)
        ids.push_back(insert.id);

    EXPECT_EQ(ids,
              (std::vector<std::string> { "pallo-group-3-slot-1", "pallo-group-3-slot-2", "pallo-group-3-legacy" }));

    // Now the single effect repeats a type that the slots did add, so only the two slot inserts
    // remain.
    effect.effectType = 6;
    EXPECT_EQ(makePalloInsertChain(effect, "p", 120.0).effects.size(), 2u);

    // Type 2 was accepted above, so the switched-off flag alone keeps it out here.
    effect.effectEnabled = false;
    effect.effectType = 2;
    EXPECT_EQ(makePalloInsertChain(effect, "p", 120.0).effects.size(), 2u);
}
} // namespace
