// The insert tools on the controller's undo gesture: the type and plug-in lists, parameters by
// slot and by name, and the chain edits with their steps, their no-change answers, the project's
// limit of 32 active inserts and the refusals that must leave everything as it was.
#include "McpMixerHandlerFixture.h"
#include "McpResultChecks.h"
#include "domain/InsertEffectParamLayout.h"
#include "domain/InsertEffectType.h"
#include "mcp/McpInsertEffectDescription.h"
#include "mcp/tools/McpInsertChainEditHandlers.h"
#include "mcp/tools/McpInsertParameterHandlers.h"

namespace nolk::mcp::test
{
namespace
{
using Arguments = std::initializer_list<std::pair<juce::Identifier, juce::var>>;

// Runs the insert tools against the fixture's host and compares three views of an edit: the JSON
// answer, the chain the session holds and the names of the undo steps. A test builds a target,
// adds inserts through the add tool to get their ids, and hands those ids to the tool it examines.
// Refusals are listed as pairs of a call and its exact message, mostly after successful edits, so
// that there is real state to leave alone. Tests that load a plug-in must fill effectPlugins
// first, because the replace tool looks the plug-in up there.
domain::ExternalPluginInsertState testGain(const std::string& descriptiveName = {})
{
    domain::ExternalPluginInsertState plugin;
    plugin.name = "Test Gain";
    // When this is empty the list shows the name as "displayName"; when it is set, as with "Test
    // Gain Deluxe", it is shown instead of the name.
    plugin.descriptiveName = descriptiveName;
    plugin.formatName = "VST3";
    // Replacing an insert finds the plug-in by this identifier, so two entries meant to be
    // different plug-ins need different ones.
    plugin.identifier = "VST3-Test Gain-1234";
    plugin.fileOrIdentifier = "/plugins/Test Gain.vst3";
    plugin.manufacturerName = "Nolk Tests";
    plugin.category = "Fx";
    plugin.version = "1.0.0";
    plugin.uniqueId = 1234;
    return plugin;
}

// Edits go through the tool handlers while checks read the session's chain directly, so a wrong
// answer and a wrong edit show up separately.
class McpInsertHandlersTest : public McpMixerHandlerFixture
{
  protected:
    // A handler takes a single JSON value, so the pairs become one object here. A missing argument
    // is tested by leaving its pair out.
    static juce::var call(const ToolHandler& handler, Arguments arguments) { return handler(json::object(arguments)); }

    // The new insert's id.
    std::string add(const juce::var& channel, const char* effectType)
    {
        // This uses the tool and not the session, so the add leaves an undo step of its own. Tests
        // that compare the complete list of steps must count it.
        const auto answer =
            call(handlers::addInsert(host.service()), { { "target", channel }, { "effectType", effectType } });
        return answer["addedEffect"]["effectId"].toString().toStdString();
    }

    // The pointer from the session is dereferenced at once, so the target has to name a chain that
    // exists. Call this again after an edit instead of keeping the reference.
    const domain::InsertEffectChain& chainOf(const juce::var& channel)
    {
        return *host.session().insertChainFor(
            host.service().requireMixerTarget(json::object({ { "target", channel } })));
    }

