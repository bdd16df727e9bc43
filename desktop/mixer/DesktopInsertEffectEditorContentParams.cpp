/*
 * Carries knob edits, automation commands and MIDI learn requests from the panels to the session
 * and the holder's callbacks. A knob move changes the effect copy at once and marks its slot as
 * pending; a timer or the end of the gesture then flushes the marked slots to the session.
 * Commands that change automation lanes open an undo gesture, and either finish it after a flush
 * or cancel it when the session refuses. Most commands depend on the effect copy being current, so
 * they reload or check it first.
 */
#include "desktop/mixer/DesktopInsertEffectEditorContent.h"

#include "domain/InsertEffectParamLayout.h"
#include "runtime/ProjectSession.h"

#include <algorithm>

namespace nolk::desktop
{

using Content = DesktopInsertEffectEditorModal::InternalEffectEditorWindow::Content;
using Modal = DesktopInsertEffectEditorModal;

// The callbacks capture this, which holds because the panels are members and cannot outlive the
// Content. The panel is added hidden; configureEffectContent shows the chosen one.
void Content::bindEffectModal(effects::InsertEffectKnobPanel& panel)
{
    panel.setAutomationMenuOverlay(&automationMenuOverlay);
    panel.onParamValueChanged = [this](int index, float value) { paramValueChanged(index, value); };
    panel.onParamGestureBegin = [this](int index) { paramGestureBegin(index); };
    panel.onParamGestureEnd = [this] { paramGestureEnd(); };
    panel.onAddAutomation = [this](int index) { addAutomationForEffectParam(index); };
    panel.hasAutomation = [this](int index) { return effectParamAutomationExists(index); };
    panel.onRemoveAutomation = [this](int index) { removeAutomationForEffectParam(index); };
    panel.onRequestMidiMap = [this](int index) { requestMidiMapForEffectParam(index); };
    addChildComponent(panel);
}

// --- Undo gestures ---------------------------------------------------------------------------------

void Content::beginProjectSnapshotUndoEdit(const juce::String& name)
{
    if (callbacks.onBeginUndoGesture)
        callbacks.onBeginUndoGesture(name);
}

void Content::finishUndoGesture()
{
    if (callbacks.onFinishUndoGesture)
        callbacks.onFinishUndoGesture();
}

void Content::cancelUndoGesture()
{
    if (callbacks.onCancelUndoGesture)
        callbacks.onCancelUndoGesture();
}

// --- Knob edits and the commit window ---------------------------------------------------------------

void Content::paramGestureBegin(int index)
{
    // Only opens the step. The values follow through paramValueChanged, and paramGestureEnd closes
    // it.
    beginProjectSnapshotUndoEdit("Change " + Modal::effectParamName(effect, index) + " for "
                                 + Modal::effectDisplayName(effect) + " insert");
}

void Content::paramValueChanged(int index, float value)
{
    // Checked before the cast, since a negative index would become a huge slot number.
    if (!Modal::isEffectParamIndex(index) || effect.isExternalPlugin())
        return;
    const auto slot = static_cast<std::size_t>(index);
    const float clamped = std::clamp(value, 0.0f, 1.0f);
    // A newer value replaces the one still waiting, so only the latest is committed. For example,
    // 1.2 for index 2 is stored as 1.0 in slot 2 and marks that slot.
    pendingValues[slot] = clamped;
    pendingDirty[slot] = true;
    effect.params[slot] = clamped;
    requestPendingParamCommit();
}

void Content::paramGestureEnd()
{
    // The flush has to come first: a value committed after the gesture is closed would fall
    // outside its undo step. The timer may still be running; it then finds nothing marked and
    // stops.
    flushPendingParamChanges();
    finishUndoGesture();
}

void Content::requestPendingParamCommit()
{
    // A running timer is not restarted. Changes at 0, 10 and 20 ms go out together about 33 ms
    // after the first, whereas restarting would put off the commit for as long as the knob keeps
    // moving.
    if (!commitTimer.isTimerRunning())
        commitTimer.startTimer(commitDelayMs);
}

void Content::CommitTimer::timerCallback()
{
    // JUCE timers repeat, so stopping makes this a one-shot. It is stopped before the flush so
    // that a change made during the flush can start a new window.
    stopTimer();
    content.flushPendingParamChanges();
    if (content.hasPendingParamChanges())
        content.requestPendingParamCommit();
}

bool Content::hasPendingParamChanges() const noexcept
{
    return std::any_of(pendingDirty.begin(), pendingDirty.end(), [](bool dirty) { return dirty; });
}

// Writes only the marked slots, in index order: with slots 1 and 3 marked, the session gets two
// calls. It may be called at any time and does nothing when no slot is marked.
void Content::flushPendingParamChanges()
{
    if (!hasPendingParamChanges())
        return;
    // Copied and cleared first: a listener of the session may change a knob again.
    const auto values = pendingValues;
    const auto dirty = pendingDirty;
    // Clearing after the loop would also wipe the mark of a change made during it, and that value
    // would not reach the session.
    pendingDirty.fill(false);
    for (std::size_t index = 0; index < dirty.size(); ++index)
        if (dirty[index])
            session.setInsertEffectParam(target, effectId, static_cast<int>(index), values[index]);
}

// --- Automation ---------------------------------------------------------------------------------------

juce::String Content::effectAutomationPrefix() const
{
    return Modal::insertTargetAutomationLabel(target, session) + " - " + Modal::effectDisplayName(effect);
}

bool Content::isEditableParam(int index) const
{
    if (effect.isExternalPlugin() || !Modal::isEffectParamIndex(index))
        return false;
    // Stricter than the general index check: for a type with 3 parameters, 0 to 2 pass while 3 and
    // 4 are valid slots but not editable.
    return index < domain::insertEffectParamLayout(effect.type).count;
}

// Asks for each parameter's automation value at the current tick. Without a tick the result stays
// at its initial state, and so does a slot for which no value comes back.
effects::InsertEffectKnobPanel::AutomationValues Content::automationValuesForEffectParams() const
{
    effects::InsertEffectKnobPanel::AutomationValues values {};
    if (!automationPlaybackTick.has_value() || effect.isExternalPlugin())
        return values;
    // The smaller of both counts keeps the index inside the fixed number of slots.
    const int count = std::min(domain::insertEffectParamLayout(effect.type).count, domain::insertEffectParamSlotCount);
    for (int index = 0; index < count; ++index)
    {
        const auto value = Modal::automationValueForInsertTarget(
            session, target, Modal::insertEffectParamAutomationId(effect.id, index), *automationPlaybackTick);
        // Lane values are limited to the knobs' range, so 1.3 is shown as 1.0.
        if (value.has_value())
            values[static_cast<std::size_t>(index)] = static_cast<float>(std::clamp(*value, 0.0, 1.0));
    }
    return values;
}

// Makes sure the parameter has a lane, then asks for it to be shown. An existing lane is left
// alone and only focused, so no undo step arises.
void Content::addAutomationForEffectParam(int index)
{
    // The reload runs first because isEditableParam judges by the effect copy.
    if (!reloadEffect() || !isEditableParam(index))
        return;
    const auto parameterId = Modal::insertEffectParamAutomationId(effect.id, index);
    const auto* state = Modal::automationStateForInsertTarget(session, target);
    auto request = Modal::automationFocusRequestForInsertTarget(target, parameterId);
    // Sends and master hold no lanes: nothing to add and nothing to show.
    if (state == nullptr || !request.has_value())
        return;
    if (state->laneForParameter(parameterId) == nullptr)
    {
        beginProjectSnapshotUndoEdit("Edit automation " + Modal::effectParamName(effect, index) + " for "
                                     + Modal::effectDisplayName(effect) + " insert on "
                                     + Modal::insertTargetAutomationLabel(target, session));
        // When the lane cannot be stored, the open gesture is dropped and nothing is focused.
        if (!Modal::setAutomationLaneForInsertTarget(session, target,
                                                     Modal::defaultInsertEffectAutomationLane(effect, index)))
        {
            cancelUndoGesture();
            return;
        }
        // Waiting knob values go into the same undo step as the new lane.
        flushPendingParamChanges();
        finishUndoGesture();
    }
    if (callbacks.onFocusAutomation)
        callbacks.onFocusAutomation(*request);
}

// Looks for the effect in the chain itself instead of calling reloadEffect, which would change the
// copy and the toggle; this query is const.
bool Content::effectParamAutomationExists(int index) const
{
    const auto* chain = session.insertChainFor(target);
    const bool present = chain != nullptr
                         && std::any_of(chain->effects.begin(), chain->effects.end(),
                                        [this](const domain::InsertEffectState& each) { return each.id == effectId; });
    if (!present || !isEditableParam(index))
        return false;
    const auto* state = Modal::automationStateForInsertTarget(session, target);
    return state != nullptr && state->laneForParameter(Modal::insertEffectParamAutomationId(effect.id, index)) != nullptr;
}

void Content::removeAutomationForEffectParam(int index)
{
    // Also covers a missing effect and an index that is not editable, so no gesture is opened
    // without a lane to remove.
    if (!effectParamAutomationExists(index))
        return;
    beginProjectSnapshotUndoEdit("Remove automation " + Modal::effectParamName(effect, index) + " for "
                                 + Modal::effectDisplayName(effect) + " insert on "
                                 + Modal::insertTargetAutomationLabel(target, session));
    if (!Modal::removeAutomationLaneForInsertTarget(session, target,
                                                    Modal::insertEffectParamAutomationId(effect.id, index)))
    {
        cancelUndoGesture();
        return;
    }
    flushPendingParamChanges();
    finishUndoGesture();
    // The reload follows the flush, so the fresh copy holds the values just committed. Configuring
    // again gives the panel values that no longer include the removed lane.
    if (reloadEffect())
        configureEffectContent();
    repaint();
}

// Opens no undo gesture: it only describes the parameter and hands it to onMidiLearn.
void Content::requestMidiMapForEffectParam(int index)
{
    if (!reloadEffect() || !isEditableParam(index) || !callbacks.onMidiLearn)
        return;
    callbacks.onMidiLearn(Modal::midiMappedParameterForInsertParam(
        target, session, effect, index, Modal::effectDisplayName(effect), Modal::effectParamName(effect, index)));
}

} // namespace nolk::desktop
