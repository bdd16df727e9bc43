// Parameter editing in the built-in insert editors, through the real controller: knob values
// reaching the session at most once per commit window, knob gestures as named steps, and
// automation lanes and MIDI learn of effect parameters.
#include "tests/desktop/mixer/InsertEffectEditorFixture.h"

#include "domain/AutomationState.h"
#include "runtime/ProjectSession.h"

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

namespace nolk::test
{
namespace
{

using domain::InsertEffectType;
using Target = runtime::MixerInsertTarget;

// Every parameter commit the session announces, in order.
class CommitLog final : public runtime::ProjectSession::Listener
{
public:
    // One announced change: the parameter's slot and the value the session held at that moment.
    struct Commit
    {
        int index;
        float value;
    };

    // Listening lasts exactly as long as this object. Changes made before it is built are not
    // logged, so the tests create it after the insert is added and its editor is open.
    explicit CommitLog(runtime::ProjectSession& observed) : session(observed) { session.addListener(*this); }
    ~CommitLog() override { session.removeListener(*this); }

    void projectInsertEffectParametersChanged(runtime::ProjectSession& changed, Target target,
                                              const std::string& effectId, int index) override
    {
        // The callback carries only the index, so the value is read back from the session. This
        // logs what was really stored, not what the editor meant to send.
        const auto* chain = changed.insertChainFor(target);
        // Stays -1 if the chain no longer holds the effect; the parameter values in these tests
        // lie in 0..1, so it cannot be mistaken for one.
        float value = -1.0f;
        for (const auto& effect : chain->effects)
            if (effect.id == effectId)
                value = effect.params[static_cast<std::size_t>(index)];
        commits.push_back({ index, value });
    }

    std::vector<Commit> commits;

private:
    // Not owned; the session must outlive the log, whose destructor still calls it.
    runtime::ProjectSession& session;
};

// Puts inserts on a pad, opens their editors through the controller and reads the results back
// from the session, so a test compares what the editor shows with what is stored.
class InsertEffectEditorParamsTest : public InsertEffectEditorFixture
{
protected:
    static domain::PadTrackId pad3() { return domain::PadTrackId { domain::GroupId { 1 }, 3 }; }

    // Adds the insert directly to the session and returns its id, taken from the end of the chain
    // where the new effect stands.
    std::string addTo(const Target& target, InsertEffectType type)
    {
        EXPECT_TRUE(session().addInsertEffect(target, type));
        return session().insertChainFor(target)->effects.back().id;
    }

    // The returned reference lives only as long as the window. Opening another effect's editor
    // destroys an unpinned one, so a test must not use the old reference after that.
    Content& openOn(const Target& target, const std::string& effectId)
    {
        impl().openInsertEditor(target, "PAD", effectId);
        auto* window = windowOf(effectId);
        EXPECT_NE(window, nullptr);
        return *window->getContent();
    }

    // Returns -1 for an unknown effect, a value outside the 0..1 range of the parameters, so a
    // comparison with a real value fails instead of passing by chance.
    float storedParam(const Target& target, const std::string& effectId, int index)
    {
        for (const auto& effect : session().insertChainFor(target)->effects)
            if (effect.id == effectId)
                return effect.params[static_cast<std::size_t>(index)];
        return -1.0f;
    }

    static void waitForCommit(Content& content)
    {
        // Pumping lets the commit timer fire. The condition asks whether a commit is still
        // scheduled, so the wait ends at once if there is none.
        ASSERT_TRUE(InProcessGuiTest::pumpUntil([&] { return !content.isCommitScheduled(); }));
    }

