/*
 * Builds a set of host hooks that carry out no real work and instead leave a trace in the recorder
 * that made them. Each hook appends its own name to one shared list, and a few also keep an
 * argument or raise a counter, so a test can compare both the order of calls and the values
 * passed. The hooks write through a pointer to the recorder, which must therefore stay alive and
 * at the same address for as long as a bundle or a copy of it can be called.
 */
#pragma once

// A bundle of workspace host callbacks that writes down which member was called and with what.
#include "desktop/workspace/DesktopWorkspaceHostCallbacks.h"

#include <string>
#include <vector>

namespace nolk::test
{

struct RecordingWorkspaceHostCallbacks
{
    // Member names in call order.
    std::vector<std::string> calls;
    // Filled by three hooks only: the import failure message and the names of the named sequencer
    // and project gestures. Its indexes therefore don't line up with those of the call list, and
    // strings passed to the other hooks are dropped.
    std::vector<juce::String> texts;
    std::vector<desktop::DesktopAutomationFocusRequest> focusRequests;
    std::vector<domain::MidiMappedParameter> learnRequests;
    // Counts the actions handed over; the actions themselves are not kept.
    int recordedActions = 0;

    // Bundles made by repeated calls share the same lists, so their calls end up interleaved in
    // one sequence.
    desktop::DesktopWorkspaceHostCallbacks bundle()
    {
        desktop::DesktopWorkspaceHostCallbacks hooks;
        hooks.onPadContextRequested = [this](const ui::PadContextRequest&) { calls.push_back("onPadContextRequested"); };
        hooks.onPadAuditionRequested = [this](const ui::PadAuditionRequest&) {
            calls.push_back("onPadAuditionRequested");
        };
        hooks.onChopSliceAuditionRequested = [this](const ui::PadChopSliceTriggerRequest&) {
            calls.push_back("onChopSliceAuditionRequested");
        };
        hooks.onBrowseForPadSample = [this](domain::PadTrackId) { calls.push_back("onBrowseForPadSample"); };
        hooks.onOpenPadInstrumentEditor = [this](domain::PadTrackId) { calls.push_back("onOpenPadInstrumentEditor"); };
        hooks.onPadStemSeparationRequested = [this](domain::PadTrackId, ui::StemSeparationTarget) {
            calls.push_back("onPadStemSeparationRequested");
        };
        // Reports success whatever the file is, so the caller goes down its success path.
        hooks.onReplacePadSample = [this](domain::PadTrackId, const juce::File&, juce::String) {
            calls.push_back("onReplacePadSample");
            return runtime::PadSampleReplacementResult { true, {} };
        };
        // Accepts even an empty plug-in state, which the real controller refuses.
        hooks.onLoadPadInstrument = [this](domain::PadTrackId, domain::ExternalPluginInsertState) {
            calls.push_back("onLoadPadInstrument");
            return true;
        };
        hooks.onBeginPadUndoGesture = [this] { calls.push_back("onBeginPadUndoGesture"); };
        hooks.onEndPadUndoGesture = [this] { calls.push_back("onEndPadUndoGesture"); };
        hooks.onAudioImportFailed = [this](juce::String message) {
            calls.push_back("onAudioImportFailed");
            texts.push_back(message);
        };
        hooks.onBeginSequencerUndoGesture = [this] { calls.push_back("onBeginSequencerUndoGesture"); };
        hooks.onBeginNamedSequencerUndoGesture = [this](juce::String name) {
            calls.push_back("onBeginNamedSequencerUndoGesture");
            texts.push_back(name);
        };
        hooks.onFinishSequencerUndoGesture = [this] { calls.push_back("onFinishSequencerUndoGesture"); };
        hooks.onOpenInsertChooser = [this](runtime::MixerInsertTarget, juce::String) {
            calls.push_back("onOpenInsertChooser");
        };
        hooks.onOpenInsertEditor = [this](runtime::MixerInsertTarget, juce::String, std::string) {
            calls.push_back("onOpenInsertEditor");
        };
        hooks.onOpenInsertChanger = [this](runtime::MixerInsertTarget, juce::String, std::string) {
            calls.push_back("onOpenInsertChanger");
        };
        hooks.onBeginProjectUndoGesture = [this](juce::String name) {
            calls.push_back("onBeginProjectUndoGesture");
            texts.push_back(name);
        };
        hooks.onFinishProjectUndoGesture = [this] { calls.push_back("onFinishProjectUndoGesture"); };
        hooks.onCancelProjectUndoGesture = [this] { calls.push_back("onCancelProjectUndoGesture"); };
        // The parameter owns the action, so it is destroyed when the hook returns, without being
        // performed or undone here.
        hooks.onRecordUndoableAction = [this](std::unique_ptr<juce::UndoableAction>, juce::String) {
            calls.push_back("onRecordUndoableAction");
            ++recordedActions;
        };
        hooks.onFocusAutomationLane = [this](desktop::DesktopAutomationFocusRequest request) {
            calls.push_back("onFocusAutomationLane");
            focusRequests.push_back(request);
        };
        hooks.onMidiLearnRequested = [this](domain::MidiMappedParameter parameter) {
            calls.push_back("onMidiLearnRequested");
            learnRequests.push_back(parameter);
        };
        return hooks;
    }
};

} // namespace nolk::test
