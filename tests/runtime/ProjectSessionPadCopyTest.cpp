/*
 * Checks copying one pad's source and inserts to another, and replacing a pad's sample with a
 * dropped file, including when the replaced file may leave the saved package. Tests prepare a
 * ProjectModel, open a session on it and compare the pads, the generation counters and the
 * listener log afterwards. A copy that is refused must leave no trace in these. The removal tests
 * build on the same fixture: they save, replace and save again, with the old asset named in
 * different places in between.
 */
#include "FakeSequencerEngine.h"
#include "ProjectSessionTestAccess.h"
#include "RecordingSessionListener.h"
#include "SessionInTemporaryLibrary.h"
#include "SessionPadFixtures.h"
#include "runtime/ProjectAssetResolver.h"
#include "runtime/ProjectSession.h"
#include "tests/support/GeneratedSampleFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace nolk::runtime
{
namespace
{

using test::padId;
using test::pluginState;
using test::RecordingSessionListener;
using test::sampleNamed;
using Log = std::vector<std::string>;

// In the listener log these two pads appear as pad-track-1-1 and pad-track-1-2.
const auto sourceId = padId(1, 1);
const auto targetId = padId(1, 2);

// Active effects come first and bypassed ones after them, with ids numbered through: chainOf(1, 2)
// gives fx0 active, then fx1 and fx2 bypassed. The prefix keeps a group's ids apart from those of
// the pads.
domain::InsertEffectChain chainOf(int active, int bypassed = 0, const std::string& prefix = "fx")
{
    domain::InsertEffectChain chain;
    for (int i = 0; i < active + bypassed; ++i)
        chain.effects.push_back(test::internalInsert(prefix + std::to_string(i), i >= active));
    return chain;
}

// The listener writes into log and so is declared after it. It is destroyed before session, which
// is why TearDown has to take it off first.
class ProjectSessionPadCopyTest : public ::testing::Test
{
protected:
    // Registers the shared listener but does not store the session. A test that keeps the result
    // in a local variable has to remove the listener itself, as TearDown looks only at the member.
    std::unique_ptr<ProjectSession> makeSession(domain::ProjectModel model = domain::createDefaultDesktopProject())
    {
        auto session = test::makeSessionInFolder(folder, std::move(model));
        session->addListener(listener);
        return session;
    }

    // Runs before the members are destroyed, while both listener and session still exist. One test
    // also calls it by hand to detach from a session it is about to replace.
    void TearDown() override
    {
        if (session != nullptr)
            session->removeListener(listener);
    }

    // Passes the current generation for both expected values, so a refusal seen through this
    // helper is never due to a stale generation.
    bool copy(ProjectSession& s, const domain::PadTrackId& from, const domain::PadTrackId& to)
    {
        const auto generation = static_cast<int>(s.getModelGeneration());
        return s.copyPadSourceAndSettings(from, to, generation, generation);
    }

    // Finds a pad in a model that is still being prepared, and returns a reference into that
    // model. An unknown id throws, so a mistake in a test's set-up does not pass unnoticed.
    static domain::PadTrackModel& padIn(domain::ProjectModel& model, const domain::PadTrackId& id)
    {
        for (auto& group : model.groups())
            for (auto& pad : group.padTracks())
                if (pad.id() == id)
                    return pad;
        throw std::logic_error("no such pad");
    }

    // Writes a real, decodable file. The frame count changes the content, which lets a test
    // produce files with different bytes. It uses EXPECT because an ASSERT cannot be used in a
    // function that returns a value.
    juce::File wav(const juce::String& name, std::int64_t frames = 4800)
    {
        const auto file = folder.file("drops").getChildFile(name);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE(nolk::test::GeneratedSampleFiles::writeSineWav(file, 48000.0, 1, frames));
        return file;
    }

    nolk::test::TemporaryFolder folder;
    std::unique_ptr<ProjectSession> session;
    Log log;
    RecordingSessionListener listener { log };
};

// Each row gives the copy one reason to be refused. The target's source and inserts, the
// generation and the listener log must then be exactly as before.
TEST_F(ProjectSessionPadCopyTest, RefusalsWriteNothing)
{
    // A sample that is complete apart from its asset id.
    auto unnamed = sampleNamed("kick");
    unnamed.asset.assetId.clear();

    struct Case
    {
        const char* name;
        std::function<void(domain::ProjectModel&)> setUp;
        std::function<bool(ProjectSession&)> operation;
    };

    const Case cases[] = {
        { "same pad", [](auto& m) { padIn(m, sourceId).setAudioSampleSource(sampleNamed("kick")); },
          [this](ProjectSession& s) { return copy(s, sourceId, padId(1, 1)); } },
        { "stale generation", [](auto& m) { padIn(m, sourceId).setAudioSampleSource(sampleNamed("kick")); },
          [](ProjectSession& s) {
              // One behind the session's generation. The other argument is current, so the refusal
              // rests on the last one alone.
              const auto stale = static_cast<int>(s.getModelGeneration()) - 1;
              return s.copyPadSourceAndSettings(sourceId, targetId, static_cast<int>(s.getModelGeneration()), stale);
          } },
        { "empty pad", {}, [this](ProjectSession& s) { return copy(s, sourceId, targetId); } },
        { "sample without an asset id", [&unnamed](auto& m) { padIn(m, sourceId).setAudioSampleSource(unnamed); },
          [this](ProjectSession& s) { return copy(s, sourceId, targetId); } },
        { "missing target", [](auto& m) { padIn(m, sourceId).setAudioSampleSource(sampleNamed("kick")); },
          [this](ProjectSession& s) { return copy(s, sourceId, padId(1, 99)); } },
        { "over the insert budget",
          [](auto& m) {
              // Counts active effects as they would be after the copy: 3 on the source, 1 on the
              // target and 27 on the group make 31. The copy swaps the target's 1 for another 3,
              // giving 33, which is over 32. Bypassed effects take no part in the sum.
              padIn(m, sourceId).setAudioSampleSource(sampleNamed("kick"));
              ASSERT_TRUE(padIn(m, sourceId).setInsertChain(chainOf(3)));
              ASSERT_TRUE(padIn(m, targetId).setInsertChain(chainOf(1, 2)));
              ASSERT_TRUE(m.groups()[1].setInsertChain(chainOf(27, 5, "group")));
              ASSERT_EQ(domain::activeInsertEffectCount(m), 31);
          },
          [this](ProjectSession& s) { return copy(s, sourceId, targetId); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto model = domain::createDefaultDesktopProject();
        if (c.setUp)
            c.setUp(model);
        // The session works on a copy, so model stays as prepared and serves as the expected state
        // below.
        auto s = makeSession(model);
        const auto generation = s->getModelGeneration();
        log.clear();

        EXPECT_FALSE(c.operation(*s));

        EXPECT_TRUE(log.empty());
        EXPECT_EQ(s->getModelGeneration(), generation);
        EXPECT_EQ(s->findPadTrack(targetId)->source(), padIn(model, targetId).source());
        EXPECT_EQ(s->findPadTrack(targetId)->insertChain(), padIn(model, targetId).insertChain());
        // This session is local, so TearDown will not detach the listener from it.
        s->removeListener(listener);
    }
}

// The counterpart of the budget row above, one effect lower: 3 + 1 + 26 is 30, and replacing the
// target's 1 with 3 gives 32, the highest total allowed.
TEST_F(ProjectSessionPadCopyTest, InsertBudgetAllowsExactly32)
{
    auto model = domain::createDefaultDesktopProject();
    padIn(model, sourceId).setAudioSampleSource(sampleNamed("kick"));
    ASSERT_TRUE(padIn(model, sourceId).setInsertChain(chainOf(3)));
    ASSERT_TRUE(padIn(model, targetId).setInsertChain(chainOf(1)));
    ASSERT_TRUE(model.groups()[1].setInsertChain(chainOf(26, 0, "group")));
    session = makeSession(model);

    EXPECT_TRUE(copy(*session, sourceId, targetId));
    EXPECT_EQ(domain::activeInsertEffectCount(session->getProject()), 32);
}

// When the target already holds the same sample and there are no inserts to copy, nothing has to
// be written. The copy still succeeds and selects the target, without a new generation or a dirty
// flag.
TEST_F(ProjectSessionPadCopyTest, TheSameSampleWithoutInsertsOnlySelects)
{
    auto model = domain::createDefaultDesktopProject();
    padIn(model, sourceId).setAudioSampleSource(sampleNamed("kick"));
    padIn(model, targetId).setAudioSampleSource(sampleNamed("kick"));
    session = makeSession(model);
    const auto generation = session->getModelGeneration();

    EXPECT_TRUE(copy(*session, sourceId, targetId));

    EXPECT_EQ(log, (Log { "selection" }));
    EXPECT_EQ(session->getModelGeneration(), generation);
    EXPECT_FALSE(session->isDirty());
    EXPECT_EQ(session->getSelection().padTrackId, targetId);
}

// Separates what travels with a copy from what stays. The sample goes over with its playback and
// chop settings, while the target keeps its own name and mix.
TEST_F(ProjectSessionPadCopyTest, ASampleCopyTakesTheWholeSampleAndKeepsTheTargetsMixAndName)
{
    auto model = domain::createDefaultDesktopProject();
    auto sample = sampleNamed("kick");
    // Values that differ from a plain sampleNamed("kick"), so a copy that took just the asset
    // would fail the comparison.
    sample.playback.pitchSemitones = 5;
    sample.chop.cueCount = 1;
    padIn(model, sourceId).setAudioSampleSource(sample);
    padIn(model, targetId).setCustomName("Mine");
    domain::PadTrackMixState mix;
    mix.levelDecibels = -9.0;
    ASSERT_TRUE(padIn(model, targetId).setMixState(mix));
    session = makeSession(model);
    // Plants an undo copy for the target, which describes the sample from before and must be gone
    // once another sample takes its place.
    ProjectSessionTestAccess::keepUndoCopy(*session, targetId, sampleNamed("target-before-edit"));
    const auto generation = session->getModelGeneration();
    const auto snapGeneration = session->getRegionSnapGeneration();

    EXPECT_TRUE(copy(*session, sourceId, targetId));

    const auto& target = *session->findPadTrack(targetId);
    EXPECT_EQ(*target.audioSampleSource(), sample);
    EXPECT_EQ(target.name(), "Mine");
    EXPECT_EQ(target.mixState(), mix);
    EXPECT_EQ(session->getModelGeneration(), generation + 1);
    EXPECT_EQ(session->getRegionSnapGeneration(), snapGeneration + 1) << "a pending region snap is dropped";
    EXPECT_FALSE(ProjectSessionTestAccess::hasUndoCopy(*session, targetId));
    EXPECT_EQ(log, (Log { "pad pad-track-1-2", "mixer", "selection" }));
}

// Source and target must end up with the same shared instance id. The first part starts without
// one, so the copy has to create it; the second starts with one, which must be reused.
TEST_F(ProjectSessionPadCopyTest, InstrumentCopiesShareOneInstance)
{
    {
        auto model = domain::createDefaultDesktopProject();
        padIn(model, sourceId).setInstrumentPluginSource(pluginState("synth"));
        session = makeSession(model);
        const auto generation = session->getModelGeneration();

        EXPECT_TRUE(copy(*session, sourceId, targetId));

        const auto& key = session->findPadTrack(sourceId)->instrumentPluginSource()->sharedInstanceId;
        EXPECT_TRUE(test::isHexInstanceId(key)) << key;
        EXPECT_EQ(session->findPadTrack(targetId)->instrumentPluginSource()->sharedInstanceId, key);
        // Two steps: one for writing the new id to the source pad, one for the target. The log
        // shows the same two pad calls in that order.
        EXPECT_EQ(session->getModelGeneration(), generation + 2);
        EXPECT_EQ(log, (Log { "pad pad-track-1-1", "pad pad-track-1-2", "mixer", "selection" }));
        // Detaches the listener before the member is given the second session, since the first one
        // is destroyed by that assignment.
        TearDown();
    }

    auto model = domain::createDefaultDesktopProject();
    padIn(model, sourceId).setInstrumentPluginSource(pluginState("synth", "known-key"));
    session = makeSession(model);
    // Still holds the calls of the first part.
    log.clear();

    EXPECT_TRUE(copy(*session, sourceId, targetId));

    EXPECT_EQ(session->findPadTrack(targetId)->instrumentPluginSource()->sharedInstanceId, "known-key");
    // The source already had its id, so it is not written and its pad call is missing here.
    EXPECT_EQ(log, (Log { "pad pad-track-1-2", "mixer", "selection" }));
}

// Inserts are duplicated rather than shared: unlike an instrument source, a copied external
// plug-in gets an instance id of its own, so the two pads do not work on one effect.
TEST_F(ProjectSessionPadCopyTest, CopiedInsertsGetNewIdsAndInstances)
{
    auto model = domain::createDefaultDesktopProject();
    // Gives the pad a source that needs no sample or plug-in, as copying from an empty pad is
    // refused.
    padIn(model, sourceId).setMidiInstrumentSource({});
    domain::InsertEffectState external;
    external.id = "external-1";
    external.kind = domain::InsertEffectKind::externalPlugin;
    external.plugin = pluginState("reverb", "reverb-instance");
    domain::InsertEffectChain chain;
    chain.effects = { test::internalInsert("internal-1"), external };
    ASSERT_TRUE(padIn(model, sourceId).setInsertChain(chain));
    session = makeSession(model);

    EXPECT_TRUE(copy(*session, sourceId, targetId));

    const auto& copied = session->findPadTrack(targetId)->insertChain().effects;
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_TRUE(test::isHexInstanceId(copied[0].id));
    EXPECT_TRUE(test::isHexInstanceId(copied[1].id));
    EXPECT_NE(copied[0].id, copied[1].id);
    EXPECT_TRUE(test::isHexInstanceId(copied[1].plugin.sharedInstanceId));
    // The plug-in itself stays the same; new ids are given to the insert and its instance.
    EXPECT_EQ(copied[1].plugin.identifier, "reverb");
    EXPECT_EQ(session->findPadTrack(sourceId)->insertChain(), chain) << "the source keeps its own inserts";
    EXPECT_EQ(session->findPadTrack(targetId)->state(), domain::PadSourceKind::midiInstrument);
}

TEST_F(ProjectSessionPadCopyTest, ReplacementFailures)
{
    session = makeSession();
    // Has the name of an audio file but holds text, so it is the decoding that must reject it and
    // not the extension.
    const auto text = folder.file("drops/notes.wav");
    text.getParentDirectory().createDirectory();
    ASSERT_TRUE(text.replaceWithText("this is not audio"));

    struct Case
    {
        const char* name;
        domain::PadTrackId pad;
        juce::File file;
        const char* message;
    };

    // One thing is wrong per row. The unknown pad comes with a decodable file, and the two bad
    // files go to a pad that exists.
    const Case cases[] = {
        { "unknown pad", padId(1, 99), wav("a.wav"), "Selected pad is not available." },
        { "missing file", targetId, folder.file("drops/none.wav"), "Dropped file is not available." },
        { "not audio", targetId, text, "Selected file could not be decoded as audio." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.clear();
        // The rows share one session, so the generation is read again for each.
        const auto generation = session->getModelGeneration();

        const auto result = session->replacePadSampleFromDroppedFile(c.pad, c.file, nullptr, {}, false);

        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, c.message);
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(session->getModelGeneration(), generation);
        EXPECT_EQ(session->findPadTrack(targetId)->state(), domain::PadSourceKind::empty);
    }
}

// A dropped file starts the pad afresh, where a copy keeps the target's mix. The old level, the
// two inserts and the old sample are there to be replaced.
TEST_F(ProjectSessionPadCopyTest, ReplacementResetsTheMixerSideAndSelectsThePad)
{
    auto model = domain::createDefaultDesktopProject();
    padIn(model, targetId).setAudioSampleSource(sampleNamed("old"));
    domain::PadTrackMixState mix;
    mix.levelDecibels = -20.0;
    ASSERT_TRUE(padIn(model, targetId).setMixState(mix));
    ASSERT_TRUE(padIn(model, targetId).setInsertChain(chainOf(2)));
    session = makeSession(model);
    const auto snapGeneration = session->getRegionSnapGeneration();

    // The blanks around the name must be trimmed before it becomes both the asset's display name
    // and the pad's name.
    const auto result = session->replacePadSampleFromDroppedFile(targetId, wav("dropped.wav"), nullptr, "  Crash  ", true);

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.message, "");
    const auto& pad = *session->findPadTrack(targetId);
    EXPECT_EQ(pad.mixState(), domain::PadTrackMixState {});
    EXPECT_TRUE(pad.insertChain().effects.empty());
    ASSERT_NE(pad.audioSampleSource(), nullptr);
    EXPECT_EQ(pad.audioSampleSource()->asset.displayName, "Crash");
    EXPECT_EQ(pad.name(), "Crash");
    // The default frame count of wav().
    EXPECT_EQ(pad.audioSampleSource()->metadata.lengthInSamples, 4800);
    // The project has not been saved yet, so the imported file is looked up below the staging
    // folder.
    EXPECT_TRUE(ProjectAssetResolver { session->getStagingRoot() }.resolve(pad.audioSampleSource()->asset).status == 0);
    EXPECT_EQ(session->getSelection().padTrackId, targetId);
    EXPECT_EQ(session->getRegionSnapGeneration(), snapGeneration + 1);
    EXPECT_EQ(log, (Log { "pad pad-track-1-2", "selection" }));
    EXPECT_TRUE(session->assetsMarkedForRemoval().empty()) << "the previous asset is kept";
}

// Replacing a saved pad's sample must not delete the file the saved project.json still names:
// it goes at the next save, and only when nothing else names it.
class ReplacedAssetRemovalTest : public ProjectSessionPadCopyTest
{
protected:
    // Imports and saves a first sample, then replaces it without saving. At that point
    // project.json on disk still names the first file while the session uses the second. Returns
    // the first file inside the package and leaves its reference in previous. The flag is passed
    // to the second replacement and decides whether the first asset is marked for removal.
    juce::File savedWithSampleThenReplaced(bool keepPreviousAsset)
    {
        session = makeSession();
        EXPECT_TRUE(session->replacePadSampleFromDroppedFile(targetId, wav("first.wav"), nullptr, {}, true).ok);
        EXPECT_TRUE(session->saveCurrentProjectAs("Replaced", &engine).ok);
        // Copied after the save and before the replacement, as the pad no longer holds this
        // reference afterwards.
        previous = session->findPadTrack(targetId)->audioSampleSource()->asset;
        const auto file = session->getCurrentProjectLocation().getChildFile(previous.packageRelativeAssetPath);
        EXPECT_TRUE(file.existsAsFile());

        // Other bytes: identical ones would share the first file.
        EXPECT_TRUE(
            session->replacePadSampleFromDroppedFile(targetId, wav("second.wav", 9600), nullptr, {}, keepPreviousAsset).ok);
        return file;
    }

    test::FakeSequencerEngine engine;
    domain::AudioAssetReference previous;
};

TEST_F(ReplacedAssetRemovalTest, TheSavedPackageStaysLoadableUntilTheNextSave)
{
    // With false, the first asset is marked for removal but its file is not yet deleted.
    const auto previousFile = savedWithSampleThenReplaced(false);

    EXPECT_TRUE(previousFile.existsAsFile());
    // Reads the package from disk as a later start would, so a file deleted too early would show
    // up as a warning.
    const auto reloaded = session->libraryService().loadPackage(session->getCurrentProjectLocation());
    ASSERT_TRUE(reloaded.ok) << reloaded.message;
    EXPECT_TRUE(reloaded.warnings.empty()) << reloaded.warnings.front();

    ASSERT_TRUE(session->saveCurrentProject(&engine).ok);
    // The save wrote a project.json that no longer names the file, so it can go and its mark is
    // cleared.
    EXPECT_FALSE(previousFile.exists());
    const auto current = session->findPadTrack(targetId)->audioSampleSource()->asset;
    EXPECT_TRUE(session->getCurrentProjectLocation().getChildFile(current.packageRelativeAssetPath).existsAsFile());
    EXPECT_TRUE(session->assetsMarkedForRemoval().empty());
    EXPECT_TRUE(session->libraryService().loadPackage(session->getCurrentProjectLocation()).warnings.empty());
}

// A marked file is deleted at a save only when no other place names it. Each row but the first
// adds one such place and expects the file to stay.
TEST_F(ReplacedAssetRemovalTest, AFileStillNamedElsewhereSurvivesTheSave)
{
    struct Case
    {
        const char* name;
        // Runs between the replacement and the save, when previous is already filled in.
        std::function<void()> nameItElsewhere;
        bool kept;
    };

    // Sequencer text that cannot be parsed counts as a reason to keep the file, because there is
    // no telling which assets it names.
    const Case cases[] = {
        { "nothing names it", [] {}, false },
        { "a timeline clip",
          [this] {
              // Names the asset where the arrangement lists its audio assets, with the same id and
              // path as the replaced sample.
              engine.state = "{\"arrangement\":{\"AudioAssets\":[{\"audioAssetId\":1,\"asset\":{\"assetId\":\""
                               + previous.assetId + "\",\"packageRelativeAssetPath\":\""
                               + previous.packageRelativeAssetPath + "\"}}]}}";
          },
          true },
        { "unreadable sequencer text", [this] { engine.state = "{not json"; }, true },
        { "a kept undo copy",
          [this] {
              auto kept = sampleNamed("x");
              kept.asset = previous;
              ProjectSessionTestAccess::keepUndoCopy(*session, padId(1, 3), kept);
          },
          true },
        { "the undo history",
          [this] {
              // The path is captured by value, so the function the session keeps does not depend
              // on previous, which the next row overwrites.
              session->setUndoHistoryAssetPaths([path = previous.packageRelativeAssetPath] {
                  return std::optional<std::vector<std::string>>(std::vector<std::string> { path });
              });
          },
          true },
        { "another pad",
          [this] {
              auto other = sampleNamed("x");
              other.asset = previous;
              ASSERT_TRUE(session->assignAudioSampleToPad(padId(1, 5), other));
          },
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Undoes what an earlier row put there, which would otherwise keep this row's file as
        // well.
        engine.state = "{}";
        const auto previousFile = savedWithSampleThenReplaced(false);
        c.nameItElsewhere();

        ASSERT_TRUE(session->saveCurrentProject(&engine).ok);

        EXPECT_EQ(previousFile.existsAsFile(), c.kept);
        // A file that was kept stays marked, so a later save can still remove it once the last
        // place naming it is gone.
        EXPECT_EQ(session->assetsMarkedForRemoval().size(), c.kept ? 1u : 0u) << "still marked for a later save";
        session->removeListener(listener);
        // The rows save under the same name, so the package has to be out of the way before the
        // next one.
        session->getCurrentProjectLocation().deleteRecursively();
    }
}

// Keeping the previous asset only leaves it unmarked: a save keeps it while the undo history
// names it and leaves it out once nothing does.
TEST_F(ReplacedAssetRemovalTest, KeepingThePreviousAssetMarksNothingAndTheUndoHistoryDecides)
{
    const auto previousFile = savedWithSampleThenReplaced(true);
    EXPECT_TRUE(session->assetsMarkedForRemoval().empty());

    std::vector<std::string> history { previous.packageRelativeAssetPath };
    // Captures the list by reference, so emptying it below changes what the session is told at the
    // next save.
    session->setUndoHistoryAssetPaths([&history] { return std::optional<std::vector<std::string>>(history); });
    ASSERT_TRUE(session->saveCurrentProject(&engine).ok);
    EXPECT_TRUE(previousFile.existsAsFile());

    // The history now answers with an empty list. The next save drops the file although it was
    // never marked for removal.
    history.clear();
    ASSERT_TRUE(session->saveCurrentProject(&engine).ok);
    EXPECT_FALSE(previousFile.exists());
}

} // namespace
} // namespace nolk::runtime
