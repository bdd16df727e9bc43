/*
 * Joins the host to the two objects behind the strips beside the PADS grid, one for their display
 * and one for their edits. The host works out the tick at which automation is read, from the
 * timeline's tick and the engine's transport, and gives it to the display with each refresh or mix
 * query. Edits run the other way, through hooks that lead back to the host's refresh, its request
 * methods and the controller's callbacks.
 */
#include "desktop/workspace/DesktopLowerWorkspaceHost.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/workspace/PadsMixerStripMeters.h"
#include "desktop/workspace/PadsMixerStripNames.h"

namespace nolk::desktop
{

void DesktopLowerWorkspaceHost::configurePadsMixerStrips()
{
    stripDisplay.configure();
    stripEditing.installCallbacks(groupChannelStrip, padChannelStrip);
}

void DesktopLowerWorkspaceHost::refreshPadsMixerStrips()
{
    // The display is built over the session, the strips and the levels only, so the page, the edit
    // flag and the tick have to be passed each time.
    stripDisplay.refresh(currentPage == Page::PADS, applyingStripEdit, effectiveMixTick());
}

void DesktopLowerWorkspaceHost::smoothMeterSnapshot(const audio::MixerMeterSnapshot& snapshot)
{
    // The member of the same name hides the free function, hence the qualifier. The levels are
    // updated in place, in the array the strip display was built over, so a refresh must follow
    // for them to show.
    desktop::smoothMeterSnapshot(stripMeterLevels, snapshot);
}

juce::String DesktopLowerWorkspaceHost::selectedPadTargetLabel() const
{
    return stripEditing.selectedPadTargetLabel();
}

juce::String DesktopLowerWorkspaceHost::selectedGroupTargetLabel() const
{
    return stripEditing.selectedGroupTargetLabel();
}

std::optional<std::int64_t> DesktopLowerWorkspaceHost::effectiveMixTick() const
{
    // Stays empty without an engine, which is not the same as a transport that is there but
    // stopped: that one is passed on with its playing flag false and its playhead tick.
    std::optional<PadsStripTransport> transport;
    if (auditionEngine != nullptr)
        transport = PadsStripTransport { auditionEngine->isSequencerTransportPlaying(),
                                         auditionEngine->isSequencerCountInActive(),
                                         auditionEngine->getSequencerPlayheadTick() };
    return PadsMixerStripDisplay::effectiveMixTick(automationPlaybackTick, transport);
}

domain::MixerChannelState DesktopLowerWorkspaceHost::effectiveMixForGroup(const domain::GroupModel& group) const
{
    // The tick is worked out at the moment of the call and not kept from the last refresh, so
    // during playback the answer can be ahead of what the strips show.
    return stripDisplay.effectiveMixForGroup(group, effectiveMixTick());
}

domain::MixerChannelState DesktopLowerWorkspaceHost::effectiveMixForPad(const domain::PadTrackModel& pad) const
{
    return stripDisplay.effectiveMixForPad(pad, effectiveMixTick());
}

juce::String DesktopLowerWorkspaceHost::groupDisplayName(const domain::GroupModel& group)
{
    return padsStripGroupDisplayName(group);
}

juce::String DesktopLowerWorkspaceHost::padDisplayName(const domain::PadTrackModel& pad)
{
    return padsStripPadDisplayName(pad);
}

std::vector<DesktopChannelStripComponent::InsertRowState> DesktopLowerWorkspaceHost::insertRowsFor(
    const domain::InsertEffectChain& chain)
{
    return padsStripInsertRows(chain);
}

// Runs as the initialiser of stripEditing, before the constructor's body, so it may use only
// members declared above that one; the lambdas capture the host and are not called here. The last
// two hooks go through the host's own request methods, so a strip's request must also name a lane
// or carry a valid parameter to reach the controller.
PadsMixerStripEditing::Ports DesktopLowerWorkspaceHost::makeStripEditingPorts()
{
    // Each hook is looked up when it is called, so a bundle applied later reaches the strips too.
    return { .session = session,
             .applyingStripEdit = applyingStripEdit,
             .refreshStrips = [this] { refreshPadsMixerStrips(); },
             .beginProjectGesture =
                 [this](juce::String name) {
                     if (callbacks.onBeginProjectUndoGesture)
                         callbacks.onBeginProjectUndoGesture(std::move(name));
                 },
             .finishProjectGesture =
                 [this] {
                     // Finish and cancel are the two ways to end a gesture begun through the hook
                     // above, each with its own callback.
                     if (callbacks.onFinishProjectUndoGesture)
                         callbacks.onFinishProjectUndoGesture();
                 },
             .cancelProjectGesture =
                 [this] {
                     if (callbacks.onCancelProjectUndoGesture)
                         callbacks.onCancelProjectUndoGesture();
                 },
             .chooseInsert =
                 [this](runtime::MixerInsertTarget target, juce::String word) {
                     if (callbacks.onOpenInsertChooser)
                         callbacks.onOpenInsertChooser(std::move(target), std::move(word));
                 },
             .editInsert =
                 [this](runtime::MixerInsertTarget target, juce::String word, std::string effectId) {
                     if (callbacks.onOpenInsertEditor)
                         callbacks.onOpenInsertEditor(std::move(target), std::move(word), std::move(effectId));
                 },
             .changeInsert =
                 [this](runtime::MixerInsertTarget target, juce::String word, std::string effectId) {
                     if (callbacks.onOpenInsertChanger)
                         callbacks.onOpenInsertChanger(std::move(target), std::move(word), std::move(effectId));
                 },
             .requestAutomationFocus =
                 [this](DesktopAutomationFocusRequest request) { requestAutomationFocus(std::move(request)); },
             .requestMidiMap =
                 [this](domain::MidiMappedParameter parameter) { requestMidiMap(std::move(parameter)); } };
}

} // namespace nolk::desktop