    const Target padTarget = Target::pad(pad3());
};

// The static helpers are checked with states built by hand; only the end of the test opens a real
// editor, to show that its knobs use the same names.
TEST_F(InsertEffectEditorParamsTest, NamesIdsLabelsAndDefaultLanes)
{
    domain::InsertEffectState reverb;
    reverb.id = "fx-1";
    reverb.type = InsertEffectType::reverb;
    EXPECT_EQ(Holder::effectParamName(reverb, 0), "MIX");
    EXPECT_EQ(Holder::effectParamName(reverb, 3), "WIDTH");
    // Slots are counted from 0 but the fallback name from 1, so index 4 reads PARAMETER 5.
    EXPECT_EQ(Holder::effectParamName(reverb, 4), "PARAMETER 5") << "beyond the reverb's four slots";
    EXPECT_EQ(Holder::effectParamName(reverb, 7), "PARAMETER 8");
    EXPECT_EQ(Holder::insertEffectParamAutomationId("fx-1", 2), "insert:fx-1:param:2");

    // Group 1 is written as the letter A. Group 27 lies past the 26 letters and keeps its number.
    Target group27;
    group27.kind = Target::Kind::Group;
    group27.groupId = domain::GroupId { 27 };
    Target groupA = group27;
    groupA.groupId = domain::GroupId { 1 };
    Target track;
    track.kind = Target::Kind::AudioTrack;
    track.audioTrackId = 42;
    Target sendA;
    sendA.kind = Target::Kind::SendA;
    Target sendB;
    sendB.kind = Target::Kind::SendB;
    Target other;
    // A kind made by a cast, to reach the label given when none of the named kinds matches.
    other.kind = static_cast<Target::Kind>(9);
    const std::pair<Target, const char*> labels[] = {
        { padTarget, "GROUP A PAD 3" }, { groupA, "GROUP A" },     { group27, "GROUP 27" },
        { track, "AUDIO TRACK 42" },    { sendA, "SEND A" },       { sendB, "SEND B" },
        { Target::master(), "MASTER" }, { other, "INSERT TARGET" },
    };
    for (const auto& [target, label] : labels)
        EXPECT_EQ(Holder::insertTargetAutomationLabel(target, session()), label);

    // Two values lie outside 0..1 on purpose: the lanes below must start from 1.7 clamped to 1 and
    // from -0.5 clamped to 0, while 0.25 passes unchanged.
    reverb.params = { 1.7f, 0.25f, -0.5f, 0.0f, 0.0f };
    const struct
    {
        int index;
        double value;
    } lanes[] = { { 0, 1.0 }, { 1, 0.25 }, { 2, 0.0 } };
    for (const auto& c : lanes)
    {
        const auto lane = Holder::defaultInsertEffectAutomationLane(reverb, c.index);
        EXPECT_EQ(lane.parameterId, "insert:fx-1:param:" + std::to_string(c.index));
        EXPECT_EQ(lane.curve, domain::AutomationCurve::linear);
        EXPECT_TRUE(lane.enabled);
        // Must be an ASSERT, because the lines below index both points.
        ASSERT_EQ(lane.points.size(), 2u);
        EXPECT_EQ(lane.points[0].beat, 0.0);
        EXPECT_EQ(lane.points[1].beat, 384.0);
        // The stored parameter is a float and the lane's value a double, so both are compared as
        // floats. The two points are equal, which makes the default lane flat.
        EXPECT_FLOAT_EQ(static_cast<float>(lane.points[0].value), static_cast<float>(c.value)) << c.index;
        EXPECT_FLOAT_EQ(static_cast<float>(lane.points[1].value), static_cast<float>(c.value)) << c.index;
    }
    // The two indices just outside the five stored parameters give an empty lane, with neither an
    // id nor points.
    for (const int outside : { -1, 5 })
    {
        const auto lane = Holder::defaultInsertEffectAutomationLane(reverb, outside);
        EXPECT_TRUE(lane.parameterId.empty());
        EXPECT_TRUE(lane.points.empty());
    }

    auto& content = openOn(padTarget, addTo(padTarget, InsertEffectType::reverb));
    EXPECT_EQ(content.effectAutomationPrefix(), "GROUP A PAD 3 - Reverb");
    // This is readable text made of target, effect and parameter name, unlike the
    // "insert:...:param:..." id under which lanes are stored.
    EXPECT_EQ(content.getActivePanel()->knob(0).getAutomationParameterId(), "GROUP A PAD 3 - Reverb - MIX");
}

// Follows one lane from creation through a second request to its removal, watching the undo names,
// the session's lane and the timeline's focus requests together.
TEST_F(InsertEffectEditorParamsTest, EditAndRemoveAutomationAreNamedStepsThatShowTheLane)
{
    const auto reverb = addTo(padTarget, InsertEffectType::reverb);
    auto& content = openOn(padTarget, reverb);
    auto* panel = content.getActivePanel();
    ASSERT_NE(panel, nullptr);
    const auto id = "insert:" + reverb + ":param:0";
    auto& focused = Access::ui(impl()).focusedTimelineAutomationLanes;
    // Emptied first, so that the counts below include only the requests of this test.
    focused.clear();

    EXPECT_FALSE(panel->hasAutomation(0));
    panel->onAddAutomation(0);
    EXPECT_EQ(undoNames().back(), "Edit automation MIX for Reverb insert on GROUP A PAD 3");
    const auto* lane = session().automationStateForPad(pad3())->laneForParameter(id);
    ASSERT_NE(lane, nullptr);
    ASSERT_EQ(lane->points.size(), 2u);
    EXPECT_DOUBLE_EQ(lane->points[0].beat, 0.0);
    EXPECT_DOUBLE_EQ(lane->points[1].beat, 384.0);
    // The new lane starts at the stored value, so adding automation does not by itself change the
    // parameter.
    EXPECT_NEAR(lane->points[1].value, storedParam(padTarget, reverb, 0), 1e-6);
    ASSERT_EQ(focused.size(), 1u);
    EXPECT_EQ(focused[0].kind, desktop::DesktopAutomationFocusRequest::Kind::pad);
    EXPECT_EQ(focused[0].padTrackId, pad3());
    EXPECT_EQ(focused[0].parameterId, id);
    EXPECT_TRUE(Access::ui(impl()).timelineWorkspace.viewState().automationMode);

    // Again: only shown.
    const auto steps = undoNames().size();
    // The lane exists already, so no undo step is added, but a second focus request still brings
    // it into view.
    panel->onAddAutomation(0);
    EXPECT_EQ(undoNames().size(), steps);
    EXPECT_EQ(focused.size(), 2u);

    ASSERT_TRUE(panel->hasAutomation(0));
    panel->onRemoveAutomation(0);
    EXPECT_EQ(undoNames().back(), "Remove automation MIX for Reverb insert on GROUP A PAD 3");
    EXPECT_EQ(session().automationStateForPad(pad3())->laneForParameter(id), nullptr);
    EXPECT_FALSE(panel->hasAutomation(0));
    EXPECT_EQ(focused.size(), 2u) << "a removal shows nothing";
    // The same panel object stays in use, which is why the pointer taken at the start may still be
    // called below.
    EXPECT_EQ(content.getActivePanel(), panel) << "the panel is configured again";

    // The reverb has four slots: the fifth is ignored everywhere.
    const auto before = undoNames().size();
    // Index 4 is a valid place in the stored parameters, yet the reverb shows no knob for it. The
    // count of visible slots decides here, not the size of the array.
    panel->onAddAutomation(4);
    panel->onRequestMidiMap(4);
    EXPECT_FALSE(panel->hasAutomation(4));
    EXPECT_EQ(undoNames().size(), before);
    EXPECT_EQ(focused.size(), 2u);
    EXPECT_FALSE(Access::midiLearn(impl()).pendingLearnTarget().has_value());
}

// The same three callbacks as on a pad, but on the master adding and removing automation leave no
// undo step and no focus request.
TEST_F(InsertEffectEditorParamsTest, OnTheMasterOnlyMidiLearnActs)
{
    const auto reverb = addToMaster(InsertEffectType::reverb);
    auto& content = openOn(master, reverb);
    auto* panel = content.getActivePanel();
    ASSERT_NE(panel, nullptr);
    Access::ui(impl()).focusedTimelineAutomationLanes.clear();
    const auto steps = undoNames().size();

    panel->onAddAutomation(0);
    EXPECT_FALSE(panel->hasAutomation(0));
    panel->onRemoveAutomation(0);
    EXPECT_EQ(undoNames().size(), steps);
    EXPECT_TRUE(Access::ui(impl()).focusedTimelineAutomationLanes.empty());

    panel->onRequestMidiMap(0);
    // The request waits as a pending target; no controller has been moved yet. It carries the
    // stored id to map to as well as the labels to show.
    const auto& learnt = Access::midiLearn(impl()).pendingLearnTarget();
    ASSERT_TRUE(learnt.has_value());
    EXPECT_EQ(learnt->targetKind, domain::MidiMappedTargetKind::master);
    EXPECT_EQ(learnt->parameterId, "insert:" + reverb + ":param:0");
    EXPECT_EQ(learnt->targetLabel, "MASTER");
    EXPECT_EQ(learnt->parameterLabel, "REVERB MIX");
}

// A lane's value replaces what the knob shows during playback, while the stored parameter and a
// knob held by the user are left alone.
TEST_F(InsertEffectEditorParamsTest, KnobsShowLaneValuesAtTheTickExceptUnderTheHand)
{
    const auto reverb = addTo(padTarget, InsertEffectType::reverb);
    domain::AutomationLane lane;
    lane.parameterId = "insert:" + reverb + ":param:1";
    // A straight line from 0.2 to 0.8 over 384 beats, so the value at beat b is 0.2 + 0.6 * b /
    // 384.
    lane.points = { { 0.0, 0.2 }, { 384.0, 0.8 } };
    ASSERT_TRUE(session().setPadAutomationLane(pad3(), lane));
    auto& content = openOn(padTarget, reverb);
    auto* panel = content.getActivePanel();
    ASSERT_NE(panel, nullptr);

    const auto stored = storedParam(padTarget, reverb, 1);
    for (const auto& value : content.automationValuesForEffectParams())
        EXPECT_FALSE(value.has_value()) << "no tick, no automation values";
    EXPECT_FLOAT_EQ(panel->knob(1).getValue(), stored);

    // There are 96 ticks to a beat. At beat 192 the line gives 0.2 + 0.6 * 192 / 384 = 0.5.
    holder().setAutomationPlaybackTick(192 * 96); // beat 192: halfway
    const auto values = content.automationValuesForEffectParams();
    ASSERT_TRUE(values[1].has_value());
    EXPECT_NEAR(*values[1], 0.5f, 1e-4f);
    // Each parameter has its own optional value, so one without a lane stays empty and its knob
    // keeps the stored value.
    EXPECT_FALSE(values[0].has_value()) << "MIX has no lane";
    EXPECT_NEAR(panel->knob(1).getValue(), 0.5f, 1e-4f);

    // A knob being dragged keeps the hand's value.
    panel->knob(1).setValueFromUser(0.9f);
    holder().setAutomationPlaybackTick(0);
    EXPECT_FLOAT_EQ(panel->knob(1).getValue(), 0.9f);
    // setValueFromUser leaves the gesture open, as during a drag. Ticks are ignored by this knob
    // until the gesture is finished here.
    panel->knob(1).finishEditGesture();
    holder().setAutomationPlaybackTick(96);
    // Tick 96 is beat 1, so the line has risen by 0.6 / 384, to about 0.2016.
    EXPECT_NEAR(panel->knob(1).getValue(), 0.2f + 0.6f / 384.0f, 1e-4f);
}

// Runs in real time: the commit timer must fire among the changes for the limit to mean anything.
TEST_F(InsertEffectEditorParamsTest, ADragCommitsAtMostOncePerWindowAndIsOneStep)
{
    const auto reverb = addTo(padTarget, InsertEffectType::reverb);
    auto& content = openOn(padTarget, reverb);
    auto& knob = content.getActivePanel()->knob(0);
    const float before = storedParam(padTarget, reverb, 0);
    CommitLog log(session());

    // One second of dragging, a change every 5 ms.
    const auto start = std::chrono::steady_clock::now();
    for (int step = 1; step <= 200; ++step)
    {
        // The values rise from 0.0025 to 200 / 400 = 0.5, so the last one is known exactly.
        knob.setValueFromUser(static_cast<float>(step) / 400.0f);
        // Each deadline is counted from the start and not from the step before, so one slow step
        // does not lengthen the whole drag.
        const auto until = start + std::chrono::milliseconds(5 * step);
        InProcessGuiTest::pumpUntil([&] { return std::chrono::steady_clock::now() >= until; });
    }
    // Measured before the release, so the release's own commit has to be covered by the allowance
    // below.
    const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start).count();
    knob.finishEditGesture();

