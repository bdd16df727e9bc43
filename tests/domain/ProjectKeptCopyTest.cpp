// Copies of the project kept for long (undo steps): they share the storage of what an earlier
// kept copy holds with the same content, and nothing else; the live project shares nothing, so
// references into it survive a copy, a kept copy and an assignment from a copy.
#include "domain/ProjectModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace nolk::domain;

namespace
{
InsertEffectState zeroedDelayInsert(std::string id)
{
    InsertEffectState effect;
    effect.id = std::move(id);
    effect.type = InsertEffectType::delay;
    effect.params = defaultInsertEffectParams(effect.type);
    effect.params[0] = 0.0f;
    return effect;
}

AudioSampleSource kickSampleAt(std::string path)
{
    AudioSampleSource source;
    source.asset.packageRelativeAssetPath = path;
    source.asset.displayName = "KICK";
    return source;
}

// The default desktop project with a sample and a chain on pad 2.3, chains on group 2, the
// sends and the master, and an audio track with a chain.
ProjectModel projectWithPartsToShare()
{
    auto project = createDefaultDesktopProject();
    auto& pad = project.groups()[1].padTracks()[2];
    pad.setAudioSampleSource(kickSampleAt("assets/kick.wav"));
    EXPECT_TRUE(pad.setInsertChain({ { zeroedDelayInsert("pad") } }));
    EXPECT_TRUE(project.groups()[1].setInsertChain({ { zeroedDelayInsert("group") } }));
    EXPECT_TRUE(project.setSendAInsertChain({ { zeroedDelayInsert("sendA") } }));
    EXPECT_TRUE(project.setMasterInsertChain({ { zeroedDelayInsert("master") } }));
    project.addAudioTrack({ 7, "BASS", {}, { { zeroedDelayInsert("track") } }, {}, AudioTrackChannelMode::stereo,
                            AudioTrackKind::audio, std::nullopt, {} });
    return project;
}

// The same chain with its first parameter at -0.
InsertEffectChain withNegativeZero(InsertEffectChain chain)
{
    chain.effects[0].params[0] = -0.0f;
    return chain;
}

PadTrackModel& sharedPartsPad(ProjectModel& project)
{
    return project.groups()[1].padTracks()[2];
}

const PadTrackModel& sharedPartsPad(const ProjectModel& project)
{
    return project.groups()[1].padTracks()[2];
}

// An edit that changes one number from 0 to -0 and nothing else, with the number it changed.
struct SignOfZeroEdit
{
    const char* name;
    std::function<bool(ProjectModel&)> edit;
    std::function<double(const ProjectModel&)> number;
};

TEST(ProjectKeptCopyTest, AChangeThatComparesEqualIsKeptAsIt)
{
    const SignOfZeroEdit edits[] = {
        { "pad pan",
          [](ProjectModel& p) {
              auto mix = sharedPartsPad(p).mixState();
              mix.pan = -0.0;
              return sharedPartsPad(p).setMixState(mix);
          },
          [](const ProjectModel& p) { return sharedPartsPad(p).mixState().pan; } },
        { "pad insert",
          [](ProjectModel& p) { return sharedPartsPad(p).setInsertChain(withNegativeZero(sharedPartsPad(p).insertChain())); },
          [](const ProjectModel& p) { return static_cast<double>(sharedPartsPad(p).insertChain().effects[0].params[0]); } },
        { "pad sample attack",
          [](ProjectModel& p) {
              auto adsr = sharedPartsPad(p).audioSampleSource()->playback.adsr;
              adsr.attackFraction = -0.0;
              return sharedPartsPad(p).setAdsr(adsr);
          },
          [](const ProjectModel& p) { return sharedPartsPad(p).audioSampleSource()->playback.adsr.attackFraction; } },
        { "group pan",
          [](ProjectModel& p) {
              auto mix = p.groups()[1].mixState();
              mix.pan = -0.0;
              return p.groups()[1].setMixState(mix);
          },
          [](const ProjectModel& p) { return p.groups()[1].mixState().pan; } },
        { "group insert",
          [](ProjectModel& p) { return p.groups()[1].setInsertChain(withNegativeZero(p.groups()[1].insertChain())); },
          [](const ProjectModel& p) { return static_cast<double>(p.groups()[1].insertChain().effects[0].params[0]); } },
        { "track insert",
          [](ProjectModel& p) { return p.audioTracks()[0].setInsertChain(withNegativeZero(p.audioTracks()[0].insertChain())); },
          [](const ProjectModel& p) { return static_cast<double>(p.audioTracks()[0].insertChain().effects[0].params[0]); } },
        { "send A insert",
          [](ProjectModel& p) { return p.setSendAInsertChain(withNegativeZero(p.sendAInsertChain())); },
          [](const ProjectModel& p) { return static_cast<double>(p.sendAInsertChain().effects[0].params[0]); } },
        { "master insert",
          [](ProjectModel& p) { return p.setMasterInsertChain(withNegativeZero(p.masterInsertChain())); },
          [](const ProjectModel& p) { return static_cast<double>(p.masterInsertChain().effects[0].params[0]); } },
    };

    for (const auto& edit : edits)
    {
        SCOPED_TRACE(edit.name);
        auto live = projectWithPartsToShare();
        const auto before = live.copySharingWith(nullptr);
        const auto lastTaken = before.copySharingWith(&before);
        ASSERT_TRUE(edit.edit(live));
        ASSERT_TRUE(std::signbit(edit.number(live)));

        const auto after = live.copySharingWith(&lastTaken);
        EXPECT_TRUE(std::signbit(edit.number(after)));
        EXPECT_FALSE(std::signbit(edit.number(before)));
    }
}

TEST(ProjectKeptCopyTest, AKeptCopySharesWhatDidNotChangeDownToThePadsParts)
{
    auto live = projectWithPartsToShare();
    const auto before = live.copySharingWith(nullptr);
    // A first kept copy has storage of its own for everything.
    EXPECT_NE(&before.groups(), &live.groups());
    EXPECT_NE(&sharedPartsPad(before).source(), &sharedPartsPad(live).source());

    // The tempo is no part with storage: the next copy shares every part.
    ASSERT_TRUE(live.setTempo(133.0));
    const auto tempoStep = live.copySharingWith(&before);
    EXPECT_EQ(tempoStep.tempo(), 133.0);
    EXPECT_EQ(&tempoStep.groups(), &before.groups());
    EXPECT_EQ(&tempoStep.audioTracks(), &before.audioTracks());
    EXPECT_EQ(&tempoStep.sendAInsertChain(), &before.sendAInsertChain());
    EXPECT_EQ(&tempoStep.masterInsertChain(), &before.masterInsertChain());
    EXPECT_EQ(&tempoStep.midiMappings(), &before.midiMappings());

    // A pad's mix: a list of groups and a list of pads of their own, the other groups' pads and
    // the pad's source and chain shared.
    auto mix = sharedPartsPad(live).mixState();
    mix.levelDecibels = -6.0;
    ASSERT_TRUE(sharedPartsPad(live).setMixState(mix));
    const auto padStep = live.copySharingWith(&tempoStep);
    EXPECT_NE(&padStep.groups(), &tempoStep.groups());
    EXPECT_EQ(&padStep.groups()[0].padTracks(), &tempoStep.groups()[0].padTracks());
    EXPECT_NE(&padStep.groups()[1].padTracks(), &tempoStep.groups()[1].padTracks());
    EXPECT_EQ(&padStep.groups()[1].insertChain(), &tempoStep.groups()[1].insertChain());
    EXPECT_EQ(&sharedPartsPad(padStep).source(), &sharedPartsPad(tempoStep).source());
    EXPECT_EQ(&sharedPartsPad(padStep).insertChain(), &sharedPartsPad(tempoStep).insertChain());
    EXPECT_EQ(sharedPartsPad(padStep).mixState().levelDecibels, -6.0);
    EXPECT_EQ(sharedPartsPad(tempoStep).mixState().levelDecibels, 0.0);
    EXPECT_EQ(&padStep.audioTracks(), &tempoStep.audioTracks());

    // A sample setting: the pad's source of its own, its chain still shared.
    ASSERT_TRUE(sharedPartsPad(live).setInsertEffectParam("pad", 1, 0.25f));
    sharedPartsPad(live).setReverse(true);
    const auto sampleStep = live.copySharingWith(&padStep);
    EXPECT_NE(&sharedPartsPad(sampleStep).source(), &sharedPartsPad(padStep).source());
    EXPECT_NE(&sharedPartsPad(sampleStep).insertChain(), &sharedPartsPad(padStep).insertChain());
    EXPECT_EQ(&sharedPartsPad(sampleStep).automationState(), &sharedPartsPad(padStep).automationState());
    EXPECT_TRUE(sharedPartsPad(sampleStep).audioSampleSource()->playback.reverse);
    EXPECT_FALSE(sharedPartsPad(padStep).audioSampleSource()->playback.reverse);

    // A track added in front: the track that was there before keeps its shared chain.
    auto& tracks = live.audioTracks();
    tracks.insert(tracks.begin(), AudioTrackModel { 9, "NEW", {}, {}, {}, AudioTrackChannelMode::mono,
                                                    AudioTrackKind::audio, std::nullopt, {} });
    const auto trackStep = live.copySharingWith(&sampleStep);
    ASSERT_EQ(trackStep.audioTracks().size(), 2u);
    EXPECT_EQ(&trackStep.audioTracks()[1].insertChain(), &sampleStep.audioTracks()[0].insertChain());
    EXPECT_EQ(trackStep.audioTracks()[0].name(), "NEW");
}

TEST(ProjectKeptCopyTest, ReferencesIntoTheLiveProjectSurviveCopiesKeptCopiesAndASave)
{
    auto live = projectWithPartsToShare();
    const auto* sampleBefore = sharedPartsPad(live).audioSampleSource();
    const auto* padBefore = &sharedPartsPad(live);
    const auto* chainBefore = &live.groups()[1].insertChain();

    auto kept = live.copySharingWith(nullptr);
    const auto keptAgain = live.copySharingWith(&kept);
    auto document = live;
    // A save writes the document, with the package's asset paths, and takes it back as the
    // live project.
    auto moved = kickSampleAt("assets/kick-2.wav");
    sharedPartsPad(document).setAudioSampleSource(moved);
    ASSERT_TRUE(document.groups()[1].setInsertEffectParam("group", 2, 0.5f));
    live = document;

    EXPECT_EQ(&sharedPartsPad(live), padBefore);
    ASSERT_EQ(sharedPartsPad(live).audioSampleSource(), sampleBefore);
    EXPECT_EQ(sampleBefore->asset.packageRelativeAssetPath, "assets/kick-2.wav");
    EXPECT_EQ(&live.groups()[1].insertChain(), chainBefore);
    EXPECT_EQ(chainBefore->effects[0].params[2], 0.5f);

    // An edit after the kept copies changes the live project in place and the copies not.
    sharedPartsPad(live).setReverse(true);
    EXPECT_EQ(sharedPartsPad(live).audioSampleSource(), sampleBefore);
    EXPECT_FALSE(sharedPartsPad(kept).audioSampleSource()->playback.reverse);
    EXPECT_FALSE(sharedPartsPad(keptAgain).audioSampleSource()->playback.reverse);
    EXPECT_EQ(sharedPartsPad(kept).audioSampleSource()->asset.packageRelativeAssetPath, "assets/kick.wav");

    // A kept copy taken back as the live project (an undo) is the live project's own: changing
    // it leaves the other kept copy as it was.
    live = kept;
    sharedPartsPad(live).setReverse(true);
    EXPECT_FALSE(sharedPartsPad(kept).audioSampleSource()->playback.reverse);
    EXPECT_FALSE(sharedPartsPad(keptAgain).audioSampleSource()->playback.reverse);
    EXPECT_NE(&sharedPartsPad(live).source(), &sharedPartsPad(kept).source());
}

TEST(ProjectKeptCopyTest, EveryChangeTakesANewRevisionAndACopyKeepsIt)
{
    auto project = projectWithPartsToShare();
    auto& pad = sharedPartsPad(project);
    const std::pair<const char*, std::function<void()>> padEdits[] = {
        { "name", [&] { pad.setCustomName("SNARE"); } },
        { "pitch", [&] { pad.setPitch(PitchSemitones { 3 }); } },
        { "reverse", [&] { pad.setReverse(true); } },
        { "mute group", [&] { pad.setMuteGroup(4); } },
        { "colour", [&] { pad.setTrackColour(TrackColour {}); } },
        { "automation", [&] { pad.setAutomationState(AutomationState {}); } },
        { "source", [&] { pad.clearSource(); } },
    };
    for (const auto& [name, edit] : padEdits)
    {
        SCOPED_TRACE(name);
        const auto copy = pad;
        EXPECT_TRUE(copy.hasSameContentAs(pad));
        edit();
        EXPECT_FALSE(copy.hasSameContentAs(pad));
    }

    auto& group = project.groups()[1];
    const auto groupCopy = group;
    EXPECT_TRUE(groupCopy.hasSameContentAs(group));
    group.padTracks()[0].setCustomName("ONE");
    EXPECT_FALSE(groupCopy.hasSameContentAs(group)) << "a pad changed through a reference";

    auto& track = project.audioTracks()[0];
    const auto trackCopy = track;
    EXPECT_TRUE(trackCopy.hasSameContentAs(track));
    track.setName("LEAD");
    EXPECT_FALSE(trackCopy.hasSameContentAs(track));
}

} // namespace
