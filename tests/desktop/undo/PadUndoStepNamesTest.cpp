// Names of pad undo steps: the first difference in a fixed order decides the name; labels name
// the pad by its group's name.
#include "desktop/controller/undo/DesktopUndoTargetLabels.h"
#include "desktop/controller/undo/PadUndoStepNames.h"
#include "runtime/ProjectSession.h"

#include <gtest/gtest.h>

#include <functional>

namespace nolk::desktop
{
namespace
{

// Feeds pairs of pad snapshots to padUndoTransactionName and compares the step names with fixed
// texts. Each table row starts from one sample pad copied to both sides, then its edit changes one
// side or both, so whatever the edit leaves alone stays equal. A row may set up several
// differences to show which one wins. The other tests check the texts for single values and the
// pad labels looked up through a ProjectSession.
domain::AudioSampleSource stepNamesSampleAt(const std::string& path)
{
    domain::AudioSampleSource sample;
    sample.asset = { "asset-1", path, "", "wav", "hash-1" };
    sample.metadata = { 48000.0, 2, 48000, 1.0 };
    return sample;
}

domain::AudioSampleAnalysis analysisWithBpm(double bpm)
{
    domain::AudioSampleAnalysis analysis;
    analysis.bpm = bpm;
    analysis.bpmConfidence = 0.5f;
    analysis.analysisVersion = 1;
    return analysis;
}

// Cue i lies at i / count, so 4 cues give 0, 0.25, 0.5 and 0.75. The count must not exceed what
// cuePositionsNormalized holds, because the index is not checked.
domain::ChopCuePoints evenCues(int count)
{
    domain::ChopCuePoints cues;
    cues.cueCount = count;
    for (int index = 0; index < count; ++index)
        cues.cuePositionsNormalized[static_cast<std::size_t>(index)] = index / static_cast<double>(count);
    return cues;
}

domain::InsertEffectChain oneInsert(bool bypassed)
{
    domain::InsertEffectState insert;
    insert.id = "fx-1";
    insert.bypassed = bypassed;
    return { { insert } };
}

// The identifier is built from the descriptive name, so two inserts with different descriptive
// names differ in identifier too, while name stays synth for both.
domain::ExternalPluginInsertState instrumentInsert(const std::string& descriptiveName, const std::string& instanceId,
                                                   int padNote)
{
    domain::ExternalPluginInsertState state;
    state.name = "synth";
    state.descriptiveName = descriptiveName;
    state.formatName = "VST3";
    state.identifier = "id-" + descriptiveName;
    state.fileOrIdentifier = "/plugins/synth.vst3";
    state.sharedInstanceId = instanceId;
    state.padNoteMidi = padNote;
    return state;
}

// Returns a reference into the snapshot, so a row edits it in place. The snapshot must still hold
// an audio sample when this is called.
domain::AudioSampleSource& sampleOf(PadTrackUndoSnapshot& snapshot)
{
    return *snapshot.source.audioSample;
}

struct PadStepNameCase
{
    const char* change;
    std::function<void(PadTrackUndoSnapshot& before, PadTrackUndoSnapshot& after)> edit;
    const char* expected;
};

TEST(PadUndoStepNames, TheFirstDifferenceNamesTheStep)
{
    using S = PadTrackUndoSnapshot;
    const std::vector<PadStepNameCase> cases {
        { "pad level alone", [](S&, S& a) { a.mixState.levelDecibels = -6.0; }, "Change PAD MIX for GROUP A PAD 01" },
        { "one insert's bypass flag alone",
          [](S& b, S& a) {
              // Both sides get the same insert so that its flag is the one difference; setting one
              // side only would compare against the base pad's default chain.
              b.insertChain = oneInsert(false);
              a.insertChain = oneInsert(true);
          },
          "Change PAD INSERTS for GROUP A PAD 01" },
        { "sample region and pad level together",
          [](S&, S& a) {
              sampleOf(a).playback.region.startNormalized = 0.25;
              a.mixState.levelDecibels = -3.0;
          },
          "Change START/END for GROUP A PAD 01" },
        { "a sample loaded onto an empty pad",
          [](S& b, S&) { b.source = domain::PadSource::empty(); },
          "Load kick.wav to GROUP A PAD 01" },
        { "pitch 0 to 2", [](S&, S& a) { sampleOf(a).playback.pitchSemitones = 2; },
          "Change PITCH 0 to +2 for GROUP A PAD 01" },
        { "pitch -1 to 0", [](S& b, S&) { sampleOf(b).playback.pitchSemitones = -1; },
          "Change PITCH -1 to 0 for GROUP A PAD 01" },
        { "no choke group to group 3", [](S&, S& a) { sampleOf(a).playback.voice.chokeGroup = 3; },
          "Change CHOKE OFF to 3 for GROUP A PAD 01" },
        { "mute group 0 to 4", [](S&, S& a) { sampleOf(a).playback.muteGroup = 4; },
          "Change MUTE GROUP OFF to 4 for GROUP A PAD 01" },
        { "analysed BPM to 119.97",
          [](S& b, S& a) {
              // The name shows only the new BPM. 119.97 rounds to 120.0 at one decimal, and a zero
              // decimal is dropped.
              sampleOf(b).analysis = analysisWithBpm(100.0);
              sampleOf(a).analysis = analysisWithBpm(119.97);
          },
          "Change BPM to 120 for GROUP A PAD 01" },
        { "analysed BPM to 92.5",
          [](S& b, S& a) {
              sampleOf(b).analysis = analysisWithBpm(100.0);
              sampleOf(a).analysis = analysisWithBpm(92.5);
          },
          "Change BPM to 92.5 for GROUP A PAD 01" },
        { "bpmConfidence alone at 128 BPM",
          [](S& b, S& a) {
              // BPM is equal on both sides, yet a changed confidence still counts as a BPM change,
              // so the name can show a value that did not move.
              sampleOf(b).analysis = analysisWithBpm(128.0);
              sampleOf(a).analysis = analysisWithBpm(128.0);
              sampleOf(a).analysis->bpmConfidence = 0.9f;
          },
          "Change BPM to 128 for GROUP A PAD 01" },
        { "one chop cue moved",
          [](S& b, S& a) {
              // Cue 2 goes from 2 / 4 = 0.5 to 0.6 while the count stays 4. A single moved cue is
              // named as a move.
              sampleOf(b).chop = evenCues(4);
              sampleOf(a).chop = evenCues(4);
              sampleOf(a).chop.cuePositionsNormalized[2] = 0.6;
          },
          "Move CHOP cue for GROUP A PAD 01" },
        { "two chop cues moved, 8 cues",
          [](S& b, S& a) {
              // Cue 2 moves from 0.25 to 0.26 and cue 5 from 0.625 to 0.64. With two cues changed
              // the name gives the slice count, although that is 8 on both sides.
              sampleOf(b).chop = evenCues(8);
              sampleOf(a).chop = evenCues(8);
              sampleOf(a).chop.cuePositionsNormalized[2] = 0.26;
              sampleOf(a).chop.cuePositionsNormalized[5] = 0.64;
          },
          "Set CHOP to 8 slices for GROUP A PAD 01" },
        { "chop mode manual to detect with new cues",
          [](S& b, S& a) {
              // Count and positions differ as well, 4 cues against 6, but the creation mode
              // decides the name. The before side keeps the default mode, shown as MANUAL.
              sampleOf(b).chop = evenCues(4);
              sampleOf(a).chop = evenCues(6);
              sampleOf(a).chop.creationMode = domain::ChopCreationMode::detect;
          },
          "Change CHOP TYPE MANUAL to DETECT for GROUP A PAD 01" },
        { "loop switched on", [](S&, S& a) { sampleOf(a).playback.loop.loopActive = true; },
          "Change LOOP to ON for GROUP A PAD 01" },
        { "loop start and release together",
          [](S&, S& a) {
              sampleOf(a).playback.loop.loopStartNormalized = 0.2;
              sampleOf(a).playback.loop.loopReleaseNormalized = 0.9;
          },
          "Change LOOP START/END for GROUP A PAD 01" },
        { "only the sample metadata", [](S&, S& a) { sampleOf(a).metadata.durationSeconds = 2.0; },
          "Change PAD for GROUP A PAD 01" },
        { "character engine 0 to 2",
          [](S&, S& a) { sampleOf(a).playback.character.activeEngine = domain::CharacterEngine::pallo; },
          "Change CHARACTER CLEAN to Pallo for GROUP A PAD 01" },
        { "Pallo rate mode 1 to 3",
          [](S& b, S& a) {
              sampleOf(b).playback.character.palloRateMode = domain::PalloRateMode::standard;
              sampleOf(a).playback.character.palloRateMode = domain::PalloRateMode::lofi2;
          },
          "Change Pallo RATE STANDARD to LOFI2 for GROUP A PAD 01" },
        { "MIDI instrument latency 0 to 12",
          [](S& b, S& a) {
              b.source = domain::PadSource::midiInstrumentSource({});
              domain::MidiInstrumentSource later;
              later.latencyCompensationMs = 12;
              a.source = domain::PadSource::midiInstrumentSource(later);
          },
          "Change LATENCY to 12 ms for GROUP A PAD 01" },
        { "a new shared instrument instance on a pad that held one",
          [](S& b, S& a) {
              b.source = domain::PadSource::instrumentPluginSource(instrumentInsert("Piano Bass", "one", 60));
              a.source = domain::PadSource::instrumentPluginSource(instrumentInsert("Strings", "two", 60));
          },
          "Change INSTRUMENT to STRINGS for GROUP A PAD 01" },
        { "the same instance with another pad note",
          [](S& b, S& a) {
              // Instance id and plug-in match, leaving the note, 60 to 64, as the one difference.
              // The name carries the plug-in's name and not the note values.
              b.source = domain::PadSource::instrumentPluginSource(instrumentInsert("Piano Bass", "one", 60));
              a.source = domain::PadSource::instrumentPluginSource(instrumentInsert("Piano Bass", "one", 64));
          },
          "Change PAD NOTE for PIANO BASS on GROUP A PAD 01" },
    };

    for (const auto& c : cases)
    {
        // A fresh pair for each row, so no edit leaks into the next. The copy must be taken before
        // the edit runs, or the two sides would not start equal.
        S before { domain::PadSource::audioSampleSource(stepNamesSampleAt("assets/kick.wav")), {}, {} };
        S after = before;
        c.edit(before, after);
        EXPECT_EQ(padUndoTransactionName("GROUP A PAD 01", before, after), juce::String(c.expected)) << c.change;
    }
}

TEST(PadUndoStepNames, ValueTexts)
{
    // One decimal is kept and a trailing .0 dropped: 87.26 becomes 87.3, while 120.04 rounds to
    // 120.0 and reads 120.
    const std::vector<std::pair<double, const char*>> bpms { { 119.97, "120" }, { 92.5, "92.5" }, { 120.04, "120" },
                                                              { 87.26, "87.3" }, { 128.0, "128" } };
    for (const auto& [bpm, text] : bpms)
        EXPECT_EQ(sampleBpmName(bpm), juce::String(text)) << bpm;

    auto sample = stepNamesSampleAt("assets/drums/snare.wav");
    // Without a display name the last part of the path is used. A display name takes precedence,
    // and with neither there is the fixed word sample.
    EXPECT_EQ(padSampleName(sample), "snare.wav");
    sample.asset.displayName = "Snare Top";
    EXPECT_EQ(padSampleName(sample), "Snare Top");
    EXPECT_EQ(padSampleName(stepNamesSampleAt("")), "sample");
    EXPECT_EQ(muteGroupName(-1), "OFF");
    // A number without a mode name of its own falls back to the bare word RATE.
    EXPECT_EQ(palloRateModeName(static_cast<domain::PalloRateMode>(9)), "RATE");
}

TEST(PadUndoStepNames, LabelsNameThePadByItsGroup)
{
    auto model = domain::createDefaultDesktopProject();
    auto& groupB = model.groups()[1];
    // groupB refers to the element being overwritten. That works because the new GroupModel is
    // built in full from it before the assignment starts. The empty name makes the label fall back
    // to the group's letter, so group 2 reads GROUP B.
    model.groups()[1] = domain::GroupModel(groupB.id(), groupB.groupIndex(), "", groupB.padTracks(), groupB.mixState(),
                                           groupB.insertChain(), groupB.trackColour());
    auto& groupC = model.groups()[2];
    // The name is shown trimmed and in upper case, as GROUP B. Group 3 then has the same group
    // label as group 2, so a label does not identify a group.
    model.groups()[2] = domain::GroupModel(groupC.id(), groupC.groupIndex(), "  group b ", groupC.padTracks(),
                                           groupC.mixState(), groupC.insertChain(), groupC.trackColour());
    const runtime::ProjectSession session { std::move(model) };

    EXPECT_EQ(padUndoTargetLabel(session, domain::PadTrackId { domain::GroupId { 2 }, 12 }), "GROUP B PAD 12");
    EXPECT_EQ(padUndoTargetLabel(session, domain::PadTrackId { domain::GroupId { 3 }, 3 }), "GROUP B PAD 03");
    EXPECT_EQ(padUndoTargetLabel(session, domain::PadTrackId { domain::GroupId { 1 }, 1 }), "GROUP A PAD 01");
    // A pad the project does not have is still named by its id.
    EXPECT_EQ(padUndoTargetLabel(session, domain::PadTrackId { domain::GroupId { 27 }, 4 }), "GROUP 27 PAD 04");

    // The descriptive name wins, in its own case; the plain name is used when it is empty.
    EXPECT_EQ(externalPluginDisplayName(instrumentInsert("Piano Bass", "", 60)), "Piano Bass");
    EXPECT_EQ(externalPluginDisplayName(instrumentInsert("", "", 60)), "synth");
}

} // namespace
} // namespace nolk::desktop