    // At most one commit per 33 ms window, plus the one at the release.
    const auto commits = log.commits.size();
    std::cout << "commits during a " << elapsedMs << " ms drag: " << commits << '\n';
    // A low bound that a slow machine can still meet; it shows that values reach the session
    // during the drag and not just at its end.
    EXPECT_GE(commits, 3u);
    // With a delay of 33 ms, a drag of 1000 ms allows 30 whole windows plus 2, for a window cut
    // short and the release: 32 commits for 200 changes.
    EXPECT_LE(commits, static_cast<std::size_t>(elapsedMs / content.commitDelayMs + 2));
    EXPECT_FLOAT_EQ(log.commits.back().value, 0.5f) << "the last value is stored before the step closes";
    EXPECT_EQ(undoNames().back(), "Change MIX for Reverb insert");
    // A timer may still be running after the release, as long as no value is waiting for it.
    EXPECT_FALSE(content.isCommitScheduled() && content.hasPendingParamChanges());

    // A single undo goes back to the value before the drag, which shows that its many commits form
    // one step.
    ASSERT_TRUE(impl().undoFromUi());
    EXPECT_FLOAT_EQ(storedParam(padTarget, reverb, 0), before);
}

TEST_F(InsertEffectEditorParamsTest, ChangesInOneWindowAreCommittedTogetherInIndexOrder)
{
    const auto reverb = addTo(padTarget, InsertEffectType::reverb);
    auto& content = openOn(padTarget, reverb);
    auto* panel = content.getActivePanel();
    CommitLog log(session());

    panel->onParamValueChanged(3, 0.1f);
    panel->onParamValueChanged(1, 0.7f);
    // Replaces the 0.1 still waiting for slot 3. Three changes therefore end in two commits,
    // ordered by index and not by the time of the change.
    panel->onParamValueChanged(3, 0.3f);
    EXPECT_TRUE(log.commits.empty()) << "nothing before the window ends";
    EXPECT_FLOAT_EQ(content.getEffect().params[3], 0.3f) << "the editor's copy follows at once";
    waitForCommit(content);

    ASSERT_EQ(log.commits.size(), 2u);
    EXPECT_EQ(log.commits[0].index, 1);
    EXPECT_FLOAT_EQ(log.commits[0].value, 0.7f);
    EXPECT_EQ(log.commits[1].index, 3);
    EXPECT_FLOAT_EQ(log.commits[1].value, 0.3f);

    // Values are clamped; indices outside 0..4 change nothing.
    panel->onParamValueChanged(2, 1.6f);
    panel->onParamValueChanged(5, 0.4f);
    panel->onParamValueChanged(-1, 0.4f);
    // The two indices out of range are dropped, so this window adds just one commit, slot 2 with
    // 1.6 clamped to 1.
    waitForCommit(content);
    ASSERT_EQ(log.commits.size(), 3u);
    EXPECT_EQ(log.commits[2].index, 2);
    EXPECT_FLOAT_EQ(log.commits[2].value, 1.0f);
    content.getActivePanel()->onParamValueChanged(7, 0.2f);
    // A dropped index does not even start a window.
    EXPECT_FALSE(content.isCommitScheduled());
}

// A value waits in the editor until its window ends, so each way of leaving the editor early must
// still bring it to the session.
TEST_F(InsertEffectEditorParamsTest, PendingValuesSurviveBypassEscapeAndTheWindowsEnd)
{
    const auto reverb = addTo(padTarget, InsertEffectType::reverb);
    const auto delay = addTo(padTarget, InsertEffectType::delay);
    // A pointer, not a reference, because it is set again when the editor is reopened below.
    auto* content = &openOn(padTarget, reverb);

    // A successful BYPASS stores the pending value first.
    content->getActivePanel()->onParamValueChanged(1, 0.11f);
    clickBypass(*windowOf(reverb));
    EXPECT_FLOAT_EQ(storedParam(padTarget, reverb, 1), 0.11f);
    // Bypass is the newest step, so storing the waiting value did not add a later one.
    EXPECT_EQ(undoNames().back(), "Bypass Reverb insert");

    // Escape hides the window; the timer still commits.
    waitForCommit(*content);
    content->getActivePanel()->onParamValueChanged(2, 0.22f);
    content->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_FALSE(windowOf(reverb)->isVisible());
    // No messages have been pumped since the change, so the timer cannot have fired: hiding alone
    // does not store the value.
    EXPECT_NE(storedParam(padTarget, reverb, 2), 0.22f);
    waitForCommit(*content);
    EXPECT_FLOAT_EQ(storedParam(padTarget, reverb, 2), 0.22f);

    // Another effect's editor destroys this one: its pending value is stored at once.
    content = &openOn(padTarget, reverb);
    content->getActivePanel()->onParamValueChanged(3, 0.33f);
    // The reverb's window is not pinned and is destroyed by this call, so content points to
    // nothing from here on.
    openOn(padTarget, delay);
    ASSERT_EQ(windowOf(reverb), nullptr);
    EXPECT_FLOAT_EQ(storedParam(padTarget, reverb, 3), 0.33f);
    // Runs what is still queued after the window's destruction.
    InProcessGuiTest::pumpPendingMessages();
}

} // namespace
} // namespace nolk::test
