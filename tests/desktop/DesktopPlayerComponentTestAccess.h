/*
 * Hands in-process tests references to the live objects that the controller holds behind its impl
 * pointer. One group of functions takes the component and steps through impl; the other takes the
 * Impl itself, which a test gets from controllerImpl(), and returns one member at a time. Nothing
 * is copied, stored or checked on the way, so a test needs a fully built controller and must not
 * use a reference once that controller is destroyed.
 */
#pragma once

// The controller's insides, for in-process tests of what it owns.
#include "desktop/controller/DesktopPlayerComponent.h"
#include "desktop/controller/DesktopPlayerComponentImpl.h"

namespace nolk::desktop
{

// C++ grants access to private members class by class, so an accessor for one belongs in here and
// not in a free function of a test. The functions are all static, and no instance is needed.
class DesktopPlayerComponentTestAccess
{
public:
    // Both impl and core are dereferenced without a check, so neither may be null.
    static DesktopControllerCore& core(DesktopPlayerComponent& controller) { return *controller.impl->core; }
    // Goes through core(), so the engine has to exist as well as the core that holds it.
    static audio::PadAuditionEngine& engine(DesktopPlayerComponent& controller) { return *core(controller).engine; }
    // Returned as the member itself, with no pointer of its own to follow, unlike core and ui; a
    // live impl is enough.
    static DesktopBackgroundWorkers& workers(DesktopPlayerComponent& controller) { return controller.impl->workers; }
    static DesktopRoutingPublisher& routingPublisher(DesktopPlayerComponent& controller)
    {
        return controller.impl->routingPublisher;
    }
    static DesktopControllerUi& ui(DesktopPlayerComponent& controller) { return *controller.impl->ui; }
    // The same object that controllerImpl() returns, seen as a plain juce::Component for callers
    // that need no more than that interface.
    static juce::Component& content(DesktopPlayerComponent& controller) { return *controller.impl; }
    // Leads from the component to the second group of functions. The type is written out in full
    // because the alias Impl is declared only further down, and a signature cannot use it before
    // that.
    static DesktopPlayerComponent::Impl& controllerImpl(DesktopPlayerComponent& controller) { return *controller.impl; }

    // The controller's collaborators and state, which it keeps to itself.
    using Impl = DesktopPlayerComponent::Impl;
    // For callers that already hold the Impl. The type of the argument chooses between this and
    // the version that takes the component, and both reach the same core.
    static DesktopControllerCore& core(Impl& controller) { return *controller.core; }
    static DesktopControllerUi& ui(Impl& controller) { return *controller.ui; }
    // From here on auto& takes the type from the member's own declaration, so an accessor still
    // fits when that type changes. A member that is a smart pointer therefore comes back as the
    // pointer and not as its target, and the caller has to allow for null. This needs the complete
    // definition of Impl, which is why its header is included above.
    static auto& applicationProperties(Impl& controller) { return controller.applicationProperties; }
    static auto& themeSettings(Impl& controller) { return controller.themeSettings; }
    static auto& padUndoRecorder(Impl& controller) { return controller.padUndoRecorder; }
    static auto& projectUndoGesture(Impl& controller) { return controller.projectUndoGesture; }
    static auto& heldTempoStretches(Impl& controller) { return controller.heldTempoStretches; }
    static auto& headerTempoEditor(Impl& controller) { return controller.headerTempoEditor; }
    static auto& periodicTasks(Impl& controller) { return controller.periodicTasks; }
    static auto& audioDeviceWatch(Impl& controller) { return controller.audioDeviceWatch; }
    static auto& systemAudioCapture(Impl& controller) { return controller.systemAudioCapture; }
    static auto& inputRecorder(Impl& controller) { return controller.inputRecorder; }
    static auto& timelineInputRecording(Impl& controller) { return controller.timelineInputRecording; }
    static auto& liveBounce(Impl& controller) { return controller.liveBounce; }
    static auto& shortcutTexts(Impl& controller) { return controller.shortcutTexts; }
    static auto& metronomeSettings(Impl& controller) { return controller.metronomeSettings; }
    static auto& workspaceWindowState(Impl& controller) { return controller.workspaceWindowState; }
    // The ampersand matters: with auto alone a call would return a copy, and a value set through
    // it would not reach the controller.
    static auto& lowerWorkspaceCollapsed(Impl& controller) { return controller.lowerWorkspaceCollapsed; }
    static auto& activeLowerPage(Impl& controller) { return controller.activeLowerPage; }
    static auto& workspaceSplitRatio(Impl& controller) { return controller.workspaceSplitRatio; }
    static auto& timelineWaveformLod(Impl& controller) { return controller.timelineWaveformLod; }
    static auto& keepInsertsOnNextMixerChange(Impl& controller) { return controller.keepInsertsOnNextMixerChange; }
    static auto& renderExportRunning(Impl& controller) { return controller.renderExportRunning; }
    static auto& projectDecisionOverlay(Impl& controller) { return controller.projectDecisionOverlay; }
    static auto& projectNameOverlay(Impl& controller) { return controller.projectNameOverlay; }
    static auto& pluginProblemOverlay(Impl& controller) { return controller.pluginProblemOverlay; }
    static auto& assetStore(Impl& controller) { return controller.assetStore; }
    static auto& projectLifecycle(Impl& controller) { return controller.projectLifecycle; }
    static auto& mcpService(Impl& controller) { return controller.mcpService; }
    static auto& audioImports(Impl& controller) { return controller.audioImports; }
    static auto& pluginChooserHooks(Impl& controller) { return controller.pluginChooserHooks; }
    static auto& fileChooserSlot(Impl& controller) { return controller.fileChooserSlot; }
    static auto& renderSettingsProject(Impl& controller) { return controller.renderSettingsProject; }
    static auto& settingsRender(Impl& controller) { return controller.settingsRender; }
    static auto& midiLearn(Impl& controller) { return controller.midiLearn; }
    static auto& instrumentTrackRecording(Impl& controller) { return controller.instrumentTrackRecording; }
    static auto& midiInputQueue(Impl& controller) { return controller.midiInputQueue; }
    static auto& detachedWorkspaceWindow(Impl& controller) { return controller.detachedWorkspaceWindow; }
    static auto& stemServiceKeyStore(Impl& controller) { return controller.stemServiceKeyStore; }
    static auto& stemWorkerBusy(Impl& controller) { return controller.stemWorkerBusy; }
    static auto& settingsRefreshers(Impl& controller) { return controller.settingsRefreshers; }
    static auto& lalalSourceDeletes(Impl& controller) { return controller.lalalSourceDeletes; }
    static auto& trackInputCommands(Impl& controller) { return controller.trackInputCommands; }
    static auto& timelineStemSeparation(Impl& controller) { return controller.timelineStemSeparation; }
    static auto& preferenceChanges(Impl& controller) { return controller.preferenceChanges; }
    static auto& midiMappingPresetCommands(Impl& controller) { return controller.midiMappingPresetCommands; }
    static auto& mcpHookTarget(Impl& controller) { return controller.mcpHookTarget; }
    static auto& songGridStepper(Impl& controller) { return controller.songGridStepper; }
    static auto& bounceCommands(Impl& controller) { return controller.bounceCommands; }
};

} // namespace nolk::desktop
