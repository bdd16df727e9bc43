/*
 * Checks the wiring between the workspaces inside the host and the callbacks bundle its owner
 * installs. One table lists requests with the bundle member each must reach, and the tests run it
 * with no bundle, with one, with a second in its place and with an empty one. A workspace's
 * callback therefore has to look up the bundle when it is called and not keep what was installed
 * earlier. The exceptions to plain forwarding, a fallback and a validity check, have tests of
 * their own.
 */
#include "LowerWorkspaceHostFixture.h"

#include <functional>

namespace nolk::test
{
namespace
{
using desktop::DesktopAutomationFocusRequest;

// Sets a flag when the undo history lets go of it.
class WatchedAction final : public juce::UndoableAction
{
public:
    // The action keeps a reference to the flag and writes to it in its destructor, so the flag
    // must be declared before whatever may own the action.
    explicit WatchedAction(bool& destroyedFlag) : destroyed(destroyedFlag) {}
    ~WatchedAction() override { destroyed = true; }
    bool perform() override { return true; }
    bool undo() override { return true; }

private:
    bool& destroyed;
};

// One row of the table: a label for failure messages, the call that makes the request, and the
// name the recorder notes for the member it must reach.
struct Route
{
    const char* request;
    // Takes the host as an argument instead of capturing it, so a table can be built without a
    // host and run against the fixture's.
    std::function<void(desktop::DesktopLowerWorkspaceHost&)> make;
    const char* member;
};

// Every request a workspace can make of the host, with the bundle member it must reach.
std::vector<Route> everyRoute()
{
    // The pad and the master target are locals, so the rows that need them capture by value. The
    // lambdas are run after this function has returned, when references would dangle.
    const domain::PadTrackId pad(domain::GroupId { 1 }, 2);
    const auto master = runtime::MixerInsertTarget::master();
    // Different workspaces may lead to the same member: a grid audition ends in
    // onPadAuditionRequested whether it comes from PADS, STEPS, PIANO, SEQUENCE or BROWSER.
    return {
        { "pads context", [=](auto& h) { h.padsWorkspace().onPadContextRequested({ pad }); }, "onPadContextRequested" },
        { "pads audition", [=](auto& h) { h.padsWorkspace().onPadAuditionRequested({ pad }); }, "onPadAuditionRequested" },
        { "pads browse", [=](auto& h) { h.padsWorkspace().onBrowseRequested(pad); }, "onBrowseForPadSample" },
        { "pads instrument", [=](auto& h) { h.padsWorkspace().onOpenInstrumentRequested(pad); },
          "onOpenPadInstrumentEditor" },
        { "pads replace", [=](auto& h) { h.padsWorkspace().onReplacePadSample(pad, juce::File(), "Kick"); },
          "onReplacePadSample" },
        { "pads load", [=](auto& h) { h.padsWorkspace().onLoadInstrumentPlugin(pad, {}); }, "onLoadPadInstrument" },
        { "pads gesture begin", [](auto& h) { h.padsWorkspace().onEditGestureBegin(); }, "onBeginPadUndoGesture" },
        { "pads gesture end", [](auto& h) { h.padsWorkspace().onEditGestureEnd(); }, "onEndPadUndoGesture" },
        { "pads project begin", [](auto& h) { h.padsWorkspace().onProjectGestureBegin("Edit"); },
          "onBeginProjectUndoGesture" },
        { "pads project finish", [](auto& h) { h.padsWorkspace().onProjectGestureFinish(); },
          "onFinishProjectUndoGesture" },
        { "pads project cancel", [](auto& h) { h.padsWorkspace().onProjectGestureCancel(); },
          "onCancelProjectUndoGesture" },
        { "pads stems", [=](auto& h) { h.padsWorkspace().onStemSeparationRequested(pad, ui::StemSeparationTarget::bass); },
          "onPadStemSeparationRequested" },
        { "pads chop", [=](auto& h) { h.padsWorkspace().onChopSliceAuditionRequested({ pad }); },
          "onChopSliceAuditionRequested" },
        { "pads import failure", [](auto& h) { h.padsWorkspace().onAudioImportFailed("bad"); }, "onAudioImportFailed" },

        { "steps grid audition", [=](auto& h) { h.stepsWorkspace().embeddedPadsWorkspace().onPadAuditionRequested({ pad }); },
          "onPadAuditionRequested" },
        { "steps grid context", [=](auto& h) { h.stepsWorkspace().embeddedPadsWorkspace().onPadContextRequested({ pad }); },
          "onPadContextRequested" },
        { "steps grid chop",
          [=](auto& h) { h.stepsWorkspace().embeddedPadsWorkspace().onChopSliceAuditionRequested({ pad }); },
          "onChopSliceAuditionRequested" },
        { "steps browse", [=](auto& h) { h.stepsWorkspace().onBrowseForPadAudio(pad); }, "onBrowseForPadSample" },
        { "steps import failure", [](auto& h) { h.stepsWorkspace().onImportFailed("bad"); },
          "onAudioImportFailed" },
        { "steps begin", [](auto& h) { h.stepsWorkspace().onUndoGestureBegin(); }, "onBeginSequencerUndoGesture" },
        { "steps named begin", [](auto& h) { h.stepsWorkspace().onNamedUndoGestureBegin("Move note"); },
          "onBeginNamedSequencerUndoGesture" },
        { "steps finish", [](auto& h) { h.stepsWorkspace().onUndoGestureEnd(); }, "onFinishSequencerUndoGesture" },
        { "piano grid audition", [=](auto& h) { h.pianoWorkspace().embeddedPadsWorkspace().onPadAuditionRequested({ pad }); },
          "onPadAuditionRequested" },
        { "piano begin", [](auto& h) { h.pianoWorkspace().onUndoGestureBegin(); }, "onBeginSequencerUndoGesture" },
        { "piano finish", [](auto& h) { h.pianoWorkspace().onUndoGestureEnd(); }, "onFinishSequencerUndoGesture" },
        { "sequence context", [=](auto& h) { h.sequenceWorkspace().onPadContextRequested({ pad }); },
          "onPadContextRequested" },
        { "sequence grid audition",
          [=](auto& h) { h.sequenceWorkspace().embeddedPadsWorkspace().onPadAuditionRequested({ pad }); },
          "onPadAuditionRequested" },
        { "sequence chop", [=](auto& h) { h.sequenceWorkspace().onPadChopSliceTriggerRequested({ pad }); },
          "onChopSliceAuditionRequested" },
        { "sequence browse", [=](auto& h) { h.sequenceWorkspace().onBrowseForPadAudio(pad); }, "onBrowseForPadSample" },
        { "sequence import failure", [](auto& h) { h.sequenceWorkspace().onImportFailed("bad"); },
          "onAudioImportFailed" },
        { "sequence begin", [](auto& h) { h.sequenceWorkspace().onUndoGestureBegin(); }, "onBeginSequencerUndoGesture" },
        { "sequence finish", [](auto& h) { h.sequenceWorkspace().onUndoGestureEnd(); }, "onFinishSequencerUndoGesture" },

        { "browser grid audition",
          [=](auto& h) { h.browserWorkspace().embeddedPadsWorkspace().onPadAuditionRequested({ pad }); },
          "onPadAuditionRequested" },
        { "browser chop", [=](auto& h) { h.browserWorkspace().onChopSliceAuditionRequested({ pad }); },
          "onChopSliceAuditionRequested" },
        { "browser browse", [=](auto& h) { h.browserWorkspace().onBrowseRequested(pad); }, "onBrowseForPadSample" },
        { "browser instrument", [=](auto& h) { h.browserWorkspace().onOpenInstrumentRequested(pad); },
          "onOpenPadInstrumentEditor" },
        { "browser grid replace",
          [=](auto& h) { h.browserWorkspace().embeddedPadsWorkspace().onReplacePadSample(pad, juce::File(), "Kick"); },
          "onReplacePadSample" },
        { "browser load", [=](auto& h) { h.browserWorkspace().onLoadInstrumentPlugin(pad, {}); }, "onLoadPadInstrument" },
        { "browser import failure", [](auto& h) { h.browserWorkspace().onAudioImportFailed("bad"); },
          "onAudioImportFailed" },
        { "browser record", [](auto& h) { h.browserWorkspace().recordUndoAction_(nullptr, "Tag"); },
          "onRecordUndoableAction" },

        { "mixer chooser", [=](auto& h) { h.mixerWorkspace().onOpenInsertChooser(master, "MASTER"); },
          "onOpenInsertChooser" },
        { "mixer editor", [=](auto& h) { h.mixerWorkspace().onOpenInsertEditor(master, "MASTER", "fx-1"); },
          "onOpenInsertEditor" },
        { "mixer changer", [=](auto& h) { h.mixerWorkspace().onOpenInsertChanger(master, "MASTER", "fx-1"); },
          "onOpenInsertChanger" },
        { "mixer begin", [](auto& h) { h.mixerWorkspace().onBeginProjectUndoGesture("Change"); },
          "onBeginProjectUndoGesture" },
        { "mixer finish", [](auto& h) { h.mixerWorkspace().onFinishProjectUndoGesture(); },
          "onFinishProjectUndoGesture" },
        { "mixer cancel", [](auto& h) { h.mixerWorkspace().onCancelProjectUndoGesture(); },
          "onCancelProjectUndoGesture" },
        { "mixer focus, unchecked", [](auto& h) { h.mixerWorkspace().onFocusAutomation({}); },
          "onFocusAutomationLane" },
        { "mixer learn",
          [](auto& h) {
              // This row needs a filled parameter, because the host drops a learn request with an
              // invalid one and the member would not be reached. The focus row can pass an empty
              // request, which is forwarded unchecked.
              domain::MidiMappedParameter parameter;
              parameter.targetKind = domain::MidiMappedTargetKind::master;
              parameter.parameterId = "mix.levelDecibels";
              parameter.targetLabel = "MASTER";
              parameter.parameterLabel = "VOLUME";
              h.mixerWorkspace().onMidiLearn(parameter);
          },
          "onMidiLearnRequested" },
    };
}

// Adds nothing to the shared fixture; its own name keeps these tests in a group of their own.
class DesktopWorkspaceWiringTest : public LowerWorkspaceHostFixture
{
};

TEST_F(DesktopWorkspaceWiringTest, BeforeCallbacksArriveRequestsAreDroppedAndResultsFail)
{
    // The workspaces' callbacks must be set even without a bundle, since calling an empty
    // std::function throws. Getting past this loop shows that each request ends quietly.
    for (const auto& route : everyRoute())
        route.make(*host);

    const domain::PadTrackId pad(domain::GroupId { 1 }, 1);
    // A request that returns a result still needs an answer when nobody handles it. The default is
    // a failure with an empty message, so the caller neither takes the sample as replaced nor has
    // a text to show.
    const auto replaced = host->padsWorkspace().onReplacePadSample(pad, juce::File(), "Kick");
    EXPECT_FALSE(replaced.ok);
    EXPECT_TRUE(replaced.message.isEmpty());
    // A plain bool result follows the same rule: with nobody to load the plug-in, the answer is
    // false.
    EXPECT_FALSE(host->padsWorkspace().onLoadInstrumentPlugin(pad, {}));
    EXPECT_FALSE(host->browserWorkspace().onLoadInstrumentPlugin(pad, {}));

    bool destroyed = false;
    // Ownership moves into the call with the unique_ptr. The flag is read right after it, so the
    // action must be gone by then and not be held back for a later bundle.
    host->browserWorkspace().recordUndoAction_(std::make_unique<WatchedAction>(destroyed), "Tag");
    EXPECT_TRUE(destroyed) << "an action nobody takes is destroyed, not leaked";
}

TEST_F(DesktopWorkspaceWiringTest, EveryRequestReachesItsMemberOfTheBundleInstalledAtCallTime)
{
    // The workspaces were wired when the host was built, before this bundle existed, so the
    // requests below get through only if they read the current bundle.
    host->applyCallbacks(recorded.bundle());
    for (const auto& route : everyRoute())
    {
        // Cleared for each row, so the comparison with a one-element list proves that the request
        // reached the right member, reached it once and touched no other.
        recorded.calls.clear();
        route.make(*host);
        EXPECT_EQ(recorded.calls, std::vector<std::string> { route.member }) << route.request;
    }

    // A later bundle replaces the first for every workspace at once.
    RecordingWorkspaceHostCallbacks second;
    // The second recorder is local and dies before the fixture's host, so its bundle must not stay
    // installed. The empty bundle further down also takes care of that.
    host->applyCallbacks(second.bundle());
    recorded.calls.clear();
    for (const auto& route : everyRoute())
        route.make(*host);
    // Checks both sides of the exchange: the first recorder hears nothing more, and the second
    // hears one call for each row. A workspace still holding the old bundle would fail both.
    EXPECT_TRUE(recorded.calls.empty());
    EXPECT_EQ(second.calls.size(), everyRoute().size());

    // An empty member in the new bundle empties it in the host.
    host->applyCallbacks({});
    // Removes the calls of the previous round, so anything found afterwards came through the
    // emptied bundle.
    second.calls.clear();
    for (const auto& route : everyRoute())
        route.make(*host);
    EXPECT_TRUE(second.calls.empty());
}

TEST_F(DesktopWorkspaceWiringTest, ANamedSequencerGestureOnStepsFallsBackToTheUnnamedOne)
{
    auto hooks = recorded.bundle();
    // Takes out just this one member. The unnamed begin stays in place, which is what the fallback
    // needs.
    hooks.onBeginNamedSequencerUndoGesture = nullptr;
    host->applyCallbacks(std::move(hooks));
    host->stepsWorkspace().onNamedUndoGestureBegin("Move note");
    // Without the fallback the edit would have no begin at all, and a later finish would close a
    // gesture that never started.
    EXPECT_EQ(recorded.calls, std::vector<std::string> { "onBeginSequencerUndoGesture" });
    // The unnamed begin has no parameter for a name, so "Move note" is lost on this path and no
    // text is recorded.
    EXPECT_TRUE(recorded.texts.empty());

    // With the member back, the named begin must be the only call. A host that called both would
    // open the gesture twice.
    host->applyCallbacks(recorded.bundle());
    recorded.calls.clear();
    host->stepsWorkspace().onNamedUndoGestureBegin("Move note");
    EXPECT_EQ(recorded.calls, std::vector<std::string> { "onBeginNamedSequencerUndoGesture" });
    EXPECT_EQ(recorded.texts, std::vector<juce::String> { "Move note" });
}

TEST_F(DesktopWorkspaceWiringTest, TheMixerLearnRequestIsCheckedItsFocusRequestIsNot)
{
    host->applyCallbacks(recorded.bundle());
    // A default-built parameter names no target and no parameter, so it is dropped before it
    // reaches the bundle.
    host->mixerWorkspace().onMidiLearn(domain::MidiMappedParameter {});
    EXPECT_TRUE(recorded.learnRequests.empty()) << "an invalid parameter";

    // Only the kind is set; no parameter is named. The request must still arrive with that kind,
    // so judging it is left to the receiver.
    DesktopAutomationFocusRequest noLane;
    noLane.kind = DesktopAutomationFocusRequest::Kind::group;
    host->mixerWorkspace().onFocusAutomation(noLane);
    // Stops the test if nothing arrived, because front() on an empty list is undefined.
    ASSERT_EQ(recorded.focusRequests.size(), 1u);
    EXPECT_EQ(recorded.focusRequests.front().kind, DesktopAutomationFocusRequest::Kind::group);
}

} // namespace
} // namespace nolk::test