    // The ids come in chain order, so comparing them with an expected vector checks membership and
    // position together.
    std::vector<std::string> idsOf(const juce::var& channel)
    {
        std::vector<std::string> ids;
        for (const auto& entry : chainOf(channel).effects)
            ids.push_back(entry.id);
        return ids;
    }
};

TEST_F(McpInsertHandlersTest, TheTypeListOffersTheSixteenAssignableTypesWithTheirSlots)
{
    // No service and no arguments are needed, since the list of types does not depend on a
    // project.
    const auto types = handlers::getInternalEffectTypes()(juce::var());
    // An assertion and not an expectation, because the following lines index into the array.
    ASSERT_EQ(types["effectTypes"].size(), 16);
    EXPECT_EQ(types["effectTypes"][0]["effectType"].toString(), "filter-low-pass");
    juce::StringArray ids;
    for (const auto& type : *types["effectTypes"].getArray())
    {
        ids.add(type["effectType"].toString());
        EXPECT_EQ(static_cast<int>(type["paramCount"]), type["params"].size());
    }
    // The add tool keeps the same rule: the bypass test below has "pitch" refused as not
    // assignable.
    for (const auto* legacy : { "pitch", "pitch-free", "time-stretch", "stutter" })
        EXPECT_FALSE(ids.contains(legacy)) << legacy;

    const auto& reverb = types["effectTypes"][ids.indexOf("reverb")];
    // Comparing the whole text catches a field that is missing, added or out of order. No insert
    // exists here that could hold a value, so the slot's default stands in the value's place.
    EXPECT_EQ(json::toOneLineText(reverb["params"][0]),
              json::toOneLineText(insertParamInfoVar(
                  domain::InsertEffectType::reverb, 0,
                  domain::insertEffectParamLayout(domain::InsertEffectType::reverb).slots[0].defaultValue)));
}

TEST_F(McpInsertHandlersTest, ParametersAreFoundByNameInAnyCaseOrByTheirIdAndNamedInTheStep)
{
    const auto master = target("master");
    const auto reverb = add(master, "reverb");
    const auto byName = handlers::setInternalEffectParam(host.service());
    // Neighbouring rows differ in value so that each call is a real change. Sending the stored
    // value again would fall under the no-change rule at the end of this test, and "changedParam"
    // would be missing.
    const std::vector<std::pair<const char*, double>> names{
        { "MIX", 0.1 }, { "mix", 0.2 }, { " mix ", 0.3 }, { "mix", 0.25 }
    };
    for (const auto& [name, value] : names)
    {
        SCOPED_TRACE(name);
        const auto answer = call(byName, { { "target", master },
                                           { "effectId", juce::String(reverb) },
                                           { "paramName", name },
                                           { "normalized", value } });
        EXPECT_EQ(static_cast<int>(answer["changedParam"]["index"]), 0);
        // The chain stores a float, so 0.1 comes back as roughly 0.1000000015 and an exact
        // comparison with the double would fail.
        EXPECT_NEAR(static_cast<double>(answer["changedParam"]["normalized"]), value, 1e-6);
        EXPECT_FLOAT_EQ(chainOf(master).effects[0].params[0], static_cast<float>(value));
    }
    // The stored value is 0.25 from the last row, so 0.5 is a real change and the answer carries a
    // readout.
    EXPECT_EQ(call(byName, { { "target", master },
                             { "effectId", juce::String(reverb) },
                             { "paramName", "mix" },
                             { "normalized", 0.5 } })["changedParam"]["readout"]
                  .toString(),
              "50%");

    // The slot's paramId from the type list addresses the same slot; so does "paramIndex".
    const auto answer = call(
        handlers::setInsertParam(host.service()),
        { { "target", master }, { "effectId", juce::String(reverb) }, { "paramIndex", 1 }, { "normalized", 0.75 } });
    // The call gave an index and the answer gives the slot's id, which lets a caller confirm which
    // parameter was reached.
    EXPECT_EQ(answer["changedParam"]["paramId"].toString(), "size");
    EXPECT_FLOAT_EQ(chainOf(master).effects[0].params[1], 0.75f);

    // Seven steps: the add, four MIX changes from the loop, the one to 0.5, and SIZE. Repeated
    // changes of one slot are not merged, and the name comes from the slot, not from the spelling
    // sent.
    EXPECT_EQ(undoNames(), (Names{ "Add REVERB insert to MASTER", "Change MIX for REVERB insert on MASTER",
                                   "Change MIX for REVERB insert on MASTER", "Change MIX for REVERB insert on MASTER",
                                   "Change MIX for REVERB insert on MASTER", "Change MIX for REVERB insert on MASTER",
                                   "Change SIZE for REVERB insert on MASTER" }));

    // Within 0.0001 of what is stored: the chain unchanged, no "changedParam", no step.
    const auto generationBefore = generation();
    // The value sent differs from the stored 0.75 by 0.00005, half of the threshold.
    const auto same = call(
        handlers::setInsertParam(host.service()),
        { { "target", master }, { "effectId", juce::String(reverb) }, { "paramIndex", 1 }, { "normalized", 0.75005 } });
    EXPECT_FALSE(same.hasProperty("changedParam"));
    // A no-change answer still reports the generation, and it is the one from before the call.
    EXPECT_EQ(static_cast<int>(same["modelGeneration"]), generationBefore);
    EXPECT_EQ(generation(), generationBefore);
    EXPECT_EQ(undoNames().size(), 7u);
}

TEST_F(McpInsertHandlersTest, ParameterRefusalsChangeNothing)
{
    // The master gets a delay at place 0 and, at place 1, a reverb that is then turned into a
    // plug-in, so both kinds of insert are there to be refused.
    const auto master = target("master");
    const auto delay = juce::String(add(master, "delay"));
    // The list has to be filled before the replace call below, which looks the plug-in up in it.
    effectPlugins = std::vector{ testGain() };
    const auto externalId = juce::String(add(master, "reverb"));
    call(handlers::replaceExternalPluginInsert(host.service()),
         { { "target", master },
           { "effectId", externalId },
           { "plugin",
             json::object(
                 { { "name", "Test Gain" }, { "formatName", "VST3" }, { "identifier", "VST3-Test Gain-1234" } }) } });
    // The id is read back from the chain because a replaced insert need not keep the old one; the
    // internal replace tool is shown below to give a new id.
    const auto external = juce::String(chainOf(master).effects[1].id);
    const auto byIndex = handlers::setInsertParam(host.service());
    const auto byName = handlers::setInternalEffectParam(host.service());
    expectRefusalsChangeNothing({
        { [&] {
             // Index 3 lies within the tool's general range of 0 to 4 but beyond the delay's own
             // slots, so the check against the effect's layout refuses it. Index 5 in the next
             // case already fails the general range, hence the other message.
             call(byIndex, { { "target", master }, { "effectId", delay }, { "paramIndex", 3 }, { "normalized", 0.5 } });
         },
          "paramIndex is outside this effect's parameter layout" },
        { [&] {
             call(byIndex, { { "target", master }, { "effectId", delay }, { "paramIndex", 5 }, { "normalized", 0.5 } });
         },
          "paramIndex must be between 0 and 4" },
        { [&] {
             // The index and the value are both valid here, which leaves the kind of insert as the
             // reason for the refusal.
             call(byIndex,
                  { { "target", master }, { "effectId", external }, { "paramIndex", 0 }, { "normalized", 0.5 } });
         },
          "nolk_set_insert_param only supports internal insert effects" },
        { [&] {
             call(byName,
                  { { "target", master }, { "effectId", external }, { "paramName", "mix" }, { "normalized", 0.5 } });
         },
          "nolk_set_internal_effect_param only supports internal insert effects" },
        { [&] {
             // Size is a slot of the reverb, not of the delay. The message quotes the name as it
             // was sent: the three spaces after the colon are one separator and the two from the
             // argument, although matching ignores outer spaces.
             call(byName,
                  { { "target", master }, { "effectId", delay }, { "paramName", "  Size " }, { "normalized", 0.5 } });
         },
          "Unknown paramName for this effect:   Size " },
        { [&] {
             call(byIndex,
                  { { "target", master }, { "effectId", "fx-none" }, { "paramIndex", 0 }, { "normalized", 0.5 } });
         },
          "Unknown effectId for target" },
        { [&] {
             // This id does exist, but on the master. An effect is looked up in the named target's
             // chain alone, not across the project.
             call(
                 byIndex,
                 { { "target", target("send_a") }, { "effectId", delay }, { "paramIndex", 0 }, { "normalized", 0.5 } });
         },
          "Unknown effectId for target" },
        { [&] {
             // Slot 0 exists on the delay, so the value of 1.5 is what gets refused.
             call(byIndex, { { "target", master }, { "effectId", delay }, { "paramIndex", 0 }, { "normalized", 1.5 } });
         },
          "normalized must be between 0 and 1" },
    });
}

TEST_F(McpInsertHandlersTest, ReorderMovesByInsertionSlotAndTheTwoSlotsAroundAnInsertChangeNothing)
{
    // The insertIndex of this tool names a gap between inserts, not a place. A chain of three has
    // the gaps 0 to 3, where 0 is before the first insert and 3 is after the last.
    const auto group = groupTarget(1);
    const auto first = add(group, "reverb");
    const auto second = add(group, "delay");
    const auto third = add(group, "comp");
    const auto reorder = handlers::reorderInsert(host.service());
    const auto move = [&](const std::string& id, int slot) {
        return call(reorder, { { "target", group }, { "effectId", juce::String(id) }, { "insertIndex", slot } });
    };

    const auto stepsBefore = undoNames();
    const auto generationBefore = generation();
    // The second insert sits at place 1, so gap 1 is directly before it and gap 2 directly after
    // it. Moving it to either would put it back where it is.
    for (const int slot : { 1, 2 })
    {
        const auto answer = move(second, slot);
        EXPECT_FALSE(answer.hasProperty("movedEffectId"));
        EXPECT_EQ(idsOf(group), (std::vector{ first, second, third }));
    }
    EXPECT_EQ(generation(), generationBefore);
    EXPECT_EQ(undoNames(), stepsBefore);

    // Gaps are counted while the insert is still in the chain. Moving the first of three to gap 3
    // leaves it at place 2, yet the answer repeats the 3 that was asked for.
    const auto moved = move(first, 3);
    EXPECT_EQ(moved["movedEffectId"].toString(), juce::String(first));
    EXPECT_EQ(static_cast<int>(moved["insertIndex"]), 3);
    EXPECT_EQ(idsOf(group), (std::vector{ second, third, first }));
    // Gap 0 undoes the move and restores the original order, so the refusals below start from a
    // known chain.
    move(first, 0);
    EXPECT_EQ(idsOf(group), (std::vector{ first, second, third }));
    EXPECT_EQ(undoNames().back(), "Reorder REVERB insert on GROUP A");

    const auto emptyGroup = groupTarget(2);
    // Gap 4 is one past the end of a chain of three and is refused against that chain, while -1
    // already fails the argument's general range and gets a different message.
    expectRefusalsChangeNothing({
        { [&] { move(first, 4); }, "insertIndex is outside this insert chain" },
        { [&] {
             // An empty chain still has gap 0, so the index passes and the missing effect is
             // reported. With index 1 in the next case the index is reported instead, which shows
             // that it is checked before the effect is looked up.
             call(reorder, { { "target", emptyGroup }, { "effectId", juce::String(first) }, { "insertIndex", 0 } });
         },
          "Unknown effectId for target" },
        { [&] {
             call(reorder, { { "target", emptyGroup }, { "effectId", juce::String(first) }, { "insertIndex", 1 } });
         },
          "insertIndex is outside this insert chain" },
        { [&] { move(first, -1); }, "insertIndex must be between 0 and 2147483647" },
    });
}

TEST_F(McpInsertHandlersTest, DuplicateCopiesIntoAnotherChainUnderANewId)
{
    const auto master = target("master");
    const auto delay = add(master, "delay");
    const auto groupA = groupTarget(1);
    const auto duplicate = handlers::duplicateInsert(host.service());

    // Send B has no inserts yet, so gap 0 is the one gap it offers.
    const auto answer = call(duplicate, { { "sourceTarget", master },
                                          { "destinationTarget", target("send_b") },
                                          { "effectId", juce::String(delay) },
                                          { "insertIndex", 0 } });
    // Joining the names fixes their order as well as their presence. "target" and the chain fields
    // describe the destination; the source has fields of its own.
    EXPECT_EQ(memberNames(answer).joinIntoString(","),
              "ok,modelGeneration,target,insertEffectCount,chain,insertEffects,sourceTarget,sourceEffectId,insertIndex,"
              "duplicatedEffect");
    EXPECT_EQ(answer["target"]["kind"].toString(), "send_b");
    EXPECT_NE(answer["duplicatedEffect"]["effectId"].toString(), juce::String(delay));
    EXPECT_EQ(answer["duplicatedEffect"]["type"].toString(), "delay");
    // The source chain still holds its insert under the old id, so this was a copy and not a move.
    EXPECT_EQ(idsOf(master), std::vector{ delay });
    // The step counts positions from 1, so insertIndex 0 reads as "position 1".
    EXPECT_EQ(undoNames().back(), "Duplicate DELAY insert from MASTER to SEND B at position 1");

    expectRefusalsChangeNothing({
        // The same chain is refused before "effectId" is even read.
        { [&] {
             // The two targets are separate objects with equal content, so they are the same
             // because of the chain they name. Without the early check this call would fail on the
             // missing "effectId".
             call(duplicate,
                  { { "sourceTarget", groupA }, { "destinationTarget", groupTarget(1) }, { "insertIndex", 0 } });
         },
          "sourceTarget and destinationTarget are the same; use nolk_reorder_insert" },
        { [&] {
             // Group A is still empty, so index 1 is already past its end.
             call(duplicate, { { "sourceTarget", master },
                               { "destinationTarget", groupA },
                               { "effectId", juce::String(delay) },
                               { "insertIndex", 1 } });
         },
          "insertIndex is outside the destination insert chain" },
        { [&] {
             // The delay exists in the destination but not in the source. The message says
             // "sourceTarget" so that the caller knows which of the two chains was searched.
             call(duplicate, { { "sourceTarget", groupA },
                               { "destinationTarget", master },
                               { "effectId", juce::String(delay) },
                               { "insertIndex", 0 } });
         },
          "Unknown effectId for sourceTarget" },
        { [&] {
             call(duplicate, { { "sourceTarget", master }, { "effectId", juce::String(delay) }, { "insertIndex", 0 } });
         },
          "Missing required argument: destinationTarget" },
        { [&] {
             // The message speaks of "target.kind" even though the bad value came in as
             // "destinationTarget".
             call(duplicate, { { "sourceTarget", master },
                               { "destinationTarget", target("nowhere") },
                               { "effectId", juce::String(delay) },
                               { "insertIndex", 0 } });
         },
          "target.kind must be pad, group, audio_track, send_a, send_b, or master" },
    });
}

TEST_F(McpInsertHandlersTest, BypassTogglesRemoveAnswersTheRemovedInsertAndReplaceKeepsThePlace)
{
    const auto pad = padTarget(1, 3);
    const auto reverb = juce::String(add(pad, "reverb"));
    const auto delay = juce::String(add(pad, "delay"));
    const auto bypass = handlers::setInsertBypass(host.service());

    // Without a "bypassed" argument the tool flips the current state, so the first call bypasses a
    // new insert and the second enables it again.
    EXPECT_TRUE(static_cast<bool>(call(bypass, { { "target", pad }, { "effectId", reverb } })["bypassed"]));
    const auto enabled = call(bypass, { { "target", pad }, { "effectId", reverb } });
    EXPECT_FALSE(static_cast<bool>(enabled["bypassed"]));
    EXPECT_TRUE(static_cast<bool>(enabled["changed"]));
    // An explicit value sets the state instead of flipping it. The insert is already enabled, so
    // nothing changes and the list of steps below has no entry for this call.
    const auto same = call(bypass, { { "target", pad }, { "effectId", reverb }, { "bypassed", false } });
    EXPECT_FALSE(static_cast<bool>(same["changed"]));

    const auto replaced = call(handlers::replaceInsert(host.service()),
                               { { "target", pad }, { "effectId", reverb }, { "effectType", "phaser" } });
    // The replacement takes over place 0 but gets a new id, so an id kept from before the call no
    // longer finds it.
    EXPECT_EQ(static_cast<int>(replaced["insertIndex"]), 0);
    EXPECT_EQ(replaced["replacedEffectId"].toString(), reverb);
    EXPECT_NE(replaced["replacementEffect"]["effectId"].toString(), reverb);
    EXPECT_EQ(replaced["replacementEffect"]["type"].toString(), "phaser");
    EXPECT_EQ(chainOf(pad).effects[0].type, domain::InsertEffectType::phaser);

    // The answer describes the insert after it has left the chain, while its "chain" already shows
    // what remains.
    const auto removed = call(handlers::removeInsert(host.service()), { { "target", pad }, { "effectId", delay } });
    EXPECT_EQ(removed["removedEffect"]["effectId"].toString(), delay);
    EXPECT_EQ(removed["removedEffect"]["type"].toString(), "delay");
    EXPECT_EQ(removed["chain"].size(), 1);

    // There are six steps for seven edit calls, because the bypass call that changed nothing left
    // none.
    EXPECT_EQ(undoNames(),
              (Names{ "Add REVERB insert to GROUP A PAD 3", "Add DELAY insert to GROUP A PAD 3",
                      "Bypass REVERB insert on GROUP A PAD 3", "Enable REVERB insert on GROUP A PAD 3",
                      "Change REVERB insert to PHASER on GROUP A PAD 3", "Remove DELAY insert from GROUP A PAD 3" }));

    const auto phaser = juce::String(chainOf(pad).effects[0].id);
    expectRefusalsChangeNothing({
        { [&] {
             // "pitch" is one of the ids the type list leaves out, and adding it is refused as
             // well.
             call(handlers::addInsert(host.service()), { { "target", pad }, { "effectType", "pitch" } });
         },
          "effectType is not assignable" },
        { [&] {
             // Type ids must match exactly, capitals included, unlike the parameter names above,
             // which are found in any case.
             call(handlers::replaceInsert(host.service()),
                  { { "target", pad }, { "effectId", phaser }, { "effectType", "Reverb" } });
         },
          "effectType is not assignable" },
        { [&] {
             call(handlers::removeInsert(host.service()), { { "target", pad }, { "effectId", delay } });
         },
          "Unknown effectId for target" },
        { [&] {
             // The number 1 is not accepted in place of true.
             call(bypass, { { "target", pad }, { "effectId", phaser }, { "bypassed", 1 } });
         },
          "bypassed must be a boolean" },
        { [&] {
             // Group 9 is refused while the target is being read, so the effect's id plays no part
             // here.
             call(bypass, { { "target", padTarget(9, 1) }, { "effectId", phaser } });
         },
          "groupIndex must be between 1 and 8" },
    });
}

// The session holds the project to 32 active inserts: what would go above is refused inside the
// gesture, which is dropped without a step and without moving the generation.
TEST_F(McpInsertHandlersTest, TheThirtyThirdActiveInsertIsRefusedWhileBypassingStillWorks)
{
    // Adding through the session itself gives back a plain success flag, which shows the limit
    // without a tool's error message around it.
    const auto sessionAdd = [&](const juce::var& channel) {
        return host.session().addInsertEffect(
            host.service().requireMixerTarget(json::object({ { "target", channel } })),
            domain::InsertEffectType::delay);
    };
    // Sixteen pads with two inserts each make exactly 32.
    for (int pad = 1; pad <= 16; ++pad)
        for (int insert = 0; insert < 2; ++insert)
            ASSERT_TRUE(sessionAdd(padTarget(1, pad)));
    ASSERT_FALSE(sessionAdd(groupTarget(2)));

    // Bypassing one of the 32 still works; the room it makes is taken again by the session.
    const auto padOne = padTarget(1, 1);
    // The session's add does not return an id, so it is read from the chain.
    const auto active = juce::String(chainOf(padOne).effects[0].id);
    const auto bypass = handlers::setInsertBypass(host.service());
    EXPECT_TRUE(static_cast<bool>(
        call(bypass, { { "target", padOne }, { "effectId", active }, { "bypassed", true } })["changed"]));
    EXPECT_EQ(undoNames().back(), "Bypass DELAY insert on GROUP A PAD 1");
    // One bypassed insert leaves 31 active, so this add succeeds and brings the count back to 32.
    // The project now holds 33 inserts, which shows that bypassed ones are not counted.
    ASSERT_TRUE(sessionAdd(groupTarget(2)));

    // Every edit that would make one more insert active says that the limit is the reason.
    const std::string limit = ": the project already holds 32 active inserts, the most it may have; bypass or "
                              "remove one first";
    // The second insert on pad 1 is still enabled, whereas the id in "active" now belongs to the
    // bypassed one.
    const auto stillActive = juce::String(chainOf(padOne).effects[1].id);
    // The second list holds the gesture calls expected: a begin and a cancel for each of the four
    // edits. The limit is therefore met after the gesture has begun, and the gesture must be
    // cancelled or it would stay open and block the next edit.
    expectRefusalsChangeNothing(
        { { [&] {
               call(handlers::addInsert(host.service()),
                    { { "target", target("master") }, { "effectType", "reverb" } });
           },
            "Insert add was rejected" + limit },
          { [&] {
               // Enabling the bypassed insert would take the count from 32 to 33.
               call(bypass, { { "target", padOne }, { "effectId", active }, { "bypassed", false } });
           },
            "Insert bypass change was rejected" + limit },
          { [&] {
               call(handlers::duplicateInsert(host.service()), { { "sourceTarget", padOne },
                                                                 { "destinationTarget", target("master") },
                                                                 { "effectId", stillActive },
                                                                 { "insertIndex", 0 } });
           },
            "Insert duplicate was rejected" + limit },
          { [&] {
               // The insert being replaced is bypassed and does not count, but its replacement
               // would be active and become the thirty-third.
               call(handlers::replaceInsert(host.service()),
                    { { "target", padOne }, { "effectId", active }, { "effectType", "reverb" } });
           },
            "Insert replace was rejected" + limit } },
        { "begin Add REVERB insert to MASTER", "cancel", "begin Enable DELAY insert on GROUP A PAD 1", "cancel",
          "begin Duplicate DELAY insert from GROUP A PAD 1 to MASTER at position 1", "cancel",
          "begin Change DELAY insert to REVERB on GROUP A PAD 1", "cancel" });

    // Replacing an active insert keeps the count, so the limit does not stand in its way.
    call(handlers::replaceInsert(host.service()),
         { { "target", padOne }, { "effectId", stillActive }, { "effectType", "reverb" } });
    // One active insert leaves as another comes in, so the count stays at 32.
    EXPECT_EQ(chainOf(padOne).effects[1].type, domain::InsertEffectType::reverb);
}

TEST_F(McpInsertHandlersTest, ExternalPluginsComeFromTheDesktopListOnly)
{
    effectPlugins = std::vector{ testGain(), testGain("Test Gain Deluxe") };
    // Both entries come from the same helper, so the second is given an identifier of its own to
    // be a different plug-in.
    effectPlugins->at(1).identifier = "VST3-Test Gain Deluxe-99";
    const auto list = handlers::getExternalInsertPlugins(host.service())(juce::var());
    ASSERT_EQ(list["plugins"].size(), 2);
    const auto& row = list["plugins"][0];
    EXPECT_EQ(memberNames(row).joinIntoString(","),
              "name,displayName,descriptiveName,formatName,identifier,fileOrIdentifier,manufacturerName,category,"
              "version,stateBase64,sharedInstanceId,effectiveInstanceId,padNoteMidi,uniqueId,deprecatedUid");
    EXPECT_EQ(row["displayName"].toString(), "Test Gain");
    // No shared instance id is set on this plug-in, and the identifier is given as the effective
    // one.
    EXPECT_EQ(row["effectiveInstanceId"].toString(), "VST3-Test Gain-1234");
    EXPECT_EQ(list["plugins"][1]["displayName"].toString(), "Test Gain Deluxe");

    // A row of the list, as it is, replaces an insert in place.
    const auto master = target("master");
    const auto reverb = juce::String(add(master, "reverb"));
    const auto replace = handlers::replaceExternalPluginInsert(host.service());
    // The row carries fields such as "displayName" that merely describe the plug-in; the tool
    // accepts them, so a caller need not trim the row.
    const auto answer = call(replace, { { "target", master }, { "effectId", reverb }, { "plugin", row } });
    EXPECT_EQ(answer["replacementEffect"]["kind"].toString(), "external_plugin");
    EXPECT_EQ(answer["replacementEffect"]["displayName"].toString(), "Test Gain");
    EXPECT_EQ(chainOf(master).effects[0].plugin.fileOrIdentifier, "/plugins/Test Gain.vst3");
    EXPECT_EQ(undoNames().back(), "Change REVERB insert to TEST GAIN on MASTER");

    // The binary always comes from the desktop's list, whatever path the agent's object names.
    auto forged = juce::JSON::parse(json::toOneLineText(row));
    // The copy is made by way of JSON text because a juce::var shares its object by reference.
    // Changing a plain copy would change the row in the list too.
    forged.getDynamicObject()->setProperty("fileOrIdentifier", "/tmp/evil.vst3");
    const auto gain = juce::String(chainOf(master).effects[0].id);
    call(replace, { { "target", master }, { "effectId", gain }, { "plugin", forged } });
    EXPECT_EQ(chainOf(master).effects[0].plugin.fileOrIdentifier, "/plugins/Test Gain.vst3");

    // Read again after the second replacement, so that the refusals below fail for their own
    // reason and not because of an outdated id.
    const auto current = juce::String(chainOf(master).effects[0].id);
    auto unknown = juce::JSON::parse(json::toOneLineText(row));
    // The name, format and path still match a listed plug-in; the identifier alone decides that
    // this is not one.
    unknown.getDynamicObject()->setProperty("identifier", "VST3-Elsewhere-1");
    expectRefusalsChangeNothing({
        { [&] {
             call(replace, { { "target", master }, { "effectId", current }, { "plugin", unknown } });
         },
          "plugin must name a scanned, enabled plugin: VST3-Elsewhere-1" },
        { [&] {
             // A plug-in's name as plain text is not enough, even though a plug-in of that name is
             // listed.
             call(replace, { { "target", master }, { "effectId", current }, { "plugin", "Test Gain" } });
         },
          "plugin must be an external plugin descriptor object" },
        { [&] {
             call(replace, { { "target", master }, { "effectId", "fx-none" }, { "plugin", row } });
         },
          "Unknown effectId for target" },
    });
}

TEST_F(McpInsertHandlersTest, WithoutThePluginListHookThePluginToolsAreUnavailable)
{
    // A second host without a plug-in list stands beside the fixture's own, which has one.
    HeadlessMcpHost bare;
    EXPECT_EQ(messageOf([&] { handlers::getExternalInsertPlugins(bare.service())(juce::var()); }),
              "External insert plugin provider is unavailable");
    // The effect's id is unknown and the plug-in is void, yet the missing provider is what gets
    // reported, so it is checked before either argument.
    EXPECT_EQ(messageOf([&] {
                  handlers::replaceExternalPluginInsert(bare.service())(json::object(
                      { { "target", target("master") }, { "effectId", "fx" }, { "plugin", juce::var() } }));
              }),
              "External insert plugin provider is unavailable");
}

TEST_F(McpInsertHandlersTest, AnEditWhileAnotherGestureIsOpenIsRefusedBeforeAnyChange)
{
    // The gesture is begun through the callback and left open, as it would be during a drag in the
    // desktop.
    ASSERT_TRUE(host.service().getCallbacks().beginProjectUndoGesture("Drag LEVEL"));
    EXPECT_EQ(messageOf([&] { add(target("master"), "reverb"); }),
              "Could not start undo gesture; another edit may be active");
    // The chain is still empty, so the tool begins its gesture before it touches the session.
    EXPECT_TRUE(chainOf(target("master")).effects.empty());
}

} // namespace
} // namespace nolk::mcp::test
