#pragma once

#include "desktop/workspace/DesktopAutomationFocusRequest.h"
#include "domain/ExternalPluginInsertState.h"
#include "domain/MidiMappedParameter.h"
#include "domain/PadTrackId.h"
#include "runtime/BackgroundAudioImport.h"
#include "runtime/MixerInsertTarget.h"
#include "runtime/PadSampleReplacementResult.h"
#include "ui/pads/PadAuditionRequests.h"
#include "ui/pads/PadWorkspaceRequests.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <string>

namespace nolk::desktop
{

// Everything the lower workspaces need of the controller: they never hold the controller
// itself. Every member may be empty; the host checks each one when it is called.
struct DesktopWorkspaceHostCallbacks
{
    std::function<void(const ui::PadContextRequest&)> onPadContextRequested;
    std::function<void(const ui::PadAuditionRequest&)> onPadAuditionRequested;
    std::function<void(const ui::PadChopSliceTriggerRequest&)> onChopSliceAuditionRequested;
    std::function<void(domain::PadTrackId)> onBrowseForPadSample;
    std::function<void(domain::PadTrackId)> onOpenPadInstrumentEditor;
    std::function<void(domain::PadTrackId, ui::StemSeparationTarget)> onPadStemSeparationRequested;
    std::function<runtime::PadSampleReplacementResult(domain::PadTrackId, const juce::File&, juce::String)>
        onReplacePadSample;
    std::function<bool(domain::PadTrackId, domain::ExternalPluginInsertState)> onLoadPadInstrument;
    std::function<void()> onBeginPadUndoGesture;
    std::function<void()> onEndPadUndoGesture;
    std::function<void(juce::String message)> onAudioImportFailed;
    // The pad pages' drops decoded and rendered on the import worker; unset: on the spot.
    std::function<bool(runtime::BackgroundAudioImport)> onStartAudioImport;
    std::function<runtime::PadSampleReplacementResult(domain::PadTrackId, const audio::PreparedAudioAsset&,
                                                      juce::String)>
        onReplacePadSampleFromPreparedAudio;
    // Unnamed: the step is named after the page on screen.
    std::function<void()> onBeginSequencerUndoGesture;
    std::function<void(juce::String name)> onBeginNamedSequencerUndoGesture;
    std::function<void()> onFinishSequencerUndoGesture;
    std::function<void(runtime::MixerInsertTarget, juce::String title)> onOpenInsertChooser;
    std::function<void(runtime::MixerInsertTarget, juce::String title, std::string effectId)> onOpenInsertEditor;
    std::function<void(runtime::MixerInsertTarget, juce::String title, std::string effectId)> onOpenInsertChanger;
    std::function<void(juce::String name)> onBeginProjectUndoGesture;
    std::function<void()> onFinishProjectUndoGesture;
    std::function<void()> onCancelProjectUndoGesture;
    // For an edit the workspace has already applied.
    std::function<void(std::unique_ptr<juce::UndoableAction>, juce::String name)> onRecordUndoableAction;
    std::function<void(DesktopAutomationFocusRequest)> onFocusAutomationLane;
    std::function<void(domain::MidiMappedParameter)> onMidiLearnRequested;
};

} // namespace nolk::desktop
