/*
 * Exercises the insert-chain edits of ProjectSession against a real session held by a
 * temporary-library fixture. Each test builds a starting chain, applies edits through a mixer
 * target, then reads the chain back and compares ids, flags or parameters. Acceptance is judged by
 * three further signals: the returned bool, the model generation, and the text log that a
 * recording listener fills. A test takes its generation baseline or adds its listener after the
 * setup commits, because those commits would otherwise count as part of the edit being tested.
 */
#include "RecordingSessionListener.h"
#include "SessionInTemporaryLibrary.h"
#include "runtime/ProjectSession.h"

#include <gtest/gtest.h>

#include <functional>

namespace nolk::runtime
{
namespace
{

using namespace test;
using Kind = MixerInsertTarget::Kind;
using Log = std::vector<std::string>;

// A null chain gives an empty list, just as an empty chain does, so a comparison made through this
// helper can't tell a missing chain from one without inserts.
std::vector<std::string> idsOf(const domain::InsertEffectChain* chain)
{
    std::vector<std::string> ids;
    if (chain != nullptr)
        for (const auto& effect : chain->effects)
            ids.push_back(effect.id);
    return ids;
}

// The id given here is what trackTarget must use later; the fixtures pass 12, which leaves 99 free
// as a track id that does not exist.
domain::ProjectModel projectWithTrack(std::uint64_t trackId)
{
    auto model = domain::createDefaultDesktopProject();
    model.addAudioTrack(domain::AudioTrackModel { trackId, "AUDIO", {}, {}, {}, domain::AudioTrackChannelMode::stereo,
                                                  domain::AudioTrackKind::audio, std::nullopt, {} });
    return model;
}

// --- The project-wide limit of 32 active inserts ----------------------------------------------

// 31 active inserts on the master, one active and one bypassed on group 1: 32 active in all.
std::unique_ptr<SessionInTemporaryLibrary> sessionAtTheLimit()
{
    // The failed checks below are EXPECT rather than ASSERT because a fatal GoogleTest assertion
    // returns without a value, which this non-void function can't do.
    auto fixture = std::make_unique<SessionInTemporaryLibrary>();
    auto& session = *fixture->session;
    domain::InsertEffectChain master;
    for (int i = 0; i < 31; ++i)
        master.effects.push_back(defaultInternalInsert("m" + std::to_string(i)));
    EXPECT_TRUE(session.setMasterInsertChain(master));
    EXPECT_TRUE(session.setGroupInsertChain(domain::GroupId { 1 },
                                            { { defaultInternalInsert("active"), defaultInternalInsert("bypassed", true) } }));
    // 31 on the master plus "active" on group 1 make 32; "bypassed" is stored in the chain but not
    // counted, so the chains hold 33 inserts in total.
    EXPECT_EQ(domain::activeInsertEffectCount(session.getProject()), 32);
    return fixture;
}

TEST(InsertLimitTest, EditsAtTheLimit)
{
    struct Case
    {
        const char* name;
        // The session is a parameter rather than a capture because the table is built before the
        // sessions exist, and every row runs on its own one.
        std::function<bool(ProjectSession&)> edit;
        bool accepted;
        int activeAfter;
    };
    // The expected results follow from the active count after the edit. Copying "bypassed" adds an
    // inactive insert, so 32 stands, while copying "active" would make 33. Replacing "active" is
    // 32 - 1 + 1 and fits. Replacing "bypassed" is refused because the new insert would be active,
    // again 33.
    const Case cases[] = {
        { "add", [](ProjectSession& s) { return s.addInsertEffect(groupTarget(2), domain::InsertEffectType::reverb); },
          false, 32 },
        { "add plug-in", [](ProjectSession& s) { return s.addExternalPluginInsert(groupTarget(2), somePlugin()); },
          false, 32 },
        { "bypass then add",
          [](ProjectSession& s)
          {
              // Bypassing "m0" lowers the count to 31, which leaves room for the reverb to bring
              // it back to 32. The && makes the row fail if the bypass itself is refused.
              return s.setInsertEffectBypassed(MixerInsertTarget::master(), "m0", true)
                  && s.addInsertEffect(groupTarget(2), domain::InsertEffectType::reverb);
          },
          true, 32 },
        { "duplicate bypassed",
          [](ProjectSession& s) { return s.duplicateInsertEffect(groupTarget(1), "bypassed", groupTarget(2), 0); },
          true, 32 },
        { "duplicate active",
          [](ProjectSession& s) { return s.duplicateInsertEffect(groupTarget(1), "active", groupTarget(2), 0); },
          false, 32 },
        { "un-bypass", [](ProjectSession& s) { return s.setInsertEffectBypassed(groupTarget(1), "bypassed", false); },
          false, 32 },
        { "bypass active", [](ProjectSession& s) { return s.setInsertEffectBypassed(groupTarget(1), "active", true); },
          true, 31 },
        { "replace active",
          [](ProjectSession& s) { return s.replaceInsertEffect(groupTarget(1), "active", domain::InsertEffectType::comp); },
          true, 32 },
        { "replace bypassed",
          [](ProjectSession& s) { return s.replaceInsertEffect(groupTarget(1), "bypassed", domain::InsertEffectType::comp); },
          false, 32 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh session for each row keeps an accepted edit, such as the one that ends at 31,
        // from changing the starting count of the next row.
        const auto fixture = sessionAtTheLimit();
        auto& session = *fixture->session;
        const auto generation = session.getModelGeneration();

        EXPECT_EQ(c.edit(session), c.accepted);
        EXPECT_EQ(domain::activeInsertEffectCount(session.getProject()), c.activeAfter);
        // A refused edit must leave the generation untouched, so a refusal can't be a change that
        // was made and then undone by a second commit.
        if (! c.accepted)
        {
            EXPECT_EQ(session.getModelGeneration(), generation);
        }
    }
}

TEST(InsertLimitTest, DuplicatedBypassedInsertStaysBypassed)
{
    const auto fixture = sessionAtTheLimit();
    auto& session = *fixture->session;
    ASSERT_TRUE(session.duplicateInsertEffect(groupTarget(1), "bypassed", groupTarget(2), 0));

    // The count alone would not show where the copy went or what state it has, so the target chain
    // is inspected directly.
    const auto* chain = session.insertChainFor(groupTarget(2));
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(chain->effects.size(), 1u);
    EXPECT_TRUE(chain->effects[0].bypassed);
}

// --- Insert edits ------------------------------------------------------------------------------

class InsertEditTest : public ::testing::Test
{
protected:
    ProjectSession& session() { return *fixture.session; }

    // The ASSERT inside ends only this helper, not the calling test, which goes on with whatever
    // chain the target had before.
    void giveChain(const MixerInsertTarget& target, std::vector<std::string> ids)
    {
        domain::InsertEffectChain chain;
        for (auto& id : ids)
            chain.effects.push_back(defaultInternalInsert(std::move(id)));
        ASSERT_TRUE(session().setInsertChain(target, chain));
    }

    // GoogleTest builds a new fixture object for each TEST_F, so every test starts from an
    // unedited project with track 12.
    SessionInTemporaryLibrary fixture { projectWithTrack(12) };
};

// The two overloads read their last argument differently. By id it is a gap in the chain as it
// stands before the move, 0 to 3 for three inserts; by index it is the final position, 0 to 2.
TEST_F(InsertEditTest, MovesByIdAndByIndex)
{
    const auto pad = MixerInsertTarget::pad(padId(1, 1));
    giveChain(pad, { "a", "b", "c" });
    const auto generation = session().getModelGeneration();

    EXPECT_FALSE(session().moveInsertEffect(pad, "a", 1)) << "the slot just after itself";
    EXPECT_FALSE(session().moveInsertEffect(pad, "a", 0)) << "the slot just before itself";
    EXPECT_FALSE(session().moveInsertEffect(pad, "a", 4));
    EXPECT_FALSE(session().moveInsertEffect(pad, "x", 0));
    EXPECT_EQ(idsOf(session().insertChainFor(pad)), (std::vector<std::string> { "a", "b", "c" }));
    EXPECT_EQ(session().getModelGeneration(), generation);

    // Gap 3 lies after "c", so "a" becomes last. The index overload below reaches the same order
    // with destination 2.
    EXPECT_TRUE(session().moveInsertEffect(pad, "a", 3));
    EXPECT_EQ(idsOf(session().insertChainFor(pad)), (std::vector<std::string> { "b", "c", "a" }));

    EXPECT_TRUE(session().moveInsertEffect(pad, "a", 0));
    EXPECT_EQ(idsOf(session().insertChainFor(pad)), (std::vector<std::string> { "a", "b", "c" }));

    EXPECT_TRUE(session().moveInsertEffect(pad, 0, 2));
    EXPECT_EQ(idsOf(session().insertChainFor(pad)), (std::vector<std::string> { "b", "c", "a" }));

    // The chain still holds three inserts, so a move onto itself, a destination of 3 and a
    // negative source are all refused.
    EXPECT_FALSE(session().moveInsertEffect(pad, 1, 1));
    EXPECT_FALSE(session().moveInsertEffect(pad, 0, 3));
    EXPECT_FALSE(session().moveInsertEffect(pad, -1, 0));
}

TEST_F(InsertEditTest, DuplicateGoesToAnotherChainWithNewIdentity)
{
    const auto padA = MixerInsertTarget::pad(padId(1, 1));
    const auto padB = MixerInsertTarget::pad(padId(1, 2));
    // With one insert in this chain the valid places for a copy are 0 and 1, which is why 2 is
    // refused below.
    giveChain(padB, { "b1" });
    ASSERT_TRUE(session().addExternalPluginInsert(padA, somePlugin()));
    // Held by value, so it can still be compared after later edits to the chains.
    const auto pluginId = session().insertChainFor(padA)->effects[0].id;
    EXPECT_TRUE(isHexInstanceId(pluginId));
    EXPECT_EQ(session().insertChainFor(padA)->effects[0].plugin.sharedInstanceId, "shared-1")
        << "an added plug-in keeps its shared instance";

    // Place 0 is in range here; the refusal comes from source and target being the same chain.
    EXPECT_FALSE(session().duplicateInsertEffect(padA, pluginId, padA, 0));
    EXPECT_FALSE(session().duplicateInsertEffect(padA, pluginId, padB, 2));
    EXPECT_FALSE(session().duplicateInsertEffect(padA, "", padB, 0));

    ASSERT_TRUE(session().duplicateInsertEffect(padA, pluginId, padB, 0));
    const auto& copy = session().insertChainFor(padB)->effects.at(0);
    EXPECT_TRUE(isHexInstanceId(copy.id));
    EXPECT_NE(copy.id, pluginId);
    // Unlike an added plug-in, a copy does not keep "shared-1": it gets its own generated shared
    // instance id, while descriptive data such as the name is carried over.
    EXPECT_TRUE(isHexInstanceId(copy.plugin.sharedInstanceId));
    EXPECT_EQ(copy.plugin.name, "Verb");
    EXPECT_EQ(idsOf(session().insertChainFor(padA)), (std::vector<std::string> { pluginId }));
}

TEST_F(InsertEditTest, ReplaceGivesANewActiveInsertAtTheSamePlace)
{
    const auto group = groupTarget(3);
    giveChain(group, { "a", "b" });

    // The id and the bypass flag passed in are both expected to be dropped; the type is what
    // survives into the chain.
    auto replacement = defaultInternalInsert("ignored", true, domain::InsertEffectType::comp);
    ASSERT_TRUE(session().replaceInsertEffect(group, "b", replacement));
    const auto& replaced = session().insertChainFor(group)->effects.at(1);
    EXPECT_TRUE(isHexInstanceId(replaced.id));
    EXPECT_FALSE(replaced.bypassed);
    EXPECT_EQ(replaced.type, domain::InsertEffectType::comp);

    EXPECT_TRUE(session().replaceExternalPluginInsert(group, "a", somePlugin()));
    // Looked up again after the second replacement instead of reusing the earlier reference, which
    // points into a chain that has since been edited.
    const auto& plugin = session().insertChainFor(group)->effects.at(0);
    EXPECT_TRUE(plugin.isExternalPlugin());
    // Replacing gives a new shared instance id, whereas adding the same plug-in keeps the one it
    // came with.
    EXPECT_NE(plugin.plugin.sharedInstanceId, "shared-1");
    EXPECT_FALSE(session().replaceInsertEffect(group, "missing", domain::InsertEffectType::comp));
}

TEST_F(InsertEditTest, ParameterSetterClampsAndIgnoresInaudibleMoves)
{
    const auto track = trackTarget(12);
    domain::InsertEffectChain chain { { defaultInternalInsert("t") } };
    // A known starting value for the threshold check: 0.50005 differs from it by only 0.00005 and
    // is treated as no change.
    chain.effects[0].params[1] = 0.5f;
    ASSERT_TRUE(session().setInsertChain(track, chain));
    Log log;
    RecordingSessionListener listener(log);
    session().addListener(listener);
    const auto generation = session().getModelGeneration();

    // False covers both a change too small to matter and a request that can't be met: a bad
    // parameter index, an unknown insert or a target without a chain. None of them notifies or
    // raises the generation.
    EXPECT_FALSE(session().setInsertEffectParam(track, "t", 1, 0.50005f));
    EXPECT_FALSE(session().setInsertEffectParam(track, "t", 5, 0.2f));
    EXPECT_FALSE(session().setInsertEffectParam(track, "t", -1, 0.2f));
    EXPECT_FALSE(session().setInsertEffectParam(track, "missing", 1, 0.2f));
    EXPECT_FALSE(session().setInsertEffectParam(kindTarget(static_cast<Kind>(6)), "t", 1, 0.2f));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(session().getModelGeneration(), generation);

    // 1.5 is clamped to 1.0 and stored. The listener gets a parameter message with the insert id
    // and index, not the wider "mixer" one.
    EXPECT_TRUE(session().setInsertEffectParam(track, "t", 1, 1.5f));
    EXPECT_EQ(session().insertChainFor(track)->effects[0].params[1], 1.0f);
    EXPECT_EQ(log, (Log { "insertParameter t 1" }));
    EXPECT_EQ(session().getModelGeneration(), generation + 1);
}

TEST_F(InsertEditTest, BypassToTheCurrentStateIsTrueAndSilent)
{
    const auto sendA = kindTarget(Kind::SendA);
    giveChain(sendA, { "s" });
    Log log;
    RecordingSessionListener listener(log);
    session().addListener(listener);
    const auto generation = session().getModelGeneration();

    // The result says whether the insert is in the requested state, not whether anything changed.
    // This differs from the parameter setter, which returns false when the value stays the same.
    EXPECT_TRUE(session().setInsertEffectBypassed(sendA, "s", false));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(session().getModelGeneration(), generation);
    EXPECT_FALSE(session().setInsertEffectBypassed(sendA, "missing", true));

    EXPECT_TRUE(session().setInsertEffectBypassed(sendA, "s", true));
    EXPECT_TRUE(session().insertChainFor(sendA)->effects[0].bypassed);
    EXPECT_EQ(log, (Log { "mixer" }));
}

TEST_F(InsertEditTest, RefusesUnassignableTypesAndMissingChains)
{
    const auto pad = MixerInsertTarget::pad(padId(1, 1));
    EXPECT_FALSE(session().addInsertEffect(pad, domain::InsertEffectType::pitch));
    EXPECT_FALSE(session().addInsertEffect(pad, domain::InsertEffectType::stutter));
    EXPECT_FALSE(session().addInsertEffect(pad, static_cast<domain::InsertEffectType>(20)));
    // The effect type is acceptable in these four calls, so it is the target that fails: a kind
    // without a chain, then a pad, a group and a track that the project does not have.
    EXPECT_FALSE(session().addInsertEffect(kindTarget(static_cast<Kind>(6)), domain::InsertEffectType::reverb));
    EXPECT_FALSE(session().addInsertEffect(MixerInsertTarget::pad(padId(9, 1)), domain::InsertEffectType::reverb));
    EXPECT_FALSE(session().addInsertEffect(groupTarget(9), domain::InsertEffectType::reverb));
    EXPECT_FALSE(session().addInsertEffect(trackTarget(99), domain::InsertEffectType::reverb));
    EXPECT_FALSE(session().addExternalPluginInsert(pad, domain::ExternalPluginInsertState {}));
    EXPECT_FALSE(session().setInsertChain(pad, { { defaultInternalInsert("") } })) << "an invalid chain";
    EXPECT_EQ(session().insertChainFor(kindTarget(static_cast<Kind>(6))), nullptr);
    // These two checks hold only while no edit before them is accepted, so a setup commit such as
    // giveChain must not be added above.
    EXPECT_FALSE(session().isDirty());
    EXPECT_EQ(session().getModelGeneration(), 0u);

    // The same pad takes a reverb, which shows that the earlier refusals were due to the types and
    // not to the pad.
    EXPECT_TRUE(session().addInsertEffect(pad, domain::InsertEffectType::reverb));
    const auto& added = session().insertChainFor(pad)->effects.at(0);
    EXPECT_TRUE(isHexInstanceId(added.id));
    EXPECT_EQ(added.params, domain::defaultInsertEffectParams(domain::InsertEffectType::reverb));
}

TEST_F(InsertEditTest, ExternalStateGoesToThePluginInsertOfThatId)
{
    const auto master = MixerInsertTarget::master();
    // Both inserts share one id and the internal one comes first, so a search by id alone would
    // stop at the wrong entry. The state has to reach index 1 and leave index 0 empty.
    auto internal = defaultInternalInsert("same");
    auto external = defaultInternalInsert("same");
    external.kind = domain::InsertEffectKind::externalPlugin;
    external.plugin = somePlugin();
    ASSERT_TRUE(session().setInsertChain(master, { { internal, external } }));

    auto newState = somePlugin();
    newState.stateBase64 = "AAAA";
    EXPECT_TRUE(session().setExternalPluginInsertState(master, "same", newState));
    EXPECT_EQ(session().insertChainFor(master)->effects[1].plugin.stateBase64, "AAAA");
    EXPECT_TRUE(session().insertChainFor(master)->effects[0].plugin.stateBase64.empty());
    EXPECT_FALSE(session().setExternalPluginInsertState(master, "missing", newState));
}

// --- Notifications -----------------------------------------------------------------------------

TEST(InsertNotificationTest, CommitsNotifyByOwnerKind)
{
    struct Case
    {
        const char* name;
        MixerInsertTarget target;
        // Compared as a whole vector, so the order of the messages matters as well as their
        // presence.
        Log expected;
    };
    // Pads, groups and tracks announce "automation" after "mixer"; the sends and the master stop
    // at "mixer". A pad also sends its own message first.
    const Case cases[] = {
        { "pad", MixerInsertTarget::pad(padId(2, 3)), { "pad pad-track-2-3", "mixer", "automation" } },
        { "group", groupTarget(2), { "mixer", "automation" } },
        { "track", trackTarget(12), { "mixer", "automation" } },
        { "send A", kindTarget(Kind::SendA), { "mixer" } },
        { "send B", kindTarget(Kind::SendB), { "mixer" } },
        { "master", MixerInsertTarget::master(), { "mixer" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new session per row is what lets the generation be checked against exactly 1 and the
        // dirty flag be credited to this one commit.
        SessionInTemporaryLibrary fixture { projectWithTrack(12) };
        Log log;
        RecordingSessionListener listener(log);
        fixture.session->addListener(listener);

        // No comparison is made: an unchanged chain is committed and announced too.
        ASSERT_TRUE(fixture.session->setInsertChain(c.target, {}));
        EXPECT_EQ(log, c.expected);
        EXPECT_TRUE(fixture.session->isDirty());
        EXPECT_EQ(fixture.session->getModelGeneration(), 1u);
    }
}

TEST(InsertNotificationTest, RemovingAnAutomatedInsertDropsItsLane)
{
    SessionInTemporaryLibrary fixture;
    auto& session = *fixture.session;
    ASSERT_TRUE(session.setGroupInsertChain(domain::GroupId { 1 }, { { defaultInternalInsert("fx") } }));
    domain::AutomationLane lane;
    // The parameter id contains the insert id "fx", which is how the lane is tied to the insert
    // and found again when that insert is removed.
    lane.parameterId = "insert:fx:param:0";
    lane.points = { { 0.0, 0.3 } };
    ASSERT_TRUE(session.findMutableGroup(domain::GroupId { 1 })->setAutomationLane(lane));
    Log log;
    RecordingSessionListener listener(log);
    // Added after the chain and the lane are in place, so the log holds only what the removals
    // announce.
    session.addListener(listener);

    EXPECT_FALSE(session.removeInsertEffect(groupTarget(1), "unknown"));
    EXPECT_TRUE(log.empty());

    EXPECT_TRUE(session.removeInsertEffect(groupTarget(1), "fx"));
    // The group is fetched anew after the removal, and a null lane shows that the automation went
    // together with the insert.
    EXPECT_EQ(session.findGroup(domain::GroupId { 1 })->automationState().laneForParameter(lane.parameterId), nullptr);
    EXPECT_EQ(log, (Log { "mixer", "automation" }));
}

} // namespace
} // namespace nolk::runtime
