// The names and target labels of the PADS-page strips and their undo steps.
#include "PadsStripFixture.h"

#include "desktop/workspace/PadsMixerStripNames.h"
#include "domain/GroupModel.h"

namespace nolk::desktop::test
{
namespace
{

// The id and the index are separate arguments because labels follow the index while lookups go by
// id; tests give them different values to tell the two apart.
domain::GroupModel groupWith(std::uint16_t id, std::uint16_t index, std::string name,
                             std::vector<domain::PadTrackModel> pads = {})
{
    return { domain::GroupId { id }, index, std::move(name), std::move(pads), {}, {}, {} };
}

// Without a valid id the pad is numbered under group 1 by its slot. Passing an id lets a test
// place a pad under a group other than the one that holds it.
domain::PadTrackModel padWith(std::uint16_t slot, std::string name, domain::PadSource source,
                              domain::PadTrackId id = {})
{
    if (!id.isValid())
        id = domain::PadTrackId { domain::GroupId { 1 }, slot };
    return { std::move(id), slot, std::move(name), std::move(source), domain::PitchSemitones {} };
}

// Only the display name varies. The id and path stay filled in, so an empty display name also
// shows that neither of them is used as a fallback.
domain::PadSource sampleNamed(std::string displayName)
{
    domain::AudioSampleSource sample;
    sample.asset.assetId = "asset-1";
    sample.asset.packageRelativeAssetPath = "kick.wav";
    sample.asset.displayName = std::move(displayName);
    sample.asset.fileExtension = "wav";
    return domain::PadSource::audioSampleSource(std::move(sample));
}

// Both names are set separately because the descriptive one wins when it is filled, and the plain
// one is used when it is empty.
domain::PadSource instrument(std::string name, std::string descriptiveName)
{
    domain::ExternalPluginInsertState plugin;
    plugin.name = std::move(name);
    plugin.descriptiveName = std::move(descriptiveName);
    plugin.formatName = "VST3";
    plugin.identifier = "synth.vst3";
    return domain::PadSource::instrumentPluginSource(std::move(plugin));
}

// The identifier stays set even when the name is empty, so the test can show that a pad falls back
// to its slot and not to the identifier.
domain::PadSource midiOutput(std::string name)
{
    domain::MidiInstrumentSource midi;
    midi.midiOutputIdentifier = "out-1";
    midi.midiOutputName = std::move(name);
    return domain::PadSource::midiInstrumentSource(std::move(midi));
}

TEST(PadsMixerStripNamesTest, GroupNamesFallBackToTheLetterOfTheirIndex)
{
    // shown is the display name, which prefers the group's own trimmed name; label ignores that
    // name and is built from the index alone.
    struct Case
    {
        std::uint16_t index;
        std::string name;
        const char* shown;
        const char* label;
    };
    // Indexes 1 to 26 map to A to Z, so 3 gives C. 0 and 27 have no letter and appear as plain
    // numbers. A name of blanks counts as no name.
    const Case cases[] = {
        { 3, "   ", "GROUP C", "GROUP C" },
        { 27, "", "GROUP 27", "GROUP 27" },
        { 1, "  Drums ", "Drums", "GROUP A" },
        { 26, "", "GROUP Z", "GROUP Z" },
        { 0, "", "GROUP 0", "GROUP 0" },
    };
    for (const auto& c : cases)
    {
        // The id is 5 in each case, so a label wrongly taken from the id would read GROUP E.
        const auto group = groupWith(5, c.index, c.name);
        EXPECT_EQ(padsStripGroupDisplayName(group), c.shown) << c.index;
        EXPECT_EQ(padsStripGroupLabel(group), c.label) << c.index;
    }
}

TEST(PadsMixerStripNamesTest, AnEmptyOrUnnamedPadIsNamedAfterWhatItPlaysElseItsSlot)
{
    struct Case
    {
        std::uint16_t slot;
        std::string name;
        domain::PadSource source;
        const char* shown;
    };
    // The word "empty" in either case, like a blank name, counts as unnamed, and the source is
    // asked next. Names are trimmed whether they come from the pad or the sample. When the source
    // has no name either, the slot is shown with two digits: 7 gives PAD 07.
    const Case cases[] = {
        { 1, "empty", sampleNamed("Kick"), "Kick" },
        { 1, "EMPTY", sampleNamed(" Kick "), "Kick" },
        { 1, "  ", sampleNamed("Kick"), "Kick" },
        { 2, " Snare ", sampleNamed("Kick"), "Snare" },
        { 7, "", domain::PadSource::empty(), "PAD 07" },
        { 12, "Empty", sampleNamed(""), "PAD 12" },
        { 3, "", instrument("Synth One", ""), "Synth One" },
        { 3, "", instrument("Synth One", "Synth One Deluxe"), "Synth One Deluxe" },
        { 4, "", midiOutput("Hardware Port"), "Hardware Port" },
        { 16, "", midiOutput(""), "PAD 16" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(padsStripPadDisplayName(padWith(c.slot, c.name, c.source)), c.shown) << c.name << " " << c.slot;
}

TEST(PadsMixerStripNamesTest, InsertRowsNameBuiltInsByTypeAndPluginsByTheirDescriptiveName)
{
    domain::InsertEffectChain chain;
    domain::InsertEffectState reverb;
    reverb.id = "fx-1";
    reverb.type = domain::InsertEffectType::reverb;
    reverb.bypassed = true;
    domain::InsertEffectState plugin;
    plugin.id = "fx-2";
    plugin.kind = domain::InsertEffectKind::externalPlugin;
    plugin.plugin.name = "Gain";
    // The copy is taken before the descriptive name is set, so the two plugin rows differ only in
    // that name and in their ids.
    domain::InsertEffectState described = plugin;
    described.id = "fx-3";
    described.plugin.descriptiveName = "Gain Deluxe";
    chain.effects = { reverb, plugin, described };

    // Rows keep the chain's order and carry the name, the bypass flag and the effect id. The
    // second plugin row shows its descriptive name, the first falls back to "Gain".
    const std::vector<DesktopChannelStripComponent::InsertRowState> expected {
        { "Reverb", true, "fx-1" }, { "Gain", false, "fx-2" }, { "Gain Deluxe", false, "fx-3" } };
    EXPECT_EQ(padsStripInsertRows(chain), expected);
    EXPECT_TRUE(padsStripInsertRows({}).empty());
}

// Group id 5 sits at index 2 (letter B); its pad 3 is numbered under group 5, its pad 4 under
// a group 9 that does not exist. The tests read labels only, through collaborators of their own
// over this session.
class PadsMixerStripTargetLabelTest : public PadsStripFixture
{
protected:
    // The base class has already built a session on the default project, and its display and
    // editing members were made with that one. Replacing the session here is why the tests must
    // build their own display and editing objects afterwards.
    PadsMixerStripTargetLabelTest()
    {
        auto project = domain::createDefaultDesktopProject();
        // Identity, tempo, format version and playback target are carried over, the rest starts
        // empty. Group 5 is therefore the only group, and ids such as group 1 or 2 are unknown to
        // this session.
        domain::ProjectModel custom { project.id(), project.name(), project.tempo(), project.formatVersion(),
                                      project.activePlaybackTarget(), {}, {}, {}, {}, {}, {} };
        custom.addGroup(groupWith(5, 2, "Beats",
                                  { padWith(3, "", domain::PadSource::empty(), pad(5, 3)),
                                    padWith(4, "", domain::PadSource::empty(), pad(9, 4)) }));
        session = makeSession(folder, std::move(custom));
    }
};

TEST_F(PadsMixerStripTargetLabelTest, PadLabelsNameTheGroupByItsIndexWhenTheGroupIsFound)
{
    // ports() reads the session pointer when it is called, so these labels see the replaced
    // session.
    PadsMixerStripEditing labels { ports() };
    EXPECT_EQ(labels.selectedPadTargetLabel(), "PAD");
    EXPECT_EQ(labels.selectedGroupTargetLabel(), "GROUP");

    // Nothing selected: the strips lose their insert targets and keep what they showed.
    DesktopChannelStripComponent groupShown { theme };
    DesktopChannelStripComponent padShown { theme };
    groupShown.setInsertTarget(groupTarget(5));
    padShown.setInsertTarget(Target::pad(pad(5, 3)));
    // The arguments stand for being on the PADS page, no strip edit in progress and no tick. The
    // repaint count below stays at 0, which shows that dropping the target redraws nothing.
    PadsMixerStripDisplay { *session, groupShown, padShown, meterLevels }.refresh(true, false, std::nullopt);
    EXPECT_FALSE(groupShown.insertTarget().has_value());
    EXPECT_FALSE(padShown.insertTarget().has_value());
    EXPECT_EQ(padShown.channelName(), "PAD");
    EXPECT_EQ(padShown.totalRepaintCount(), 0);

    // Group id 5 has index 2, hence letter B; the pad number comes out as two digits.
    select(pad(5, 3));
    EXPECT_EQ(labels.selectedPadTargetLabel(), "GROUP B PAD 03");
    EXPECT_EQ(labels.selectedGroupTargetLabel(), "GROUP B");

    // The pad itself is found, but its id points to group 9, so the label drops the group part
    // instead of inventing a letter.
    select(pad(9, 4));
    EXPECT_EQ(labels.selectedPadTargetLabel(), "PAD 04");
}

TEST_F(PadsMixerStripTargetLabelTest, InsertTargetLabelsCoverEveryKindAndUnknownChannels)
{
    Target audioTrack;
    audioTrack.kind = Target::Kind::AudioTrack;
    Target sendA;
    sendA.kind = Target::Kind::SendA;
    Target sendB;
    sendB.kind = Target::Kind::SendB;
    Target other;
    // A value without a label of its own, to reach the fallback text.
    other.kind = static_cast<Target::Kind>(9);
    // Group targets are looked up by id: 5 is found and reads GROUP B, while 2 is only that
    // group's index and gives the bare word. Likewise a pad that is not in the project gives just
    // PAD.
    const std::pair<Target, const char*> cases[] = {
        { Target::pad(pad(5, 3)), "GROUP B PAD 03" },
        { Target::pad(pad(9, 4)), "PAD 04" },
        { Target::pad(pad(1, 1)), "PAD" },
        { groupTarget(5), "GROUP B" },
        { groupTarget(2), "GROUP" },
        { audioTrack, "AUDIO TRACK" },
        { sendA, "SEND A" },
        { sendB, "SEND B" },
        { Target::master(), "MASTER" },
        { other, "INSERT TARGET" },
    };
    for (const auto& [target, label] : cases)
        EXPECT_EQ(padsStripInsertTargetLabel(*session, target), label) << label;
}

TEST_F(PadsMixerStripTargetLabelTest, InsertLabelsAreUpperCaseAndInsertOutsideTheChain)
{
    // One insert makes 0 the only valid position; 1 is just past the end and -1 before the start.
    // Group 2 does not exist, so even position 0 gives the plain word there.
    setChain(groupTarget(5), { insert("fx-1", domain::InsertEffectType::filterLowPass) });
    EXPECT_EQ(padsStripInsertLabel(*session, groupTarget(5), 0), "FILTER LOW PASS");
    EXPECT_EQ(padsStripInsertLabel(*session, groupTarget(5), 1), "INSERT");
    EXPECT_EQ(padsStripInsertLabel(*session, groupTarget(5), -1), "INSERT");
    EXPECT_EQ(padsStripInsertLabel(*session, groupTarget(2), 0), "INSERT");
}

} // namespace
} // namespace nolk::desktop::test
